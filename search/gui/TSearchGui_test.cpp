// The find bar's keys and replacement in the pane; Find in Document filling its list while the
// window stays responsive, selecting an item and its match, following tree changes, and
// replacing across the document.
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

#include "editor/gui/testing/EditorTestSupport.h"
#include "platform/msgbox/TScriptedMessageBox.h"
#include "search/PageText.h"
#include "search/gui/TSearchCommands.h"
#include "search/gui/TSearchResultModel.h"

using namespace nv;
using namespace nv::search;
using nv::testing::PageOf;
using nv::testing::TEditorHarness;

namespace {

// The editor harness with the search commands placed as the main window places them.
class TSearchHarness {
 public:
  // Builds the parts in the order they depend on each other: the actions must exist under their
  // object names before the commands are made, because they are looked up by name when the parts
  // are filled in.
  TSearchHarness() {
    auto* memo = h.Control<QTextEdit>("Memo1");
    // The pane's direct parent is itself a main window, which is what lets the find bar dock under
    // the pane alone and not under the whole window.
    auto* paneHost = qobject_cast<QMainWindow*>(memo->parentWidget());
    for (const char* name :
         {"mnuFind", "mnuFindNext", "mnuFindPrevious", "mnuReplace", "mnuFindInDocument"}) {
      auto* action = new QAction(QString::fromLatin1(name), &h.Window());
      action->setObjectName(QString::fromLatin1(name));
      // An action's shortcut works only once the action belongs to a widget, so without this the
      // key presses in the tests would reach no command.
      h.Window().addAction(action);
    }
    commands = std::make_unique<TSearchCommands>(
        TSearchParts{
            TDocumentFindParts{h.Tree(), *h.Control<QTreeView>("TV1"), nv::testing::ModelOf(h),
                               *memo, messages, [this] { h.Pane().TakeInPendingText(); },
                               [this] { h.Pane().UpdatePane(); }, [this] { h.SetModified(true); }},
            h.Undo(), *paneHost, h.Window(),
            TSearchActions{h.Control<QAction>("mnuFind"), h.Control<QAction>("mnuFindNext"),
                           h.Control<QAction>("mnuFindPrevious"), h.Control<QAction>("mnuReplace"),
                           h.Control<QAction>("mnuFindInDocument")}},
        router);
  }
  QTextEdit* Memo() { return h.Control<QTextEdit>("Memo1"); }
  QString Selected() { return Memo()->textCursor().selectedText(); }
  // Goes through the view's current index, as a click in the tree would, so that the pane loads
  // the page of the node.
  void Select(TDocNode* node) {
    h.Control<QTreeView>("TV1")->setCurrentIndex(nv::testing::ModelOf(h).IndexOf(node));
  }
  void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  // Runs Find in Document for `pattern` from the keyboard and waits for its end.
  void FindInDocument(const QString& pattern) {
    // The key goes to the pane, not to the panel, so this also covers the shortcut and its
    // routing.
    Key(Memo(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* edit = h.Control<QLineEdit>("edtFindInDocument");
    // A failed check in this helper leaves only the helper; the calling test goes on with its next
    // line.
    QVERIFY(edit->hasFocus());
    edit->setText(pattern);
    Key(edit, Qt::Key_Return);
    // The wait runs the event loop, which the search needs in order to go on. The minute is an
    // upper limit, as the wait ends as soon as the search does.
    QTRY_VERIFY_WITH_TIMEOUT(!commands->DocumentFind().Running(), 60000);
  }

  // The order of these members matters: they are destroyed from the last to the first, so the
  // commands go while the router, the message box and the harness with its tree still exist.
  TEditorHarness h;
  TScriptedMessageBox messages;
  TCommandRouter router{messages, [] {}};
  std::unique_ptr<TSearchCommands> commands;
};

}  // namespace

// QtTest runs each private slot as one test. Every test makes its own harness, so no tree, pattern
// or queued answer passes from one to the next.
class TSearchGuiTest : public QObject {
  Q_OBJECT

