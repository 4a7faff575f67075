/*
 * Collects search hits and shows them as list rows. New hits wait in a pending list until Flush
 * turns them into rows in one insertion; a row's text is made only when the view asks for it. The
 * model observes the tree, so hits leave before their nodes do.
 */
#include "search/gui/TSearchResultModel.h"

#include <algorithm>

#include "search/PageText.h"

namespace nv::search {

namespace {

// How much of a long line is shown before the match, and in all.
constexpr size_t kBefore = 24;
// Both limits count bytes of UTF-8, not characters.
constexpr size_t kShown = 160;

// The line around [start, start + length) of `text`, clipped to a length that fits a row, at
// character boundaries.
QString Excerpt(const std::string& text, size_t start, size_t length) {
  // A start past the end is clamped, and the search for the line break begins one before the
  // match, so a break at the match itself is not taken for the start of its line.
  start = std::min(start, text.size());
  size_t lineStart = start == 0 ? 0 : text.rfind('\n', start - 1);
  lineStart = lineStart == std::string::npos || start == 0 ? 0 : lineStart + 1;
  size_t lineEnd = std::min(text.find('\n', start), text.size());
  const auto isContinuation = [&](size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  // A match at 100 in a line from 0 gives 76 to 236. Each end then moves back while it stands
  // inside a UTF-8 character, which would otherwise be cut in two.
  size_t from = start - lineStart > kBefore ? start - kBefore : lineStart;
  while (from > lineStart && isContinuation(from)) --from;
  size_t to = std::max(from + kShown, start + length);
  if (to < lineEnd) {
    while (to > start && isContinuation(to)) --to;
  } else {
    to = lineEnd;
  }
  QString shown = QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from));
  shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
  if (from > lineStart) shown.prepend(QChar(0x2026));
  if (to < lineEnd) shown.append(QChar(0x2026));
  return shown.trimmed();
}

}  // namespace

TSearchResultModel::TSearchResultModel(TDocTree& tree, QObject* parent)
    : QAbstractListModel(parent), fTree(tree) {
  fTree.AddObserver(this);
}

TSearchResultModel::~TSearchResultModel() { fTree.RemoveObserver(this); }

void TSearchResultModel::Clear() {
  beginResetModel();
  fHits.clear();
  fHits.shrink_to_fit();
  fPending.clear();
  fCachedNode = nullptr;
  endResetModel();
}

void TSearchResultModel::Add(const TSearchHit& hit) {
  fPending.push_back({hit.node, hit.place, static_cast<uint32_t>(hit.match.start),
                      static_cast<uint32_t>(hit.match.length), static_cast<uint32_t>(hit.position),
                      static_cast<uint32_t>(hit.length)});
}

void TSearchResultModel::Flush() {
  if (fPending.empty()) return;
  const int first = static_cast<int>(fHits.size());
  // The last row is inclusive: with 4 rows and 3 pending hits, rows 4 to 6 are announced.
  beginInsertRows({}, first, first + static_cast<int>(fPending.size()) - 1);
  fHits.insert(fHits.end(), fPending.begin(), fPending.end());
  fPending.clear();
  endInsertRows();
}

int TSearchResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fHits.size());
}

const std::string& TSearchResultModel::TextOf(const THit& hit) const {
  // Keeps the text of one place only, so neighbouring hits on the same page share one conversion.
  if (hit.node != fCachedNode || hit.place != fCachedPlace) {
    fCachedNode = hit.node;
    fCachedPlace = hit.place;
    if (hit.place == TMatchPlace::Caption) {
      fCachedText = CaptionText(*hit.node);
    } else {
      fCachedText = hit.node->Page() ? PagePlainText(*hit.node->Page()) : std::string();
    }
  }
  return fCachedText;
}

QVariant TSearchResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const THit& hit = HitAt(index.row());
  switch (role) {
    case Qt::DisplayRole: {
      // Two lines: the line around the match, then the item's path, so that a narrow list
      // shows both.
      const QString path = QString::fromStdString(ItemPath(*hit.node));
      if (hit.place == TMatchPlace::Caption) return path;
      return Excerpt(TextOf(hit), hit.start, hit.length) + QLatin1Char('\n') + path;
    }
    case Qt::ToolTipRole:
      return QString::fromStdString(ItemPath(*hit.node));
    default:
      return {};
  }
}

void TSearchResultModel::NodeAboutToBeRemoved(TDocNode* node) {
  // The cached pointer must not outlive the node, as a new node could get the same address.
  fCachedNode = nullptr;
  // Pending hits may point into the leaving branch too, so they become rows first and are filtered
  // with the rest.
  Flush();
  const auto leaving = [node](const THit& h) { return h.node->IsSelfOrDescendantOf(node); };
  if (std::none_of(fHits.begin(), fHits.end(), leaving)) return;
  // The leaving rows need not be adjacent, so the whole list is reset instead of removing one
  // range.
  beginResetModel();
  fHits.erase(std::remove_if(fHits.begin(), fHits.end(), leaving), fHits.end());
  endResetModel();
}

}  // namespace nv::search
