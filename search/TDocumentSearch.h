// Find in Document: every caption and every page's text of a document tree, or of one node's
// subtree, searched for a pattern. Hits arrive in tree order as they are found; the search
// goes in steps, so a window stays responsive between them, and the receiver can stop it.
//
// The pages of a step are read and searched on a pool of threads while the caller waits; the
// tree is only read, and only during a step. Between steps the tree may change: nodes that
// leave it are not searched, nodes added after the start are not searched either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/model/TDocTree.h"
#include "search/TTextMatcher.h"

namespace nv {
class TWorkerPool;
}  // namespace nv

namespace nv::search {

struct TSearchQuery {
  std::string pattern;  // UTF-8
  TMatchOptions match;
  bool captions = true;
  bool pages = true;
  // Only this node and its descendants; none searches the whole document.
  const TDocNode* under = nullptr;
};

enum class TMatchPlace { Caption, Page };

struct TSearchHit {
  TDocNode* node = nullptr;
  TMatchPlace place = TMatchPlace::Page;
  // The text searched (the caption, or the page's text as PagePlainText gives it) and the
  // match in it, in bytes.
  std::string_view text;
  TTextMatch match;
  // The match in UTF-16 units of `text`, as the page pane counts positions.
  size_t position = 0;
  size_t length = 0;
  // The line of `text` that holds the start of the match, without its line end, and the byte
  // offset of the match in it.
  std::string_view line;
  size_t lineOffset = 0;
};

// Receives what a search finds. Neither call may change the tree.
class TSearchSink {
 public:
  virtual ~TSearchSink() = default;
  // One hit, in tree order: a node's caption before its page, a page's hits in text order.
  // Returning false stops the search. The texts of `hit` live only during the call.
  virtual bool Found(const TSearchHit& hit) = 0;
  // After every step: how many of the nodes to search are done. Returning false stops it.
  virtual bool Progress(size_t /*done*/, size_t /*total*/) { return true; }
};

class TDocumentSearch final : private TDocTreeObserver {
 public:
  // Prepares a search of `tree`; `pool` runs the pages of each step (none: a pool of its own,
  // one thread per processor). REQUIRES: `query.under` is none or a node of `tree`.
  TDocumentSearch(TDocTree& tree, TSearchQuery query, TWorkerPool* pool = nullptr);
  ~TDocumentSearch() override;
  TDocumentSearch(const TDocumentSearch&) = delete;
  TDocumentSearch& operator=(const TDocumentSearch&) = delete;

  // Searches the next nodes and hands their hits to `sink`. Returns false once the search has
  // ended: every node searched, or stopped by the sink.
  bool Step(TSearchSink& sink);
  // Steps until the end.
  void Run(TSearchSink& sink);

  bool Finished() const { return fStopped || fNext >= fNodes.size(); }
  size_t NodesDone() const { return fNext; }
  size_t NodesTotal() const { return fNodes.size(); }
  uint64_t HitCount() const { return fHits; }

 private:
  struct TPlacedMatch;
  struct TNodeResult;
  static std::vector<TPlacedMatch> Place(std::string_view text,
                                         const std::vector<TTextMatch>& matches);
  void NodeLeaving(TDocNode* node) override;
  size_t BatchEnd() const;
  void SearchNode(TDocNode* node, TNodeResult& result) const;
  bool Deliver(TDocNode* node, TMatchPlace place, std::string_view text,
               const std::vector<TPlacedMatch>& matches, TSearchSink& sink);

  TDocTree& fTree;
  TSearchQuery fQuery;
  TTextMatcher fMatcher;
  std::unique_ptr<TWorkerPool> fOwnPool;
  TWorkerPool* fPool;
  // The nodes to search in tree order; a node that left the tree is none.
  std::vector<TDocNode*> fNodes;
  std::unordered_map<const TDocNode*, size_t> fIndexOf;  // built when a node first leaves
  bool fIndexBuilt = false;
  size_t fNext = 0;
  size_t fBatch;
  uint64_t fHits = 0;
  bool fStopped = false;
};

}  // namespace nv::search
