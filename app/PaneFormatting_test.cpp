// The pane's formatting and clipboard commands through the window's real controls.
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include "app/testing/FormattedPage.h"
#include "app/testing/TMainWindowHarness.h"
#include "editor/gui/RichTextDocument.h"
#include "editor/gui/TfrmFont.h"
#include "platform/testing/TTempFolder.h"

using namespace nv;
using namespace nv::testing;

namespace {

// Clicks the tool button of the action `name` as the user would.
void Click(TMainWindowHarness& h, const char* name) { QVERIFY2(ClickTool(h, name), name); }

// The checked state of the action is read, which its tool button shows as pressed. The state is
// read without a click, so asking changes nothing.
bool Pressed(TMainWindowHarness& h, const char* name) {
  return h.Control<QAction>(name)->isChecked();
}

// A project with items of the given RTF pages; the first item is shown.
std::vector<TDocNode*> ShowPages(TMainWindowHarness& h, std::vector<std::string> pages) {
  // At least one page is needed, since the first item is selected without a test for an empty
  // list. The returned nodes are in the order of `pages`, so a test can reach a later page as
  // items[1], or read back what was committed to the one shown.
  TDocTree& tree = h.Window().Tree();
  TDocNode* project = tree.AddProjectNode("P");
  std::vector<TDocNode*> items;
  for (std::string& text : pages) {
    auto page = std::make_unique<TPage>();
    page->SetText(std::move(text));
    // The caption is the item's index, taken before the node is pushed: "0" for the first page,
    // "1" for the second.
    const std::string caption = std::to_string(items.size());
    items.push_back(tree.AddItemNode(caption, project, std::move(page)));
  }
  tree.Select(items.front());
  // The tests take Modified() as the sign of their own edits, so it has to start false whatever
  // building the tree and showing the first page did to it. This must stay after the selection.
  h.Window().SetModified(false);
  return items;
}

QTextEdit& Memo(TMainWindowHarness& h) { return *h.Control<QTextEdit>("Memo1"); }

// Positions count characters from the start of the document, a paragraph break counting as one.
// Without `to` there is only a caret. With it the anchor stays at `from` and the caret ends at
// `to`, so SetCaret(memo, 0, 7) selects the characters 0 to 6.
void SetCaret(QTextEdit& memo, int from, int to = -1) {
  QTextCursor cursor(memo.document());
  cursor.setPosition(from);
  if (to >= 0) cursor.setPosition(to, QTextCursor::KeepAnchor);
  // textCursor() and a cursor made on the document are separate from the one the pane shows, so
  // the selection counts only once it is handed over here.
  memo.setTextCursor(cursor);
}

// A cursor reports the format of the character before it, so it is put one past the character
// asked for: for position 0 it stands at 1 and gives the format of the first character. The
// position must be that of an existing character. The caret of the pane is not moved, so looking
// at a format does not disturb the selection or the tool bar.
QTextCharFormat FormatAt(QTextEdit& memo, int position) {
  QTextCursor cursor(memo.document());
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

// An installed family with a bold style, so that the Font dialog can show it as it is; DejaVu
// Serif where installed, whose upright style is called "Book" and comes after italic ones.
QString FamilyWithBold() {
  if (QFontDatabase::styles(QStringLiteral("DejaVu Serif")).contains(QStringLiteral("Bold")))
    return QStringLiteral("DejaVu Serif");
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::styles(family).contains(QStringLiteral("Bold"))) return family;
  // With no bold style anywhere the first family has to do; with no families at all the result is
  // an empty name.
  return QFontDatabase::families().value(0);
}

// The Edit menu as the user opens it, and one of its items chosen.
void ChooseEditMenu(TMainWindowHarness& h, const char* name) {
  // A failed QVERIFY normally returns from this helper only, so with a disabled item the test is
  // marked failed but its caller runs on.
  auto* action = h.Control<QAction>(name);
  QVERIFY(action && action->isEnabled());
  // The trigger is synchronous. A dialog opened by the item is answered within this call, so its
  // step must be queued with Runner().Then() beforehand, and what that step recorded can be read
  // as soon as this returns.
  action->trigger();
}

}  // namespace

