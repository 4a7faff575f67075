// The reader of an RTF document's destinations: which group's text is page text, which fills
// the font or colour table, which is a list marker, a field, a picture or a group kept as its
// bytes, and what the control words set. Its parts: RtfReader.cpp reads the tokens and groups
// and hands each word to the part of its group (RtfReaderWords.cpp); RtfReaderText.cpp turns
// characters, bytes and \uN into the text of runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/rtf/RichText.h"
#include "editor/rtf/RtfByteText.h"
#include "editor/rtf/RtfCharacterWords.h"
#include "editor/rtf/RtfColourTable.h"
#include "editor/rtf/RtfFontTable.h"
#include "editor/rtf/RtfKeywords.h"
#include "editor/rtf/RtfParagraphAssembler.h"
#include "editor/rtf/RtfPictureReader.h"
#include "editor/rtf/RtfTokenizer.h"
#include "editor/rtf/Script.h"

namespace nv::rtf {

// What the text of a group is.
enum class TDest : uint8_t {
  Text,
  Skip,
  FontTable,
  ColourTable,
  Marker,
  Numbering,
  BulletGlyph,  // \pntxtb: the glyph of a \pn bullet
  FieldInstruction,
  Picture,
  Kept,  // skipped, and kept byte for byte when its group closes
};

// The properties that an RTF group saves and restores.
struct TGroupState {
  TDest dest = TDest::Text;
  TCharState chars;
  int uc = 1;
  std::string_view keptKind;  // of a Kept group: its destination word
  int pnFont = -1;            // \pnf: the font of a \pn group's text
  bool upr = false;
  int uprChildren = 0;
  int field = -1;            // the field whose group this is or is in
  bool fieldResult = false;  // in that field's \fldrslt
  bool fieldGroup = false;   // the group that \field opened
  size_t content = 0;        // the count of page content when the group opened
  size_t groupStart = 0;     // where the group's brace is in the input
  size_t groupToken = 0;     // the number of the group's brace among the tokens
  TPnList pn;
  TParagraphFormat para;  // its list flags are decided when the paragraph ends
};

class TRtfDocumentReader {
 public:
  // With `textOnly`, only the page's plain text is kept (RunText).
  explicit TRtfDocumentReader(std::string_view input, bool textOnly = false)
      : fIn(input), fTokens(input), fTextOnly(textOnly), fParagraphs(textOnly) {}

  // Reads the whole input into the page's paragraphs.
  TRichText Run();

  // Reads the whole input into the page's plain text, in the room `text` has: PlainText of what
  // Run gives, with the usual options, without the formats and objects.
  void RunText(std::string& text);

 private:
  void Read();

  using TTarget = TParagraphAssembler::TTarget;

  // ---- groups and words (RtfReader.cpp)
  void OpenGroup(size_t offset);
  void CloseGroup(size_t offset);
  void Word(std::string_view name, bool hasParam, int param);
  bool Admitted(TGroupState& s, const KwInfo& info, std::string_view name);
  bool StarredWord(TGroupState& s, const KwInfo& info, std::string_view name);
  void KeepGroup(TGroupState& s, std::string_view name, bool keep);
  bool Honoured(Kw kw, const TGroupState& s) const;
  static bool InPageText(const TGroupState& s);
  bool OpensGroup(const TGroupState& s) const;
  static bool Skipped(TDest dest) { return dest == TDest::Skip || dest == TDest::Kept; }

  // ---- the words of each group (RtfReaderWords.cpp)
  void HeadWord(TGroupState& s, Kw kw, int param);
  void ColourTableWord(const TGroupState& s, Kw kw, int param);
  void TextWord(TGroupState& s, const KwInfo& info, int param);
  void CharacterWord(TGroupState& s, Kw kw, bool hasParam, int param);
  void ParagraphWord(TGroupState& s, Kw kw, int param);
  void ListWord(TGroupState& s, const KwInfo& info, int param);
  void BulletGlyphWord(TGroupState& s);
  void TableWord(TGroupState& s, Kw kw, int param);
  void EndCellOrRow(const TGroupState& s, bool row);
  void PictureWord(TGroupState& s, const KwInfo& info, int param);
  void FieldWord(TGroupState& s, Kw kw);
  void DestinationWord(TGroupState& s, Kw kw, std::string_view name);
  TGroupState* Outer(size_t levels);
  void SetDocumentCodePage(int codePage);
  TParagraphFormat ParagraphFormat(const TGroupState& s) const;
  void EndParagraph(const TGroupState& s);
  void KeepObject(std::string_view group, std::string_view kind);
  bool TakesObject() const;
  void AppendObject(TObject object);
  void AppendObjectText();

  // ---- characters (RtfReaderText.cpp)
  void HexByte(char byte);
  void Symbol(char c);
  void Text(std::string_view text);
  size_t Literal(std::string_view text, size_t pos);
  void TableText(char c);
  TFontEntry* PendingFont();
  const TFontEntry* CurrentFont() const;
  const TFontEntry* FontOf(TScript script) const;
  int CurrentCodePage() const;
  void AddByte(char byte);
  void FlushBytes(bool keepIncomplete);
  void Unicode(int value);
  void EmitAscii(char c) { Emit(std::string_view(&c, 1)); }
  void EmitCodePoint(char32_t cp);
  void Emit(std::string_view utf8);
  void FormatChanged();
  void EmitByScript(TTarget target, std::string_view utf8);
  void AppendInScript(TTarget target, std::string_view utf8);
  TCharFormat CurrentFormat(TScript script = TScript::Latin) const;

  std::string_view fIn;
  TRtfTokenizer fTokens;
  bool fDone = false;
  bool fEnded = false;  // the input ended before the document's closing brace
  std::vector<TGroupState> fStack;
  size_t fOverflow = 0;    // groups opened beyond the depth limit
  TGroupState fFinal;      // the outermost group's state when it closed
  bool fStar = false;      // \* seen: the group is an optional destination
  size_t fTokenIndex = 0;  // the number of the token being read
  size_t fStarToken = 0;   // the number of the last \* read
  int fSkip = 0;           // fallback characters of \u still to skip

  int fDocCodePage = 1252;
  int fDocCharset = kAnsiCharset;  // what a font without a character set of its own has
  int fDeff = 0;
  bool fBodyBegun = false;           // the page's text (or its first \pard) has begun
  TScript fScript = TScript::Latin;  // of the text appended last
  std::optional<TParagraphFormat> fGroupPara;

  std::vector<std::string> fFields;  // the instruction of every field met
  size_t fContent = 0;               // counts text, objects and paragraph ends of the page
  TRtfPictureReader fPicture;        // the picture being read
  std::vector<int> fRowEdges;        // the cell edges of the row being defined (\trowd, \cellx)
  TRtfFontTable fFonts;
  TRtfColourTable fColours;
  TRtfByteText fBytes;  // undecoded \'hh and 8-bit bytes
  char32_t fHighSurrogate = 0;

  bool fTextOnly = false;
  TParagraphAssembler fParagraphs;
};

}  // namespace nv::rtf
