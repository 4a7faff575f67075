// What the words of each group do to the reader of an RTF document (see RtfDocumentReader.h).
#include <algorithm>
#include <string>
#include <utility>

#include "editor/rtf/CodePage.h"
#include "editor/rtf/RtfDocumentReader.h"

namespace nv::rtf {

namespace {

constexpr int kMaxIndent = 31680;  // 22 inches
constexpr int kMaxUnicodeSkip = 255;
constexpr size_t kMaxCells = 64;  // per row, as in Word
constexpr int kMaxCellEdge = 31680 * 4;

int ClampIndent(int value) { return std::clamp(value, -kMaxIndent, kMaxIndent); }

}  // namespace

// ---- the document's head

void TRtfDocumentReader::HeadWord(TGroupState& s, Kw kw, int param) {
  switch (kw) {
    case Kw::Ansi:
      SetDocumentCodePage(1252);
      break;
    case Kw::Mac:
      SetDocumentCodePage(10000);
      break;
    case Kw::Pc:
      SetDocumentCodePage(437);
      break;
    case Kw::Pca:
      SetDocumentCodePage(850);
      break;
    case Kw::Ansicpg:
      if (param > 0) SetDocumentCodePage(param);
      break;
    case Kw::Deff:
      fDeff = std::max(param, 0);
      break;
    case Kw::Fonttbl:
      s.dest = TDest::FontTable;
      fFonts.Begin();
      break;
    default:  // \colortbl
      s.dest = TDest::ColourTable;
      fColours.Begin();
      break;
  }
}

// A font without a character set of its own (or with the default one, 1) has the bytes of the
// document's code page, and the character set that says so.
void TRtfDocumentReader::SetDocumentCodePage(int codePage) {
  fDocCodePage = codePage;
  fDocCharset = CharsetOfCodePage(codePage);
}

void TRtfDocumentReader::ColourTableWord(const TGroupState& s, Kw kw, int param) {
  if (s.dest != TDest::ColourTable) return;
  using TComponent = TRtfColourTable::TComponent;
  fColours.SetComponent(kw == Kw::Red     ? TComponent::Red
                        : kw == Kw::Green ? TComponent::Green
                                          : TComponent::Blue,
                        param);
}

// ---- text and characters

void TRtfDocumentReader::TextWord(TGroupState& s, const KwInfo& info, int param) {
  switch (info.kw) {
    case Kw::Uc:
      s.uc = std::clamp(param, 0, kMaxUnicodeSkip);
      break;
    case Kw::U:
      Unicode(param);
      fSkip = s.uc;
      break;
    case Kw::Upr:
      s.upr = true;
      s.uprChildren = 0;
      break;
    default:  // a character's word: \tab, \emdash, ...
      EmitCodePoint(info.value);
      break;
  }
}

void TRtfDocumentReader::CharacterWord(TGroupState& s, Kw kw, bool hasParam, int param) {
  if (kw == Kw::F && s.dest == TDest::FontTable) {
    fFonts.StartEntry(std::max(param, 0));
  } else if (ApplyCharacterWord(s.chars, kw, hasParam, param)) {
    FormatChanged();
  }
}

// ---- paragraphs and lists

void TRtfDocumentReader::ParagraphWord(TGroupState& s, Kw kw, int param) {
  switch (kw) {
    case Kw::Par:
      if (s.dest == TDest::Text) EndParagraph(s);
      return;
    case Kw::Break:
      if (s.dest == TDest::Text && fParagraphs.HasContent()) EndParagraph(s);
      return;
    case Kw::Pard:
      s.para = {};
      s.pn = {};
      fBodyBegun = fBodyBegun || s.dest == TDest::Text;
      break;
    case Kw::Ql:
      s.para.alignment = TAlignment::Left;
      break;
    case Kw::Qr:
      s.para.alignment = TAlignment::Right;
      break;
    case Kw::Qc:
      s.para.alignment = TAlignment::Centre;
      break;
    case Kw::Qj:
      s.para.alignment = TAlignment::Justify;
      break;
    case Kw::Li:
      s.para.leftIndent = ClampIndent(param);
      break;
    default:  // \fi
      s.para.firstLineIndent = ClampIndent(param);
      break;
  }
  fGroupPara.reset();  // the words now in force are the paragraph's
}

// The group `levels` out from the current one; none past the outermost or the depth limit.
TGroupState* TRtfDocumentReader::Outer(size_t levels) {
  if (fOverflow > 0 || fStack.size() <= levels) return nullptr;
  return &fStack[fStack.size() - 1 - levels];
}

void TRtfDocumentReader::ListWord(TGroupState& s, const KwInfo& info, int param) {
  // A \pn group describes the paragraph outside it: its list, numbers and bullet glyph.
  TGroupState* paragraph = s.dest == TDest::Numbering ? Outer(1) : nullptr;
  switch (info.kw) {
    case Kw::Marker:  // a paragraph's marker; inside a field's result, text of the result
      if (InPageText(s) && s.field < 0) {
        s.dest = TDest::Marker;
        FormatChanged();
      }
      break;
    case Kw::Pn:
      s.dest = TDest::Numbering;
      break;
    case Kw::Ilvl:
      s.para.listLevel = std::clamp(param, 0, kMaxListLevel);
      break;
    case Kw::PnBullet:
    case Kw::PnNumbered:
    case Kw::PnNone:
      if (paragraph) {
        paragraph->pn.kind = info.kw == Kw::PnBullet     ? PnKind::Bullet
                             : info.kw == Kw::PnNumbered ? PnKind::Numbered
                                                         : PnKind::None;
      }
      break;
    case Kw::PnNumberStyle:
      if (paragraph) paragraph->pn.numbering = static_cast<TNumbering>(info.value);
      break;
    case Kw::Pnf:
      if (s.dest == TDest::Numbering) s.pnFont = std::max(param, 0);
      break;
    default:  // \pntxtb, in its own group inside the \pn group
      BulletGlyphWord(s);
      break;
  }
}

void TRtfDocumentReader::BulletGlyphWord(TGroupState& s) {
  TGroupState* paragraph = s.dest == TDest::Numbering ? Outer(2) : nullptr;
  if (paragraph) {
    s.dest = TDest::BulletGlyph;
    paragraph->pn.glyph.clear();
  } else {
    s.dest = TDest::Skip;
  }
}

// The paragraph format that ends with `s`: that of a group closed since its text, if any.
TParagraphFormat TRtfDocumentReader::ParagraphFormat(const TGroupState& s) const {
  return fGroupPara.value_or(s.para);
}

void TRtfDocumentReader::EndParagraph(const TGroupState& s) {
  ++fContent;
  fHighSurrogate = 0;
  fParagraphs.EndParagraph(ParagraphFormat(s), s.pn);
  fGroupPara.reset();
  fBodyBegun = true;
}

// ---- tables

void TRtfDocumentReader::TableWord(TGroupState& s, Kw kw, int param) {
  switch (kw) {
    case Kw::Intbl:
      s.para.inTable = true;
      break;
    case Kw::Trowd:
      fRowEdges.clear();
      break;
    case Kw::Cellx:
      if (fRowEdges.size() < kMaxCells)
        fRowEdges.push_back(std::clamp(param, -kMaxCellEdge, kMaxCellEdge));
      break;
    case Kw::NestCell:
      if (s.dest == TDest::Text) EndParagraph(s);
      break;
    default:  // \cell, \row
      if (s.dest == TDest::Text) EndCellOrRow(s, kw == Kw::Row);
      break;
  }
}

void TRtfDocumentReader::EndCellOrRow(const TGroupState& s, bool row) {
  fHighSurrogate = 0;
  ++fContent;
  if (row) {
    fParagraphs.EndRow(ParagraphFormat(s), s.pn, fRowEdges);
  } else {
    fParagraphs.EndCell(ParagraphFormat(s), s.pn);
  }
  fGroupPara.reset();
}

// ---- pictures, fields and other destinations

void TRtfDocumentReader::PictureWord(TGroupState& s, const KwInfo& info, int param) {
  if (info.kw != Kw::Pict) {
    if (s.dest == TDest::Picture) fPicture.Word(info.kw, info.value, param);
  } else if (InPageText(s) && OpensGroup(s)) {
    s.dest = TDest::Picture;
    fPicture.Begin();
  } else {
    s.dest = TDest::Skip;
  }
}

void TRtfDocumentReader::FieldWord(TGroupState& s, Kw kw) {
  switch (kw) {
    case Kw::Field:
      if (InPageText(s) && OpensGroup(s)) {
        s.field = static_cast<int>(fFields.size());
        s.fieldGroup = true;
        s.fieldResult = false;
        fFields.emplace_back();
      }
      break;
    case Kw::Fldinst:
      s.dest = s.field >= 0 && s.dest == TDest::Text && !s.fieldResult ? TDest::FieldInstruction
                                                                       : TDest::Skip;
      break;
    default:  // \fldrslt
      if (s.field >= 0 && s.dest == TDest::Text) {
        s.fieldResult = true;
        FormatChanged();
      }
      break;
  }
}

void TRtfDocumentReader::DestinationWord(TGroupState& s, Kw kw, std::string_view name) {
  if (kw == Kw::SkipDest) {
    s.dest = TDest::Skip;
  } else if (kw == Kw::Kept) {
    KeepGroup(s, name, InPageText(s) && OpensGroup(s));
  } else if (kw == Kw::KeptChar) {
    KeepObject("{\\" + std::string(name) + "}", name);
  }  // \shppict: its content is read as if it were not there
}

void TRtfDocumentReader::KeepObject(std::string_view group, std::string_view kind) {
  if (fTextOnly) return AppendObjectText();
  AppendObject(TObject{.rtf = std::string(group), .kind = std::string(kind)});
}

// Objects are page content in text outside fields and in a field's result; a field whose
// result is none is kept whole.
bool TRtfDocumentReader::TakesObject() const {
  const TGroupState& s = fStack.back();
  return s.dest == TDest::Text && (s.field < 0 || s.fieldResult);
}

void TRtfDocumentReader::AppendObject(TObject object) {
  if (!TakesObject()) return;
  ++fContent;
  fParagraphs.AppendObject(std::move(object), CurrentFormat());
}

void TRtfDocumentReader::AppendObjectText() {
  if (!TakesObject()) return;
  ++fContent;
  fParagraphs.AppendObjectText();
}

}  // namespace nv::rtf
