/*
 * Drives import and export through the real click handlers, with the answers to dialogs and
 * message boxes queued beforehand. The rig builds a sample document with the Plan item in the
 * pane, and the cases compare the pane, the stored page, the modified flag and the files on disk.
 * Answers are queued in the order in which the boxes appear, before the click, because the handler
 * runs its dialogs before it returns. Files live in a folder that is made anew for each test and
 * removed after it.
 */
#include "editor/gui/TPageFiles.h"

#include <QFileDialog>
#include <QFont>
#include <QTextCursor>
#include <fstream>

#include "editor/gui/testing/EditorTestSupport.h"
#include "editor/rtf/RichTextTesting.h"
#include "editor/rtf/RtfReader.h"

using namespace nv;
using namespace nv::testing;

namespace {

// Binary mode keeps line ends as they are on disk, so the comparisons see the exact bytes written.
// A file that cannot be opened reads as an empty string.
std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const QString& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the handler reads it.
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The page's text as the pane's markup, read from its one stored RTF line.
std::string PageMarkup(const TDocNode* item) {
  const std::vector<std::string>& lines = item->Page()->Lines();
  // The odd return text matches none of the expected markups, so a page stored in another form
  // fails the comparison and shows why.
  if (lines.size() != 1 || !rtf::IsRtf(lines[0])) return "<not one RTF line>";
  return rtf::testing::Markup(*rtf::ReadRtf(lines[0]));
}

// The sample with TPageFiles over it and the Plan item shown in the pane.
struct TRig {
  // The harness comes first because the sample and the file tools are built from it, and members
  // are destroyed in reverse order, so it also outlives them.
  TEditorHarness h;
  TSample s = BuildSample(h);
  TPageFiles files{TPageFileParts{.dialogs = h.Dialogs(),
                                  .Memo1 = *h.Control<QTextEdit>("Memo1"),
                                  .files = fs::SystemFileSystem(),
                                  .markModified = [this] { h.SetModified(true); },
                                  .commitPage = [this] { h.Pane().CommitPage(); }}};
  // Selecting Plan puts a page in the pane; with a read-only pane btnOpenMemoClick would return
  // before it opened a dialog.
  TRig() { ClickNode(h, s.plan); }
  QTextEdit& Memo() { return *h.Control<QTextEdit>("Memo1"); }
};

}  // namespace

class TPageFilesTest : public QObject {
  Q_OBJECT

 private:
  QString fDir;
  QString Path(const char* name) const { return fDir + "/" + name; }

 private slots:
  void init() {
    // The process id keeps test programs running at the same time apart, and the removal below
    // clears what an earlier run with the same id may have left.
    fDir =
        QDir::tempPath() + "/nv_pagefiles_" + QString::number(QCoreApplication::applicationPid());
    QDir(fDir).removeRecursively();
    QDir().mkpath(fDir);
  }
  void cleanup() { QDir(fDir).removeRecursively(); }

