/*
 * Runs the table commands through their menu actions on a real QTextEdit in a shown window. Each
 * test starts from a fresh pane filled with kPage, puts the cursor somewhere, triggers an action
 * and then looks at the pane as it would be stored: written to RTF and read back. Comparing the
 * stored form checks both the cell text and the column edges that reach the page.
 */
#include "editor/gui/TTableCommands.h"

#include <QMainWindow>
#include <QMenu>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "editor/gui/RichTextDocument.h"
#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "platform/widgets/TModalRunner.h"
#include "platform/widgets/testing/TScriptedRunner.h"

using namespace nv;

namespace {

// A table of two rows with the page's own cell edges, between two paragraphs.
const char kPage[] =
    R"({\rtf1\ansi before\par\trowd\cellx1000\cellx3000\pard\intbl a\cell b\cell\row
\trowd\cellx1000\cellx3000\pard\intbl c\cell d\cell\row\pard after\par})";

// The page as the pane stores it, read back: its text (cells by tabs, rows by lines) and the
// cell edges of each row.
struct TStored {
  std::string text;
  std::vector<std::vector<int>> edges = {};
};

// A page that can't be read back gives an empty result, which then fails the comparison with the
// expected text.
TStored Stored(const QTextEdit& pane) {
  const auto page = rtf::ReadRtf(editor::DocumentToRtf(*pane.document()));
  if (!page) return {};
  TStored stored{.text = rtf::PlainText(*page)};
  // A row's cell edges hang on the paragraph that ends the row, so one entry is gathered per row.
  for (const rtf::TParagraph& para : page->paragraphs)
    if (para.tableEnd.row) stored.edges.push_back(para.tableEnd.cellEdges);
  return stored;
}

}  // namespace

class TTableCommandsTest : public QObject {
  Q_OBJECT

  QMainWindow fWindow;
  testing::TScriptedRunner fRunner;
  TQtMessageBox fMessages{&fWindow, fRunner};
  TCommandRouter fRouter{fMessages, [] {}};
  // The window takes the pane over as its central widget, and setting the next test's pane
  // disposes of this one.
  QTextEdit* fPane = nullptr;
  QMenu* fMenu = nullptr;
  std::unique_ptr<TTableCommands> fCommands;
  int fCommits = 0;

  // Block 0 is the paragraph "before", so block 1 is the first cell's, and its cursor leads to the
  // table.
  void PlaceCursor(int row, int column) {
    QTextTable* table = QTextCursor(fPane->document()->findBlockByNumber(1)).currentTable();
    QVERIFY(table);
    fPane->setTextCursor(table->cellAt(row, column).firstCursorPosition());
  }
  // Refreshes the states first, as opening the menu does. A disabled action gives false, so the
  // caller's check fails instead of the command silently doing nothing.
  bool Trigger(QAction* action) {
    fCommands->UpdateCommands();
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
  }

