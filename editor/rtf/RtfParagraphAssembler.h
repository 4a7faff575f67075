// Assembles the paragraphs of a page from the text that the RTF reader finds: runs of one
// format, the list marker (\pntext, \listtext) of each paragraph, and the decision whether a
// paragraph is a bulleted one.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

// What \pn says about the paragraphs that follow it.
enum class PnKind : uint8_t { None, Bullet, Numbered };

class TParagraphAssembler {
 public:
  // Where text goes: the paragraph's own text, or its list marker.
  enum class TTarget : uint8_t { Text, Marker };

  // The character format may have changed: the next text asks for it again.
  void FormatChanged() { fDirty = true; }

  // Appends `utf8` to `target`, in the format that `currentFormat()` gives when the format
  // may have changed since the last text.
  template <class FormatFn>
  void Append(TTarget target, std::string_view utf8, FormatFn&& currentFormat) {
    std::vector<TRun>& runs = target == TTarget::Text ? fPara.runs : fMarker;
    if (target == TTarget::Text && fCellTab) {
      fCellTab = false;
      AppendTo(runs, "\t", currentFormat);
    }
    AppendTo(runs, utf8, currentFormat);
  }

  // A table cell ends: its tab goes out before the next text of the row.
  template <class FormatFn>
  void Cell(bool hidden, FormatFn&& currentFormat) {
    if (fCellTab) {  // the tab of an empty cell before this one
      fCellTab = false;
      if (!hidden) AppendTo(fPara.runs, "\t", currentFormat);
    }
    fCellTab = true;
  }

  // A row ends: its last cell has no tab after it.
  void EndRow() { fCellTab = false; }

  // True when the paragraph being assembled has text or a marker.
  bool HasContent() const { return !fPara.runs.empty() || !fMarker.empty(); }

  // Ends the paragraph with `format`; `pn` and the marker decide whether it is bulleted. A
  // marker that is not a bullet stays as the paragraph's first text.
  void EndParagraph(const TParagraphFormat& format, PnKind pn);

  // The paragraphs ended so far.
  TRichText Take() { return std::move(fDoc); }

 private:
  template <class FormatFn>
  void AppendTo(std::vector<TRun>& runs, std::string_view utf8, FormatFn& currentFormat) {
    if (fDirty || fLastRuns != &runs || runs.empty()) {
      TCharFormat format = currentFormat();
      if (runs.empty() || !(runs.back().format == format))
        runs.push_back(TRun{{}, std::move(format)});
      fDirty = false;
      fLastRuns = &runs;
    }
    runs.back().text.append(utf8);
  }

  TRichText fDoc;
  TParagraph fPara;
  std::vector<TRun> fMarker;  // the \pntext or \listtext of the paragraph
  const std::vector<TRun>* fLastRuns = nullptr;
  bool fDirty = true;     // the character format may differ from the last run's
  bool fCellTab = false;  // a \cell whose tab goes out before the next text of its row
};

}  // namespace nv::rtf