 private slots:
  void findBarKeys();
  void findBarOptionsAndReplacement();
  void findInDocumentSelectsTheItemAndTheMatch();
  void manyHitsKeepTheWindowResponsive();
  void hitsOfDeletedItemsLeaveTheList();
  void replaceAllInTheDocumentAsksAndRefreshesThePane();
  void replaceAllIsOneStepToUndoAndRedo();
  void undoNeverOverwritesALaterEditOrAChangedTree();
};

namespace {

// What the document file holds of the tree: every caption and every page's stored strings.
std::string Stored(const TDocTree& tree) {
  // Gives one line per node in tree order, with the level, the caption and the stored strings each
  // ended by a bar. Two equal results therefore mean the same structure, captions and stored text,
  // including RTF markup and line ends that a comparison of plain text would miss.
  std::string out;
  for (const TDocNode* node : tree.TreeOrder()) {
    out += std::to_string(node->Level()) + " " + node->Caption() + " [";
    if (node->Page()) {
      for (const std::string& line : node->Page()->StoredStrings()) out += line + "|";
    }
    out += "]\n";
  }
  return out;
}

// A tree of pages read from a file, with a Replace All of "old" by "new" done in the panel.
struct TReplaced {
  TDocNode* a;
  std::string before;
  std::string after;
};
// The word stands in a caption, in a plain page and inside bold RTF, with one page that lacks it.
// Item a is selected, so its page is the one in the pane during the replacement.
TReplaced ReplaceOldByNew(TSearchHarness& s) {
  TDocTree& tree = s.h.Tree();
  TDocNode* p = tree.AddProjectNode("old project");
  TDocNode* a =
      tree.AddItemNode("a", p, std::make_unique<TPage>(TPage::FromStored({"old text\r\n"})));
  tree.AddItemNode("b", a, std::make_unique<TPage>(TPage::FromStored({"{\\rtf1 more {\\b old}}"})));
  tree.AddItemNode("c", p, PageOf({"nothing"}));
  s.Select(a);
  // Building the tree may have set the flag; cleared here, it can tell only of what follows.
  s.h.SetModified(false);
  // The first snapshot has to be taken before the replacement; the second is filled in after it.
  TReplaced r{a, Stored(tree), {}};
  s.commands->DocumentFind().Open();
  s.h.Control<QLineEdit>("edtFindInDocument")->setText(QStringLiteral("old"));
  s.h.Control<QLineEdit>("edtReplaceInDocument")->setText(QStringLiteral("new"));
  // The answer is queued first, because ReplaceAll asks its question and needs the reply before it
  // returns.
  s.messages.Answer(TMsgResult::Yes);
  s.commands->DocumentFind().ReplaceAll();
  r.after = Stored(tree);
  return r;
}

}  // namespace

void TSearchGuiTest::findBarKeys() {
  TSearchHarness s;
  TDocNode* p = s.h.Tree().AddProjectNode("P");
  // In the pane the line break counts as one character, so the matches start at 0, 8 and 18: "one
  // two" fills 0 to 6, the break is 7, and "ONE three " fills 8 to 17.
  TDocNode* item = s.h.Tree().AddItemNode("Item", p, PageOf({"one two\r\nONE three one"}));
  s.Select(item);
  QTextEdit* memo = s.Memo();
  memo->setFocus();
  auto* bar = s.h.Control<QToolBar>("FindBar");
  auto* edit = s.h.Control<QLineEdit>("edtFind");
  QVERIFY(!bar->isVisible());

  s.Key(memo, Qt::Key_F, Qt::ControlModifier);
  QVERIFY(bar->isVisible());
  QVERIFY(edit->hasFocus());
  // Typed key by key, so the matches are found anew as the pattern grows. Case is ignored by
  // default, which is why "ONE" makes the third match.
  QTest::keyClicks(edit, "one");
  QCOMPARE(s.commands->FindBar().Matches().size(), size_t{3});
  QCOMPARE(memo->extraSelections().size(), 3);
  QCOMPARE(memo->textCursor().selectionStart(), 0);  // the first, as typed
  QCOMPARE(s.h.Control<QLabel>("lblFindCount")->text(), QStringLiteral("1 of 3"));

  // From here the selection goes 0, 8, 18, round to 0, back to 18 and then 8. F3 and Return both
  // go forward, and Shift turns either of them round.
  s.Key(edit, Qt::Key_F3);
  QCOMPARE(memo->textCursor().selectionStart(), 8);
  QCOMPARE(s.Selected(), QStringLiteral("ONE"));
  s.Key(edit, Qt::Key_Return);
  QCOMPARE(memo->textCursor().selectionStart(), 18);
  s.Key(edit, Qt::Key_F3);  // round the end
  QCOMPARE(memo->textCursor().selectionStart(), 0);
  s.Key(edit, Qt::Key_F3, Qt::ShiftModifier);  // and back
  QCOMPARE(memo->textCursor().selectionStart(), 18);
  s.Key(edit, Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(memo->textCursor().selectionStart(), 8);

  s.Key(edit, Qt::Key_Escape);
  QVERIFY(!bar->isVisible());
  QVERIFY(memo->hasFocus());
  // Closing must also take the highlights away, since they belong to the pane and would outlive
  // the hidden bar.
  QVERIFY(memo->extraSelections().isEmpty());

  // F3 in the pane opens the bar again with the last pattern and goes on from the cursor.
  s.Key(memo, Qt::Key_F3);
  QVERIFY(bar->isVisible());
  s.Key(memo, Qt::Key_F3);
  QCOMPARE(s.Selected(), QStringLiteral("one"));
  // The bar was closed with the match at 8 selected; after the two presses the selection is at 18,
  // one match further on.
  QCOMPARE(memo->textCursor().selectionStart(), 18);
  s.Key(memo, Qt::Key_Escape);  // Escape in the pane closes the bar too
  QVERIFY(!bar->isVisible());
}

void TSearchGuiTest::findBarOptionsAndReplacement() {
  TSearchHarness s;
  TDocNode* p = s.h.Tree().AddProjectNode("P");
  // In the pane this reads "a cat, a Cat, a catalogue, STRASSE", with only the second word in
  // bold.
  TDocNode* item = s.h.Tree().AddItemNode(
      "Item", p, PageOf({"{\\rtf1 a cat, a {\\b Cat}, a catalogue, STRASSE\\par}"}));
  s.Select(item);
  s.h.SetModified(false);
  QTextEdit* memo = s.Memo();
  const QString before = memo->toPlainText();
  TFindBar& bar = s.commands->FindBar();
  bar.Open();
  auto* edit = s.h.Control<QLineEdit>("edtFind");
  edit->setText(QStringLiteral("cat"));
  // Three with no option set: "cat", "Cat" and the start of "catalogue". Whole word drops the
  // last, and matching case then drops "Cat". Each change of an option has to search again by
  // itself, as nothing else asks for it here.
  QCOMPARE(bar.Matches().size(), size_t{3});
  s.h.Control<QCheckBox>("chkWholeWord")->setChecked(true);
  QCOMPARE(bar.Matches().size(), size_t{2});
  s.h.Control<QCheckBox>("chkMatchCase")->setChecked(true);
  QCOMPARE(bar.Matches().size(), size_t{1});
  s.h.Control<QCheckBox>("chkMatchCase")->setChecked(false);
  edit->setText(QStringLiteral("straße"));
  // The sharp s matches "SS" when case is ignored, so a match can differ in length from the
  // pattern: six letters find seven.
  QCOMPARE(bar.Matches().size(), size_t{1});

  edit->setText(QStringLiteral("cat"));
  s.h.Control<QLineEdit>("edtReplace")->setText(QStringLiteral("dog"));
  bar.ReplaceCurrent();  // the first match is selected: replaced, then the next selected
  QCOMPARE(memo->toPlainText(), QStringLiteral("a dog, a Cat, a catalogue, STRASSE"));
  QCOMPARE(s.Selected(), QStringLiteral("Cat"));
  // Whole word is still on, so only "Cat" is left to replace and "catalogue" stays as it is.
  QCOMPARE(bar.ReplaceAll(), 1);
  QCOMPARE(memo->toPlainText(), QStringLiteral("a dog, a dog, a catalogue, STRASSE"));
  // The bold of the replaced word is kept.
  QTextCursor bold(memo->document());
  // A cursor reports the format of the character before it. The second "dog" starts at 9, so
  // position 10 reads the format of its first letter.
  bold.setPosition(10);
  QVERIFY(bold.charFormat().fontWeight() == QFont::Bold);
  QVERIFY(s.h.Modified());
  // Replace All is one step of the pane's undo.
  memo->undo();
  QCOMPARE(memo->toPlainText(), QStringLiteral("a dog, a Cat, a catalogue, STRASSE"));
  // The second undo takes back the single replacement made before Replace All, which shows that
  // the two were separate steps.
  memo->undo();
  QCOMPARE(memo->toPlainText(), before);
}

void TSearchGuiTest::findInDocumentSelectsTheItemAndTheMatch() {
  TSearchHarness s;
  TDocTree& tree = s.h.Tree();
  TDocNode* work = tree.AddProjectNode("Work");
  TDocNode* plans = tree.AddItemNode("Plans", work, PageOf({"nothing"}));
  // The word is split by a bold run, so it can be found only in the plain text of the page, not in
  // its markup.
  TDocNode* deep =
      tree.AddItemNode("Deep", plans, PageOf({"{\\rtf1 first\\par the tr{\\b ea}sure}"}));
  TDocNode* home = tree.AddProjectNode("Home");
  // With another item selected and the tree collapsed, going to the hit has to change the
  // selection and expand the parents itself.
  s.Select(home);
  s.h.Control<QTreeView>("TV1")->collapseAll();

  s.FindInDocument(QStringLiteral("TREASURE"));
  TSearchResultModel& results = s.commands->DocumentFind().Results();
  QCOMPARE(results.rowCount(), 1);
  QCOMPARE(results.data(results.index(0), Qt::DisplayRole).toString(),
           QStringLiteral("the treasure\nWork / Plans / Deep"));
  // The count takes in every node, projects included: Work, Plans, Deep and Home.
  QCOMPARE(s.h.Control<QLabel>("lblFindStatus")->text(), QStringLiteral("1 found in 4 items"));

  auto* list = s.h.Control<QListView>("lstFindResults");
  s.Key(s.h.Control<QLineEdit>("edtFindInDocument"), Qt::Key_Down);  // from the pattern
  QVERIFY(list->hasFocus());
  QCOMPARE(list->currentIndex().row(), 0);
  s.Key(list, Qt::Key_Return);
  QCOMPARE(tree.Selected(), deep);
  auto* view = s.h.Control<QTreeView>("TV1");
  QVERIFY(view->isExpanded(nv::testing::ModelOf(s.h).IndexOf(plans)));
  // A row under a collapsed parent has no valid rectangle, so this shows that the item can be
  // reached in the view.
  QVERIFY(view->visualRect(view->currentIndex()).isValid());
  QCOMPARE(s.Selected(), QStringLiteral("treasure"));
  // "first" and its line break take 0 to 5 and "the " takes 6 to 9, so the match starts at 10.
  QCOMPARE(s.Memo()->textCursor().selectionStart(), 10);
}

void TSearchGuiTest::manyHitsKeepTheWindowResponsive() {
  TSearchHarness s;
  TDocTree& tree = s.h.Tree();
  TDocNode* p = tree.AddProjectNode("P");
  std::string text;
  // 500 matches on each of 2000 pages give the 1000000 rows checked below.
  for (int i = 0; i < 500; ++i) text += "hit ";
  for (int i = 0; i < 2000; ++i) tree.AddItemNode(std::to_string(i), p, PageOf({text}));
  // Between the slices of the search: the hits found so far are in the list, the bar shows how
  // far it is.
  TDocumentFind& find = s.commands->DocumentFind();
  auto* bar = s.h.Control<QProgressBar>("barFindProgress");
  int ticks = 0;
  int rowsSeen = 0;
  std::vector<int> progress;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    // Ticks before the start or after the end say nothing about a running search, so only those in
    // between are recorded.
    if (!find.Running()) return;
    QVERIFY(find.Results().rowCount() >= rowsSeen);
    rowsSeen = find.Results().rowCount();
    if (progress.empty() || progress.back() != bar->value()) progress.push_back(bar->value());
  });
  // A timer of zero fires whenever the event loop is free, so each tick means that the search has
  // given control back.
  ticker.start(0);
  s.FindInDocument(QStringLiteral("hit"));
  ticker.stop();
  QCOMPARE(find.Results().rowCount(), 1000000);
  QVERIFY2(ticks > 1, "the event loop ran while the search went on");
  // A count strictly between none and all shows that rows arrive in portions and not in one go at
  // the end.
  QVERIFY2(rowsSeen > 0 && rowsSeen < 1000000, "hits were listed before the search ended");
  QVERIFY(std::is_sorted(progress.begin(), progress.end()));
  QVERIFY2(std::any_of(progress.begin(), progress.end(), [](int v) { return v > 0 && v < 100; }),
           "the bar moved while the search went on");
  QCOMPARE(bar->value(), 100);
  const auto& last = find.Results().HitAt(999999);
  QCOMPARE(last.node, p->Child(1999));
  // Each "hit " is 4 characters long and the last has index 499, so it starts at 1996.
  QCOMPARE(last.position, 499u * 4);
  // The last row, scrolled to, reads its line when shown.
  auto* list = s.h.Control<QListView>("lstFindResults");
  list->scrollToBottom();
  const QString shown = list->model()->index(999999, 0).data().toString();
  // The excerpt starts 24 characters before the match, at 1972 of a line that starts at 0, hence
  // the leading ellipsis. It reaches the end of the line, so none follows, and the blank after the
  // last word is trimmed.
  QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("hit\nP / 1999")),
           qPrintable(shown));

  // Escape stops a search half way, and the list keeps what was found; a second one closes
  // the panel. (Pressed while the search runs: a wait could outlast the whole search.)
  auto* pattern = s.h.Control<QLineEdit>("edtFindInDocument");
  s.Key(pattern, Qt::Key_Return);
  QVERIFY(find.Running());
  const int found = find.Results().rowCount();
  s.Key(pattern, Qt::Key_Escape);
  QVERIFY(!find.Running());
  QVERIFY(find.isVisible());
  QCOMPARE(find.Results().rowCount(), found);
  QVERIFY(found < 1000000);
  QVERIFY(s.h.Control<QLabel>("lblFindStatus")->text().startsWith(QStringLiteral("Stopped: ")));
  s.Key(pattern, Qt::Key_Escape);
  QVERIFY(!find.isVisible());
}

