// Assembles the paragraphs of a page from what the RTF reader finds: runs of one format,
// objects, the list marker (\pntext, \listtext) of each paragraph, the decision whether a
// paragraph is a list item, and the ends of table cells and rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/rtf/RichText.h"

namespace nv::rtf {

// What \pn says about the paragraphs that follow it.
enum class PnKind : uint8_t { None, Bullet, Numbered };

// The list of a paragraph as its \pn group describes it.
struct TPnList {
  PnKind kind = PnKind::None;
  TNumbering numbering = TNumbering::Decimal;  // of a Numbered one
  std::string glyph;                           // of a Bullet one (\pntxtb); empty: the usual
};

class TParagraphAssembler {
 public:
  // Where text goes: the paragraph's own text, or its list marker.
  enum class TTarget : uint8_t { Text, Marker };

  // With `textOnly`, the paragraphs are not kept: only their plain text (PlainText with its
  // usual options) is, and no format is asked for but a marker's.
  explicit TParagraphAssembler(bool textOnly = false) : fTextOnly(textOnly) {}

  // The character format may have changed: the next text asks for it again.
  void FormatChanged() { fDirty = true; }

  // Appends `utf8` to `target`, in the format that `currentFormat()` gives when the format
  // may have changed since the last text.
  template <class FormatFn>
  void Append(TTarget target, std::string_view utf8, FormatFn&& currentFormat) {
    if (fTextOnly && target == TTarget::Text) return AppendText(utf8);
    std::vector<TRun>& runs = target == TTarget::Text ? fPara.runs : fMarker;
    if (fDirty || fLastRuns != &runs || runs.empty() || runs.back().object) {
      TCharFormat format = currentFormat();
      if (runs.empty() || runs.back().object || !(runs.back().format == format))
        runs.push_back(TRun{{}, std::move(format), nullptr});
      fDirty = false;
      fLastRuns = &runs;
    }
    runs.back().text.append(utf8);
  }

  // Appends an object to the paragraph's text, in `format`.
  void AppendObject(TObject object, TCharFormat format);

  // What AppendObject does to the text only: the paragraph has content.
  void AppendObjectText();

  // True when the paragraph being assembled has text, an object or a marker.
  bool HasContent() const { return !fPara.runs.empty() || !fMarker.empty() || fTextContent; }

  // Ends the paragraph with `format`; `list` and the marker decide whether it is a list item.
  // A marker that is neither a bullet nor a number stays as the paragraph's first text.
  void EndParagraph(const TParagraphFormat& format, const TPnList& list);

  // Ends the paragraph as the last of a table cell.
  void EndCell(TParagraphFormat format, const TPnList& list);

  // A table row ends with `cellEdges`: the cell of text still open ends first, and the row's
  // last paragraph takes the edges.
  void EndRow(const TParagraphFormat& format, const TPnList& list, const std::vector<int>& edges);

  // The paragraphs ended so far.
  TRichText Take() { return std::move(fDoc); }

  // Text only: the text is made in `room`, emptied.
  void StartText(std::string room) {
    fText = std::move(room);
    fText.clear();
  }

  // The plain text of the paragraphs ended so far, when text only.
  std::string TakeText() { return std::move(fText); }

 private:
  void AppendText(std::string_view utf8);
  bool KeepsMarker(TParagraphFormat& f, const TPnList& list) const;
  void EndParagraphText(const TPnList& list, bool cell);

  TRichText fDoc;
  TParagraph fPara;
  std::vector<TRun> fMarker;  // the \pntext or \listtext of the paragraph
  const std::vector<TRun>* fLastRuns = nullptr;
  bool fDirty = true;  // the character format may differ from the last run's

  bool fTextOnly = false;
  std::string fText;          // text only: the text so far
  size_t fParaStart = 0;      // where the open paragraph's text begins in fText
  bool fTextContent = false;  // the open paragraph has text or an object
  bool fCellOpen = false;     // the last paragraph ended a cell of a row not yet ended
};

}  // namespace nv::rtf