// The tests build their own window or dialog, so no document, selection or undo step passes from
// one to the next. The clipboard belongs to the application and is shared by them all, so a test
// that reads it has to put something there first.
class PaneFormattingTest : public QObject {
  Q_OBJECT

 private slots:
  // The text is "one two three", 13 characters, with "two" at 4 to 6 in italics. Bold over 0 to 7
  // therefore crosses a change of format, and must be merged into each run rather than replace its
  // format: position 0 becomes bold only, position 5 bold and italic, and position 9, in "three",
  // stays as it was.
  void boldChangesTheSelectionOrTheTypingAttributes() {
    TMainWindowHarness h;
    std::vector<TDocNode*> items = ShowPages(h, {"{\\rtf1 one {\\i two} three\\par}"});
    QTextEdit& memo = Memo(h);
    SetCaret(memo, 0, 7);  // "one two"
    Click(h, "btnBold");
    QVERIFY(FormatAt(memo, 0).font().bold());
    QVERIFY(!FormatAt(memo, 0).fontItalic());
    QVERIFY(FormatAt(memo, 5).font().bold());
    QVERIFY(FormatAt(memo, 5).fontItalic());  // italic kept where it was
    QVERIFY(!FormatAt(memo, 9).font().bold());
    QVERIFY(h.Window().Modified());
    // Committed at once: the page holds the bold run.
    QVERIFY(QString::fromStdString(items[0]->Page()->Text()).contains(QStringLiteral("\\b")));

    // No selection: what is typed next is bold, the text around it is not.
    SetCaret(memo, 13);
    memo.setFocus();
    QVERIFY(!Pressed(h, "btnBold"));
    // With nothing selected, Bold is held only as the format for the next typing. The caret must
    // not be moved before the X is typed, since a moved caret takes its format from the text
    // around it.
    Click(h, "btnBold");
    QVERIFY(Pressed(h, "btnBold"));
    memo.setFocus();
    QTest::keyClicks(&memo, QStringLiteral("X"));
    QCOMPARE(memo.document()->characterAt(13), QChar('X'));
    QVERIFY(FormatAt(memo, 13).font().bold());
    QVERIFY(!FormatAt(memo, 10).font().bold());

    // The standard key does the same on the pane.
    SetCaret(memo, 8, 13);
    // Positions 8 to 12 are "three"; the bold X typed at 13 is left out of the selection.
    QTest::keyClick(&memo, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(FormatAt(memo, 9).fontItalic());
    QVERIFY(Pressed(h, "btnItalic"));
  }

  // The first page reads "styled plain" and then "centred": "styled" is at 0 to 5, "plain" at 7 to
  // 11, the paragraph break at 12 and "centred" at 13 to 19. The carets at 10 and 16 thus stand
  // inside "plain" and "centred".
  void pressedStatesFollowTheCaretAndResetOnAnotherPage() {
    TMainWindowHarness h;
    std::vector<TDocNode*> items = ShowPages(
        h, {"{\\rtf1 {\\b\\i\\ul styled} plain\\par\\qc centred\\par}", "{\\rtf1 other\\par}"});
    QTextEdit& memo = Memo(h);
    SetCaret(memo, 1, 5);
    for (const char* name : {"btnBold", "btnItalic", "btnUnderline"})
      QVERIFY2(Pressed(h, name), name);
    QVERIFY(Pressed(h, "btnLeft"));
    SetCaret(memo, 10);
    for (const char* name : {"btnBold", "btnItalic", "btnUnderline"})
      QVERIFY2(!Pressed(h, name), name);
    SetCaret(memo, 16);
    QVERIFY(Pressed(h, "btnCentre"));
    QVERIFY(!Pressed(h, "btnLeft"));
    QVERIFY(!Pressed(h, "btnRight"));
    // Moving the caret set the tool bar only.
    QVERIFY(!h.Window().Modified());

    // The selection goes back into the styled text so that the three style buttons are pressed
    // when the page changes. From the centred text they would be up already, and the check below
    // would prove nothing about them.
    SetCaret(memo, 1, 5);
    h.Window().Tree().Select(items[1]);
    QCOMPARE(memo.toPlainText(), QStringLiteral("other"));
    for (const char* name : {"btnBold", "btnItalic", "btnUnderline", "btnCentre", "btnBullet"})
      QVERIFY2(!Pressed(h, name), name);
    QVERIFY(Pressed(h, "btnLeft"));
  }

  void caretStatusCountsWrappedLines() {
    TMainWindowHarness h;
    const std::string words =
        "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
        "sigma tau upsilon phi chi psi omega";
    ShowPages(h, {"{\\rtf1 " + words + "\\par}"});
    QTextEdit& memo = Memo(h);
    QLabel* panel = h.Control<QLabel>("StatusPanel1");
    SetCaret(memo, 0);
    QCOMPARE(panel->text(), QStringLiteral("Line:   1   Col:   1"));
    // Down one laid-out line, then two characters on: still the first paragraph.
    QTextCursor cursor = memo.textCursor();
    cursor.movePosition(QTextCursor::Down);
    // If the whole text fitted on one line there would be no line to go down to and the caret
    // would stay at 0; this stops the test there instead of letting it compare a meaningless
    // status.
    QVERIFY(cursor.position() > 0);
    cursor.movePosition(QTextCursor::StartOfLine);
    // Two characters from the start of the line is column 3, as both line and column count from 1.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
    QCOMPARE(cursor.blockNumber(), 0);
    memo.setTextCursor(cursor);
    QCOMPARE(panel->text(), QStringLiteral("Line:   2   Col:   3"));
  }

  // The size is applied at each keystroke, not when the box is left: typing 1 and then 2 over the
  // selected text gives first 1 point and then 12.
  void sizeBoxAppliesEachTypedNumberAndRefusesAnEmptyText() {
    TMainWindowHarness h;
    ShowPages(h, {"{\\rtf1 sized text\\par}"});
    QTextEdit& memo = Memo(h);
    SetCaret(memo, 0, 5);
    auto* size = h.Control<QSpinBox>("ctlFontSize");
    // The keys are sent to the line edit inside the spin box, because the text is selected and
    // emptied there.
    QLineEdit* text = size->findChild<QLineEdit*>();
    size->setFocus();
    text->selectAll();
    QTest::keyClick(text, Qt::Key_1);
    QCOMPARE(FormatAt(memo, 1).fontPointSize(), 1.0);
    QTest::keyClick(text, Qt::Key_2);
    QCOMPARE(FormatAt(memo, 1).fontPointSize(), 12.0);
    QVERIFY(h.Window().Modified());
    // Cleared after the accepted sizes, so that the last check shows that the refused text alone
    // leaves the document unmodified.
    h.Window().SetModified(false);

    // The message comes up while the Delete key is being handled, so its answer has to be queued
    // before the key is pressed.
    h.Runner().ThenAnswer(QMessageBox::Ok);
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    QCOMPARE(h.Runner().Messages(), QStringList{QStringLiteral("'' is not a valid integer value")});
    QCOMPARE(FormatAt(memo, 1).fontPointSize(), 12.0);
    QVERIFY(!h.Window().Modified());
  }

  void fontBoxListsEachFamilyOnceSortedAndIgnoresAnUnknownName() {
    TMainWindowHarness h;
    auto* box = h.Control<QComboBox>("cmbFont");
    QStringList listed;
    for (int i = 0; i < box->count(); ++i) listed << box->itemText(i);
    QStringList sorted = listed;
    // The order expected ignores case, so a family with a small first letter stands among the
    // others and not after them.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(listed, sorted);
    QStringList once = listed;
    once.removeDuplicates();
    QCOMPARE(once, listed);
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    // Compared as sets, as the order was checked above; this shows that the box leaves no
    // installed family out and adds none.
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
             QSet<QString>(families.begin(), families.end()));
    QVERIFY(box->count() >= 2);

    ShowPages(h, {"{\\rtf1 face\\par}"});
    QTextEdit& memo = Memo(h);
    SetCaret(memo, 0, 4);
    // Both the face of the text and the name shown are noted first: after Return on an unknown
    // name the text must keep its face, and the box must go back to the name it showed.
    const QString before = FormatAt(memo, 1).font().family();
    const QString shown = box->currentText();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("No Such Family Here"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(FormatAt(memo, 1).font().family(), before);
    QVERIFY(!h.Window().Modified());
    QCOMPARE(box->currentText(), shown);

    const QString chosen = box->itemText(box->count() - 1);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), chosen);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(FormatAt(memo, 1).font().families().value(0), chosen);
    QVERIFY(h.Window().Modified());
  }

  // The first page reads "navy plain": "navy" at 0 to 3 is bold and coloured, "plain" at 5 to 9
  // has neither. Each queued step runs inside the open dialog, records what it shows and returns
  // the result it closes with; the checks follow once the menu item has returned.
  void fontDialogShowsTheSelectionAndAppliesWhatIsChosen() {
    TMainWindowHarness h;
    const QString face = FamilyWithBold();
    std::vector<TDocNode*> items =
        ShowPages(h, {"{\\rtf1{\\fonttbl{\\f0 " + face.toStdString() +
                          ";}}{\\colortbl;\\red0\\green0\\blue128;}\\f0{\\cf1\\b navy} "
                          "plain\\par}",
                      "{\\rtf1{\\fonttbl{\\f0 No Such Face;}}\\f0 ghost\\par}"});
    QTextEdit& memo = Memo(h);
    SetCaret(memo, 0, 4);
    QFont seen;
    QColor seenColour;
    h.Runner().Then([&](QDialog& dialog) {
      auto* font = qobject_cast<TfrmFont*>(&dialog);
      // Any other dialog is turned away, which leaves `seen` and `seenColour` unset, and the
      // comparisons below then fail instead of a null pointer being used.
      if (!font) return int(QDialog::Rejected);
      seen = font->SelectedFont();
      seenColour = font->SelectedColour();
      QFont chosen(face, 20, QFont::Bold, true);
      chosen.setStrikeOut(true);
      font->SetFont(chosen);
      auto* colour = font->findChild<QComboBox*>(QStringLiteral("cmbColour"));
      colour->setCurrentIndex(colour->findText(QStringLiteral("Maroon")));
      return int(QDialog::Accepted);
    });
    ChooseEditMenu(h, "mnuFont");
    QCOMPARE(seen.family(), face);
    QVERIFY(seen.bold());
    QCOMPARE(seenColour, QColor(0, 0, 128));
    const QTextCharFormat navy = FormatAt(memo, 1);
    QVERIFY(navy.font().bold() && navy.fontItalic() && navy.fontStrikeOut());
    QCOMPARE(navy.fontPointSize(), 20.0);
    QCOMPARE(navy.foreground().color(), QColor(0x80, 0, 0));
    QVERIFY(!FormatAt(memo, 6).fontItalic());

    // Plain text is shown upright and of normal weight, whatever its family calls that style.
    SetCaret(memo, 5, 10);
    h.Runner().Then([&](QDialog& dialog) {
      seen = qobject_cast<TfrmFont*>(&dialog)->SelectedFont();
      return int(QDialog::Rejected);
    });
    ChooseEditMenu(h, "mnuFont");
    QCOMPARE(seen.family(), face);
    QVERIFY(!seen.italic());
    QCOMPARE(seen.weight(), QFont::Normal);
    SetCaret(memo, 0, 4);

    // Cancel changes nothing; Automatic takes the colour away.
    h.Runner().Then([](QDialog&) { return int(QDialog::Rejected); });
    ChooseEditMenu(h, "mnuFont");
    // The whole format is compared, so a cancelled dialog may not alter any attribute, not just
    // those named above.
    QCOMPARE(FormatAt(memo, 1), navy);
    h.Runner().Then([](QDialog& dialog) {
      dialog.findChild<QComboBox*>(QStringLiteral("cmbColour"))->setCurrentIndex(0);
      return int(QDialog::Accepted);
    });
    ChooseEditMenu(h, "mnuFont");
    QCOMPARE(FormatAt(memo, 1).foreground().style(), Qt::NoBrush);
    // Italic is still there, so taking the colour away touched the colour and nothing else.
    QVERIFY(FormatAt(memo, 1).fontItalic());

    // OK on a face that is not installed keeps it, though the dialog shows another.
    h.Window().Tree().Select(items[1]);
    SetCaret(memo, 0, 5);
    h.Runner().Then([](QDialog&) { return int(QDialog::Accepted); });
    ChooseEditMenu(h, "mnuFont");
    QCOMPARE(FormatAt(memo, 1).font().families().value(0), QStringLiteral("No Such Face"));
  }

  // The font dialog is made of parts, with Qt's own QFontDialog inside it. Escape pressed in a
  // field of that inner dialog must reject the outer one, and exactly once.
  void fontDialogClosesWithEscapeFromAnyOfItsParts() {
    TfrmFont dialog(nullptr);
    // Shown with show() and not run modally, so that the test goes on and can send the key itself.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    auto* field = dialog.findChild<QFontDialog*>()->findChild<QLineEdit*>();
    QVERIFY(field);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
  }

  void cutThroughTheToolBarCommitsAndThroughTheEditMenuWaits() {
    TMainWindowHarness h;
    std::vector<TDocNode*> items = ShowPages(h, {"{\\rtf1 hello world\\par}"});
    TPage& page = *items[0]->Page();
    // A copy of the stored RTF from before the cut; the page is compared with it to tell a changed
    // pane from a committed page.
    const std::string stored = page.Text();
    QTextEdit& memo = Memo(h);

    SetCaret(memo, 0, 6);
    ChooseEditMenu(h, "mnuCut");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("hello "));
    QCOMPARE(memo.toPlainText(), QStringLiteral("world"));
    QCOMPARE(page.Text(), stored);  // reaches the page at the pane's next commit
    // The text changed, so the document is modified all the same: closing asks about it.
    QVERIFY(h.Window().Modified());
    // Cleared so that the next check sees the mark set by the tool bar's cut and not the one left
    // by the menu's.
    h.Window().SetModified(false);

    SetCaret(memo, 0, 2);
    Click(h, "btnCut");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("wo"));
    QVERIFY(h.Window().Modified());
    // The page still held "hello world" until now, so the missing "wo" shows that this cut was
    // committed, and with it the earlier one that was waiting.
    QVERIFY(!QString::fromStdString(page.Text()).contains(QStringLiteral("wo")));
    QVERIFY(QString::fromStdString(page.Text()).contains(QStringLiteral("rld")));

    // Undo through the Edit menu brings the cut text back.
    ChooseEditMenu(h, "mnuUndo");
    QCOMPARE(memo.toPlainText(), QStringLiteral("world"));
  }

  void pasteFollowsTheClipboardAndKeepsWhatAPageCarries() {
    TMainWindowHarness h;
    std::vector<TDocNode*> items = ShowPages(h, {"{\\rtf1 base\\par}"});
    QTextEdit& memo = Memo(h);
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* btnPaste = h.Control<QAction>("btnPaste");
    auto* mnuPaste = h.Control<QAction>("mnuPaste");

    // The states are read straight after each change, without waiting, so the paste controls must
    // follow the clipboard at once.
    clipboard->setText(QStringLiteral("plain"));
    QVERIFY(btnPaste->isEnabled() && mnuPaste->isEnabled());
    clipboard->clear();
    QVERIFY(!btnPaste->isEnabled() && !mnuPaste->isEnabled());

    // HTML keeps bold and drops the overline that a page cannot hold; the caret ends after it.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b style=\"text-decoration: overline\">strong</b>"));
    rich->setText(QStringLiteral("strong"));
    // The clipboard takes ownership of the data, so it is not deleted here; the same holds for the
    // RTF below.
    clipboard->setMimeData(rich);
    QVERIFY(btnPaste->isEnabled() && mnuPaste->isEnabled());
    SetCaret(memo, 4);
    Click(h, "btnPaste");
    QCOMPARE(memo.toPlainText(), QStringLiteral("basestrong"));
    QVERIFY(FormatAt(memo, 5).font().bold());
    QVERIFY(!FormatAt(memo, 5).fontOverline());
    // "base" has 4 characters and "strong" 6, so the caret after the pasted text stands at 10.
    QCOMPARE(memo.textCursor().position(), 10);
    QVERIFY(h.Window().Modified());
    QVERIFY(QString::fromStdString(items[0]->Page()->Text()).contains(QStringLiteral("strong")));

    // RTF, as word processors offer it, is read as a page is: its colour is kept.
    auto* rtf = new QMimeData;
    rtf->setData(QStringLiteral("text/rtf"),
                 "{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}\\cf1 red}");
    // An italic HTML version is offered beside the RTF to show which one is taken: the pasted
    // "red" has to come out in colour and upright.
    rtf->setHtml(QStringLiteral("<i>not this</i>"));
    clipboard->setMimeData(rtf);
    SetCaret(memo, 0);
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo.toPlainText(), QStringLiteral("redbasestrong"));
    QCOMPARE(FormatAt(memo, 1).foreground().color(), QColor(200, 0, 0));
    QVERIFY(!FormatAt(memo, 1).fontItalic());

    // A project shown: clipboard changes leave the paste controls as they were.
    h.Window().Tree().Select(h.Window().Tree().Child(0));
    const bool before = mnuPaste->isEnabled();
    clipboard->clear();
    QCOMPARE(mnuPaste->isEnabled(), before);
    // The Edit menu leaves the hidden pane alone, and the caret status is empty.
    QVERIFY(!h.Control<QAction>("mnuCut")->isEnabled());
    QVERIFY(!mnuPaste->isEnabled());
    QCOMPARE(h.Control<QLabel>("StatusPanel1")->text(), QString());
  }

  // The page is read from the pane before saving and again in a second window that opened the
  // file, and the two must be equal in text and in every attribute the model compares.
  void aFullyFormattedPageComesBackFromItsFile() {
    TTempFolder dir("nv-formatted");
    const QString path = QString::fromStdString(dir.File("formatted.nvd"));
    const QString face = FaceForFormatting();
    rtf::TRichText formatted;
    {
      TMainWindowHarness h;
      ShowPages(h, {""});
      const QString failed = FormatEveryAttribute(h, face);
      QVERIFY2(failed.isEmpty(), qPrintable(failed));
      formatted = editor::DocumentToRichText(*Memo(h).document());
      // Checked before saving, so that a format the tool bars failed to give is reported here and
      // is not taken for a loss in the file.
      const QString missing = MissingFormatting(formatted, face);
      QVERIFY2(missing.isEmpty(), qPrintable(missing));
      h.Runner().Then(ChooseFile(path));
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(h.Runner().Done());
    }
    // The first argument stands for the program's name and the second is the document, which opens
    // as if given on the command line. The first window is already gone, as its block has ended.
    TMainWindowHarness h(QStringList{QStringLiteral("norvane"), path});
    TDocTree& tree = h.Window().Tree();
    QCOMPARE(tree.ChildCount(tree.Child(0)), 1);
    tree.Select(tree.ChildAt(tree.Child(0), 0));
    // Text without a face of its own is stored in the pane's default face, which it showed in.
    const std::string defaultFace = Memo(h).document()->defaultFont().family().toStdString();
    // Runs with an empty font name are given the default face before comparing, since they come
    // back from the file with that face named; without this the two would differ although they
    // look the same.
    for (rtf::TParagraph& paragraph : formatted.paragraphs)
      for (rtf::TRun& run : paragraph.runs)
        if (run.format.fontName.empty()) run.format.fontName = defaultFace;
    QVERIFY(editor::DocumentToRichText(*Memo(h).document()) == formatted);
  }

  void popUpMenuIsOurOwn() {
    TMainWindowHarness h;
    ShowPages(h, {"{\\rtf1 words {\\b bold}\\par}"});
    QTextEdit& memo = Memo(h);
    QCOMPARE(memo.contextMenuPolicy(), Qt::CustomContextMenu);
    auto* popup = h.Control<QMenu>("EDPopup");
    QVERIFY(popup);
    QStringList entries;
    for (QAction* a : popup->actions()) entries << (a->isSeparator() ? "-" : a->text());
    QCOMPARE(entries, (QStringList{"&Cut", "Co&py", "Pa&ste", "-", "&Time Stamp", "-", "&Bold",
                                   "&Italic", "&Underline", "-", "Select &All"}));
    QCOMPARE(h.Control<QAction>("mnuPopupCut")->shortcut(), QKeySequence(QKeySequence::Cut));
    QCOMPARE(h.Control<QAction>("mnuPopupBold")->shortcut(), QKeySequence(QKeySequence::Bold));

    // Opening it on bold text shows Bold ticked; Copy with nothing selected is off.
    SetCaret(memo, 7);
    // The signal is sent without opening the menu, which is enough to have its items brought up to
    // date for the caret. It has to be sent again after the selection changes, or Copy would keep
    // its earlier state.
    QMetaObject::invokeMethod(popup, "aboutToShow");
    QVERIFY(h.Control<QAction>("mnuPopupBold")->isChecked());
    QVERIFY(!h.Control<QAction>("mnuPopupCopy")->isEnabled());

    // Copy from the pop-up leaves the document as it was.
    SetCaret(memo, 0, 5);
    QMetaObject::invokeMethod(popup, "aboutToShow");
    h.Control<QAction>("mnuPopupCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("words"));
    QVERIFY(!h.Window().Modified());
    // Its Underline is the tool button's.
    h.Control<QAction>("mnuPopupUnderline")->trigger();
    QVERIFY(FormatAt(memo, 1).fontUnderline());
    QVERIFY(Pressed(h, "btnUnderline"));
  }

  void standardKeysActOnThePaneAndShowInTheMenus() {
    TMainWindowHarness h;
    ShowPages(h, {"{\\rtf1 alpha beta\\par}"});
    QTextEdit& memo = Memo(h);
    using K = QKeySequence;
    // The first entry names its type, and the braces after it take the same one. Only the first
    // binding of each standard key is compared, as a platform may have several.
    for (auto [name, key] : {std::pair{"mnuUndo", K::Undo},
                             {"mnuRedo", K::Redo},
                             {"mnuCut", K::Cut},
                             {"mnuCopy", K::Copy},
                             {"mnuPaste", K::Paste},
                             {"mnuSelectAll", K::SelectAll}})
      QCOMPARE(h.Control<QAction>(name)->shortcut(), K::keyBindings(key).value(0));
    QVERIFY(h.Control<QAction>("btnBold")->toolTip().contains(K(K::Bold).toString(K::NativeText)));

    // In the pane the keys are the pane's: Select All, then Cut once.
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(memo.textCursor().selectedText(), QStringLiteral("alpha beta"));
    SetCaret(memo, 0, 6);
    QTest::keyClick(&memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(memo.toPlainText(), QStringLiteral("beta"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha "));
    QTest::keyClick(&memo, Qt::Key_U, Qt::ControlModifier);
    QVERIFY(Pressed(h, "btnUnderline"));
    // The key is pressed a second time, so underline is off again. With no selection both presses
    // touch only the typing attributes, and the cut above remains the step that Undo takes back.
    QTest::keySequence(&memo, K(K::Underline));
    QVERIFY(!Pressed(h, "btnUnderline"));

    // Undo: the pane's while it has the focus, the tree's step from anywhere else.
    auto* undoTree = h.Control<QAction>("mnuUndoTree");
    undoTree->setEnabled(true);  // as a step of the tree would leave it
    // The spy counts how often the tree's command is triggered, so the test can tell which of the
    // two undos a key reached without any change being made to the tree.
    QSignalSpy treeSteps(undoTree, &QAction::triggered);
    QVERIFY(h.Control<QAction>("mnuUndo")->isEnabled());
    ChooseEditMenu(h, "mnuUndo");
    QCOMPARE(memo.toPlainText(), QStringLiteral("alpha beta"));
    QCOMPARE(treeSteps.count(), 0);
    auto* tree = h.Control<QTreeView>("TV1");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(treeSteps.count(), 1);
    QCOMPARE(memo.toPlainText(), QStringLiteral("alpha beta"));

    // Redo likewise: the tree's step from the tree, the pane's in the pane, by key or menu.
    auto* redoTree = h.Control<QAction>("mnuRedoTree");
    redoTree->setEnabled(true);
    QSignalSpy treeRedos(redoTree, &QAction::triggered);
    QVERIFY(h.Control<QAction>("mnuRedo")->isEnabled());
    QTest::keySequence(tree, K(K::Redo));
    QCOMPARE(treeRedos.count(), 1);
    QCOMPARE(memo.toPlainText(), QStringLiteral("alpha beta"));
    memo.setFocus();
    // In the pane, Redo repeats the cut and leaves "beta". Undo and Redo then go back and forth
    // over this one step, by key and by menu, while the tree's count stays at 1.
    QTest::keySequence(&memo, K(K::Redo));
    QCOMPARE(memo.toPlainText(), QStringLiteral("beta"));
    QTest::keySequence(&memo, K(K::Undo));
    QCOMPARE(memo.toPlainText(), QStringLiteral("alpha beta"));
    ChooseEditMenu(h, "mnuRedo");
    QCOMPARE(memo.toPlainText(), QStringLiteral("beta"));
    QCOMPARE(treeRedos.count(), 1);
  }

  // Each standard key of the pane, pressed in the pane, gives what its command gives.
  void paneKeysGiveTheirCommands() {
    TMainWindowHarness h;
    ShowPages(h, {"{\\rtf1 alpha beta\\par}"});
    QTextEdit& memo = Memo(h);
    memo.setFocus();
    using K = QKeySequence;
    SetCaret(memo, 0, 5);
    QTest::keySequence(&memo, K(K::Copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
    SetCaret(memo, 10);
    QTest::keySequence(&memo, K(K::Paste));
    QCOMPARE(memo.toPlainText(), QStringLiteral("alpha betaalpha"));
    // Only the style belonging to `key` is looked at, with underline as the remaining case. The
    // styles pile up on "beta" as the loop goes on, so comparing whole formats would not do.
    const auto styled = [&memo](int position, K::StandardKey key) {
      const QTextCharFormat format = FormatAt(memo, position);
      return key == K::Bold     ? format.fontWeight() == QFont::Bold
             : key == K::Italic ? format.fontItalic()
                                : format.fontUnderline();
    };
    // "beta" takes each style, "alpha" none.
    for (auto [key, button] : {std::pair{K::Bold, "btnBold"},
                               {K::Italic, "btnItalic"},
                               {K::Underline, "btnUnderline"}}) {
      // In "alpha betaalpha", "beta" is at 6 to 9. Position 7 lies inside it and position 1 in the
      // first "alpha", which must stay plain.
      SetCaret(memo, 6, 10);
      QTest::keySequence(&memo, K(key));
      QVERIFY2(Pressed(h, button), button);
      QVERIFY2(styled(7, key), button);
      QVERIFY2(!styled(1, key), button);
    }
    QVERIFY(h.Window().isWindowModified());
    // Find opens the find bar on the pane.
    QTest::keySequence(&memo, K(K::Find));
    auto* bar = h.Window().findChild<QToolBar*>(QStringLiteral("FindBar"));
    QVERIFY(bar && bar->isVisible());
  }
};

QTEST_MAIN(PaneFormattingTest)
#include "PaneFormatting_test.moc"
