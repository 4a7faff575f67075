// Fixtures and drivers shared by the tree editing and page pane tests.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "document/gui/NodeImages.h"
#include "document/gui/TDocTreeModel.h"
#include "editor/gui/RichTextDocument.h"
#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TTreeEditing.h"
#include "editor/gui/TTreeUndo.h"
#include "platform/widgets/testing/TScriptedRunner.h"

namespace nv::testing {

// The tree view over its model and the page pane, with the tree editing and the pane binding
// over them, in a window of their own and shown offscreen; the actions carry the names that the
// main window gives them.
class TEditorHarness {
 public:
  // The parts are built in the order in which they need each other: model and view, pane, undo,
  // editing. The undo is given the pane, and the editing is given both.
  TEditorHarness() {
    fWindow.setObjectName(QStringLiteral("EditorHarness"));
    TV1 = new QTreeView;
    TV1->setObjectName(QStringLiteral("TV1"));
    TV1->setHeaderHidden(true);
    TV1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    TV1->setContextMenuPolicy(Qt::CustomContextMenu);
    fModel = new TDocTreeModel(fTree, DrawNodeImages(), &fWindow);
    TV1->setModel(fModel);
    BindSelection(*TV1, *fModel);
    Memo1 = new QTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    auto* paneHost = new QMainWindow;
    // A QMainWindow is a window by default; as a plain widget it can sit in the splitter and still
    // hold tool bars.
    paneHost->setWindowFlags(Qt::Widget);
    paneHost->setCentralWidget(Memo1);
    auto* splitter = new QSplitter;
    splitter->addWidget(TV1);
    splitter->addWidget(paneHost);
    fWindow.setCentralWidget(splitter);
    fMemoStatus = new QLabel(&fWindow);

    auto* popup = new QMenu(&fWindow);
    popup->setObjectName(QStringLiteral("TVPopup"));
    TTreeActions tree;
    tree.newProject = {Action("mnuNewProject"), Action("btnNewProject"), Action("popNewProj")};
    tree.newItem = {Action("mnuNewItem"), Action("btnNewItem"), Action("popNewItem")};
    tree.delItem = {Action("mnuDelItem"), Action("btnDelItem")};
    tree.renameNode = {Action("mnuRenameNode"), Action("btnRenameNode")};
    tree.mnuSorted = Action("mnuSorted");
    tree.mnuSorted->setCheckable(true);
    tree.mnuSorted->setChecked(true);
    tree.mnuUnsorted = Action("mnuUnsorted");
    tree.mnuUnsorted->setCheckable(true);
    tree.popMoveUp = Action("popMoveUp");
    tree.popMoveDown = Action("popMoveDown");
    popup->addActions({tree.popMoveUp, tree.popMoveDown});
    QAction* toggle = Action("mnuToggleMemo", QStringLiteral("&Hide Text"));
    popup->addAction(toggle);

    fPane = std::make_unique<TPaneBinding>(
        TPaneParts{fWindow, fTree, *TV1, *Memo1, CreatePaneToolBars(*paneHost), *fMemoStatus,
                   *popup, Action("mnuHideText", QStringLiteral("&Hide Text")), toggle,
                   Action("mnuUndo"), fMemoHidden, [this] { SetModified(true); },
                   [this] {
                     // fPane is still null while TPaneBinding is being constructed, because
                     // make_unique's result is assigned only afterwards.
                     if (fPane) fPane->UpdateActions();
                   }},
        fRouter);
    // Makes up for updates that were skipped while fPane was null.
    fPane->UpdateActions();
    fUndo = std::make_unique<TTreeUndo>(
        TTreeUndoParts{fTree, *TV1, *fModel, *fPane, fMessages, [this] { SetModified(true); },
                       Action("mnuUndoTree"), Action("mnuRedoTree")},
        fRouter);
    fEditing = std::make_unique<TTreeEditing>(
        TTreeParts{fDialogs, fTree, *TV1, *fModel, *Memo1, *popup, *fPane, *fUndo, tree,
                   [this] { SetModified(true); }},
        fRouter);
    fTree.SetModifiedHandler([this] { SetModified(true); });

    fWindow.resize(520, 400);
    fWindow.show();
    QApplication::setActiveWindow(&fWindow);
    // Lets the events posted by showing and activating the window run before a test begins.
    QTest::qWait(0);
  }
  ~TEditorHarness() {
    // The handler and the parts that refer to the tree go first, editing before undo before pane,
    // the reverse of construction. Dropping the undo also frees the nodes its steps hold and ends
    // its watch on the tree, so ClearTree does not reach it.
    fTree.SetModifiedHandler(nullptr);
    fEditing.reset();
    fUndo.reset();
    fPane.reset();
    fTree.ClearTree();
  }

  QMainWindow& Window() { return fWindow; }
  TDocTree& Tree() { return fTree; }
  TScriptedRunner& Runner() { return fRunner; }
  const TDialogHost& Dialogs() const { return fDialogs; }
  TPaneBinding& Pane() { return *fPane; }
  TTreeEditing& Editing() { return *fEditing; }
  TTreeUndo& Undo() { return *fUndo; }
  void SetModified(bool flag) { fModified = flag; }
  bool Modified() const { return fModified; }
  QString MemoStatus() const { return fMemoStatus->text(); }

  template <typename T = QWidget>
  T* Control(const char* name) {
    // Searches the whole window by object name and gives null when nothing of type T has it;
    // actions are found too, since Action makes them children of the window.
    return fWindow.findChild<T*>(QString::fromLatin1(name));
  }

