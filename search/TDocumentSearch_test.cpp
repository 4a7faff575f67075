/*
 * Runs searches over small trees built in memory and over encrypted documents written to a file
 * and loaded again. A recording sink flattens what it receives into strings, so a test can compare
 * a whole list of hits, order included, in one check. The stepping tests rely on the first step
 * taking 16 nodes and later ones growing: they add enough nodes that work remains after it. The
 * last tests also check where pages are read from and on which thread their damage is reported.
 */
#include "search/TDocumentSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "document/io/TDocWriter.h"
#include "document/io/TStoredPages.h"
#include "platform/threads/TWorkerPool.h"
#include "search/PageText.h"

namespace nv::search {
namespace {

std::unique_ptr<TPage> Page(std::string text) {
  return std::make_unique<TPage>(std::vector<std::string>{std::move(text)});
}

// Keeps every hit as "path|place|matched text|line|position", and stops after `limit` hits.
class TRecorder final : public TSearchSink {
 public:
  // With the default limit the recorder does not stop a search in practice.
  explicit TRecorder(size_t limit = SIZE_MAX) : fLimit(limit) {}
  bool Found(const TSearchHit& hit) override {
    hits.push_back(ItemPath(*hit.node, "/") + "|" +
                   (hit.place == TMatchPlace::Caption ? "caption" : "page") + "|" +
                   std::string(hit.text.substr(hit.match.start, hit.match.length)) + "|" +
                   std::string(hit.line) + "|" + std::to_string(hit.position));
    // The hit describes its match twice, in the whole text and in its line, and both must give the
    // same bytes. This holds for matches that stay within one line, as those in these tests do.
    EXPECT_EQ(hit.line.substr(hit.lineOffset, hit.match.length),
              hit.text.substr(hit.match.start, hit.match.length));
    // The hit that reaches the limit is kept before the search is told to stop, so a limit of 2
    // records exactly two.
    return hits.size() < fLimit;
  }
  bool Progress(size_t done, size_t total) override {
    EXPECT_LE(done, total);
    // Progress may stand still or grow but must not go back, even when nodes have left the tree.
    EXPECT_GE(done, lastDone);
    lastDone = done;
    ++progressCalls;
    return true;
  }
  std::vector<std::string> hits;
  size_t lastDone = 0;
  int progressCalls = 0;