  void importReplacesThePaneAndThePageAtOnce_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("markup");
    QTest::newRow("rtf keeps its formatting")
        << QByteArray("{\\rtf1\\ansi {\\b Bold} caf\\'e9\\par\\qc centred\\par}")
        << QString::fromUtf8("<b>Bold</> caf\xC3\xA9\n[C]centred");
    // A lone E9 byte followed by a space is not valid UTF-8, so the bytes have to be read as
    // Windows-1252, where E9 is an accented e and 80 the euro sign. The line end after the last
    // line adds no empty paragraph to the markup.
    QTest::newRow("plain Windows-1252")
        << QByteArray("caf\xE9 \x80\r\nsecond line\r\n")
        << QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC\nsecond line");
    QTest::newRow("plain UTF-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC\nsecond line\n")
                                 << QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC\nsecond line");
  }
  void importReplacesThePaneAndThePageAtOnce() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, markup);
    TRig rig;
    Spit(Path("in"), bytes.toStdString());
    rig.h.Runner().Then(ChooseFile(Path("in")));
    rig.h.Runner().ThenAnswer(QMessageBox::Ok);
    QFont paneFont = rig.Memo().font();
    // Nine points differs from the 12 that RTF falls back to, so the size check below can tell
    // which of the two a text took.
    paneFont.setPointSize(9);
    rig.Memo().setFont(paneFont);
    rig.files.btnOpenMemoClick();
    // The question is written with CR LF in the handler, but the recorded message has a plain LF.
    QCOMPARE(rig.h.Runner().Messages(),
             QStringList{"Loading a file into the Memo will erase\nany text already in the memo. "
                         "Continue?"});
    QVERIFY(rig.h.Modified());
    // The page is read before another item is clicked, so it is the import itself that must have
    // committed the pane.
    QCOMPARE(QString::fromStdString(PageMarkup(rig.s.plan)), markup);
    // RTF keeps its size (12 points where it gives none); plain text takes the pane's.
    QTextCursor first(rig.Memo().document());
    // A cursor's character format is that of the character before it, so one step forward reads
    // the first character.
    first.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(first.charFormat().fontPointSize(), bytes.startsWith("{\\rtf") ? 12.0 : 9.0);
    // Leaving the item and coming back refills the pane, which shows that the text survives in the
    // page and not just in the pane.
    ClickNode(rig.h, rig.s.notes);
    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("notes text"));
    ClickNode(rig.h, rig.s.plan);
    QCOMPARE(QString::fromStdString(
                 rtf::testing::Markup(editor::DocumentToRichText(*rig.Memo().document()))),
             markup);
  }

  void importCancelledOrUnreadableChangesNothing_data() {
    QTest::addColumn<int>("dialog");    // QDialog result of the file dialog
    QTest::addColumn<int>("question");  // the button pressed, if asked
    QTest::addColumn<QString>("file");  // chosen, in the test folder
    QTest::addColumn<QString>("error");
    QTest::newRow("dialog cancelled") << int(QDialog::Rejected) << 0 << "in"
                                      << "";
    QTest::newRow("question cancelled")
        << int(QDialog::Accepted) << int(QMessageBox::Cancel) << "in"
        << "";
    // This row meets three boxes: the file dialog, the question and the error. The read gives no
    // reason for a missing file, so the wording is the handler's own, whereas the folder row gets
    // its reason from the read.
    QTest::newRow("missing file") << int(QDialog::Accepted) << int(QMessageBox::Ok) << "gone"
                                  << "The file was not loaded: %1/gone does not exist.";
    QTest::newRow("folder") << int(QDialog::Accepted) << int(QMessageBox::Ok) << "sub"
                            << "The file was not loaded: %1/sub is not a regular file.";
  }
  void importCancelledOrUnreadableChangesNothing() {
    QFETCH(int, dialog);
    QFETCH(int, question);
    QFETCH(QString, file);
    QFETCH(QString, error);
    TRig rig;
    Spit(Path("in"), "new text");
    QDir(fDir).mkdir("sub");
    const QString path = fDir + "/" + file;
    rig.h.Runner().Then(dialog == QDialog::Accepted ? ChooseFile(path) : Cancel());
    // Zero means that the question is not expected, as when the file dialog itself is cancelled,
    // so no answer is queued for it.
    if (question) rig.h.Runner().ThenAnswer(QMessageBox::StandardButton(question));
    if (!error.isEmpty()) rig.h.Runner().ThenAnswer(QMessageBox::Ok);
    rig.files.btnOpenMemoClick();
    QVERIFY(rig.h.Runner().Done());
    if (!error.isEmpty()) QCOMPARE(rig.h.Runner().Messages().last(), error.arg(fDir));
    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("plan text"));
    QVERIFY(!rig.h.Modified());
    QCOMPARE(rig.s.plan->Page()->Lines(), std::vector<std::string>{"plan text"});
  }

  void exportWritesTheFormatOfTheAnswer_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("Yes: RTF, extension added") << "page" << int(QMessageBox::Yes) << "page.rtf";
    QTest::newRow("No: text, extension added") << "page" << int(QMessageBox::No) << "page.txt";
    QTest::newRow("No: the typed extension kept")
        << "page.rtf" << int(QMessageBox::No) << "page.rtf";
  }
  void exportWritesTheFormatOfTheAnswer() {
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, written);
    TRig rig;
    // Bold text, an accented letter and a bulleted paragraph give the RTF and the plain export
    // something to differ in.
    Spit(Path("in"),
         "{\\rtf1 {\\b Bold} caf\\'e9\\par {\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}item\\par}");
    rig.h.Runner().Then(ChooseFile(Path("in")));
    rig.h.Runner().ThenAnswer(QMessageBox::Ok);
    rig.files.btnOpenMemoClick();
    // The import has set the flag; clearing it makes the later check speak for the export alone.
    rig.h.SetModified(false);
    const std::vector<std::string> page = rig.s.plan->Page()->Lines();

    rig.h.Runner().Then(ChooseFile(fDir + "/" + typed));
    rig.h.Runner().ThenAnswer(QMessageBox::StandardButton(answer));
    rig.files.btnMemoSaveClick();
    QVERIFY(rig.h.Runner().Done());
    // The listing is sorted by name and must hold just the input and the export, so a leftover
    // temporary file or a second extension would fail here.
    QCOMPARE(QDir(fDir).entryList(QDir::Files), QStringList({"in", written}));
    const std::string bytes = Slurp(fDir + "/" + written);
    if (answer == QMessageBox::Yes) {
      QCOMPARE(rtf::testing::Markup(*rtf::ReadRtf(bytes)),
               std::string("<b>Bold</> caf\xC3\xA9\n[*]item"));
    } else {
      // Plain text drops the bold, writes the bullet as a character and a space before the item,
      // and ends each paragraph with a line feed.
      QCOMPARE(bytes, std::string("Bold caf\xC3\xA9\n\xE2\x80\xA2 item\n"));
    }
    // The document is not changed, and the pane stays a rich-text pane.
    QVERIFY(!rig.h.Modified());
    QCOMPARE(rig.s.plan->Page()->Lines(), page);
    // Typing and then leaving the item stores the pane again, so formatting lost from the pane
    // during the export would be missing from the page.
    EnterPaneAndType(rig, "!");
    ClickNode(rig.h, rig.s.notes);
    QCOMPARE(PageMarkup(rig.s.plan), std::string("<b>Bold</> caf\xC3\xA9\n[*]item!"));
  }

  void exportAsksBeforeReplacingAFile() {
    TRig rig;
    Spit(Path("page.txt"), "old");
    // The name has no extension, yet the question must be about page.txt, because ExportPath adds
    // the extension before it looks for the file.
    rig.h.Runner().Then(ChooseFile(Path("page")));
    rig.h.Runner().ThenAnswer(QMessageBox::No);  // plain text
    rig.h.Runner().ThenAnswer(QMessageBox::No);  // do not replace
    rig.files.btnMemoSaveClick();
    QCOMPARE(rig.h.Runner().Messages().last(),
             Path("page.txt") + " already exists.\nDo you want to replace it?");
    QCOMPARE(Slurp(Path("page.txt")), std::string("old"));

    // This time the extension is typed and kept, which leads to the same file; the first No again
    // picks plain text, and Yes allows the replacement.
    rig.h.Runner().Then(ChooseFile(Path("page.txt")));
    rig.h.Runner().ThenAnswer(QMessageBox::No);
    rig.h.Runner().ThenAnswer(QMessageBox::Yes);
    rig.files.btnMemoSaveClick();
    QVERIFY(rig.h.Runner().Done());
    QCOMPARE(Slurp(Path("page.txt")), std::string("plan text\n"));
  }

  void exportThatCannotWriteIsReported() {
    TRig rig;
    // The folder does not exist, so there is no file to ask about: Yes picks RTF and Ok closes the
    // error message. The export must not create the folder either.
    rig.h.Runner().Then(ChooseFile(Path("missing/page.rtf")));
    rig.h.Runner().ThenAnswer(QMessageBox::Yes);
    rig.h.Runner().ThenAnswer(QMessageBox::Ok);
    rig.files.btnMemoSaveClick();
    QVERIFY(rig.h.Runner().Done());
    QVERIFY(rig.h.Runner().Messages().last().startsWith("The memo was not saved: "));
    QVERIFY(!QFileInfo::exists(Path("missing")));
    QVERIFY(!rig.h.Modified());
  }

 private:
  static void EnterPaneAndType(TRig& rig, const char* text) {
    rig.Memo().setFocus(Qt::MouseFocusReason);
    // The cursor goes to the end so that the typed text joins the last paragraph, the bulleted one
    // in the export case.
    rig.Memo().moveCursor(QTextCursor::End);
    QTest::keyClicks(&rig.Memo(), QString::fromLatin1(text));
  }
};

QTEST_MAIN(TPageFilesTest)
#include "TPageFiles_test.moc"
