// nvd export to text, HTML and Markdown.
#include "tools/nvd/Export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "document/io/DocIoTestSupport.h"
#include "editor/rtf/RtfWriter.h"
#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using testing::BuildSample;
using testing::Page;
using testing::ReadFile;
using testing::RunIn;
using testing::SaveLikeTheProgram;
using testing::TScratch;

// Runs the export command on documents built in a scratch folder and compares the text, HTML and
// Markdown it writes with expected strings. The first fixture saves a small sample document, and
// its `Export` helper runs the command and returns the written file; tests that need other content
// save their own tree over the same path first. Other tests call `ExportHtml` or `ExportMarkdown`
// directly on a tree, without a file. The second fixture saves one large tree twice, plain and
// encrypted, and compares the two exports. `Has` is the substring test that both groups use.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The sample exists twice here: as a file at `doc` for tests that go through the command, and as
// the tree `sample` for those that call an exporter directly.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSample(sample);
    ASSERT_TRUE(SaveLikeTheProgram(sample, doc));
  }
  // The extension of `name` selects the format. The checks are EXPECT, not ASSERT, because a fatal
  // assertion needs a function that returns void; after a failure the helper still returns what it
  // reads.
  std::string Export(const std::string& name) {
    const std::string out = scratch.Path(name);
    const auto r = RunIn({"export", doc, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    return ReadFile(out);
  }
  // Must stay above `doc`: members are initialised in the order of declaration, and the
  // initialiser of `doc` calls `scratch.Path`.
  TScratch scratch;
  TDocTree sample;
  std::string doc = scratch.Path("doc.nvd");
};

TEST_F(ExportTest, TextHoldsTheTreeThenEachPageUnderItsPath) {
  // The outline indents by two blanks a level. Notes and Home stand in it but get no `==` section,
  // and list items keep a bullet character as plain text.
  EXPECT_EQ(
      Export("out.txt"),
      "Work\n  Plan\n    Steps\n  Notes\nHome\n"
      "\n== Work/Plan ==\nBold and italic\ncentred red\n\u2022 first point\n\u2022 second point\n"
      "\n== Work/Plan/Steps ==\none\ntwo\n");
}

TEST_F(ExportTest, HtmlHasHeadingsByDepthAndThePagesFormatting) {
  const std::string html = Export("out.html");

  // `rfind` with start position 0 can match only at the beginning, so this is a starts-with test.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(Has(html, "<meta charset=\"utf-8\">"));
  // The title comes from the document's file name, doc.nvd without its extension.
  EXPECT_TRUE(Has(html, "<title>doc</title>"));
  // One unbroken string, so it also fixes the order and that nothing stands between the parts:
  // Plan, one below Work, is an h2 and Steps an h3, adjacent bullets share one list, and Notes and
  // Home have a heading without a page block.
  EXPECT_TRUE(Has(html,
                  "<h1>Work</h1>\n<h2>Plan</h2>\n<div class=\"page\">"
                  "<p><b>Bold</b> and <i>italic</i></p>\n"
                  "<p style=\"text-align:center\"><span style=\"color:#ff0000\">centred red"
                  "</span></p>\n<ul><li>first point</li>\n<li>second point</li>\n</ul></div>\n"
                  "<h3>Steps</h3>\n<div class=\"page\"><p>one</p>\n<p>two</p>\n</div>\n"
                  "<h2>Notes</h2>\n<h1>Home</h1>\n"))
      << html;
  EXPECT_TRUE(Has(html, "</body>\n</html>\n"));
}

// Underline, strike-out, alignment, line breaks and deep headings, straight from the model.
TEST(ExportHtml, WritesEveryFormatAndCapsHeadingsAtSix) {
  rtf::TRichText text;
  rtf::TParagraph para;
  para.format.alignment = rtf::TAlignment::Right;
  rtf::TRun u{"under", {}};
  u.format.underline = true;
  rtf::TRun s{"struck", {}};
  s.format.strikeOut = true;
  // The break is a character inside the run's text, so the run must be split while it is written:
  // it comes out as `a<br>b` within the same paragraph.
  rtf::TRun br{std::string("a") + rtf::kLineBreak + "b", {}};
  para.runs = {u, s, br};
  // Has no runs. The exporter must put a `<br>` into it, because browsers collapse an empty
  // paragraph to no height.
  rtf::TParagraph justified;
  justified.format.alignment = rtf::TAlignment::Justify;
  text.paragraphs = {para, justified};
  TDocTree tree;
  TDocNode* node = tree.AddProjectNode("P");
  // `node` is replaced on each turn, so the items form a chain and not a row of siblings. P is
  // level 1 and L1 level 2, hence L5 is level 6, and L6, L7 and the page below them would be
  // levels 7 to 9, which HTML does not have.
  for (int i = 0; i < 7; ++i) node = tree.AddItemNode("L" + std::to_string(i + 1), node, Page(""));
  tree.AddItemNode("page", node, Page(rtf::WriteRtf(text)));
  std::ostringstream out;

  ExportHtml(tree, "T", out);

  const std::string html = out.str();
  // Neighbouring runs follow each other with no blank between them, since none of the three texts
  // holds one.
  EXPECT_TRUE(Has(html, "<p style=\"text-align:right\"><u>under</u><s>struck</s>a<br>b</p>"))
      << html;
  EXPECT_TRUE(Has(html, "<p style=\"text-align:justify\"><br></p>")) << html;
  EXPECT_TRUE(Has(html, "<h6>L5</h6>\n<h6>L6</h6>\n<h6>L7</h6>\n<h6>page</h6>")) << html;
}

// Captions and page texts are outside input: nothing of them becomes markup.
TEST_F(ExportTest, EveryTextIsEscaped) {
  TDocTree tree;
  TDocNode* p = tree.AddProjectNode("<script>alert('x')</script> & \"q\"");
  // Each line of the page opens with or contains something Markdown would interpret: a tag, a
  // bullet, a number with a full stop, an indent of four blanks, a link, code and strike-out
  // marks.
  tree.AddItemNode("*not* _em_ #1", p,
                   Page("<b>not bold</b> & 1 < 2\r\n- not a list\r\n1. not numbered\r\n    not "
                        "code\r\n[link](x) `code` \\ ~~x~~\r\n"));
  // The literal is split after `\x01` because a hex escape takes every hex digit that follows:
  // unsplit, the `b` of "byte" would join it and give the character 0x1B.
  tree.AddItemNode("ctl\x01", p,
                   Page("nul\x01"
                        "byte"));
  // Saves over the fixture's sample, so the `Export` calls below read this tree.
  ASSERT_TRUE(SaveLikeTheProgram(tree, doc));

  const std::string html = Export("x.html");
  // The absence checks alone would also pass if the text were dropped; the positive ones after
  // them show that it is kept in escaped form.
  EXPECT_FALSE(Has(html, "<script>"));
  EXPECT_FALSE(Has(html, "<b>not"));
  EXPECT_TRUE(
      Has(html, "<h1>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;</h1>"));
  EXPECT_TRUE(Has(html, "<p>&lt;b&gt;not bold&lt;/b&gt; &amp; 1 &lt; 2</p>"));
  // HTML does not allow this control character even as a numeric reference, so the replacement
  // character stands in its place.
  EXPECT_TRUE(Has(html, "nul\uFFFDbyte")) << html;

  const std::string md = Export("x.md");
  EXPECT_TRUE(Has(md, "# \\<script\\>alert('x')\\</script\\> \\& \"q\"\n")) << md;
  EXPECT_TRUE(Has(md, "## \\*not\\* \\_em\\_ \\#1\n")) << md;
  EXPECT_TRUE(Has(md, "\n\\<b\\>not bold\\</b\\> \\& 1 \\< 2\n")) << md;
  EXPECT_TRUE(Has(md, "\n\\- not a list\n")) << md;
  // The full stop is escaped, not the digit: a backslash before a digit is no escape in Markdown
  // and would show.
  EXPECT_TRUE(Has(md, "\n1\\. not numbered\n")) << md;
  // Four leading blanks would start a code block, so each is written as a character reference.
  EXPECT_TRUE(Has(md, "\n&#32;&#32;&#32;&#32;not code\n")) << md;
  EXPECT_TRUE(Has(md, "\n\\[link\\](x) \\`code\\` \\\\ \\~\\~x\\~\\~\n")) << md;
  // The control character becomes the visible text `\x01`, and the backslash of that text is then
  // escaped like any other, which leaves two in the file.
  EXPECT_TRUE(Has(md, "## ctl\\\\x01\n")) << md;
}

TEST_F(ExportTest, MarkdownHasHeadingsByDepthEmphasisAndLists) {
  // Colour and centring have no Markdown form and vanish, while their text stays. Blocks are
  // parted by one empty line, list items by none, and the file ends with a single newline.
  EXPECT_EQ(Export("out.md"),
            "# Work\n\n## Plan\n\n**Bold** and *italic*\n\ncentred red\n\n- first point\n"
            "- second point\n\n### Steps\n\none\n\ntwo\n\n## Notes\n\n# Home\n");
}

// A page of what other programs paste: a picture, a table, a link and a footnote. HTML holds
// the picture as a data URI; Markdown links it as a file in a folder beside the export.
TEST_F(ExportTest, PicturesTablesLinksAndNotesReachHtmlAndMarkdown) {
  // The eight-byte PNG signature and four bytes of filler. Twelve bytes make exactly sixteen
  // base64 characters, so the data URI expected below has no padding.
  const std::string png("\x89PNG\r\n\x1a\nfake", 12);
  std::string hex;
  // The bytes must be unsigned: as a negative char, 0x89 would shift to a negative index into
  // `kDigits`. Here it gives 8 and then 9.
  for (const unsigned char c : png) {
    constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  // The parts stand in the order link, note, table, picture. The note is thus defined before the
  // table in the source, which lets the position checks below show that its text moves to the end.
  const std::string page =
      "{\\rtf1\\ansi\\pard see {\\field{\\*\\fldinst HYPERLINK \"https://example.com/a\"}"
      "{\\fldrslt site}} a{\\super\\chftn}{\\*\\footnote\\pard{\\super\\chftn} the note}\\par"
      "\\trowd\\cellx1000\\cellx2000\\pard\\intbl one\\cell two\\cell\\row"
      "\\pard {\\pict\\pngblip\\picw4\\pich3 " +
      hex + "}\\par}";
  TDocTree tree;
  tree.AddItemNode("Pasted", tree.AddProjectNode("P"), Page(page));
  ASSERT_TRUE(SaveLikeTheProgram(tree, doc));

  const std::string html = Export("rich.html");
  EXPECT_TRUE(Has(html, "<a href=\"https://example.com/a\">site</a>")) << html;
  EXPECT_TRUE(Has(html, "<table")) << html;
  // The first cell ends at 1000 twips. At 96 pixels to the inch a pixel is 15 twips, so 1000 / 15
  // = 66.7, cut to 66.
  EXPECT_TRUE(Has(html, "<tr><td style=\"width:66px\"><p>one</p>")) << html;
  EXPECT_TRUE(Has(html, "src=\"data:image/png;base64,iVBORw0KGgpmYWtl\"")) << html;
  EXPECT_TRUE(Has(html, "<li id=\"note-1\" value=\"1\">the note")) << html;
  EXPECT_LT(html.find("<table"), html.find("the note")) << html;  // notes at the page's end

  const std::string md = Export("rich.md");
  EXPECT_TRUE(Has(md, "[site](<https://example.com/a>)")) << md;
  EXPECT_TRUE(Has(md, "| one | two |")) << md;
  // The folder takes its name from the export, rich.md, and the link is relative to that file.
  EXPECT_TRUE(Has(md, "![](<rich-pictures/picture-1.png>)")) << md;
  // The picture file must hold the very bytes that the hex in the page stands for, not a
  // re-encoded image.
  EXPECT_EQ(ReadFile(scratch.Path("rich-pictures/picture-1.png")), png);
  EXPECT_TRUE(Has(md, "[^1]: the note")) << md;
  EXPECT_LT(md.find("| one"), md.find("[^1]: the note")) << md;
}

// A node with the nodes below it, or alone; its heading is the first level.
TEST_F(ExportTest, AScopeExportsOneNodeWithOrWithoutItsSubtree) {
  // Work/Plan, a node that has both a page and a child, so the two values of the subtree flag give
  // different output.
  TDocNode* plan = sample.Child(0)->Child(0);
  struct Case {
    TExportScope scope;
    const char* markdown;
  };
  // Headings count from the node in the scope: Steps is `###` in a whole export, `##` below Plan
  // and `#` when exported itself. Without the subtree, Plan ends after its own list.
  const Case cases[] = {
      {{plan, true},
       "# Plan\n\n**Bold** and *italic*\n\ncentred red\n\n- first point\n- second point\n\n"
       "## Steps\n\none\n\ntwo\n"},
      {{plan->Child(0), true}, "# Steps\n\none\n\ntwo\n"},
      {{plan, false},
       "# Plan\n\n**Bold** and *italic*\n\ncentred red\n\n- first point\n"
       "- second point\n"},
      {{sample.Child(1), true}, "# Home\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream markdown;
    ExportMarkdown(sample, markdown, {}, c.scope);
    EXPECT_EQ(markdown.str(), c.markdown);
  }
  std::ostringstream html;
  ExportHtml(sample, "t", html, {plan, true});
  EXPECT_TRUE(Has(html.str(), "<h1>Plan</h1>")) << html.str();
  EXPECT_TRUE(Has(html.str(), "<h2>Steps</h2>")) << html.str();
  // The parent of the scope's node must not appear anywhere, neither as a heading nor in a path.
  EXPECT_FALSE(Has(html.str(), "Work")) << html.str();
}

// Blanks at the edges of an emphasised run stay outside its markers, where Markdown wants them.
TEST(ExportMarkdown, KeepsBlanksOutsideTheMarkers) {
  rtf::TRichText text;
  rtf::TParagraph para;
  rtf::TRun a{"a", {}};
  // Markdown does not take `** bold **` as emphasis, since an opening marker may not be followed
  // by a blank, nor a closing one preceded by it. The two blanks therefore move out, giving `a
  // **bold** ` before the next run.
  rtf::TRun b{" bold ", {}};
  b.format.bold = true;
  rtf::TRun c{"both", {}};
  c.format.bold = true;
  c.format.italic = true;
  c.format.strikeOut = true;
  para.runs = {a, b, c};
  text.paragraphs = {para};
  TDocTree tree;
  tree.AddItemNode("i", tree.AddProjectNode("p"), Page(rtf::WriteRtf(text)));
  std::ostringstream out;

  ExportMarkdown(tree, out);

  // With all three formats the strike-out marks are outermost, around the three asterisks of bold
  // and italic together.
  EXPECT_TRUE(Has(out.str(), "\na **bold** ~~***both***~~\n")) << out.str();
}

TEST_F(ExportTest, NeverOverwritesTheDocument) {
  const std::string before = ReadFile(doc);
  const std::string linked = scratch.Path("linked.txt");
  // A hard link: a second name for the same file, with no link for a path comparison to resolve.
  // The command has to recognise the file by its identity.
  ASSERT_EQ(link(doc.c_str(), linked.c_str()), 0);
  // The same name spelled with a needless `/./`, so that comparing strings would not help either.
  // The path is valid once the rename below has been done.
  const std::string sameFolder = scratch.Dir() + "/./doc.nvd.txt";
  // The name must end in .txt to be taken as a text export.
  std::filesystem::rename(linked, scratch.Path("doc.nvd.txt"));

  for (const std::string& out : {scratch.Path("doc.nvd.txt"), sameFolder}) {
    SCOPED_TRACE(out);
    const auto r = RunIn({"export", doc, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the document itself; it is not overwritten"), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(ReadFile(doc), before);
}

TEST_F(ExportTest, ReplacesOutOnlyWhenTheExportSucceeds) {
  const std::string out = scratch.Write("out.txt", "old contents");
  chmod(out.c_str(), 0640);

  // The source does not exist, so the export fails and the earlier contents of `out` must survive.
  EXPECT_EQ(RunIn({"export", scratch.Path("missing.nvd"), out}).status, 1);
  EXPECT_EQ(ReadFile(out), "old contents");

  Export("out.txt");
  EXPECT_EQ(ReadFile(out).rfind("Work\n", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its permissions
  // Nothing is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch.Dir()))
    files += e.is_regular_file();
  // These are doc.nvd and out.txt; a temporary file left behind would make three.
  EXPECT_EQ(files, 2);
}

TEST_F(ExportTest, AnEncryptedDocumentExportsWithItsPassPhrase) {
  TDocTree tree;
  BuildSample(tree);
  const std::string secret = scratch.Path("secret.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, secret, "s3cret"));
  // The file ends with a newline that is not in the phrase used for saving, so the reader has to
  // drop it.
  const std::string pass = scratch.Write("pass", "s3cret\n");
  // The fixture's document holds the same sample. Text suits the comparison because, unlike HTML,
  // it carries no title taken from the file name.
  const std::string plainText = Export("plain.txt");

  const auto r = RunIn({"export", "--pass-phrase-file", pass, secret, scratch.Path("secret.txt")});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(scratch.Path("secret.txt")), plainText);
  // Its clear text is readable by its owner only; the unencrypted export as the umask says.
  struct stat st;
  ASSERT_EQ(stat(scratch.Path("secret.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Fixed at 022 so that the result does not depend on the caller's environment: 0666 without the
  // bits 022 is 0644. The umask belongs to the whole process, so it is put back before the next
  // ASSERT can leave the test.
  const mode_t mask = umask(022);
  EXPECT_EQ(RunIn({"export", doc, scratch.Path("open.txt")}).status, 0);
  umask(mask);
  ASSERT_EQ(stat(scratch.Path("open.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ExportTest, AnOutputThatCannotBeWrittenIsAnError) {
  // Missing parent folders are not created.
  const auto r = RunIn({"export", doc, scratch.Path("no/such/folder/out.md")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create a file in"), std::string::npos) << r.err;
}

// Enough pages that an encrypted document's are deciphered on several threads.
class ManyPagesExportTest : public ::testing::Test {
 protected:
  static constexpr int kItems = 400;
  // Day 150 is the first item of Month 3, because 150 / 50 = 3 and 150 % 50 = 0. It has neighbours
  // on both sides whose pages must survive.
  static constexpr int kBroken = 150;

  void SetUp() override {
    TDocTree tree;
    TDocNode* project = tree.AddProjectNode("Days");
    TDocNode* month = nullptr;
    for (int i = 0; i < kItems; ++i) {
      // Starts a new month every 50 days: 400 items give eight months, which have no page of their
      // own.
      if (i % 50 == 0)
        month = tree.AddItemNode("Month " + std::to_string(i / 50), project, nullptr);
      tree.AddItemNode("Day " + std::to_string(i), month,
                       Page("{\\rtf1 entry " + std::to_string(i) + " {\\b bold}\\par line two}"));
    }
    ASSERT_TRUE(SaveLikeTheProgram(tree, plain));
    ASSERT_TRUE(SaveLikeTheProgram(tree, secret, "s3cret"));
  }
  // Replaces the stream at `path` of the encrypted document by `bytes`.
  void ReplaceStream(const std::string& path, const std::string& bytes) {
    // An ASSERT that fails in here leaves this helper only; the test that called it goes on.
    StoragePtr root;
    ASSERT_TRUE(Succeeded(StgOpenStorage(secret, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root)));
    // Keeps each storage on the way open, since a child in a compound file cannot be used once its
    // parent is released.
    std::vector<StoragePtr> storages{root};
    const std::vector<std::string> names = nv::testing::SplitPath(path);
    // All names but the last are storages; the last is the stream.
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      StoragePtr next;
      ASSERT_TRUE(Succeeded(storages.back()->OpenStorage(
          Utf8ToUtf16(names[i]), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &next)));
      storages.push_back(next);
    }
    StreamPtr data;
    ASSERT_TRUE(Succeeded(storages.back()->OpenStream(
        Utf8ToUtf16(names.back()), STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &data)));
    uint32_t done = 0;
    ASSERT_TRUE(Succeeded(data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done)));
    // Cuts off the rest of the old contents when the new ones are shorter.
    ASSERT_TRUE(Succeeded(data->SetSize(bytes.size())));
    // The stream goes first, then the storages from the innermost outwards, and the root is
    // committed last. Its handles end with this function, which frees the exclusively opened file
    // for the next command.
    data.reset();
    while (storages.size() > 1) storages.pop_back();
    ASSERT_TRUE(Succeeded(root->Commit(STGC_DEFAULT)));
  }
  static size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Moves on by one character after a hit, so overlapping matches count as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  TScratch scratch;
  // The same name: the HTML title is the file's.
  std::string plain = scratch.MakeDir("plain") + "/days.nvd";
  std::string secret = scratch.MakeDir("secret") + "/days.nvd";
  std::string pass = scratch.Write("pass", "s3cret\n");
};

TEST_F(ManyPagesExportTest, AnEncryptedDocumentExportsAsThePlainOneDoes) {
  for (const char* name : {"out.txt", "out.html", "out.md"}) {
    SCOPED_TRACE(name);
    const auto p = RunIn({"export", plain, scratch.Path(std::string("plain-") + name)});
    const auto e = RunIn({"export", "--pass-phrase-file", pass, secret,
                          scratch.Path(std::string("secret-") + name)});
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err, "");
    const std::string text = ReadFile(scratch.Path(std::string("plain-") + name));
    // Day 399 is the last item, so two exports that stop early in the same way do not pass as
    // equal.
    EXPECT_TRUE(Has(text, "entry 399"));
    // Compared inside EXPECT_TRUE so that a difference does not print both long files. Equality
    // also requires the pages to appear in tree order, whatever order the threads finish in.
    EXPECT_TRUE(ReadFile(scratch.Path(std::string("secret-") + name)) == text);
  }
}

TEST_F(ManyPagesExportTest, APageThatDoesNotDecipherIsReportedOnceAndTheExportIsIncomplete) {
  // The path of the stream inside the compound file, here PROJECT0/NODE3/NODE0/DATA.
  const std::string broken = "PROJECT0/NODE" + std::to_string(kBroken / 50) + "/NODE" +
                             std::to_string(kBroken % 50) + "/DATA";
  ReplaceStream(broken, nv::testing::Item("Day " + std::to_string(kBroken), 0, {"no cipher text"}));
  const std::string out = scratch.Path("out.txt");

  const auto refused = RunIn({"export", "--pass-phrase-file", pass, secret, out});
  EXPECT_EQ(refused.status, kExitIncomplete);
  EXPECT_EQ(Occurrences(refused.err, broken), 1u) << refused.err;
  EXPECT_TRUE(Has(refused.err, broken + ": Error decrypting sting.")) << refused.err;
  EXPECT_TRUE(Has(refused.err, "not written")) << refused.err;

  // `--partial` changes whether a file is written, not the status: the caller still learns that a
  // page is absent.
  const auto partial = RunIn({"export", "--partial", "--pass-phrase-file", pass, secret, out});
  EXPECT_EQ(partial.status, kExitIncomplete);
  EXPECT_EQ(Occurrences(partial.err, broken), 1u) << partial.err;
  const std::string text = ReadFile(out);
  EXPECT_TRUE(Has(text, "entry 149") && Has(text, "entry 151")) << text.size();
  EXPECT_FALSE(Has(text, "entry 150"));

  const auto check = RunIn({"check", "--pass-phrase-file", pass, secret});
  EXPECT_EQ(check.status, kExitFailed);
  // Takes the first line with its newline. Without any newline, `npos + 1` wraps to 0 and the
  // empty string fails the comparison.
  EXPECT_EQ(check.out.substr(0, check.out.find('\n') + 1), broken + ": Error decrypting sting.\n");
  EXPECT_TRUE(Has(check.out, "damaged, 1 problem\n")) << check.out;
}

}  // namespace
}  // namespace nv::nvd
