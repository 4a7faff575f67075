/*
 * Drives an editor window through TEditorHarness and checks that text moves correctly between a
 * tree item's page and the pane Memo1. A typical test builds the sample tree, clicks a node so
 * that the pane is filled from its page, changes the text, then moves the focus or the selection
 * and reads the page back with ShownText. Two routes into a page are exercised: the commit when
 * the focus leaves the pane, and the commit just before the pane is refilled, emptied or hidden.
 * Other tests cover the modified flag, the tools' enabled state and the two Hide Text commands.
 */
#include "editor/gui/TPaneBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTextCursor>
#include <QToolBar>

#include "editor/gui/testing/EditorTestSupport.h"
#include "editor/rtf/RtfReader.h"

using namespace nv;
using namespace nv::testing;

namespace {

// Lists a bar's controls in display order, leaving out separators, so that a moved or missing
// control shows up as a differing list.
QStringList ToolNames(QToolBar* bar) {
  QStringList out;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    QWidget* widget = bar->widgetForAction(a);
    // QToolBar wraps a plain action in a tool button, and then the name sits on the action. A
    // widget that is no button, such as cmbFont, was placed in the bar itself and carries its own
    // name.
    out << (widget && !qobject_cast<QAbstractButton*>(widget) ? widget->objectName()
                                                              : a->objectName());
  }
  return out;
}

// A tool may be an action or a widget, so the name is looked up as an action first. The second
// result is used without a test: the name has to exist as one of the two.
bool IsEnabled(TEditorHarness& h, const char* name) {
  if (auto* action = h.Control<QAction>(name)) return action->isEnabled();
  return h.Control<QWidget>(name)->isEnabled();
}

// The pane tools' enabled states: "16 on", "16 off" or a mixture.
QString PaneTools(TEditorHarness& h) {
  // btnUndo is left out on purpose of the count: UpdateActions sets it from the document's undo
  // state after the common flag, so it may be off while the other tools are on.
  int on = 0;
  for (const char* name :
       {"btnOpenMemo", "btnMemoSave", "btnPrint", "btnLeft", "btnCentre", "btnRight", "btnBold",
        "btnItalic", "btnUnderline", "btnBullet", "btnDateStamp", "cmbFont", "ctlFontSize",
        "btnCut", "btnCopy", "btnPaste"})
    on += IsEnabled(h, name) ? 1 : 0;
  // The 16 is the length of the list above; a tool added there needs the number changed here and
  // in the strings the tests compare with.
  return on == 16  ? QStringLiteral("16 on")
         : on == 0 ? QStringLiteral("16 off")
                   : QStringLiteral("%1 on").arg(on);
}

QTextEdit* Memo(TEditorHarness& h) { return h.Control<QTextEdit>("Memo1"); }

TPaneBinding& Binding(TEditorHarness& h) { return h.Pane(); }

// Puts the caret at the end of the pane and gives it the focus, as a click into it would.
void EnterPane(TEditorHarness& h) {
  QTextEdit* memo = Memo(h);
  // The mouse reason passes WithinWindow, so a delivered focus event runs Memo1Enter and binds the
  // pane to the page it shows.
  memo->setFocus(Qt::MouseFocusReason);
  memo->moveCursor(QTextCursor::End);
}

}  // namespace

// Each test slot builds its own harness and sample, so no selection, modified flag or menu text
// carries over from one test to the next.
class TPaneBindingTest : public QObject {
  Q_OBJECT

