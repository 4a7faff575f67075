// Undo and Redo of the tree's changes in the window: each change, undone, leaves the document
// that the file held, every stream of it byte for byte as Save As writes it, and redone, the
// changed one; the document is modified after either.
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <functional>

#include "app/testing/TMainWindowHarness.h"
#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TTreeEditing.h"
#include "platform/cfb/testing/CfbWalk.h"

using namespace nv;
using nv::testing::ChooseFile;
using nv::testing::TMainWindowHarness;
using nv::testing::TScriptedRunner;

namespace {

// The node at "Work/Meetings".
TDocNode* NodeAt(TDocTree& tree, const QString& path) {
  TDocNode* node = nullptr;
  for (const QString& caption : path.split('/')) {
    TDocNode* found = nullptr;
    for (int i = 0; i < tree.ChildCount(node) && !found; ++i) {
      if (QString::fromStdString(tree.ChildAt(node, i)->Caption()) == caption)
        found = tree.ChildAt(node, i);
    }
    if (!found) return nullptr;
    node = found;
  }
  return node;
}

// Every element of the compound file at `file` in name order, each stream with its bytes; the
// times of the elements, which each save sets, are left out.
std::string Contents(const std::string& file) {
  StoragePtr root;
  if (Failed(StgOpenStorage(file, STGM_SHARE_DENY_WRITE | STGM_READ, &root))) return {};
  std::string out;
  cfb::testing::WalkElements(
      root, [&out](const std::string& path, const STATSTG&, const std::vector<uint8_t>* bytes) {
        out += path + (bytes ? " = " + std::string(bytes->begin(), bytes->end()) : "/") + "\n";
      });
  return out;
}

TScriptedRunner::Step TypeTitle(const char* field, const QString& title) {
  return [field, title](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    if (!edit) return int(QDialog::Rejected);
    edit->setText(title);
    return int(QDialog::Accepted);
  };
}

class TUndoWindow {
 public:
  // Opens the fixture: three projects, unsorted, with pages read from the file.
  TUndoWindow() {
    TDocTree& tree = h.Window().Tree();
    TDocNode* work = tree.AddProjectNode("Work");
    tree.AddItemNode("Plan", work, Page("{\\rtf1\\ansi plan {\\b ol}d text\\par}"));
    TDocNode* meetings = tree.AddItemNode("Meetings", work, Page("minutes: old news\r\n"));
    TDocNode* monday = tree.AddItemNode("Monday", meetings, Page("mon"));
    tree.AddItemNode("Notes", monday, nullptr);
    tree.AddItemNode("Budget", work, Page("sums"));
    TDocNode* home = tree.AddProjectNode("Home old");
    tree.AddItemNode("Garden", home, Page("old garden"));
    tree.AddProjectNode("Attic");
    const QString fixture = Path("fixture.nvd");
    SaveAs(fixture);
    h.Runner().Then(ChooseFile(fixture));
    h.Trigger("mnuOpen");
    TV1()->expandAll();
  }

  QTreeView* TV1() { return h.Control<QTreeView>("TV1"); }
  TDocTree& Tree() { return h.Window().Tree(); }
  TDocNode* Node(const char* path) { return NodeAt(Tree(), QString::fromLatin1(path)); }
  void Select(const char* path) {
    Tree().Select(Node(path));
    TV1()->setFocus(Qt::MouseFocusReason);
  }

  // What Save As writes for the document now.
  std::string Saved() {
    const QString path = Path(QStringLiteral("save%1.nvd").arg(++fSaves));
    SaveAs(path);
    return Contents(QFile::encodeName(path).toStdString());
  }

  TMainWindowHarness h;

 private:
  static std::unique_ptr<TPage> Page(const char* text) {
    return std::make_unique<TPage>(std::vector<std::string>{text});
  }
  QString Path(const QString& name) const { return fDir.filePath(name); }
  void SaveAs(const QString& path) {
    h.Runner().Then(ChooseFile(path));
    h.Trigger("mnuSaveAs");
  }