 private:
  size_t fLimit;
};

// A query built up in the test's own words.
struct Query : TSearchQuery {
  explicit Query(std::string text) { pattern = std::move(text); }
  // The setters return the query itself, so options can be chained on a temporary, which lives
  // until the call that uses it ends.
  Query& MatchCase() { return match.matchCase = true, *this; }
  Query& NoPages() { return pages = false, *this; }
  Query& NoCaptions() { return captions = false, *this; }
  Query& Under(const TDocNode* node) { return under = node, *this; }
};

class DocumentSearchTest : public ::testing::Test {
 protected:
  DocumentSearchTest() {
    TDocNode* work = tree.AddProjectNode("Work");
    plans = tree.AddItemNode("Plans for the word", work,
                             Page("{\\rtf1\\ansi first line\\par a wo{\\b rd} half bold\\par}"));
    tree.AddItemNode("Budget", plans, Page("plain word\r\nno match here\r\n"));
    TDocNode* home = tree.AddProjectNode("Home");
    tree.AddItemNode("Garden", home, Page("{\\rtf1 \\u196?rger with the WORD\\line again word}"));
  }
  std::vector<std::string> Search(const TSearchQuery& query, size_t limit = SIZE_MAX) {
    TRecorder recorder(limit);
    // The search is a temporary: it stops observing the tree at the end of this statement, before
    // a test changes the tree again.
    TDocumentSearch(tree, query, &pool).Run(recorder);
    return recorder.hits;
  }
  TDocTree tree;
  TDocNode* plans = nullptr;
  TWorkerPool pool{3};
};

TEST_F(DocumentSearchTest, FindsInCaptionsAndPageTextsInTreeOrder) {
  // Position 13 is "first line" (10), its break (1) and "a " (2). Position 15 counts the Ä as one
  // unit although it takes two bytes in UTF-8. Position 26 is the 19 units of the first Garden
  // line, the break and "again " (6).
  const std::vector<std::string> expected = {
      "Work/Plans for the word|caption|word|Plans for the word|14",
      "Work/Plans for the word|page|word|a word half bold|13",  // across a formatting run
      "Work/Plans for the word/Budget|page|word|plain word|6",
      "Home/Garden|page|WORD|Ärger with the WORD|15",
      "Home/Garden|page|word|again word|26",  // after a line break inside the paragraph
  };
  EXPECT_EQ(Search(Query("word")), expected);
}

TEST_F(DocumentSearchTest, QueryOptionsNarrowTheSearch) {
  EXPECT_EQ(Search(Query("WORD").MatchCase()),
            std::vector<std::string>{"Home/Garden|page|WORD|Ärger with the WORD|15"});
  // The one caption hit and the four page hits below add up to the five of the full search.
  EXPECT_EQ(Search(Query("word").NoPages()).size(), 1u);
  EXPECT_EQ(Search(Query("word").NoCaptions()).size(), 4u);
  // The markup is not searched, the text is.
  EXPECT_TRUE(Search(Query("rtf1")).empty());
  EXPECT_TRUE(Search(Query("ansi")).empty());
  // Folding of case has to reach beyond ASCII: the page holds a capital Ä.
  EXPECT_EQ(Search(Query("ärger")).size(), 1u);
}

TEST_F(DocumentSearchTest, SearchesOnlyUnderANode) {
  const std::vector<std::string> expected = {
      "Work/Plans for the word/Budget|page|word|plain word|6",
  };
  EXPECT_EQ(Search(Query("word").Under(plans->Child(0))), expected);
  // The node itself counts as well as its descendants: its caption, its page and the Budget page
  // give three.
  EXPECT_EQ(Search(Query("word").Under(plans)).size(), 3u);
  EXPECT_EQ(Search(Query("word").Under(tree.Child(1))).size(), 2u);
}

TEST_F(DocumentSearchTest, TheSinkCanStopTheSearch) {
  EXPECT_EQ(Search(Query("word"), 2).size(), 2u);

  class TStopAtFirstProgress final : public TSearchSink {
   public:
    bool Found(const TSearchHit&) override { return ++hits, true; }
    bool Progress(size_t, size_t) override { return false; }
    int hits = 0;
  } stopper;
  // The tree grows to 105 nodes while the first step takes 16, so the stop comes with nodes still
  // to search.
  for (int i = 0; i < 100; ++i) tree.AddItemNode("word", plans, Page("word"));
  TDocumentSearch search(tree, Query("word"), &pool);
  EXPECT_FALSE(search.Step(stopper));
  EXPECT_TRUE(search.Finished());
  EXPECT_LT(search.NodesDone(), search.NodesTotal());
  // A step after the end returns at once and delivers nothing, which the equal hit counts below
  // confirm.
  EXPECT_FALSE(search.Step(stopper));
  EXPECT_EQ(stopper.hits, static_cast<int>(search.HitCount()));
}

TEST_F(DocumentSearchTest, NodesThatLeaveBetweenStepsAreNotSearched) {
  TDocNode* many = tree.AddProjectNode("Many");
  for (int i = 0; i < 200; ++i) {
    tree.AddItemNode("item " + std::to_string(i), many, Page("word " + std::to_string(i)));
  }
  TRecorder recorder;
  TDocumentSearch search(tree, Query("word").NoCaptions(), &pool);
  // The first 16 nodes are the five of the fixture, "Many" and ten of its items, which gives 4 +
  // 10 = 14 hits and leaves 190 nodes waiting.
  ASSERT_TRUE(search.Step(recorder));
  const size_t first = recorder.hits.size();
  ASSERT_LT(first, 100u);
  // The waiting items lose their places in the search's list here; without that the next step
  // would use deleted nodes.
  tree.Delete(many);
  search.Run(recorder);
  EXPECT_EQ(recorder.hits.size(), first);
  // Emptied places still count as done, so the search reaches its end.
  EXPECT_TRUE(search.Finished());
}

TEST_F(DocumentSearchTest, ManyHitsComeInOrderFromEveryThread) {
  TDocNode* many = tree.AddProjectNode("Many");
  std::string text;
  for (int i = 0; i < 50; ++i) text += "hit ";
  for (int i = 0; i < 300; ++i) tree.AddItemNode(std::to_string(i), many, Page(text));
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    for (int j = 0; j < 50; ++j) {
      // "hit " is four units long, so match j starts at j * 4. The page is a single line, which is
      // why the whole text stands as the line of each hit.
      expected.push_back("Many/" + std::to_string(i) + "|page|hit|" + text + "|" +
                         std::to_string(j * 4));
    }
  }
  TRecorder recorder;
  TDocumentSearch search(tree, Query("hit").Under(many), &pool);
  search.Run(recorder);
  // The threads may finish pages in any order; the hits still match because results are kept by
  // index and delivered after the whole step is done.
  EXPECT_EQ(recorder.hits, expected);
  EXPECT_EQ(search.HitCount(), expected.size());
  // The 301 nodes go in steps of 16, 32, 64, 128 and the remaining 61, so Progress is called five
  // times.
  EXPECT_GT(recorder.progressCalls, 1);
  EXPECT_EQ(recorder.lastDone, search.NodesTotal());
}

TEST_F(DocumentSearchTest, PositionsCountUtf16UnitsAsThePaneDoes) {
  TDocNode* p = tree.AddProjectNode("P");
  // U+1F600 takes two UTF-16 units; "é" one; the paragraph break one.
  tree.AddItemNode("x", p, Page("{\\rtf1 \\u-10179?\\u-8704?\\u233?\\par target}"));
  const auto hits = Search(Query("target").Under(p));
  ASSERT_EQ(hits.size(), 1u);
  // 2 + 1 + 1 units precede the match; counted in UTF-8 bytes it would be 4 + 2 + 1 = 7.
  EXPECT_EQ(hits[0], "P/x|page|target|target|4");
}

class EncryptedSearchTest : public ::testing::Test, public nv::testing::TDocIoFixture {};

TEST_F(EncryptedSearchTest, FindsInTheDecipheredPagesOfAnOpenEncryptedDocument) {
  TDocNode* p = tree.AddProjectNode("Secret project");
  tree.AddItemNode("Diary", p, Page("{\\rtf1 the hidden tr{\\i easure} is here}"));
  Encrypt("pass phrase");
  ASSERT_TRUE(StoreEncryptionFlag("doc.nvd", encryption, box));
  ASSERT_TRUE(SaveResources(context, "doc.nvd"));
  // Shows that the page is not stored in plain text; otherwise the search below would prove
  // nothing about deciphering.
  ASSERT_EQ(nv::testing::StreamBytes("doc.nvd", "PROJECT0/NODE0/DATA").find("hidden"),
            std::string::npos);

  // Emptying the tree first means that the text found later can come only from the file.
  tree.ClearTree();
  ASSERT_EQ(LoadResources(context, "doc.nvd"), TLoadResult::Loaded);
  TRecorder recorder;
  TWorkerPool pool(2);
  TDocumentSearch(tree, Query("TREASURE"), &pool).Run(recorder);
  EXPECT_EQ(recorder.hits,
            std::vector<std::string>{
                "Secret project/Diary|page|treasure|the hidden treasure is here|11"});
}

TEST_F(EncryptedSearchTest, ReadsPagesLeftInTheFileOnThePoolAndReportsTheirDamageOnItsThread) {
  using nv::testing::I32;
  using nv::testing::Txt;
  Encrypt("pass phrase");
  constexpr int kItems = 300;
  constexpr int kBroken = 150;
  nv::testing::TRawDoc d;
  // The streams are put together by hand so that one item can hold text that does not decipher,
  // which a normal save would not write.
  d.Stream("PROJECTS", I32(1) + Txt("Secret"));
  d.Stream("PROJECT0/DATA", Txt(Enc("Secret")) + I32(kItems));
  for (int i = 0; i < kItems; ++i) {
    const std::string page = "{\\rtf1 day " + std::to_string(i) + " tr{\\i easure}}";
    d.Stream("PROJECT0/NODE" + std::to_string(i) + "/DATA",
             nv::testing::Item("Day", 0, {i == kBroken ? "no cipher text" : Enc(page)}));
  }
  ASSERT_TRUE(d.Save("doc.nvd"));
  // Leaves the pages in the file at loading, so that the search is what reads them.
  context.deferPages = true;
  ASSERT_EQ(LoadResources(context, "doc.nvd"), TLoadResult::Loaded);
  TDocNode* project = tree.Child(0);
  // This plain pointer does not keep the store alive. It is used only before the search, since
  // pages let go of their store once they are read.
  auto* store = dynamic_cast<TStoredPages*>(project->Child(0)->Page()->Store().get());
  ASSERT_NE(store, nullptr);
  std::vector<std::thread::id> reportedOn;
  std::vector<TDocProblem> damage;
  // The handler fills both vectors without a lock, which relies on the reports coming on the
  // thread that runs the search.
  store->SetDamageHandler([&](const std::vector<TDocProblem>& problems) {
    reportedOn.push_back(std::this_thread::get_id());
    damage.insert(damage.end(), problems.begin(), problems.end());
  });

  TRecorder recorder;
  TWorkerPool pool(4);
  TDocumentSearch(tree, Query("TREASURE").NoCaptions(), &pool).Run(recorder);

  std::vector<std::string> expected;
  for (int i = 0; i < kItems; ++i) {
    if (i != kBroken) {
      // "day " and the space after the number make 5, plus the digits: item 42 has its match at 7.
      expected.push_back("Secret/Day|page|treasure|day " + std::to_string(i) + " treasure|" +
                         std::to_string(std::to_string(i).size() + 5));
    }
  }
  EXPECT_EQ(recorder.hits, expected);
  // Several steps ask the store to report, yet the handler runs once, for the step that held the
  // broken page.
  EXPECT_EQ(reportedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
  ASSERT_EQ(damage.size(), 1u);
  EXPECT_EQ(damage[0].where, "PROJECT0/NODE150/DATA");
  // The broken page has let go of its store too, so it is not read again by the second search.
  for (int i = 0; i < kItems; ++i) EXPECT_EQ(project->Child(i)->Page()->Store(), nullptr) << i;
  // Read once: a second search finds the pages read and reports nothing again.
  TRecorder again;
  TDocumentSearch(tree, Query("TREASURE").NoCaptions(), &pool).Run(again);
  EXPECT_EQ(again.hits, expected);
  EXPECT_EQ(reportedOn.size(), 1u);
}

}  // namespace
}  // namespace nv::search