 private slots:
  void paneToolBarsHoldTheirControlsInOrder() {
    TEditorHarness h;
    auto* rtf = h.Control<QToolBar>("RTFTBar");
    auto* format = h.Control<QToolBar>("MemoFormatBar");
    QCOMPARE(rtf->windowTitle(), QStringLiteral("Memo Toolbar"));
    QCOMPARE(format->windowTitle(), QStringLiteral("Memo Format Bar"));
    QCOMPARE(ToolNames(rtf),
             (QStringList{"btnOpenMemo", "btnMemoSave", "btnPrint", "btnUndo", "btnLeft",
                          "btnCentre", "btnRight", "btnBold", "btnItalic", "btnUnderline",
                          "btnBullet", "btnDateStamp"}));
    QCOMPARE(ToolNames(format),
             (QStringList{"cmbFont", "ctlFontSize", "btnCut", "btnCopy", "btnPaste"}));
    QVERIFY(format->y() > rtf->y());  // the second row

    const QList<std::pair<const char*, QString>> hints = {{"btnOpenMemo", "Load file into memo"},
                                                          {"btnMemoSave", "Save memo to disk"},
                                                          {"btnPrint", "Print"},
                                                          {"btnUndo", "Undo"},
                                                          {"btnLeft", "Left Justify"},
                                                          {"btnCentre", "Centre Text"},
                                                          {"btnRight", "Right Justify"},
                                                          {"btnBold", "Bold"},
                                                          {"btnItalic", "Italic"},
                                                          {"btnUnderline", "Underline"},
                                                          {"btnBullet", ""},
                                                          {"btnDateStamp", "Date stamp"},
                                                          {"btnCut", "Cut selected text"},
                                                          {"btnCopy", "Copy"},
                                                          {"btnPaste", "Paste"}};
    // QAction falls back to its text when it has no tool tip, so the empty hint expected for
    // btnBullet also requires that the action has no text.
    for (const auto& [name, hint] : hints) QCOMPARE(h.Control<QAction>(name)->toolTip(), hint);
    auto* font = h.Control<QComboBox>("cmbFont");
    QCOMPARE(font->toolTip(), QStringLiteral("Font"));
    QVERIFY(font->isEditable());
    QCOMPARE(font->width(), 145);
    QCOMPARE(h.Control<QSpinBox>("ctlFontSize")->width(), 40);
    QCOMPARE(h.Control<QSpinBox>("ctlFontSize")->toolTip(), QString());

    for (const char* toggle : {"btnBold", "btnItalic", "btnUnderline", "btnBullet"})
      QVERIFY(h.Control<QAction>(toggle)->isCheckable());
    QActionGroup* alignment = h.Control<QAction>("btnLeft")->actionGroup();
    // The group is exclusive but starts with nothing checked, as no page is shown yet that could
    // have an alignment.
    QVERIFY(alignment && alignment->isExclusive() && !alignment->checkedAction());
    // The data values do not follow the order on the bar: the buttons stand left, centre, right,
    // but right is 1 and centre is 2. Reordering the buttons must not renumber them.
    QCOMPARE(h.Control<QAction>("btnLeft")->data().toInt(), 0);
    QCOMPARE(h.Control<QAction>("btnRight")->data().toInt(), 1);
    QCOMPARE(h.Control<QAction>("btnCentre")->data().toInt(), 2);
    QVERIFY(!h.Control<QAction>("btnUndo")->isEnabled());
  }

  void thePaneFollowsTheSelection() {
    TEditorHarness h;
    QCOMPARE(PaneTools(h), QStringLiteral("16 off"));  // idle at start
    const TSample s = BuildSample(h);
    QTextEdit* memo = Memo(h);

    ClickNode(h, s.plan);
    QVERIFY(memo->isVisible() && memo->isEnabled());
    QCOMPARE(memo->toPlainText(), QStringLiteral("plan text"));
    QCOMPARE(PaneTools(h), QStringLiteral("16 on"));
    // No focus was given to the pane here. FillPane calls Memo1Change itself, and that sets the
    // current page to the shown one.
    QCOMPARE(Binding(h).CurrentPage(), s.plan->Page());  // the fill binds

    ClickNode(h, s.home);
    // The node is a project, so UpdatePane goes to MakeIdle, which empties, disables and hides the
    // pane and turns its tools off.
    QVERIFY(!memo->isVisible() && !memo->isEnabled());
    QVERIFY(memo->toPlainText().isEmpty());
    QCOMPARE(PaneTools(h), QStringLiteral("16 off"));
    QVERIFY(!Binding(h).CurrentPage());
    // Filling and emptying both change the pane's text, but they run with fFilling set, so
    // Memo1Change does not take them for edits.
    QVERIFY(!h.Modified());
  }

