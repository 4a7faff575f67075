/*
 * Drives the tree-editing commands from outside, the way a user would, and checks the resulting
 * tree, text pane, focus and modified flag. A test builds a harness, usually fills it with the
 * sample tree, queues the answers its dialogs will get, then triggers a command by its control
 * name or sends mouse, key and drag events. Answers are queued before the trigger because a dialog
 * opens and closes inside it. The drag helpers replace the runner that would execute a drag, so a
 * drag either is just noted or has its events delivered to the tree at once.
 */
#include "editor/gui/TTreeEditing.h"

#include <QAction>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolBar>
#include <optional>

#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TfrmItem.h"
#include "editor/gui/TfrmProject.h"
#include "editor/gui/testing/EditorTestSupport.h"
#include "editor/rtf/RtfReader.h"
#include "platform/text/QtText.h"

using namespace nv;
using namespace nv::testing;

namespace {

// Walks the focus chain from `first` and collects the names of `count` widgets. The inner loop
// passes over widgets that take no focus, such as labels, so the result is the order a user meets
// with Tab. The chain is a ring: at least one widget in it must accept focus, or the walk would
// not end.
QStringList FocusChain(QWidget* first, int count) {
  QStringList out;
  QWidget* w = first;
  for (int i = 0; i < count; ++i, w = w->nextInFocusChain()) {
    while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
    out << w->objectName();
  }
  return out;
}

// Delivers the event before it returns, so a caller can check the effect on the next line. For a
// move, `button` is NoButton, since no button changed, and `buttons` holds the one kept down; a
// drag depends on the second.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Presses `button` at `from`, moves by `by` with the button held, releases. Returns whether
// a drag ran.
bool PressAndMove(TEditorHarness& h, QPoint from, QPoint by,
                  Qt::MouseButton button = Qt::LeftButton) {
  bool dragged = false;
  auto* editing = &h.Editing();
  // This runner only records that a drag began and delivers no drop, so the tree keeps its nodes.
  // It writes to a local of this call, which is why each call installs its own runner before it
  // presses.
  editing->SetDragRunner([&dragged](QDrag&) { dragged = true; });
  QWidget* viewport = h.Control<QTreeView>("TV1")->viewport();
  QTest::mousePress(viewport, button, {}, from);
  // The pointer travels in two steps, as a hand would move it. With `by` at twice the start
  // distance, say 20 pixels for a distance of 10, the first move lands at 10 and the second at 20.
  // With `by` at half the distance, both stay below it.
  SendMouse(viewport, QEvent::MouseMove, from + by / 2, Qt::NoButton, button);
  SendMouse(viewport, QEvent::MouseMove, from + by, Qt::NoButton, button);
  QTest::mouseRelease(viewport, button, {}, from + by);
  return dragged;
}

// Drags `node` by its caption over the points of `path` and drops it at the last one.
void DragAlong(TEditorHarness& h, const TDocNode* node, std::vector<QPoint> path) {
  auto* editing = &h.Editing();
  QWidget* viewport = h.Control<QTreeView>("TV1")->viewport();
  // Stands in for the drag's own event loop. Qt passes moves and a drop only to a widget that has
  // accepted the enter, so the enter is sent first. `path` is captured by value and must hold at
  // least one point, because its first and last elements are read.
  editing->SetDragRunner([viewport, path](QDrag& drag) {
    QDragEnterEvent enter(path.front(), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    for (QPoint p : path) {
      QDragMoveEvent move(p, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(viewport, &move);
    }
    QDropEvent drop(QPointF(path.back()), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
  });
  const QPoint from = CaptionPoint(h, node);
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  // One move of twice the start distance is enough to begin the drag. The runner above is called
  // from within this event, so the drop has been handled when the helper returns. No release
  // follows, since the drop already ends the gesture.
  SendMouse(viewport, QEvent::MouseMove, from + QPoint(0, 2 * QApplication::startDragDistance()),
            Qt::NoButton, Qt::LeftButton);
}

// A point near the bottom edge, which is empty only while the visible rows do not fill the
// viewport. A test that adds many nodes has to check this first, as the drop test does with
// indexAt.
QPoint EmptySpace(TEditorHarness& h) {
  QWidget* viewport = h.Control<QTreeView>("TV1")->viewport();
  return QPoint(10, viewport->height() - 4);
}

// Opens the in-place editor on the selected node, types `text` and ends with `key`.
void RenameInPlace(TEditorHarness& h, const QString& text, Qt::Key key = Qt::Key_Return) {
  // The rename command looks at the focus, so the tree must have it before the trigger. Afterwards
  // the focus widget is the line edit that the view opened over the caption. A QVERIFY that fails
  // in this helper leaves only the helper; the calling test goes on to its own checks.
  FocusTree(h);
  QVERIFY(h.Trigger("mnuRenameNode"));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  editor->selectAll();
  // Typing an empty string would send no key and leave the old caption selected but intact, so an
  // empty name is made by deleting the selection.
  if (text.isEmpty()) {
    QTest::keyClick(editor, Qt::Key_Delete);
  } else {
    QTest::keyClicks(editor, text);
  }
  QTest::keyClick(editor, key);
  // The delegate closes its editor through a queued call.
  QTRY_VERIFY(!h.Control<QTreeView>("TV1")->viewport()->findChild<QLineEdit*>());
}

// Gives both image indexes as strings, so that one QCOMPARE covers the pair and prints both on a
// mismatch.
QStringList Images(const TDocNode* node) {
  return {QString::number(node->ImageIndex()), QString::number(node->SelectedIndex())};
}

}  // namespace

// Each test makes its own harness, so no tree, focus or dialog answer carries over to the next.
// The sample tree that most of them use has five nodes: project Work with items Plan and Notes,
// and project Home with item Garden, with Home selected at the start. Work before Home and Plan
// before Notes are both out of alphabetical order, which lets a test see whether a list was
// sorted.
class TTreeEditingTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the other tests. Captions are compared by locale, so the expected orders are
  // stated for one fixed locale and not for that of the machine.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

  // ---- Controls and dialogs ----

  void projectDialogHasItsCaptionSizeLabelAndTabOrder() {
    TEditorHarness h;
    TfrmProject dialog(&h.Window());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
    QCOMPARE(dialog.minimumSize(), QSize(247, 112));
    QCOMPARE(dialog.maximumSize(), QSize(247, 112));
    QVERIFY(dialog.findChild<QLabel*>()->text() == QStringLiteral("Project Title"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("ctlProject"));
    QCOMPARE(field->width(), 216);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(FocusChain(field, 3), (QStringList{"ctlProject", "btnOK", "btnCancel"}));
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->isDefault());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), field);
  }

