/*
 * Replaces matches in two passes: a search first collects the nodes with hits, then each collected
 * node is matched afresh and changed. The search has ended before the first change, because a sink
 * must not alter the tree and offsets found earlier would not fit changed text. A page is parsed
 * to rich text, edited paragraph by paragraph and written back as RTF; a caption is edited as one
 * string. The old caption or page is saved before it is overwritten, so that the result can serve
 * an undo.
 */
#include "search/TReplace.h"

#include <algorithm>

#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"
#include "platform/text/AnsiText.h"
#include "search/PageText.h"

namespace nv::search {

namespace {

// `text` with every match replaced.
std::string Replaced(std::string_view text, const std::vector<TTextMatch>& matches,
                     std::string_view replacement) {
  // Relies on matches in ascending order that do not overlap. Inserted text is not searched again,
  // so a replacement may contain the pattern.
  std::string out;
  size_t pos = 0;
  for (const TTextMatch& m : matches) {
    out.append(text, pos, m.start - pos);
    out += replacement;
    pos = m.start + m.length;
  }
  out.append(text, pos);
  return out;
}

// Builds a paragraph's runs anew, joining neighbours of one format.
class TRunBuilder {
 public:
  void Add(std::string_view piece, const rtf::TCharFormat& format) {
    // Dropping empty pieces keeps a replacement by nothing from leaving an empty run, and lets
    // equal formats on either side of it join.
    if (piece.empty()) return;
    if (!fRuns.empty() && fRuns.back().format == format) {
      fRuns.back().text += piece;
    } else {
      fRuns.push_back(rtf::TRun{std::string(piece), format});
    }
  }
  std::vector<rtf::TRun> Take() { return std::move(fRuns); }

 private:
  std::vector<rtf::TRun> fRuns;
};

// Matches on the joined text of the runs, so a match may cross formats, then cuts the result back
// into runs. For "a wo", bold "rd" and " x" the text is "a word x" with starts 0, 4, 6. The match
// at 2 begins in run 0, so the replacement is plain and everything joins into one run.
int ReplaceInParagraph(rtf::TParagraph& para, const TTextMatcher& matcher,
                       std::string_view replacement) {
  std::string text;
  std::vector<size_t> starts;  // offset of each run in `text`
  for (const rtf::TRun& run : para.runs) {
    starts.push_back(text.size());
    text += run.text;
  }
  const std::vector<TTextMatch> matches = matcher.FindAll(text);
  // Without a match the runs stay exactly as they were, not even joined.
  if (matches.empty()) return 0;
  // The last run that starts at or before `offset`: with starts 0, 4, 6, offset 4 gives run 1.
  // Where empty runs share a start, the last of them is the one that holds the character.
  const auto runAt = [&](size_t offset) {
    return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                               starts.begin()) -
           1;
  };
  TRunBuilder builder;
  // Copies the original text of [from, to) with the formats of its runs.
  const auto copy = [&](size_t from, size_t to) {
    // An empty range skips the loop, so runAt is not asked about a position at the end of the
    // text.
    for (size_t r = from < to ? runAt(from) : starts.size(); r < starts.size() && starts[r] < to;
         ++r) {
      const size_t a = std::max(from, starts[r]);
      const size_t b = std::min(to, starts[r] + para.runs[r].text.size());
      if (a < b) builder.Add(std::string_view(text).substr(a, b - a), para.runs[r].format);
    }
  };
  size_t pos = 0;
  for (const TTextMatch& m : matches) {
    copy(pos, m.start);
    // The format is looked up in the old runs, which stay intact until the builder's result
    // replaces them below.
    builder.Add(replacement, para.runs[runAt(m.start)].format);
    pos = m.start + m.length;
  }
  copy(pos, text.size());
  para.runs = builder.Take();
  return static_cast<int>(matches.size());
}

// The nodes in which a search finds something, in tree order.
class TNodeCollector final : public TSearchSink {
 public:
  bool Found(const TSearchHit& hit) override {
    // Hits of one node arrive one after another, so comparing with the last entry is enough to
    // avoid duplicates.
    if (fNodes.empty() || fNodes.back() != hit.node) fNodes.push_back(hit.node);
    return true;
  }
  std::vector<TDocNode*> fNodes;
};

}  // namespace

int ReplaceInRichText(rtf::TRichText& text, const TTextMatcher& matcher,
                      std::string_view replacement) {
  int count = 0;
  for (rtf::TParagraph& para : text.paragraphs)
    count += ReplaceInParagraph(para, matcher, replacement);
  return count;
}

int ReplaceInPage(TPage& page, const TTextMatcher& matcher, std::string_view replacement) {
  rtf::TRichText text = rtf::ReadPage(page.Text());
  const int count = ReplaceInRichText(text, matcher, replacement);
  if (count > 0) page.SetText(rtf::WriteRtf(text));
  return count;
}

TReplaceAllResult ReplaceAll(TDocTree& tree, const TSearchQuery& query,
                             std::string_view replacement) {
  TNodeCollector collector;
  TDocumentSearch(tree, query).Run(collector);
  const TTextMatcher matcher(query.pattern, query.match);
  TReplaceAllResult result;
  for (TDocNode* node : collector.fNodes) {
    TReplacedNode change;
    change.node = node;
    if (query.captions) {
      const std::string caption = CaptionText(*node);
      const std::vector<TTextMatch> matches = matcher.FindAll(caption);
      if (!matches.empty()) {
        change.captionChanged = true;
        change.captionBefore = node->Caption();
        result.count += matches.size();
        tree.SetCaption(node, text::Utf8ToAnsi(Replaced(caption, matches, replacement)));
      }
    }
    // The same condition as in the search, so a top-level node's page is left alone.
    if (query.pages && !node->IsProject() && node->Page()) {
      // Copied before the call, which overwrites the page in place; the copy is dropped if nothing
      // was replaced.
      TPage before = *node->Page();
      if (const int count = ReplaceInPage(*node->Page(), matcher, replacement); count > 0) {
        change.pageChanged = true;
        change.pageBefore = std::move(before);
        result.count += static_cast<uint64_t>(count);
      }
    }
    if (change.captionChanged || change.pageChanged) result.changed.push_back(std::move(change));
  }
  return result;
}

}  // namespace nv::search