  void typingInOneItemThenClickingAnotherLeavesTheTextInTheFirst() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral(" and more"));
    // The old text has to be committed before the pane is refilled: FillPane replaces the content
    // and binds the next page, after which the typed words would be gone.
    ClickNode(h, s.notes);
    QCOMPARE(s.plan->Page()->Count(), 1);
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text and more"));
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("notes text"));
    QCOMPARE(Binding(h).CurrentPage(), s.notes->Page());
    QVERIFY(h.Modified());
  }

  void aNewItemKeepsWhatIsTypedIntoIt() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.work);
    // The step that enters the title is queued before the command is triggered, so that it is
    // waiting when the title is asked for.
    h.Runner().Then(TitleStep("ctlItem", QStringLiteral("Fresh")));
    QVERIFY(h.Trigger("btnNewItem"));
    TDocNode* fresh = s.work->Child(2);
    // EnterPane is not called: selecting the new item has already filled and bound the pane, so
    // the first keys sent to it belong to the new page.
    QTest::keyClicks(Memo(h), QStringLiteral("Typed at once"));
    ClickNode(h, s.plan);
    QCOMPARE(ShownText(*fresh->Page()), QStringLiteral("Typed at once"));
    ClickNode(h, fresh);
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("Typed at once"));
  }

  // As in a window that was never activated (no window manager): the focus moves and the
  // keys arrive, but no focus events are delivered.
  void anEditReachesItsPageWithoutFocusEvents() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    // Without focus events neither Memo1Enter nor Memo1Exit runs. The fill has to do the binding,
    // and the commit has to come from UpdatePane or ShowPage when the selection changes.
    QApplication::setActiveWindow(nullptr);
    QTRY_VERIFY(!h.Window().isActiveWindow());
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral(" one"));
    ClickNode(h, s.notes);
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text one"));
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral(" two"));
    ClickNode(h, s.work);  // a project: the pane is emptied after the commit
    QCOMPARE(ShownText(*s.notes->Page()), QStringLiteral("notes text two"));
    // A change made while the tree has the focus (as Edit > Paste makes it) is an edit too.
    ClickNode(h, s.garden);
    FocusTree(h);
    // The typing above has already set the flag; it is cleared so that the next check proves the
    // effect of the change below alone.
    h.SetModified(false);
    // This clear comes from outside the binding, so fFilling is off and Memo1Change counts it as
    // an edit. The same call inside EmptyPane would not count.
    Memo(h)->clear();
    QVERIFY(h.Modified());
    ClickNode(h, s.plan);
    QCOMPARE(ShownText(*s.garden->Page()), QString());
  }

  void typingThenNewProjectFromTheToolBarKeepsTheText() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.garden);
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral(", roses"));
    h.Runner().Then(TitleStep("ctlProject", QStringLiteral("Later")));
    QVERIFY(h.Trigger("btnNewProject"));
    // The pane ends up hidden and its content is thrown away, so the text must have reached the
    // garden's page before that.
    QCOMPARE(ShownText(*s.garden->Page()), QStringLiteral("garden text, roses"));
    QVERIFY(!Memo(h)->isVisible());
  }

  // A page is rewritten from the pane only when its text was changed: everything the pane does
  // not carry would be lost.
  void anUnchangedPageKeepsItsLinesAfterFocusInAndOut() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    TDocNode* item = h.Tree().AddItemNode("Lines", s.work, PageOf({"line one", "line two"}));
    // Clears whatever adding the node did to the flag, so that the later check speaks for showing
    // and focus changes alone.
    h.SetModified(false);
    ClickNode(h, item);
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("line one\nline two"));
    QCOMPARE(item->Page()->Count(), 2);  // showing alone does not rewrite
    EnterPane(h);
    // Leaving the pane runs Memo1Exit, but fEdited is false, so nothing is written. An
    // unconditional commit would replace the two plain lines with one RTF line.
    FocusTree(h);
    ClickNode(h, s.plan);
    ClickNode(h, item);
    Binding(h).TakeInPendingText();  // as a save does
    QCOMPARE(item->Page()->Lines(), (std::vector<std::string>{"line one", "line two"}));
    QVERIFY(!h.Modified());
    // Once changed, the page is one RTF line.
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral("!"));
    // This time fEdited is set, so moving the focus is enough to commit: the page goes from two
    // lines to one without a change of selection.
    FocusTree(h);
    QCOMPARE(item->Page()->Count(), 1);
    QVERIFY(rtf::IsRtf(item->Page()->Lines()[0]));
    QCOMPARE(ShownText(*item->Page()), QStringLiteral("line one\nline two!"));
    QVERIFY(!Binding(h).CurrentPage());  // the commit unbinds
  }

  // Each key with the text that the X11 platform gives it, at the start of the page.
  void characterKeysAndKeysThatEditMarkTheDocumentModified_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marks");
    // ProducesCharacter returns false for Delete. The flag is set because the key removes the
    // first character, which Memo1Change sees as an edit.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "\x7f" << true;
    // At the start of the page Backspace has nothing to remove, so this row passes through the key
    // press alone, not through a change of text.
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "\b" << true;
    QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << true;
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << " " << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << true;
    // Escape marks the document although it leaves the text as it was, because ProducesCharacter
    // lists it. Ctrl+C below does the same as a control character.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "\x1b" << true;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << true;
    // The event's text is empty, yet the key counts: the test for Ctrl with a letter comes before
    // the one that looks at the text.
    QTest::newRow("Ctrl+V, no text") << int(Qt::Key_V) << int(Qt::ControlModifier) << "" << true;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << "" << false;
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << "" << false;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << 0 << "" << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "" << false;
  }

  void characterKeysAndKeysThatEditMarkTheDocumentModified() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, marks);
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    EnterPane(h);
    // EnterPane leaves the caret at the end, where Delete would remove nothing; the rows assume
    // the start of the page.
    Memo(h)->moveCursor(QTextCursor::Start);
    // The event is built by hand so that it carries exactly the text of the row, including an
    // empty one.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(Memo(h), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(Memo(h), &release);
    QCOMPARE(h.Modified(), marks);
  }

  // Text composed through an input method (dead keys, compose, CJK) arrives without key
  // presses that produce it.
  void inputMethodTextMarksTheDocumentModified() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    EnterPane(h);
    // With no commit string and no replacement, the event filter passes this on under fComposing,
    // so the "n" appears in the pane without counting as an edit.
    QInputMethodEvent preedit(QStringLiteral("n"), {});
    QApplication::sendEvent(Memo(h), &preedit);
    QVERIFY(!h.Modified());  // still being composed
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00E9\u65E5"));
    // A commit string marks the document and inserts its text as an ordinary edit. The composed
    // "n" is replaced, so it is absent from the text expected next.
    QApplication::sendEvent(Memo(h), &commit);
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("plan text\u00E9\u65E5"));
    QVERIFY(h.Modified());
    ClickNode(h, s.notes);
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text\u00E9\u65E5"));
  }

  // Text dragged in from another program while the tree holds the focus.
  void aDropIntoThePaneReachesItsPage() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    // With the focus already in the tree, no focus-out event can follow that would commit the
    // dropped text; the drop itself has to do it.
    FocusTree(h);
    QWidget* viewport = Memo(h)->viewport();
    QMimeData mime;
    mime.setText(QStringLiteral("dropped "));
    const QPointF start(2, 2);  // before the first character
    // Qt delivers a drop to the widget that accepted the drag, so the enter event has to be sent
    // first.
    QDragEnterEvent enter(start.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(start, Qt::CopyAction, &mime, Qt::LeftButton, {});
    // The event filter catches the drop and sends it again with fDropping set, which lets the
    // second pass through to the pane. Once the drop is accepted it marks the document and
    // commits.
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(Memo(h)->toPlainText().contains(QStringLiteral("dropped")));
    QVERIFY(h.Modified());
    // Already in the page: a save now (which unbinds the pane) takes it along.
    QVERIFY(ShownText(*s.plan->Page()).contains(QStringLiteral("dropped")));
    // CommitPage drops the binding after writing, and fEdited is off, so the next selection does
    // not write the page a second time.
    QVERIFY(!Binding(h).CurrentPage());
    ClickNode(h, s.notes);
    QVERIFY(ShownText(*s.plan->Page()).contains(QStringLiteral("dropped")));
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("notes text"));
  }

  void anEditByDeleteStillReachesThePage() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    EnterPane(h);
    Memo(h)->moveCursor(QTextCursor::Start);
    // Delete does not count as a character key, so this edit depends on Memo1Change to set
    // fEdited; otherwise the focus change below would commit nothing.
    QTest::keyClick(Memo(h), Qt::Key_Delete);
    FocusTree(h);
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("lan text"));
    QVERIFY(h.Modified());
  }

  void undoFollowsThePane() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    QVERIFY(!h.Control<QAction>("btnUndo")->isEnabled());
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral("x"));
    QVERIFY(h.Control<QAction>("btnUndo")->isEnabled());
    QVERIFY(h.Control<QAction>("mnuUndo")->isEnabled());
    // Undo history kept across a refill could bring the plan's text back into the pane while it is
    // bound to the notes page.
    ClickNode(h, s.notes);  // another page: nothing to undo into
    QVERIFY(!h.Control<QAction>("btnUndo")->isEnabled());
    QVERIFY(!h.Control<QAction>("mnuUndo")->isEnabled());
  }

  void hideTextFromThePopUpHidesUntilShown() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    auto* toggle = h.Control<QAction>("mnuToggleMemo");
    ClickNode(h, s.plan);
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral("!"));
    // The command commits before it hides the pane, while the binding to the plan's page still
    // holds.
    QVERIFY(h.Trigger("mnuToggleMemo"));
    QCOMPARE(toggle->text(), QStringLiteral("&Show Text"));
    QCOMPARE(h.MemoStatus(), QStringLiteral("Memo Hidden"));
    QVERIFY(!Memo(h)->isVisible());
    QCOMPARE(PaneTools(h), QStringLiteral("16 off"));
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text!"));  // committed on hiding

    // While fMemoHidden is set, UpdatePane returns early for an item that is not a project, so the
    // pane is neither refilled nor shown.
    ClickNode(h, s.notes);
    QVERIFY(!Memo(h)->isVisible());
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("plan text!"));  // left alone
    // Showing the pane again calls UpdatePane, which fills it from the item selected by now, not
    // from the one it was hidden on.
    QVERIFY(h.Trigger("mnuToggleMemo"));
    QCOMPARE(toggle->text(), QStringLiteral("&Hide Text"));
    QCOMPARE(h.MemoStatus(), QString());
    QVERIFY(Memo(h)->isVisible());
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("notes text"));
    QCOMPARE(PaneTools(h), QStringLiteral("16 on"));
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text!"));
  }

  // After the pop-up's Hide Text the pane keeps the page shown before while other items are
  // selected; the File menu's Hide Text can make it visible again, and the Edit menu's
  // commands act on it even while it is hidden.
  void aHiddenPaneNeverWritesIntoThePageSelectedSince() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    QVERIFY(h.Trigger("mnuToggleMemo"));
    ClickNode(h, s.notes);
    Memo(h)->moveCursor(QTextCursor::End);
    // Memo1Change binds to fShownPage, the page the pane was last filled from. Binding to the
    // selected node instead would write the plan's text into the notes page.
    Memo(h)->insertPlainText(QStringLiteral(" pasted"));  // as Edit > Paste does
    h.Pane().CommitPage();                                // as a save does
    QCOMPARE(ShownText(*s.notes->Page()), QStringLiteral("notes text"));
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text pasted"));

    ClickNode(h, s.garden);
    QVERIFY(h.Trigger("mnuHideText"));  // checked: hidden already
    // This command changes visibility without a refill and leaves fMemoHidden set, so the visible
    // pane and the selected item now differ.
    QVERIFY(h.Trigger("mnuHideText"));  // unchecked: visible, still with the plan's text
    QVERIFY(Memo(h)->isVisible());
    EnterPane(h);
    QTest::keyClicks(Memo(h), QStringLiteral(" typed"));
    // UpdatePane returns before its commit because fMemoHidden is still set. The typed words reach
    // the plan's page through Memo1Exit, when the focus leaves the pane.
    ClickNode(h, s.notes);
    QCOMPARE(ShownText(*s.garden->Page()), QStringLiteral("garden text"));
    QCOMPARE(ShownText(*s.plan->Page()), QStringLiteral("plan text pasted typed"));

    QVERIFY(h.Trigger("mnuToggleMemo"));
    QCOMPARE(Memo(h)->toPlainText(), QStringLiteral("notes text"));
  }

  void showTextWithAProjectSelectedKeepsThePaneHidden() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    QVERIFY(h.Trigger("mnuToggleMemo"));
    // The project branch of UpdatePane does not look at fMemoHidden, so it empties the pane even
    // while the text is hidden.
    ClickNode(h, s.home);
    QVERIFY(Memo(h)->toPlainText().isEmpty());  // a project still empties the pane
    // With a project selected the command resets the flag, the menu text and the status but skips
    // setVisible. Selecting an item afterwards shows the pane.
    QVERIFY(h.Trigger("mnuToggleMemo"));
    QVERIFY(!Memo(h)->isVisible());
    QCOMPARE(h.MemoStatus(), QString());
    ClickNode(h, s.garden);
    QVERIFY(Memo(h)->isVisible());
  }

  void hideTextFromTheFileMenuOnlyFlipsVisibility() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    auto* hide = h.Control<QAction>("mnuHideText");
    QVERIFY(hide->isCheckable() && !hide->isChecked());
    ClickNode(h, s.plan);
    QVERIFY(h.Trigger("mnuHideText"));
    QVERIFY(hide->isChecked());
    QVERIFY(!Memo(h)->isVisible());
    // mnuHideTextClick does not touch fMemoHidden or the tools, unlike the pop-up's command, so
    // the tools stay on over a hidden pane.
    QCOMPARE(PaneTools(h), QStringLiteral("16 on"));
    QCOMPARE(h.MemoStatus(), QString());
    // As fMemoHidden is false, UpdatePane makes the pane visible for the new item and leaves the
    // check mark alone, so the two disagree until the next click.
    ClickNode(h, s.notes);
    QVERIFY(Memo(h)->isVisible());
    QVERIFY(hide->isChecked());
    QVERIFY(h.Trigger("mnuHideText"));  // unchecks; the pane is visible already
    QVERIFY(!hide->isChecked());
    QVERIFY(Memo(h)->isVisible());
  }

  void openingTheTreePopUpOverAHiddenPaneRenamesTheFileMenuItem() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    auto* popup = h.Control<QMenu>("TVPopup");
    auto* hide = h.Control<QAction>("mnuHideText");
    ClickNode(h, s.plan);
    // Opening the menu emits aboutToShow, which runs TVPopupPopup; it renames the item if the pane
    // is hidden at that moment.
    popup->popup(QPoint(20, 20));
    popup->hide();
    QCOMPARE(hide->text(), QStringLiteral("&Hide Text"));
    ClickNode(h, s.home);
    popup->popup(QPoint(20, 20));
    popup->hide();
    QCOMPARE(hide->text(), QStringLiteral("Show Text"));
    ClickNode(h, s.plan);
    // TVPopupPopup has no branch that restores the text, so showing the pane again does not bring
    // "Hide Text" back.
    QCOMPARE(hide->text(), QStringLiteral("Show Text"));  // for the rest of the run
  }

  void aPageThatLeavesTheTreeIsNeverTheCurrentPage() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    ClickNode(h, s.plan);
    EnterPane(h);
    // Kept for comparing addresses; it must not be dereferenced once the node is deleted.
    const TPage* planPage = s.plan->Page();
    QCOMPARE(Binding(h).CurrentPage(), planPage);
    h.Tree().Delete(s.plan);
    // The test is for a different page, not for none: the selection may move to another item,
    // whose page the pane then binds to.
    QVERIFY(Binding(h).CurrentPage() != planPage);
    h.Tree().ClearTree();
    QVERIFY(!Binding(h).CurrentPage());
    // CommitPage returns at once without a current page, so a commit after the tree is cleared has
    // no page to touch.
    h.Pane().CommitPage();  // nothing bound: writes nothing
  }

  void anItemWithoutAPageShowsAnEmptyUnboundPane() {
    TEditorHarness h;
    const TSample s = BuildSample(h);
    TDocNode* bare = h.Tree().AddItemNode("Bare", s.work, nullptr);
    ClickNode(h, s.plan);
    // ShowPage gets a null page: it empties the pane, unbinds it and makes it read-only, since
    // typed text would have no page to go to.
    ClickNode(h, bare);
    QVERIFY(Memo(h)->isVisible());
    QVERIFY(Memo(h)->toPlainText().isEmpty());
    QVERIFY(Memo(h)->isReadOnly());
    QVERIFY(!Binding(h).CurrentPage());
    ClickNode(h, s.notes);
    // FillPane lifts the read-only state; without that, one item without a page would lock the
    // pane for the items after it.
    QVERIFY(!Memo(h)->isReadOnly());
  }
};

// Supplies main, which creates the application object and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TPaneBindingTest)
#include "TPaneBinding_test.moc"