void TSearchGuiTest::hitsOfDeletedItemsLeaveTheList() {
  TSearchHarness s;
  TDocTree& tree = s.h.Tree();
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("a", p, PageOf({"word"}));
  tree.AddItemNode("a1", a, PageOf({"word word"}));
  TDocNode* b = tree.AddItemNode("b", p, PageOf({"word"}));
  s.FindInDocument(QStringLiteral("word"));
  TSearchResultModel& results = s.commands->DocumentFind().Results();
  // One hit in a, two in its child a1 and one in b. Deleting a takes its child along, so three
  // rows go and only the one of b stays.
  QCOMPARE(results.rowCount(), 4);
  tree.Delete(a);
  QCOMPARE(results.rowCount(), 1);
  QCOMPARE(results.HitAt(0).node, b);
  QCOMPARE(results.data(results.index(0), Qt::DisplayRole).toString(),
           QStringLiteral("word\nP / b"));
}

void TSearchGuiTest::replaceAllInTheDocumentAsksAndRefreshesThePane() {
  TSearchHarness s;
  TDocTree& tree = s.h.Tree();
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("a", p, PageOf({"old text"}));
  TDocNode* b = tree.AddItemNode("b", p, PageOf({"more old"}));
  s.Select(a);
  s.h.SetModified(false);
  s.commands->DocumentFind().Open();
  s.h.Control<QLineEdit>("edtFindInDocument")->setText(QStringLiteral("old"));
  s.h.Control<QLineEdit>("edtReplaceInDocument")->setText(QStringLiteral("new"));

  // Refusing has to leave everything alone: the count is zero, the page keeps its text and the
  // document is not marked as modified.
  s.messages.Answer(TMsgResult::No);
  QCOMPARE(s.commands->DocumentFind().ReplaceAll(), 0);
  // The plain text of a page ends each line with a line feed, although the page was made without
  // one.
  QCOMPARE(PagePlainText(*b->Page()), std::string("more old\n"));
  QVERIFY(!s.h.Modified());

  s.messages.Answer(TMsgResult::Yes);
  // One replacement in each of the two pages. Only a is in the pane, so b shows that pages out of
  // view are changed too.
  QCOMPARE(s.commands->DocumentFind().ReplaceAll(), 2);
  QCOMPARE(s.messages.texts().back(),
           std::string("Replace every \"old\" in the document with \"new\"?"));
  QCOMPARE(PagePlainText(*b->Page()), std::string("more new\n"));
  QCOMPARE(s.Memo()->toPlainText(), QStringLiteral("new text"));  // the pane shows the change
  QVERIFY(s.h.Modified());
}

