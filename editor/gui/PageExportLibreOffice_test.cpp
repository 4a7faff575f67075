// A page saved from the pane as RTF opens in LibreOffice, the reference reader of RTF, with the
// same text and formatting as the pane shows. Skipped where soffice is not installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <fstream>

#include "editor/export/PageFile.h"
#include "editor/gui/TPageFiles.h"
#include "editor/gui/testing/EditorTestSupport.h"
#include "editor/rtf/PlainText.h"
#include "tests/libreoffice/LibreOfficeView.h"

namespace nv {
namespace {

using testing::ChooseFile;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the test rejects.
std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` without the blanks at the start of its lines.
std::string WithoutIndents(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    // Leaves lineStart set, so a whole run of blanks is skipped and not just the first.
    if (lineStart && c == ' ') continue;
    lineStart = c == '\n';
    out += c;
  }
  return out;
}

// Loads an RTF file into the pane, types into it, saves it, and compares LibreOffice's reading of
// the saved file with the pane's document. The load and save go through the button handlers, so
// the path a user takes is covered as well as the RTF itself.
TEST(PageExportInLibreOffice, ShowsTheTextAndFormattingOfThePane) {
  QTemporaryDir dir;
  testing::TEditorHarness h;
  const testing::TSample s = testing::BuildSample(h);
  testing::ClickNode(h, s.plan);
  auto& memo = *h.Control<QTextEdit>("Memo1");
  TPageFiles files{TPageFileParts{.dialogs = h.Dialogs(),
                                  .Memo1 = memo,
                                  .files = fs::SystemFileSystem(),
                                  .markModified = [&] { h.SetModified(true); },
                                  .commitPage = [&] { h.Pane().CommitPage(); }}};
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the pane opens it.
  std::ofstream(dir.filePath("in.rtf").toStdString(), std::ios::binary)
      << "{\\rtf1\\ansi {\\b Bold} and {\\i italic} caf\\'e9 \\'80 5\\par\\qc Centred\\line "
         "second line\\par\\pard {\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}A bullet\\par}";
  // The steps for the dialogs are queued before the click that brings them up: first the file,
  // then the button of the message box.
  h.Runner().Then(ChooseFile(dir.filePath("in.rtf")));
  h.Runner().ThenAnswer(QMessageBox::Ok);
  files.btnOpenMemoClick();
  memo.setFocus();
  memo.moveCursor(QTextCursor::End);
  QTest::keyClicks(&memo, QStringLiteral(" typed "));
  // Text from an input method arrives as a commit event instead of key presses, so this covers a
  // second way into the document.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("\xC3\xBC"));
  QApplication::sendEvent(&memo, &composed);

  // The name is given without an extension, and the saved file is then expected as page.rtf.
  h.Runner().Then(ChooseFile(dir.filePath("page")));
  h.Runner().ThenAnswer(QMessageBox::Yes);
  files.btnMemoSaveClick();
  ASSERT_TRUE(h.Runner().Done());
  const std::string exported = Slurp(dir.filePath("page.rtf"));
  ASSERT_FALSE(exported.empty());

  const testing::TLibreOfficeViews views = testing::ViewInLibreOffice({{"page", exported}});
  ASSERT_EQ(views.error, "");
  const testing::TLibreOfficeView& view = views.pages.at("page");
  const rtf::TRichText shown = editor::DocumentToRichText(*memo.document());
  EXPECT_EQ(rtf::PlainText(view.page), rtf::PlainText(shown));
  // The comparison above would also hold if the pane itself had lost text on loading; the literal
  // rules that out.
  EXPECT_EQ(rtf::PlainText(view.page),
            "Bold and italic caf\xC3\xA9 \xE2\x82\xAC 5\nCentred\nsecond line\nA bullet "
            "typed \xC3\xBC\n");
  // LibreOffice's own text of the page is the pane's text export, but for the indent it gives
  // a list item.
  EXPECT_EQ(WithoutIndents(view.text), exporting::PagePlainText(shown));
  size_t from = 0;
  const rtf::TCharFormat* bold = testing::FormatOfText(view.page, "Bold", from);
  ASSERT_NE(bold, nullptr);
  EXPECT_TRUE(bold->bold);
  const rtf::TCharFormat* italic = testing::FormatOfText(view.page, "italic", from);
  ASSERT_NE(italic, nullptr);
  EXPECT_TRUE(italic->italic);
  // Four lines of text are three paragraphs, since the line break stays inside the centred one.
  // The assertion also guards the indexing below.
  ASSERT_EQ(view.page.paragraphs.size(), 3u);
  EXPECT_EQ(view.page.paragraphs[1].format.alignment, rtf::TAlignment::Centre);
  EXPECT_TRUE(view.page.paragraphs[2].format.bullet);
}

}  // namespace
}  // namespace nv

// Widgets need a QApplication, so it is created before the tests run and outlives them.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return nv::testing::RunLibreOfficeTests(argc, argv);
}
