// The hits of a Find in Document as a list model: each row the line around the match and, below
// it, the item's path. A hit keeps only where it is; its line is read again when a row is shown, so
// a million hits take a few dozen megabytes. Hits of nodes that leave the tree leave the list.
#pragma once

#include <QAbstractListModel>
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TDocTree.h"
#include "search/TDocumentSearch.h"

namespace nv::search {

class TSearchResultModel final : public QAbstractListModel, private TDocTreeObserver {
  Q_OBJECT

 public:
  struct THit {
    TDocNode* node;
    TMatchPlace place;
    uint32_t start;  // the match in the searched text, in bytes
    uint32_t length;
    uint32_t position;  // the same in UTF-16 units: the pane's positions
    uint32_t size;
  };

  explicit TSearchResultModel(TDocTree& tree, QObject* parent = nullptr);
  ~TSearchResultModel() override;

  void Clear();
  // Keeps `hit` until the next Flush, which shows the hits kept so far as rows.
  void Add(const TSearchHit& hit);
  void Flush();

  const THit& HitAt(int row) const { return fHits[static_cast<size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void NodeAboutToBeRemoved(TDocNode* node) override;
  // The caption or the page's text of a hit, as searched; the last page read is kept.
  const std::string& TextOf(const THit& hit) const;

  TDocTree& fTree;
  std::vector<THit> fHits;
  std::vector<THit> fPending;
  mutable const TDocNode* fCachedNode = nullptr;
  mutable TMatchPlace fCachedPlace = TMatchPlace::Caption;
  mutable std::string fCachedText;
};

}  // namespace nv::search