void TSearchGuiTest::replaceAllIsOneStepToUndoAndRedo() {
  TSearchHarness s;
  const TReplaced r = ReplaceOldByNew(s);
  QVERIFY(r.after != r.before);
  auto* undo = s.h.Control<QAction>("mnuUndoTree");
  auto* redo = s.h.Control<QAction>("mnuRedoTree");
  // The step is named after the pattern, so the menu tells what would be taken back.
  QCOMPARE(undo->text(), QStringLiteral("Undo Replace All 'old'"));
  QVERIFY(!redo->isEnabled());

  // Cleared before the undo, and again before the redo, so that each must set the flag itself.
  s.h.SetModified(false);
  QVERIFY(s.h.Trigger("mnuUndoTree"));
  QCOMPARE(Stored(s.h.Tree()), r.before);  // stored strings as read, captions as they were
  QCOMPARE(s.Memo()->toPlainText(), QStringLiteral("old text\n"));  // with the reader's line end
  QVERIFY(s.h.Modified());
  // The caption and both pages came back with one step, and no other step is left to undo.
  QVERIFY(!undo->isEnabled());
  QCOMPARE(redo->text(), QStringLiteral("Redo Replace All 'old'"));

  s.h.SetModified(false);
  QVERIFY(s.h.Trigger("mnuRedoTree"));
  QCOMPARE(Stored(s.h.Tree()), r.after);
  QCOMPARE(s.Memo()->toPlainText(), QStringLiteral("new text\n"));
  QVERIFY(s.h.Modified());
}