  QTemporaryDir fDir;
  int fSaves = 0;
};

struct TChange {
  const char* undoText;
  std::function<void(TUndoWindow&)> make;
};

// Every change the tree's undo takes back, as a user makes it.
std::vector<TChange> Changes() {
  return {
      {"Undo New Project 'Archive'",
       [](TUndoWindow& w) {
         w.h.Runner().Then(TypeTitle("ctlProject", QStringLiteral("Archive")));
         w.h.Trigger("mnuNewProject");
       }},
      {"Undo New Item 'Tuesday'",
       [](TUndoWindow& w) {
         w.Select("Work/Meetings");
         w.h.Runner().Then(TypeTitle("ctlItem", QStringLiteral("Tuesday")));
         w.h.Trigger("mnuNewItem");
       }},
      {"Undo Delete 'Work'",
       [](TUndoWindow& w) {
         w.Select("Work");
         w.h.Runner().ThenAnswer(QMessageBox::Ok);
         w.h.Trigger("mnuDelItem");
       }},
      {"Undo Move 'Meetings'",
       [](TUndoWindow& w) {
         // What a drop of the dragged item onto another node does.
         w.Select("Work/Meetings");
         w.h.Window()
             .findChild<TTreeEditing*>("TreeEditing")
             ->MoveSubtree(w.Node("Work/Meetings"), w.Node("Home old/Garden"));
       }},
      {"Undo Rename 'Plan'",
       [](TUndoWindow& w) {
         // In place, as the tree's editor stores it; sorted again, as the check mark says.
         auto* model = qobject_cast<TDocTreeModel*>(w.TV1()->model());
         model->setData(model->IndexOf(w.Node("Work/Plan")), QStringLiteral("Agenda"),
                        Qt::EditRole);
       }},
      {"Undo Sort", [](TUndoWindow& w) { w.h.Trigger("mnuSorted"); }},
      {"Undo Move Up 'Budget'",
       [](TUndoWindow& w) {
         w.Select("Work/Budget");
         QTest::keyClick(w.TV1(), Qt::Key_Up, Qt::AltModifier);
       }},
      {"Undo Move Down 'Home old'",
       [](TUndoWindow& w) {
         w.Select("Home old");
         QTest::keyClick(w.TV1(), Qt::Key_Down, Qt::AltModifier);
       }},
      {"Undo Replace All 'old'",
       [](TUndoWindow& w) {
         w.Select("Work/Budget");
         w.h.Trigger("mnuFindInDocument");
         w.h.Control<QLineEdit>("edtFindInDocument")->setText(QStringLiteral("old"));
         w.h.Control<QLineEdit>("edtReplaceInDocument")->setText(QStringLiteral("new"));
         w.h.Runner().ThenAnswer(QMessageBox::Yes);
         w.h.Control<QPushButton>("btnReplaceAllInDocument")->click();
       }},
  };
}

}  // namespace

class TreeUndoTest : public QObject {
  Q_OBJECT

 private slots:
  void eachChangeIsUndoneAndRedoneExactly() {
    for (const TChange& change : Changes()) {
      TUndoWindow w;
      const std::string before = w.Saved();
      change.make(w);
      QCOMPARE(w.h.Control<QAction>("mnuUndoTree")->text(), QString::fromUtf8(change.undoText));
      const std::string after = w.Saved();
      QVERIFY2(after != before, change.undoText);

      w.h.Window().SetModified(false);
      QVERIFY2(w.h.Trigger("mnuUndoTree"), change.undoText);
      QVERIFY2(w.h.Window().Modified(), change.undoText);
      QVERIFY2(w.Saved() == before, change.undoText);
      QVERIFY(!w.h.Control<QAction>("mnuUndoTree")->isEnabled());

      w.h.Window().SetModified(false);
      QVERIFY2(w.h.Trigger("mnuRedoTree"), change.undoText);
      QVERIFY2(w.h.Window().Modified(), change.undoText);
      QVERIFY2(w.Saved() == after, change.undoText);
      QVERIFY2(w.h.Runner().Done() && w.h.Runner().Unexpected().isEmpty(), change.undoText);
    }
  }

  void everyChangeInTurnIsUndoneToTheFileAndRedoneToTheEnd() {
    TUndoWindow w;
    const std::string opened = w.Saved();
    const std::vector<TChange> changes = Changes();
    for (const TChange& change : changes) {
      // Deleting "Work" would leave the later changes nothing to work on: it comes last.
      if (QByteArray(change.undoText).contains("Delete")) continue;
      change.make(w);
    }
    changes[2].make(w);
    const std::string changed = w.Saved();

    auto* undo = w.h.Control<QAction>("mnuUndoTree");
    QStringList undone;
    while (undo->isEnabled()) {
      undone << undo->text();
      undo->trigger();
    }
    QCOMPARE(undone.size(), static_cast<qsizetype>(changes.size()));
    QCOMPARE(undone.front(), QStringLiteral("Undo Delete 'Work'"));
    QVERIFY(w.Saved() == opened);

    auto* redo = w.h.Control<QAction>("mnuRedoTree");
    while (redo->isEnabled()) redo->trigger();
    QVERIFY(w.Saved() == changed);
  }

  void theKeysActInTheTreeAndOpeningADocumentForgetsTheSteps() {
    TUndoWindow w;
    const std::string before = w.Saved();
    w.Select("Work/Budget");
    QTest::keyClick(w.TV1(), Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(w.Node("Work")->Child(1)->Caption(), std::string("Budget"));
    // The pop-up's Move Up follows the selection: the first of a list cannot move up.
    w.Select("Work/Plan");
    QVERIFY(!w.h.Control<QAction>("popMoveUp")->isEnabled());
    QVERIFY(w.h.Control<QAction>("popMoveDown")->isEnabled());
    QTest::keyClick(w.TV1(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w.Saved() == before);
    QTest::keyClick(w.TV1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.Node("Work")->Child(1)->Caption(), std::string("Budget"));

    w.h.Runner().ThenAnswer(QMessageBox::No);  // save changes? no
    QVERIFY(w.h.Trigger("mnuNew"));
    QVERIFY(!w.h.Control<QAction>("mnuUndoTree")->isEnabled());
    QVERIFY(!w.h.Control<QAction>("mnuRedoTree")->isEnabled());
  }
};

QTEST_MAIN(TreeUndoTest)
#include "TreeUndo_test.moc"