 private slots:
  void init() {
    fPane = new QTextEdit;
    fMenu = new QMenu(&fWindow);
    fWindow.setCentralWidget(fPane);
    // The commands work only in a visible pane, so the window has to be on screen before any of
    // them is triggered.
    fPane->show();
    fWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fWindow));
    editor::FillDocumentFromPage(*fPane->document(), kPage);
    fCommits = 0;
    fCommands = std::make_unique<TTableCommands>(
        TTableParts{.Memo1 = *fPane, .menu = *fMenu, .commitPage = [this] { ++fCommits; }},
        fRouter);
  }
  void cleanup() {
    // The commands go first because they refer to the menu. Deleting the menu takes its actions
    // out of the window, so findChild in the next test can't come upon an old action of the same
    // name.
    fCommands.reset();
    delete fMenu;
  }

  void RowAndColumnCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");      // "*" where the cursor goes after an insertion
    QTest::addColumn<QList<int>>("edges");  // of every row
    QTest::newRow("row above") << "mnuInsertRowAbove" << 0 << 0 << "*\t\na\tb\nc\td"
                               << QList<int>{1000, 3000};
    // The cursor starts in column 1 and stays in that column of the new row, hence the tab before
    // the star.
    QTest::newRow("row below") << "mnuInsertRowBelow" << 0 << 1 << "a\tb\n\t*\nc\td"
                               << QList<int>{1000, 3000};
    // Edges 1000 and 3000 mean widths of 1000 and 2000. The new column copies its neighbour's
    // 1000, which puts the edges at 1000, 2000 and 4000.
    QTest::newRow("column left") << "mnuInsertColumnLeft" << 1 << 0 << "\ta\tb\n*\tc\td"
                                 << QList<int>{1000, 2000, 4000};
    QTest::newRow("column right") << "mnuInsertColumnRight" << 0 << 0 << "a\t*\tb\nc\t\td"
                                  << QList<int>{1000, 2000, 4000};
    QTest::newRow("delete row") << "mnuDeleteRow" << 0 << 1 << "c\td" << QList<int>{1000, 3000};
    // The column of width 1000 goes, and the one left, 2000 wide, now ends at 2000.
    QTest::newRow("delete column") << "mnuDeleteColumn" << 1 << 0 << "b\nd" << QList<int>{2000};
  }
  void RowAndColumnCommands() {
    QFETCH(QString, command);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QList<int>, edges);
    const TStored before = Stored(*fPane);
    PlaceCursor(row, column);
    QVERIFY(Trigger(fWindow.findChild<QAction*>(command)));
    QCOMPARE(fCommits, 1);
    // Kept now because undo and redo move the cursor.
    const int placed = fPane->textCursor().position();
    const TStored changed = Stored(*fPane);
    // If the command had left more than one undo step, the text would not be back to `before`
    // after this single undo.
    fPane->undo();  // one step
    QCOMPARE(Stored(*fPane).text, before.text);
    fPane->redo();
    QCOMPARE(Stored(*fPane).text, changed.text);

    if (command.startsWith(QStringLiteral("mnuInsert"))) {
      QTextCursor cursor = fPane->textCursor();
      cursor.setPosition(placed);
      fPane->setTextCursor(cursor);
      fPane->insertPlainText(QStringLiteral("typed"));  // typing goes on in the first new cell
      text.replace(QStringLiteral("*"), QStringLiteral("typed"));
    }
    const TStored after = Stored(*fPane);
    QCOMPARE(QString::fromStdString(after.text),
             QStringLiteral("before\n") + text + QStringLiteral("\nafter\n"));
    for (const std::vector<int>& rowEdges : after.edges)
      QCOMPARE(QList<int>(rowEdges.begin(), rowEdges.end()), edges);
  }

  void DeletingEveryRowRemovesTheTable() {
    PlaceCursor(0, 0);
    QTextCursor both = fPane->textCursor();
    // Selects from the first cell to the last one, so the span covers both rows and the deletion
    // takes the whole table.
    both.setPosition(
        QTextCursor(fPane->document()->findBlockByNumber(1)).currentTable()->lastPosition(),
        QTextCursor::KeepAnchor);
    fPane->setTextCursor(both);
    QVERIFY(Trigger(fCommands->mnuDeleteRow));
    // The two paragraphs stay apart; without the split after the removal they would read
    // "beforeafter".
    QCOMPARE(Stored(*fPane).text, std::string("before\nafter\n"));
  }

  void InsertTableSplitsTheParagraphAtTheCursor() {
    fPane->clear();
    fPane->insertPlainText(QStringLiteral("left right"));
    QTextCursor cursor = fPane->textCursor();
    // Position 5 lies just after "left ", so "right" has to move below the table.
    cursor.setPosition(5);
    fPane->setTextCursor(cursor);
    QVERIFY(Trigger(fCommands->mnuInsertTable));
    // No cursor is set before typing: the text lands in the first cell only if the command put the
    // cursor there.
    fPane->insertPlainText(QStringLiteral("cell"));
    const TStored stored = Stored(*fPane);
    QCOMPARE(stored.text, std::string("left \ncell\t\n\t\nright\n"));
    QCOMPARE(stored.edges.size(), size_t{2});
    // Two columns of equal width, 4680 each.
    QCOMPARE(stored.edges[0], (std::vector<int>{4680, 9360}));
  }

  void CommandsNeedAnEditablePaneAndATable() {
    fPane->setTextCursor(QTextCursor(fPane->document()->findBlockByNumber(0)));
    fCommands->UpdateCommands();
    QVERIFY(fCommands->mnuInsertTable->isEnabled());
    QVERIFY(!fCommands->mnuDeleteRow->isEnabled());
    QVERIFY(!fCommands->mnuInsertColumnLeft->isEnabled());
    PlaceCursor(0, 0);
    fCommands->UpdateCommands();
    QVERIFY(fCommands->mnuDeleteRow->isEnabled());
    // The cursor is still in the table, so the read-only pane alone turns the commands off.
    fPane->setReadOnly(true);
    fCommands->UpdateCommands();
    QVERIFY(!fCommands->mnuDeleteRow->isEnabled());
    QVERIFY(!fCommands->mnuInsertTable->isEnabled());
  }
};

QTEST_MAIN(TTableCommandsTest)
#include "TTableCommands_test.moc"