  // Triggers the action named `name`; false when there is none or it is disabled.
  bool Trigger(const char* name) {
    auto* action = Control<QAction>(name);
    // QAction::trigger does nothing on a disabled action, so this check is what tells the test
    // that the command was not available.
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
  }

 private:
  QAction* Action(const char* name, const QString& text = {}) {
    auto* action = new QAction(text.isEmpty() ? QString::fromLatin1(name) : text, &fWindow);
    action->setObjectName(QString::fromLatin1(name));
    // Added to the window itself, as a shortcut works only when its action belongs to a widget.
    fWindow.addAction(action);
    return action;
  }

  TDocTree fTree;  // outlives the model, a child of the window
  // Members are destroyed from last to first, so the message box and dialog host below, which
  // refer to the window, go before it.
  QMainWindow fWindow;
  TScriptedRunner fRunner;
  TQtMessageBox fMessages{&fWindow, fRunner};
  TDialogHost fDialogs{fWindow, fRunner, fMessages};
  // The callback looks at fPane when it runs; at this point that member is not constructed yet.
  TCommandRouter fRouter{fMessages, [this] {
                           if (fPane) fPane->UpdateActions();
                         }};
  bool fModified = false;
  bool fMemoHidden = false;
  QTreeView* TV1 = nullptr;
  QTextEdit* Memo1 = nullptr;
  QLabel* fMemoStatus = nullptr;
  TDocTreeModel* fModel = nullptr;
  std::unique_ptr<TPaneBinding> fPane;
  std::unique_ptr<TTreeUndo> fUndo;
  std::unique_ptr<TTreeEditing> fEditing;
};

inline std::unique_ptr<TPage> PageOf(std::vector<std::string> lines) {
  return std::make_unique<TPage>(std::move(lines));
}

// What the pane shows for `page`.
inline QString ShownText(const TPage& page) {
  QTextDocument doc;
  editor::FillDocumentFromPage(doc, page.Text());
  return doc.toPlainText();
}

// Work (Plan "plan text", Notes "notes text"), Home (Garden "garden text"); expanded,
// unmodified, Home selected.
struct TSample {
  TDocNode* work;
  TDocNode* plan;
  TDocNode* notes;
  TDocNode* home;
  TDocNode* garden;
};

inline TSample BuildSample(TEditorHarness& h) {
  TDocTree& tree = h.Tree();
  TSample s{};
  // The nodes are added outside Record, so the undo stack stays empty.
  s.work = tree.AddProjectNode("Work");
  s.plan = tree.AddItemNode("Plan", s.work, PageOf({"plan text"}));
  s.notes = tree.AddItemNode("Notes", s.work, PageOf({"notes text"}));
  s.home = tree.AddProjectNode("Home");
  s.garden = tree.AddItemNode("Garden", s.home, PageOf({"garden text"}));
  // Comes after the last node, since expandAll opens only what the model holds by then.
  h.Control<QTreeView>("TV1")->expandAll();
  // Last, because adding nodes may have set the flag through the tree's handler.
  h.SetModified(false);
  return s;
}

inline TDocTreeModel& ModelOf(TEditorHarness& h) {
  return *qobject_cast<TDocTreeModel*>(h.Control<QTreeView>("TV1")->model());
}

inline QStringList Captions(TEditorHarness& h, const TDocNode* parent) {
  QStringList out;
  TDocTree& tree = h.Tree();
  for (int i = 0; i < tree.ChildCount(parent); ++i)
    out << QString::fromStdString(tree.ChildAt(parent, i)->Caption());
  return out;
}

// A point on the node's caption, in the tree's viewport.
inline QPoint CaptionPoint(TEditorHarness& h, const TDocNode* node) {
  auto* tree = h.Control<QTreeView>("TV1");
  const QModelIndex index = ModelOf(h).IndexOf(node);
  const QRect row = tree->visualRect(index);
  // visualRect begins after the indentation and may run to the end of the column; the size hint is
  // the width of icon and text. With a left edge of 40 and a hint of 80 the point is at 40 + 80 -
  // 6 = 114, still on the caption. The node's parents must be expanded, or it has no row.
  return QPoint(row.left() + tree->sizeHintForIndex(index).width() - 6, row.center().y());
}

// Clicks the node's caption as the user would: the tree takes the focus, then selects.
inline void ClickNode(TEditorHarness& h, const TDocNode* node) {
  // Item views take mouse events on their viewport, so the click is sent there and not to the view
  // itself.
  QTest::mouseClick(h.Control<QTreeView>("TV1")->viewport(), Qt::LeftButton, {},
                    CaptionPoint(h, node));
}

inline void FocusTree(TEditorHarness& h) {
  h.Control<QTreeView>("TV1")->setFocus(Qt::MouseFocusReason);
}

// A dialog step: types `title` into the field `field`, then closes the dialog with `result`.
inline TScriptedRunner::Step TitleStep(const char* field, const QString& title,
                                       int result = QDialog::Accepted) {
  // `field` is kept as a pointer, so it must live until the step runs, as a string literal does;
  // the title is copied.
  return [field, title, result](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    // A missing field rejects the dialog. The cast gives both returns the type int, which a lambda
    // without a stated return type needs.
    if (!edit) return int(QDialog::Rejected);
    edit->setText(title);
    return result;
  };
}

}  // namespace nv::testing
