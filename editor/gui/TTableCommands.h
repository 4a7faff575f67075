// The Table menu of the page pane: insert a table, insert and delete rows and columns of the
// table at the pane's cursor. Each command acts on the cell or the cells selected, changes the
// pane as one step that Undo takes back, and takes the pane's text into its page. The commands
// are enabled as the menu opens: Insert Table in an editable pane, the others in a table.
#pragma once

#include <QObject>
#include <functional>

#include "platform/widgets/TCommandRouter.h"

class QAction;
class QMenu;
class QTextEdit;
class QTextTable;

namespace nv {

struct TTableParts {
  QTextEdit& Memo1;
  QMenu& menu;  // filled with the commands
  // Takes the pane's text into its page.
  std::function<void()> commitPage;
};

class TTableCommands final : public QObject {
  Q_OBJECT

 public:
  static constexpr int kNewTableRows = 2;
  static constexpr int kNewTableColumns = 2;

  TTableCommands(TTableParts parts, const TCommandRouter& router);

  QAction* mnuInsertTable = nullptr;
  QAction* mnuInsertRowAbove = nullptr;
  QAction* mnuInsertRowBelow = nullptr;
  QAction* mnuInsertColumnLeft = nullptr;
  QAction* mnuInsertColumnRight = nullptr;
  QAction* mnuDeleteRow = nullptr;
  QAction* mnuDeleteColumn = nullptr;

  // Sets which commands are enabled, for the pane's cursor.
  void UpdateCommands();

 private:
  // The rows or columns that the command acts on: the selected cells', or the cursor's cell's.
  struct TCellSpan {
    QTextTable* table = nullptr;
    int firstRow = 0;
    int rows = 1;
    int firstColumn = 0;
    int columns = 1;
  };
  TCellSpan Span() const;
  bool Editable() const;

  void InsertTable();
  void InsertRows(bool below);
  void InsertColumns(bool right);
  void DeleteRows();
  void DeleteColumns();
  // Runs `change` on the table at the cursor as one undo step and takes the text in.
  void ChangeTable(const std::function<void(const TCellSpan&)>& change);

  TTableParts fParts;
};

}  // namespace nv
