#include "editor/rtf/RtfReader.h"

#include <utility>

#include "editor/rtf/RtfDocumentReader.h"

namespace nv::rtf {

namespace {

constexpr size_t kMaxDepth = 256;
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

TRichText TRtfDocumentReader::Run() {
  Read();
  return fParagraphs.Take();
}

void TRtfDocumentReader::RunText(std::string& text) {
  text.clear();
  text.reserve(fIn.size());  // RTF is longer than its text but for a few escapes
  fParagraphs.StartText(std::move(text));
  Read();
  text = fParagraphs.TakeText();
}

void TRtfDocumentReader::Read() {
  fStack.reserve(32);
  while (!fDone) {
    const TToken token = fTokens.Next();
    ++fTokenIndex;
    switch (token.kind) {
      case TTokenKind::End:
        fDone = true;
        fEnded = true;
        break;
      case TTokenKind::GroupOpen:
        OpenGroup(token.offset);
        break;
      case TTokenKind::GroupClose:
        CloseGroup(token.offset);
        break;
      case TTokenKind::Word:
        Word(token.name, token.hasParam, token.param);
        if (!fTextOnly && !token.text.empty() && !fStack.empty() &&
            fStack.back().dest == TDest::Picture)
          fPicture.Binary(token.text);  // \bin data of a picture
        break;
      case TTokenKind::Symbol:
        Symbol(token.character);
        break;
      case TTokenKind::HexByte:
        HexByte(token.character);
        break;
      case TTokenKind::Text:
        Text(token.text);
        break;
    }
  }
  if (fEnded && !fStack.empty()) {  // input ended inside open groups
    FlushBytes(false);
    fFinal = fStack.back();
  }
  if (fParagraphs.HasContent()) EndParagraph(fFinal);
}

// ---- groups

void TRtfDocumentReader::OpenGroup(size_t offset) {
  FlushBytes(false);
  fSkip = 0;
  fStar = false;
  if (fStack.size() >= kMaxDepth) {
    ++fOverflow;
    return;
  }
  TGroupState child = fStack.empty() ? TGroupState{} : fStack.back();
  child.upr = false;
  child.uprChildren = 0;
  child.fieldGroup = false;
  child.groupStart = offset;
  child.groupToken = fTokenIndex;
  child.content = fContent;
  if (!fStack.empty() && fStack.back().upr && ++fStack.back().uprChildren == 1) {
    child.dest = TDest::Skip;  // the 8-bit twin of the \ud group that follows
  }
  fStack.push_back(std::move(child));
}

void TRtfDocumentReader::CloseGroup(size_t offset) {
  FlushBytes(false);
  fSkip = 0;
  fStar = false;
  if (fOverflow > 0) {
    --fOverflow;
    return;
  }
  if (fStack.empty()) {
    fDone = true;
    return;
  }
  if (fHighSurrogate != 0) {  // unpaired at the end of its group: it stays there
    fHighSurrogate = 0;
    EmitCodePoint(kReplacement);
  }
  if (fStack.size() == 1) {
    fFinal = fStack.back();
    fDone = true;
  }
  TGroupState closed = std::move(fStack.back());
  fStack.pop_back();
  FormatChanged();
  const std::string_view group = fIn.substr(closed.groupStart, offset + 1 - closed.groupStart);
  switch (closed.dest) {
    case TDest::FontTable:
      fFonts.Commit();
      break;
    case TDest::Picture:
      if (fStack.empty()) break;
      if (fTextOnly) {
        AppendObjectText();
      } else {
        AppendObject(fPicture.End(group));
      }
      break;
    case TDest::Kept:
      if (!fStack.empty()) KeepObject(group, closed.keptKind);
      break;
    case TDest::Text:
      if (fStack.empty() || fContent == closed.content) {
        // A field that shows nothing, such as a page number, is kept as it is.
        if (closed.fieldGroup && !fStack.empty()) KeepObject(group, "field");
      } else if (fParagraphs.HasContent() && !(closed.para == fStack.back().para)) {
        fGroupPara = closed.para;  // paragraph properties of a group closed before \par
      }
      break;
    default:
      break;
  }
}

// ---- words

void TRtfDocumentReader::Word(std::string_view name, bool hasParam, int param) {
  const KwInfo info = FindKeyword(name);
  if (fStack.empty()) return;
  TGroupState& s = fStack.back();
  if (!Admitted(s, info, name)) return;
  FlushBytes(false);
  switch (info.group) {
    case KwGroup::None:
      break;
    case KwGroup::Head:
      HeadWord(s, info.kw, param);
      break;
    case KwGroup::FontTable:
      if (TFontEntry* font = PendingFont()) ApplyFontWord(*font, info.kw, info.value, param);
      break;
    case KwGroup::ColourTable:
      ColourTableWord(s, info.kw, param);
      break;
    case KwGroup::Text:
      TextWord(s, info, param);
      break;
    case KwGroup::Character:
      CharacterWord(s, info.kw, hasParam, param);
      break;
    case KwGroup::Paragraph:
      ParagraphWord(s, info.kw, param);
      break;
    case KwGroup::List:
      ListWord(s, info, param);
      break;
    case KwGroup::Table:
      TableWord(s, info.kw, param);
      break;
    case KwGroup::Picture:
      PictureWord(s, info, param);
      break;
    case KwGroup::Field:
      FieldWord(s, info.kw);
      break;
    case KwGroup::Destination:
      DestinationWord(s, info.kw, name);
      break;
  }
}

// Whether the word is read where it stands: not in a skipped group, nor as the fallback of
// \uN, nor where Honoured says it does not count. A word after \* may name the destination.
bool TRtfDocumentReader::Admitted(TGroupState& s, const KwInfo& info, std::string_view name) {
  if (fStar) {
    fStar = false;
    if (Skipped(s.dest)) return false;
    FlushBytes(false);
    if (StarredWord(s, info, name)) return false;
  }
  if (Skipped(s.dest)) return false;
  if (fSkip > 0) {
    --fSkip;
    return false;
  }
  return Honoured(info.kw, s);
}

// The word after \*, which names an optional destination. Returns false for the words that are
// read as they are without the \*.
bool TRtfDocumentReader::StarredWord(TGroupState& s, const KwInfo& info, std::string_view name) {
  switch (info.kw) {
    case Kw::Pn:
      s.dest = TDest::Numbering;
      return true;
    case Kw::Ud:
    case Kw::Transparent:
      return true;
    case Kw::Fldinst:
    case Kw::Kept:
      return false;
    case Kw::Ignore:  // a destination we do not know: kept once the page's text has begun
      KeepGroup(s, name, InPageText(s) && fBodyBegun && OpensGroup(s));
      return true;
    default:
      s.dest = TDest::Skip;
      return true;
  }
}

// A group of destination `name` is kept as its bytes where `keep`, and skipped elsewhere.
void TRtfDocumentReader::KeepGroup(TGroupState& s, std::string_view name, bool keep) {
  if (keep) {
    s.dest = TDest::Kept;
    s.keptKind = name;
  } else {
    s.dest = TDest::Skip;
  }
}

// Whether `kw` counts where it stands: a picture reads only its own words, and the words of
// the document's head only in the head (the document's group and the tables' own groups),
// so that no group elsewhere, which may be kept as its bytes, changes what follows it.
bool TRtfDocumentReader::Honoured(Kw kw, const TGroupState& s) const {
  switch (kw) {
    case Kw::Ansi:
    case Kw::Mac:
    case Kw::Pc:
    case Kw::Pca:
    case Kw::Ansicpg:
    case Kw::Deff:
      return fStack.size() == 1;
    case Kw::Fonttbl:
    case Kw::Colortbl:
      return fStack.size() == 2 && s.dest == TDest::Text;
    case Kw::Trowd:
    case Kw::Cellx:
      return InPageText(s);
    case Kw::PictFormat:
    case Kw::Picw:
    case Kw::Pich:
    case Kw::Picwgoal:
    case Kw::Pichgoal:
    case Kw::Picscalex:
    case Kw::Picscaley:
      return true;
    default:
      return s.dest != TDest::Picture;
  }
}

// True in the page's own text: outside fields, or in a field's result. Nothing else in a
// field group counts, since a field that shows nothing is kept as its bytes.
bool TRtfDocumentReader::InPageText(const TGroupState& s) {
  return s.dest == TDest::Text && (s.field < 0 || s.fieldResult);
}

// True when the word just read is the first of its group (after a \*), where a destination
// that is kept as its group's bytes must stand.
bool TRtfDocumentReader::OpensGroup(const TGroupState& s) const {
  return fTokenIndex == s.groupToken + 1 ||
         (fTokenIndex == s.groupToken + 2 && fStarToken == s.groupToken + 1);
}

bool IsRtf(std::string_view bytes) { return bytes.starts_with("{\\rtf"); }

std::optional<TRichText> ReadRtf(std::string_view bytes) {
  if (!IsRtf(bytes)) return std::nullopt;
  return TRtfDocumentReader(bytes).Run();
}

TRichText ReadPage(std::string_view bytes) {
  if (auto doc = ReadRtf(bytes)) return std::move(*doc);
  return ReadPlainText(bytes);
}

std::string ReadPageText(std::string_view bytes) {
  std::string text;
  ReadPageText(bytes, text);
  text.shrink_to_fit();  // as the rich text's plain text, which is made to its size
  return text;
}

void ReadPageText(std::string_view bytes, std::string& text) {
  if (IsRtf(bytes)) return TRtfDocumentReader(bytes, true).RunText(text);
  text = PlainText(ReadPlainText(bytes));
}

}  // namespace nv::rtf
