/*
 * Fills the Table menu and carries out its commands on the text pane. A triggered action reaches
 * its handler through the router; the row and column handlers hand ChangeTable a function, which
 * gets the span of cells worked out from the cursor. Each edit runs inside one edit block and ends
 * with commitPage. Enabled states are refreshed when the menu opens, so the handlers check the
 * pane and the table again themselves.
 */
#include "editor/gui/TTableCommands.h"

#include <QAction>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include "editor/gui/RichTextDocument.h"

namespace nv {
namespace {

// The menu owns the action. The object name lets it be looked up with findChild.
QAction* NewAction(QMenu& menu, const char* name, const QString& text) {
  QAction* action = menu.addAction(text);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

// After rows or columns changed, every row takes its cell edges from the table's column widths
// (which QTextTable keeps one per column, a new column as wide as its neighbour).
void FollowColumnWidths(QTextTable& table) {
  // format() returns a copy, so the table changes only at setFormat.
  QTextTableFormat format = table.format();
  editor::ClearRowEdges(format);
  table.setFormat(format);
}

// Removes every row of `table`, and with them the table, keeping the paragraphs before and after
// it apart.
void RemoveTable(QTextTable& table) {
  // Both values are read first: removing all rows deletes the QTextTable, and `table` must not be
  // touched after that.
  QTextDocument* doc = table.document();
  const int at = table.firstPosition() - 1;  // the table's start
  table.removeRows(0, table.rows());
  QTextCursor join(doc);
  join.setPosition(at);
  // With "before" above the table and "after" below it, the removal leaves one paragraph
  // "beforeafter" with `at` in its middle, and a block is inserted there. At either end of a
  // paragraph there is nothing to part.
  if (!join.atBlockStart() && !join.atBlockEnd()) join.insertBlock();
}

}  // namespace

TTableCommands::TTableCommands(TTableParts parts, const TCommandRouter& router)
    : fParts(std::move(parts)) {
  QMenu& menu = fParts.menu;
  mnuInsertTable = NewAction(menu, "mnuInsertTable", QStringLiteral("Insert &Table"));
  menu.addSeparator();
  mnuInsertRowAbove = NewAction(menu, "mnuInsertRowAbove", QStringLiteral("Insert Row &Above"));
  mnuInsertRowBelow = NewAction(menu, "mnuInsertRowBelow", QStringLiteral("Insert Row &Below"));
  mnuInsertColumnLeft =
      NewAction(menu, "mnuInsertColumnLeft", QStringLiteral("Insert Column &Left"));
  mnuInsertColumnRight =
      NewAction(menu, "mnuInsertColumnRight", QStringLiteral("Insert Column &Right"));
  menu.addSeparator();
  mnuDeleteRow = NewAction(menu, "mnuDeleteRow", QStringLiteral("&Delete Row"));
  mnuDeleteColumn = NewAction(menu, "mnuDeleteColumn", QStringLiteral("Delete &Column"));

  router.Route(mnuInsertTable, [this] { InsertTable(); });
  router.Route(mnuInsertRowAbove, [this] { InsertRows(false); });
  router.Route(mnuInsertRowBelow, [this] { InsertRows(true); });
  router.Route(mnuInsertColumnLeft, [this] { InsertColumns(false); });
  router.Route(mnuInsertColumnRight, [this] { InsertColumns(true); });
  router.Route(mnuDeleteRow, [this] { DeleteRows(); });
  router.Route(mnuDeleteColumn, [this] { DeleteColumns(); });
  connect(&menu, &QMenu::aboutToShow, this, &TTableCommands::UpdateCommands);
  // Gives the actions a valid state before the menu opens for the first time.
  UpdateCommands();
}

bool TTableCommands::Editable() const {
  const QTextEdit& pane = fParts.Memo1;
  return pane.isEnabled() && pane.isVisible() && !pane.isReadOnly();
}

// Without a table at the cursor `table` stays null, and callers must test it. Text selected inside
// a single cell counts as that cell, with the default of one row and one column.
TTableCommands::TCellSpan TTableCommands::Span() const {
  const QTextCursor cursor = fParts.Memo1.textCursor();
  TCellSpan span{.table = cursor.currentTable()};
  if (!span.table) return span;
  if (cursor.hasComplexSelection()) {
    cursor.selectedTableCells(&span.firstRow, &span.rows, &span.firstColumn, &span.columns);
  } else {
    const QTextTableCell cell = span.table->cellAt(cursor);
    span.firstRow = cell.row();
    span.firstColumn = cell.column();
  }
  return span;
}

void TTableCommands::UpdateCommands() {
  const bool editable = Editable();
  const bool inTable = editable && Span().table;
  mnuInsertTable->setEnabled(editable);
  for (QAction* action : {mnuInsertRowAbove, mnuInsertRowBelow, mnuInsertColumnLeft,
                          mnuInsertColumnRight, mnuDeleteRow, mnuDeleteColumn})
    action->setEnabled(inTable);
}

void TTableCommands::InsertTable() {
  if (!Editable()) return;
  QTextCursor cursor = fParts.Memo1.textCursor();
  // Joins the removal of the selection and the insertion into one undo step.
  cursor.beginEditBlock();
  // The table splits the paragraph at the cursor: its text after the cursor goes on below.
  if (cursor.hasSelection()) cursor.removeSelectedText();
  QTextTable* table =
      cursor.insertTable(kNewTableRows, kNewTableColumns, editor::NewTableFormat(kNewTableColumns));
  cursor.endEditBlock();
  fParts.Memo1.setTextCursor(table->cellAt(0, 0).firstCursorPosition());
  fParts.commitPage();
}

// The span is taken before the edit, so `change` gets the positions as they were. Afterwards only
// the cursor is used, because `change` may have deleted the table.
void TTableCommands::ChangeTable(const std::function<void(const TCellSpan&)>& change) {
  if (!Editable()) return;
  const TCellSpan span = Span();
  if (!span.table) return;
  QTextCursor cursor = fParts.Memo1.textCursor();
  cursor.beginEditBlock();
  change(span);
  cursor.endEditBlock();
  fParts.commitPage();
}

// The inserted rows and columns are where typing goes on: the cursor moves to the first new cell.
void TTableCommands::InsertRows(bool below) {
  ChangeTable([this, below](const TCellSpan& span) {
    // As many rows are added as are selected: with rows 1 and 2 selected, two go in at 1 for
    // above, or at 3 for below.
    const int at = below ? span.firstRow + span.rows : span.firstRow;
    span.table->insertRows(at, span.rows);
    FollowColumnWidths(*span.table);
    fParts.Memo1.setTextCursor(span.table->cellAt(at, span.firstColumn).firstCursorPosition());
  });
}

void TTableCommands::InsertColumns(bool right) {
  ChangeTable([this, right](const TCellSpan& span) {
    const int at = right ? span.firstColumn + span.columns : span.firstColumn;
    span.table->insertColumns(at, span.columns);
    FollowColumnWidths(*span.table);
    fParts.Memo1.setTextCursor(span.table->cellAt(span.firstRow, at).firstCursorPosition());
  });
}

void TTableCommands::DeleteRows() {
  ChangeTable([](const TCellSpan& span) {
    // Handled apart because the table is gone afterwards and FollowColumnWidths would reach a
    // deleted object.
    if (span.rows >= span.table->rows()) return RemoveTable(*span.table);
    span.table->removeRows(span.firstRow, span.rows);
    FollowColumnWidths(*span.table);
  });
}

void TTableCommands::DeleteColumns() {
  ChangeTable([](const TCellSpan& span) {
    // Taking out the last columns leaves no table either, so it goes the same way as with rows.
    if (span.columns >= span.table->columns()) return RemoveTable(*span.table);
    span.table->removeColumns(span.firstColumn, span.columns);
    FollowColumnWidths(*span.table);
  });
}

}  // namespace nv