  void itemDialogPutsTheFocusInTheFieldThoughTheButtonsComeFirst() {
    TEditorHarness h;
    TfrmItem dialog(&h.Window());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add New Item"));
    QCOMPARE(dialog.minimumSize(), QSize(259, 101));
    QCOMPARE(dialog.maximumSize(), QSize(259, 101));
    QCOMPARE(dialog.findChild<QLabel*>()->text(), QStringLiteral("Item Title"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("ctlItem"));
    QCOMPARE(field->width(), 225);
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
    QCOMPARE(FocusChain(ok, 3), (QStringList{"btnOK", "btnCancel", "ctlItem"}));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The chain starts at OK, yet the field has the focus once the window is active, so the dialog
    // must place it there and cannot rely on the tab order.
    QCOMPARE(QApplication::focusWidget(), field);
    // Enter in the field confirms with what was typed.
    QTest::keyClicks(field, QStringLiteral("Typed"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Title(), QStringLiteral("Typed"));
  }

  void comingBackToTheItemDialogKeepsWhatWasTyped() {
    TEditorHarness h;
    TfrmItem dialog(&h.Window());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Half"));
    // Activating the main window and then the dialog again repeats the activation that puts the
    // focus in the field. That second pass must not clear or replace the half-typed title.
    QApplication::setActiveWindow(&h.Window());
    QTRY_VERIFY(!dialog.isActiveWindow());
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.Title(), QStringLiteral("Half"));
  }

  void escapeCancelsATitleDialog() {
    TEditorHarness h;
    TfrmProject dialog(&h.Window());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  // ---- New project ----

  void newProjectUsesTheTitle_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title") << "Work"
                           << "Work";
    QTest::newRow("empty") << ""
                           << "NEW PROJECT";
    // Only a title of length zero gets the default caption. Blanks count as a title and are kept
    // untrimmed.
    QTest::newRow("blanks") << "   "
                            << "   ";
    QTest::newRow("accented") << QString::fromUtf8("Caf\u00e9") << QString::fromUtf8("Caf\u00e9");
  }

  void newProjectUsesTheTitle() {
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    TEditorHarness h;
    BuildSample(h);
    h.Runner().Then(TitleStep("ctlProject", typed));
    QVERIFY(h.Trigger("btnNewProject"));
    TDocTree& tree = h.Tree();
    // Count covers the top level only: the sample's two projects and the new one, which is
    // therefore at index 2.
    QCOMPARE(tree.Count(), 3);
    TDocNode* node = tree.Child(2);
    QCOMPARE(text::FromAnsi(node->Caption()), caption);
    QCOMPARE(Images(node), (QStringList{"2", "3"}));
    QVERIFY(!node->Page());
    QCOMPARE(tree.Selected(), node);
    QVERIFY(h.Modified());
    QVERIFY(h.Runner().Done());
  }

  void cancelledNewProjectChangesNothing() {
    TEditorHarness h;
    BuildSample(h);
    h.Runner().Then(TitleStep("ctlProject", QStringLiteral("Typed"), QDialog::Rejected));
    QVERIFY(h.Trigger("mnuNewProject"));
    QCOMPARE(Captions(h, nullptr), (QStringList{"Work", "Home"}));
    QVERIFY(!h.Modified());
  }

  void newProjectIsAppendedUnsortedAndARenameSortsIt() {
    TEditorHarness h;
    BuildSample(h);
    h.Runner().Then(TitleStep("ctlProject", QStringLiteral("Attic")));
    QVERIFY(h.Trigger("popNewProj"));
    // Sorting is on by default, yet Attic stays last, because adding a project does not sort. The
    // rename that follows acts on the new project, which is still selected, and puts Basement
    // before Home and Work.
    QCOMPARE(Captions(h, nullptr), (QStringList{"Work", "Home", "Attic"}));
    RenameInPlace(h, QStringLiteral("Basement"));
    QCOMPARE(Captions(h, nullptr), (QStringList{"Basement", "Home", "Work"}));
  }

  // ---- New item ----

  void newItemNestsUnderTheSelectedNodeWhenTheTreeHasTheFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("tool bar") << "btnNewItem"
                              << "Seeds"
                              << "Seeds";
    QTest::newRow("menu, empty") << "mnuNewItem"
                                 << ""
                                 << "NEW ITEM";
    QTest::newRow("pop-up, blanks") << "popNewItem"
                                    << "  "
                                    << "  ";
  }