void TSearchGuiTest::undoNeverOverwritesALaterEditOrAChangedTree() {
  {
    TSearchHarness s;
    const TReplaced r = ReplaceOldByNew(s);
    // Typed into the pane after the Replace All: that page is not taken back.
    s.Memo()->setFocus();
    // The typing goes into the page of a, which the Replace All has just changed.
    QTest::keyClicks(s.Memo(), "typed ");
    // The refusal is shown through the harness's runner and not the scripted message box, and its
    // answer must be waiting before the command opens it.
    s.h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(s.h.Trigger("mnuUndoTree"));
    QCOMPARE(
        s.h.Runner().Messages(),
        QStringList{QStringLiteral("A page was changed after \u201cReplace All 'old'\u201d, so "
                                   "it can no longer be undone or redone.")});
    QVERIFY(Stored(s.h.Tree()) != r.before);
    const std::string kept = PagePlainText(*r.a->Page());
    // Both the typed words and the replacement must survive, so the refused undo has changed
    // nothing on this page.
    QVERIFY(kept.find("typed") != std::string::npos && kept.find("new text") != std::string::npos);
    // Waits, because the action may be disabled only after the event loop has run again.
    QTRY_VERIFY(!s.h.Control<QAction>("mnuUndoTree")->isEnabled());
  }
  {
    TSearchHarness s;
    ReplaceOldByNew(s);
    QVERIFY(s.h.Control<QAction>("mnuUndoTree")->isEnabled());
    // A new item changes the shape of the tree, and that alone ends the undo. The action must be
    // disabled at once, as this check does not wait.
    s.h.Tree().AddItemNode("new item", s.h.Tree().Child(0), PageOf({""}));
    QVERIFY(!s.h.Control<QAction>("mnuUndoTree")->isEnabled());
  }
}

// Supplies the main function with the application object that widgets need. The include after it
// brings in the meta-object code of the test class declared in this source.
QTEST_MAIN(TSearchGuiTest)
#include "TSearchGui_test.moc"
