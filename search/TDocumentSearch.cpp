#include "search/TDocumentSearch.h"

#include <algorithm>

#include "platform/threads/TWorkerPool.h"
#include "search/PageText.h"

namespace nv::search {

namespace {

// The first step is small, so that the first hits come at once; steps then grow to amortise
// the hand-over to the threads, up to a size that keeps a step short.
constexpr size_t kFirstBatch = 16;
constexpr size_t kLargestBatch = 4096;
constexpr size_t kBatchBytes = size_t{16} << 20;
// The most room that a thread keeps for the texts of the next page.
constexpr size_t kKeptRoom = size_t{1} << 20;

void AppendSubtree(TDocNode* node, std::vector<TDocNode*>& out) {
  out.push_back(node);
  for (int i = 0; i < node->Count(); ++i) AppendSubtree(node->Child(i), out);
}

size_t PageBytes(const TDocNode& node) { return node.Page() ? node.Page()->Bytes() : 0; }

}  // namespace

// A match with what its hit tells, worked out on the pool: its place in UTF-16 units and the
// line that holds its start.
struct TDocumentSearch::TPlacedMatch {
  TTextMatch match;
  size_t position = 0;
  size_t length = 0;
  size_t lineStart = 0;
  size_t lineEnd = 0;
};

struct TDocumentSearch::TNodeResult {
  std::string caption;
  std::vector<TPlacedMatch> captionMatches;
  std::string page;
  std::vector<TPlacedMatch> pageMatches;
};

std::vector<TDocumentSearch::TPlacedMatch> TDocumentSearch::Place(
    std::string_view text, const std::vector<TTextMatch>& matches) {
  std::vector<TPlacedMatch> placed;
  placed.reserve(matches.size());
  size_t counted = 0;  // bytes of `text` whose UTF-16 units are in `units`
  size_t units = 0;
  for (const TTextMatch& match : matches) {
    units += Utf16Length(text.substr(counted, match.start - counted));
    counted = match.start;
    const size_t lineStart = match.start == 0 ? 0 : text.rfind('\n', match.start - 1) + 1;
    placed.push_back({match, units, Utf16Length(text.substr(match.start, match.length)), lineStart,
                      std::min(text.find('\n', match.start), text.size())});
  }
  return placed;
}

TDocumentSearch::TDocumentSearch(TDocTree& tree, TSearchQuery query, TWorkerPool* pool)
    : fTree(tree),
      fQuery(std::move(query)),
      fMatcher(fQuery.pattern, fQuery.match),
      fPool(pool),
      fBatch(kFirstBatch) {
  if (!fPool) {
    fOwnPool = std::make_unique<TWorkerPool>();
    fPool = fOwnPool.get();
  }
  if (fMatcher.IsEmpty()) return;
  if (fQuery.under) {
    AppendSubtree(const_cast<TDocNode*>(fQuery.under), fNodes);
  } else {
    fNodes = fTree.TreeOrder();
  }
  fTree.AddObserver(this);
}

TDocumentSearch::~TDocumentSearch() { fTree.RemoveObserver(this); }

void TDocumentSearch::NodeLeaving(TDocNode* node) {
  if (!fIndexBuilt) {
    for (size_t i = fNext; i < fNodes.size(); ++i) fIndexOf.emplace(fNodes[i], i);
    fIndexBuilt = true;
  }
  if (auto it = fIndexOf.find(node); it != fIndexOf.end()) {
    fNodes[it->second] = nullptr;
    fIndexOf.erase(it);
  }
}

size_t TDocumentSearch::BatchEnd() const {
  size_t end = fNext;
  size_t bytes = 0;
  const size_t last = std::min(fNodes.size(), fNext + fBatch);
  while (end < last && bytes < kBatchBytes) {
    if (fNodes[end]) bytes += PageBytes(*fNodes[end]);
    ++end;
  }
  return end;
}

void TDocumentSearch::SearchNode(TDocNode* node, TNodeResult& result) const {
  thread_local TFoldedText scratch;
  if (fQuery.captions) {
    result.caption = CaptionText(*node);
    result.captionMatches = Place(result.caption, fMatcher.FindAll(result.caption, scratch));
  }
  // A top-level node's page is never shown nor stored.
  if (fQuery.pages && !node->IsProject() && node->Page()) {
    node->Page()->ReadKeepingDamage();
    // The text is kept only for a page with hits; the strings are kept for the next page
    // unless one made them large.
    thread_local std::string text, stored;
    PagePlainText(*node->Page(), text, stored);
    std::vector<TTextMatch> matches = fMatcher.FindAll(text, scratch);
    if (!matches.empty()) {
      result.page = text;
      result.pageMatches = Place(result.page, matches);
    }
    for (std::string* s : {&text, &stored}) {
      if (s->capacity() > kKeptRoom) std::string().swap(*s);
    }
  }
}

bool TDocumentSearch::Deliver(TDocNode* node, TMatchPlace place, std::string_view text,
                              const std::vector<TPlacedMatch>& matches, TSearchSink& sink) {
  TSearchHit hit;
  hit.node = node;
  hit.place = place;
  hit.text = text;
  for (const TPlacedMatch& m : matches) {
    hit.match = m.match;
    hit.position = m.position;
    hit.length = m.length;
    hit.line = text.substr(m.lineStart, m.lineEnd - m.lineStart);
    hit.lineOffset = m.match.start - m.lineStart;
    ++fHits;
    if (!sink.Found(hit)) return false;
  }
  return true;
}

bool TDocumentSearch::Step(TSearchSink& sink) {
  if (Finished()) return false;
  const size_t begin = fNext;
  const size_t end = BatchEnd();
  // Pages still in the file are read on the pool too; what damage they prove to have is
  // reported here, on the caller's thread.
  std::vector<std::shared_ptr<TPageStore>> stores;
  for (size_t i = begin; i < end; ++i) {
    const TPage* page = fNodes[i] ? fNodes[i]->Page() : nullptr;
    if (page && page->Store() && (stores.empty() || stores.back() != page->Store()))
      stores.push_back(page->Store());
  }
  std::vector<TNodeResult> results(end - begin);
  fPool->ForEach(results.size(), [&](size_t i) {
    if (TDocNode* node = fNodes[begin + i]) SearchNode(node, results[i]);
  });
  for (const std::shared_ptr<TPageStore>& store : stores) store->ReportKeptDamage();
  for (size_t i = 0; i < results.size() && !fStopped; ++i) {
    TDocNode* node = fNodes[begin + i];
    const TNodeResult& r = results[i];
    fStopped = !Deliver(node, TMatchPlace::Caption, r.caption, r.captionMatches, sink) ||
               !Deliver(node, TMatchPlace::Page, r.page, r.pageMatches, sink);
    if (!fStopped) fNext = begin + i + 1;
  }
  fBatch = std::min(fBatch * 2, kLargestBatch);
  if (!fStopped && !sink.Progress(fNext, fNodes.size())) fStopped = true;
  return !Finished();
}

void TDocumentSearch::Run(TSearchSink& sink) {
  while (Step(sink)) {
  }
}

}  // namespace nv::search