  void newItemNestsUnderTheSelectedNodeWhenTheTreeHasTheFocus() {
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.garden);
    QCOMPARE(h.Tree().Selected(), s.garden);
    h.Runner().Then(TitleStep("ctlItem", typed));
    QVERIFY(h.Trigger(control.toLatin1().constData()));

    QCOMPARE(s.garden->Count(), 1);
    TDocNode* item = s.garden->Child(0);
    QCOMPARE(QString::fromStdString(item->Caption()), caption);
    // A new item has a page with no lines, which differs from having no page at all, as a new
    // project does.
    QVERIFY(item->Page());
    QCOMPARE(item->Page()->Count(), 0);
    QCOMPARE(Images(item), (QStringList{"0", "0"}));  // no images set
    QCOMPARE(h.Tree().Selected(), item);
    QVERIFY(h.Control<QTreeView>("TV1")->isExpanded(ModelOf(h).IndexOf(s.garden)));
    auto* memo = h.Control<QTextEdit>("Memo1");
    QVERIFY(memo->isVisible() && memo->isEnabled());
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), memo);
    QVERIFY(h.Modified());
  }

  void newItemUnderAProjectAndWithTheCaretInThePane() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.home);
    h.Runner().Then(TitleStep("ctlItem", QStringLiteral("Bulbs")));
    QVERIFY(h.Trigger("btnNewItem"));
    QCOMPARE(Captions(h, s.home), (QStringList{"Garden", "Bulbs"}));  // appended, not sorted

    // The caret is now in the pane: the command does nothing and shows nothing.
    h.SetModified(false);
    // Creating Bulbs moved the focus to the pane, so this trigger finds the tree without it. No
    // second answer is queued, and the run count of 1 shows that no dialog opened.
    QVERIFY(h.Trigger("btnNewItem"));
    QCOMPARE(h.Runner().Runs(), 1);
    QCOMPARE(Captions(h, s.home), (QStringList{"Garden", "Bulbs"}));
    QVERIFY(!h.Modified());
  }

  void cancelledNewItemCreatesNothingAndTheNextDialogOpensEmpty() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    h.Runner().Then(TitleStep("ctlItem", QStringLiteral("Half typed"), QDialog::Rejected));
    // Starts with a marker text, so that a second step that never ran cannot pass for a dialog
    // that opened empty.
    QString fieldAtOpen = QStringLiteral("<not run>");
    h.Runner().Then([&fieldAtOpen](QDialog& dialog) {
      fieldAtOpen = dialog.findChild<QLineEdit*>(QStringLiteral("ctlItem"))->text();
      return int(QDialog::Rejected);
    });
    QVERIFY(h.Trigger("mnuNewItem"));
    QVERIFY(h.Trigger("mnuNewItem"));
    QCOMPARE(fieldAtOpen, QString());
    QCOMPARE(s.plan->Count(), 0);
    QVERIFY(!h.Modified());
  }

  void newNodesAreRefusedWhileThePaneIsHidden() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    QVERIFY(h.Trigger("mnuToggleMemo"));
    h.Runner().ThenAnswer(QMessageBox::Ok);
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("btnNewProject"));
    QVERIFY(h.Trigger("popNewItem"));
    QCOMPARE(h.Runner().Messages(),
             (QStringList{"Memo Pane is hidden.\nYou must unhide it before adding a new Project.",
                          "Memo Pane is hidden.\nYou must unhide it before adding a new Item."}));
    QCOMPARE(h.Tree().TotalCount(), 5);
  }

  // ---- Delete ----

  void deletingAProjectRemovesItsItemsAndEmptiesThePane() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    TDocNode* sub = h.Tree().AddItemNode("Sub", s.plan, PageOf({"sub"}));
    Q_UNUSED(sub);
    // Plan is shown first so that the pane holds text when the project is deleted. The tree then
    // has six nodes; removing Work, Plan, Sub and Notes leaves Home and Garden.
    ClickNode(h, s.plan);
    ClickNode(h, s.work);
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("mnuDelItem"));
    QCOMPARE(h.Runner().Messages(), QStringList{"Delete this Item and any sub Projects/Items?"});
    QCOMPARE(Captions(h, nullptr), QStringList{"Home"});
    QCOMPARE(h.Tree().TotalCount(), 2);
    QCOMPARE(h.Tree().Selected(), s.home);
    auto* memo = h.Control<QTextEdit>("Memo1");
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(!memo->isVisible());
    QVERIFY(h.Modified());
  }

  void deletingAnItemShowsTheNextSelectionAndNeverWritesTheEmptiedPaneIntoIt() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    h.Tree().AddItemNode("Sub", s.plan, PageOf({"sub"}));
    ClickNode(h, s.plan);
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("btnDelItem"));
    QCOMPARE(Captions(h, s.work), QStringList{"Notes"});
    QCOMPARE(h.Tree().Selected(), s.notes);
    auto* memo = h.Control<QTextEdit>("Memo1");
    QCOMPARE(memo->toPlainText(), QStringLiteral("notes text"));
    // Through the pane and out again: Notes keeps its text.
    memo->setFocus(Qt::MouseFocusReason);
    FocusTree(h);
    QCOMPARE(s.notes->Page()->Lines(), std::vector<std::string>{"notes text"});
  }

  void deleteIsRefusedOrCancelled() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    h.Control<QTextEdit>("Memo1")->setFocus(Qt::MouseFocusReason);
    QVERIFY(h.Trigger("mnuDelItem"));  // the tree does not have the focus: no question
    QCOMPARE(h.Runner().Runs(), 0);
    FocusTree(h);
    h.Runner().ThenAnswer(QMessageBox::Cancel);
    QVERIFY(h.Trigger("mnuDelItem"));
    QCOMPARE(h.Runner().Runs(), 1);
    QCOMPARE(h.Tree().TotalCount(), 5);
    QVERIFY(!h.Modified());
  }

  // ---- Rename and sorting ----

  void renamingAnItemSortsOnlyItsSiblings() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.notes);
    RenameInPlace(h, QStringLiteral("Agenda"));
    // Sorting Work's items turns Plan, Agenda into Agenda, Plan. Work still stands before Home, so
    // the sort did not reach the top level.
    QCOMPARE(Captions(h, s.work), (QStringList{"Agenda", "Plan"}));
    QCOMPARE(Captions(h, nullptr), (QStringList{"Work", "Home"}));  // the top level is left alone
    QCOMPARE(h.Tree().Selected(), s.notes);
    QVERIFY(h.Modified());
  }

  void renamingAProjectSortsTheWholeTree() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    QCOMPARE(h.Tree().Selected(), s.home);
    // Home is a project, so its rename sorts each level: Attic moves before Work, and Work's own
    // items change from Plan, Notes to Notes, Plan.
    RenameInPlace(h, QStringLiteral("Attic"));
    QCOMPARE(Captions(h, nullptr), (QStringList{"Attic", "Work"}));
    QCOMPARE(Captions(h, s.work), (QStringList{"Notes", "Plan"}));
  }

  void withoutSortingARenameKeepsThePlace() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    QVERIFY(h.Trigger("mnuUnsorted"));
    ClickNode(h, s.notes);
    RenameInPlace(h, QStringLiteral("Agenda"));
    QCOMPARE(Captions(h, s.work), (QStringList{"Plan", "Agenda"}));
  }

  void renameEdgeCases() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    RenameInPlace(h, QStringLiteral("Ignored"), Qt::Key_Escape);
    QCOMPARE(s.plan->Caption(), std::string("Plan"));
    QVERIFY(!h.Modified());
    // An empty caption is accepted here, unlike in the title dialogs, where it is replaced by a
    // default.
    RenameInPlace(h, QString());
    QCOMPARE(s.plan->Caption(), std::string());
    QVERIFY(h.Modified());
  }

  void sortedAndUnsortedFlipTheirChecksAndNeverMarkModified() {
    TEditorHarness h;
    TDocTree& tree = h.Tree();
    TDocNode* z = tree.AddProjectNode("zeta");
    // Captions are single-byte text, in which C9 is an accented capital E. The literal is split
    // after the escape because the c of "clair" is itself a hex digit and would be read as part of
    // it.
    for (const char* c : {"Beta", "alpha",
                          "\xC9"
                          "clair",
                          "Alpha", "apple"})
      tree.AddItemNode(c, z, PageOf({}));
    tree.AddProjectNode("Banana");
    tree.AddProjectNode(
        "\xC9"
        "clair");
    tree.AddProjectNode("apple");
    h.SetModified(false);
    auto* sorted = h.Control<QAction>("mnuSorted");
    auto* unsorted = h.Control<QAction>("mnuUnsorted");

    QVERIFY(h.Trigger("mnuUnsorted"));
    QVERIFY(!sorted->isChecked() && unsorted->isChecked());
    QCOMPARE(Captions(h, nullptr).size(), 4);
    QCOMPARE(text::FromAnsi(tree.Child(0)->Caption()), QStringLiteral("zeta"));

    QVERIFY(h.Trigger("mnuSorted"));
    QVERIFY(sorted->isChecked() && !unsorted->isChecked());
    // Locale-aware (accents sort with their letter), case-sensitive (lower case first).
    QStringList top;
    for (int i = 0; i < tree.Count(); ++i) top << text::FromAnsi(tree.Child(i)->Caption());
    // Plain byte order would give Banana, apple, zeta, Éclair, so this list passes only with a
    // locale-aware comparison.
    QCOMPARE(top, (QStringList{"apple", "Banana", QString::fromUtf8("\u00c9clair"), "zeta"}));
    QStringList items;
    for (int i = 0; i < z->Count(); ++i) items << text::FromAnsi(z->Child(i)->Caption());
    QCOMPARE(items,
             (QStringList{"alpha", "Alpha", "apple", "Beta", QString::fromUtf8("\u00c9clair")}));
    QVERIFY(!h.Modified());

    // Sorted checked again: renames sort again.
    h.Control<QTreeView>("TV1")->expandAll();
    ClickNode(h, z->Child(0));
    RenameInPlace(h, QStringLiteral("omega"));
    QCOMPARE(text::FromAnsi(z->Child(z->Count() - 1)->Caption()), QStringLiteral("omega"));
  }

  // ---- Dragging ----

  void dragsStartFromAnItemCaptionWithTheLeftButtonPastTheThreshold() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    const int threshold = QApplication::startDragDistance();
    const QPoint far(0, 2 * threshold);
    QVERIFY(PressAndMove(h, CaptionPoint(h, s.plan), far));
    QVERIFY(!PressAndMove(h, CaptionPoint(h, s.plan), QPoint(0, threshold / 2)));
    QVERIFY(!PressAndMove(h, CaptionPoint(h, s.work), far));  // projects never
    QVERIFY(!PressAndMove(h, CaptionPoint(h, s.plan), far, Qt::RightButton));
    const QPoint rightOfCaption(h.Control<QTreeView>("TV1")->viewport()->width() - 4,
                                CaptionPoint(h, s.plan).y());
    // The point is on Plan's row but at the far right of the viewport, so being on the row does
    // not start a drag; the press has to hit the icon or caption.
    QVERIFY(!PressAndMove(h, rightOfCaption, far));
    QVERIFY(!PressAndMove(h, EmptySpace(h), far));
    QCOMPARE(h.Tree().TotalCount(), 5);
  }

  void movingAnItemKeepsItsChildrenInOrderWithTheirPages() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    TDocTree& tree = h.Tree();
    // The captions run against alphabetical order on purpose: if the move sorted the children, "1
    // three" would come first.
    TDocNode* one = tree.AddItemNode("3 one", s.plan, PageOf({"first", "page"}));
    tree.AddItemNode("2 two", s.plan, PageOf({"second"}));
    tree.AddItemNode("1 three", s.plan, PageOf({"third"}));
    tree.AddItemNode("deep", one, PageOf({"deep page"}));
    auto* view = h.Control<QTreeView>("TV1");
    view->expandAll();
    h.SetModified(false);
    ClickNode(h, s.plan);

    DragAlong(h, s.plan, {CaptionPoint(h, s.notes), CaptionPoint(h, s.home)});

    QCOMPARE(Captions(h, s.work), QStringList{"Notes"});
    QCOMPARE(Captions(h, s.home), (QStringList{"Garden", "Plan"}));
    // The move creates new nodes and deletes the old ones, so `s.plan` and `one` must not be used
    // from here on. The copy is reached through its new parent, where it follows Garden.
    TDocNode* moved = s.home->Child(1);
    QCOMPARE(Captions(h, moved), (QStringList{"3 one", "2 two", "1 three"}));
    QCOMPARE(moved->Page()->Lines(), (std::vector<std::string>{"plan text"}));
    QCOMPARE(moved->Child(0)->Page()->Lines(), (std::vector<std::string>{"first", "page"}));
    QCOMPARE(moved->Child(1)->Page()->Lines(), (std::vector<std::string>{"second"}));
    QCOMPARE(moved->Child(2)->Page()->Lines(), (std::vector<std::string>{"third"}));
    QCOMPARE(Captions(h, moved->Child(0)), QStringList{"deep"});
    QCOMPARE(moved->Child(0)->Child(0)->Page()->Lines(), (std::vector<std::string>{"deep page"}));
    for (const TDocNode* n : {moved, moved->Child(0)}) {
      QVERIFY(!view->isExpanded(ModelOf(h).IndexOf(n)));
      QCOMPARE(Images(n), (QStringList{"0", "0"}));
    }
    QCOMPARE(tree.TotalCount(), 9);
    QVERIFY(h.Modified());
    // The pane follows the selection the tree chose for itself.
    QCOMPARE(tree.Selected(), s.notes);
    QCOMPARE(h.Control<QTextEdit>("Memo1")->toPlainText(), QStringLiteral("notes text"));
  }

  void aDropOnItselfOrBelowItChangesNothing_data() {
    QTest::addColumn<bool>("onChild");
    QTest::newRow("itself") << false;
    QTest::newRow("own child") << true;
  }

  void aDropOnItselfOrBelowItChangesNothing() {
    QFETCH(bool, onChild);
    TEditorHarness h;
    const TSample s = BuildSample(h);
    TDocNode* child = h.Tree().AddItemNode("Child", s.plan, PageOf({"c"}));
    h.Control<QTreeView>("TV1")->expandAll();
    h.SetModified(false);
    ClickNode(h, s.plan);
    DragAlong(h, s.plan, {CaptionPoint(h, onChild ? child : s.plan)});
    QCOMPARE(Captions(h, s.work), (QStringList{"Plan", "Notes"}));
    // The child is still the same object, which shows that the subtree was not copied and deleted
    // in place.
    QCOMPARE(s.plan->Child(0), child);
    QCOMPARE(h.Tree().TotalCount(), 6);
    QVERIFY(h.Modified());  // as every drop does
  }

  void aDropWithoutATargetIsRefusedAndEmptySpaceKeepsTheLastTarget() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    QVERIFY(!h.Control<QTreeView>("TV1")->indexAt(EmptySpace(h)).isValid());
    // This drag has to come first, while nothing has been highlighted: a later one would find the
    // earlier target still set. The top-level count is checked because a move without a target
    // would append Plan there.
    DragAlong(h, s.plan, {EmptySpace(h)});
    QCOMPARE(Captions(h, s.work), (QStringList{"Plan", "Notes"}));
    QCOMPARE(h.Tree().Count(), 2);
    QVERIFY(!h.Modified());

    // Passing over Garden sets the target, and the empty space after it does not clear it, so Plan
    // lands under Garden.
    DragAlong(h, s.plan, {CaptionPoint(h, s.garden), EmptySpace(h)});
    QCOMPARE(Captions(h, s.work), QStringList{"Notes"});
    QCOMPARE(Captions(h, s.garden), QStringList{"Plan"});
  }

  void moveSubtreeCopiesAnItemWithoutAPageWithoutOne() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    // Plan has a page and its child has none, so one move covers both cases and a copy that gave
    // each node a page would fail.
    h.Tree().AddItemNode("Empty", s.plan, nullptr);
    h.Editing().MoveSubtree(s.plan, s.home);
    TDocNode* moved = s.home->Child(1);
    QVERIFY(moved->Page());
    QCOMPARE(moved->Child(0)->Caption(), std::string("Empty"));
    QVERIFY(!moved->Child(0)->Page());
  }
};

// Supplies a main with the QApplication that widgets need, and runs the private slots. The test
// class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(TTreeEditingTest)
#include "TTreeEditing_test.moc"
