/*
 * Checks replacing at three levels: the runs of rich text, a single page, and a whole tree. The
 * expected rich text is compared run by run, so a wrong format or an unjoined neighbour fails as
 * well as wrong words. The tree tests share a small document with five occurrences of "notes" and
 * follow what a replacement changes, what it reports back and what it leaves alone.
 */
#include "search/TReplace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/rtf/RtfReader.h"
#include "search/PageText.h"

namespace nv::search {
namespace {

using rtf::TCharFormat;
using rtf::TParagraph;
using rtf::TRichText;
using rtf::TRun;

TCharFormat Bold() {
  TCharFormat f;
  f.bold = true;
  return f;
}

TParagraph Para(std::vector<TRun> runs) {
  TParagraph p;
  p.runs = std::move(runs);
  return p;
}

std::unique_ptr<TPage> Page(std::string text) {
  return std::make_unique<TPage>(std::vector<std::string>{std::move(text)});
}

TEST(ReplaceInRichText, KeepsTheFormattingAroundAndTakesThatOfTheFirstCharacter) {
  struct Case {
    const char* name;
    TRichText before;
    const char* pattern;
    const char* replacement;
    TRichText after;
  };
  // In the first two cases "word" crosses a format border and the run holding its first letter
  // decides. In the third, ß has to fold to "ss" for both spellings to match. In the last, the
  // bold run holds nothing but the match and so disappears, while the empty paragraph stays.
  const Case cases[] = {
      {"across runs: the plain start wins",
       {{Para({{"a wo", {}}, {"rd", Bold()}, {" x", {}}})}},
       "word",
       "term",
       {{Para({{"a term x", {}}})}}},
      {"a bold start makes the replacement bold",
       {{Para({{"a ", {}}, {"Wo", Bold()}, {"rd.", {}}})}},
       "word",
       "Term",
       {{Para({{"a ", {}}, {"Term", Bold()}, {".", {}}})}}},
      {"within one run, case folded, twice",
       {{Para({{"Die Straße, die ", {}}, {"STRASSE", Bold()}})}},
       "strasse",
       "Weg",
       {{Para({{"Die Weg, die ", {}}, {"Weg", Bold()}})}}},
      {"to nothing, in several paragraphs",
       {{Para({{"x-y", {}}}), Para({}), Para({{"-", Bold()}, {"z", {}}})}},
       "-",
       "",
       {{Para({{"xy", {}}}), Para({}), Para({{"z", {}}})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRichText text = c.before;
    const int count = ReplaceInRichText(text, TTextMatcher(c.pattern, {}), c.replacement);
    EXPECT_GT(count, 0);
    EXPECT_EQ(text, c.after);
  }
}

TEST(ReplaceInPage, StoresAChangedPageAsRtfAndLeavesOthersByteForByte) {
  // The second string looks like RTF and both would change if the page were written anew, so
  // equality shows that it was not.
  const std::vector<std::string> untouched = {"line one", "{\\rtf1 odd}\r\n"};
  TPage plain(untouched);
  EXPECT_EQ(ReplaceInPage(plain, TTextMatcher("absent", {}), "x"), 0);
  EXPECT_EQ(plain.Lines(), untouched);

  TPage page({"{\\rtf1\\ansi a wo{\\b rd} and a Word\\par}\r\n"});
  // The two matches are the "word" split by bold and the capitalised "Word".
  EXPECT_EQ(ReplaceInPage(page, TTextMatcher("word", {false, true}), "term"), 2);
  ASSERT_EQ(page.Count(), 1);
  EXPECT_TRUE(rtf::IsRtf(page.Lines()[0]));
  // The first "word" began in plain text, so the bold of its second half goes with it.
  EXPECT_EQ(PagePlainText(page), "a term and a term\n");

  TPage text({"first café\r\nsecond CAFÉ"});
  EXPECT_EQ(ReplaceInPage(text, TTextMatcher("café", {}), "bar"), 2);
  // The last line had no line end in the page, but reading ends each paragraph with "\n".
  EXPECT_EQ(PagePlainText(text), "first bar\nsecond bar\n");
}

TSearchQuery Query(std::string pattern) {
  TSearchQuery query;
  query.pattern = std::move(pattern);
  return query;
}

class ReplaceAllTest : public ::testing::Test {
 protected:
  // "notes" stands in two captions, twice in the page of `notes` (once split by bold) and once in
  // the List page. "Other" and "Home" have none, so they must stay out of the result.
  ReplaceAllTest() {
    TDocNode* work = tree.AddProjectNode("Work notes");
    notes = tree.AddItemNode("Caf\xE9 notes", work, Page("{\\rtf1 no{\\b tes} and notes\\par}"));
    tree.AddItemNode("Other", notes, Page("nothing here"));
    TDocNode* home = tree.AddProjectNode("Home");
    // As the reader leaves a page: its stored string kept for the next save.
    tree.AddItemNode("List", home,
                     std::make_unique<TPage>(TPage::FromStored({"shopping notes\r\n"})));
  }
  // Lists captions and stored strings rather than the text shown, so two equal dumps mean that the
  // stored form is the same too.
  std::string Dump() const {
    std::string out;
    for (const TDocNode* node : tree.TreeOrder()) {
      out += node->Caption() + "=";
      if (node->Page()) {
        for (const std::string& line : node->Page()->StoredStrings()) out += line + "|";
      }
      out += "\n";
    }
    return out;
  }
  TDocTree tree;
  TDocNode* notes = nullptr;
};

TEST_F(ReplaceAllTest, ReplacesInCaptionsAndPagesWithACount) {
  const TReplaceAllResult result = ReplaceAll(tree, Query("NOTES"), "jottings");
  // Two captions, two matches in one page and one in another; the upper-case pattern finds them
  // because case is ignored by default.
  EXPECT_EQ(result.count, 5u);
  EXPECT_EQ(tree.Child(0)->Caption(), "Work jottings");
  EXPECT_EQ(notes->Caption(), "Caf\xE9 jottings");  // still Windows-1252
  EXPECT_EQ(PagePlainText(*notes->Page()), "jottings and jottings\n");
  // A page as read keeps the empty line of its stored line end.
  EXPECT_EQ(PagePlainText(*tree.Child(1)->Child(0)->Page()), "shopping jottings\n\n");
  EXPECT_EQ(notes->Child(0)->Page()->Lines(), std::vector<std::string>{"nothing here"});
  // The changed nodes come in tree order: "Work notes" by its caption, `notes` by caption and
  // page, and "List" by its page.
  ASSERT_EQ(result.changed.size(), 3u);
  EXPECT_TRUE(result.changed[0].captionChanged);
  EXPECT_FALSE(result.changed[0].pageChanged);
  EXPECT_TRUE(result.changed[1].captionChanged && result.changed[1].pageChanged);
}

TEST_F(ReplaceAllTest, WhatItChangedIsEnoughToPutTheDocumentBack) {
  const std::string before = Dump();
  const TReplaceAllResult result = ReplaceAll(tree, Query("notes"), "x");
  // Without a real change here, the comparison at the end would hold even if nothing were put
  // back.
  ASSERT_NE(Dump(), before);
  for (const TReplacedNode& change : result.changed) {
    if (change.captionChanged) tree.SetCaption(change.node, change.captionBefore);
    // Assigning the whole page brings back its stored strings; setting its text would not be sure
    // to do so.
    if (change.pageChanged) *change.node->Page() = change.pageBefore;
  }
  EXPECT_EQ(Dump(), before);
}

TEST_F(ReplaceAllTest, KeepsToTheQuery) {
  TSearchQuery query = Query("notes");
  query.under = notes;
  const TReplaceAllResult under = ReplaceAll(tree, query, "x");
  // One match in the caption of `notes` and two in its page; its child "Other" adds none.
  EXPECT_EQ(under.count, 3u);
  EXPECT_EQ(tree.Child(0)->Caption(), "Work notes");
  query.under = nullptr;
  query.captions = false;
  const TReplaceAllResult pages = ReplaceAll(tree, query, "y");
  // The replacements of this test build on each other: the page of `notes` no longer matches,
  // which leaves the List page.
  EXPECT_EQ(pages.count, 1u);
  EXPECT_EQ(tree.Child(0)->Caption(), "Work notes");
  // A fresh query searches captions again. The one "notes" left is in the caption "Work notes", in
  // lower case, so matching case finds nothing.
  query = Query("Notes");
  query.match.matchCase = true;
  EXPECT_EQ(ReplaceAll(tree, query, "z").count, 0u);
}

}  // namespace
}  // namespace nv::search
