// Test helpers: a compact text form of a rich text, and the normal form in which the reader
// returns one.
#pragma once

#include <cstdio>
#include <string>

#include "editor/rtf/RichText.h"

namespace nv::rtf::testing {

// One line per paragraph: "[C* li=200 fi=-200]" for alignment (C, R, J), bullet (*, with
// "glyph=" when it is not the usual one), numbering (1, a, A, i, I), list level ("lvl="), a
// table cell (T) and indents, then the runs, a formatted run as
// "<b,i,u,s,#rrggbb,bg#rrggbb,sup,sub,sc,caps,v,fld=...>text</>", an object as "{kind}" or
// "{png WxH}" (shown twips), then "/c" when the paragraph ends a cell and "/r=edges" a row.
// Line breaks show as "|".
inline std::string Markup(const TRichText& doc) {
  std::string out;
  for (const TParagraph& para : doc.paragraphs) {
    if (&para != &doc.paragraphs.front()) out += '\n';
    std::string head;
    const TParagraphFormat& f = para.format;
    if (f.alignment == TAlignment::Centre) head += 'C';
    if (f.alignment == TAlignment::Right) head += 'R';
    if (f.alignment == TAlignment::Justify) head += 'J';
    if (f.bullet) head += '*';
    constexpr const char* kNumbering[] = {"", "1", "a", "A", "i", "I"};
    head += kNumbering[static_cast<int>(f.numbering)];
    if (f.inTable) head += 'T';
    if (f.listLevel != 0) head += " lvl=" + std::to_string(f.listLevel);
    if (!f.bulletGlyph.empty()) head += " glyph=" + f.bulletGlyph;
    if (f.leftIndent != 0) head += " li=" + std::to_string(f.leftIndent);
    if (f.firstLineIndent != 0) head += " fi=" + std::to_string(f.firstLineIndent);
    if (head.starts_with(' ')) head.erase(0, 1);
    if (!head.empty()) out += '[' + head + ']';
    for (const TRun& run : para.runs) {
      std::string attrs;
      const auto add = [&](const std::string& a) { attrs += (attrs.empty() ? "" : ",") + a; };
      if (run.format.bold) add("b");
      if (run.format.italic) add("i");
      if (run.format.underline) add("u");
      if (run.format.strikeOut) add("s");
      const auto colour = [&](const char* prefix, const TColour& c) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s#%02x%02x%02x", prefix, c.red, c.green, c.blue);
        add(hex);
      };
      if (run.format.colour) colour("", *run.format.colour);
      if (run.format.background) colour("bg", *run.format.background);
      if (run.format.vertical == TVerticalPosition::Superscript) add("sup");
      if (run.format.vertical == TVerticalPosition::Subscript) add("sub");
      if (run.format.smallCaps) add("sc");
      if (run.format.allCaps) add("caps");
      if (run.format.hidden) add("v");
      if (!run.format.field.empty()) add("fld=" + run.format.field);
      std::string text;
      for (size_t i = 0; i < run.text.size(); ++i) {
        if (run.text.compare(i, 3, kLineBreak) == 0) {
          text += '|';
          i += 2;
        } else {
          text += run.text[i];
        }
      }
      if (const auto& object = run.object) {
        const auto& picture = object->picture;
        if (picture && picture->format != TPictureFormat::Other) {
          text = std::string(picture->format == TPictureFormat::Png ? "{png " : "{jpeg ") +
                 std::to_string(picture->ShownWidth()) + "x" +
                 std::to_string(picture->ShownHeight()) + "}";
        } else {
          text = "{" + object->kind + "}";
        }
      }
      out += attrs.empty() ? text : "<" + attrs + ">" + text + "</>";
    }
    if (para.tableEnd.cell) out += "/c";
    if (para.tableEnd.row) {
      out += "/r=";
      for (const int edge : para.tableEnd.cellEdges) out += std::to_string(edge) + ",";
    }
  }
  return out;
}

// The form the reader gives: no empty runs, and no two neighbouring runs with one format.
inline TRichText Normalized(TRichText doc) {
  for (TParagraph& para : doc.paragraphs) {
    std::vector<TRun> runs;
    for (TRun& run : para.runs) {
      if (run.text.empty() && !run.object) continue;
      if (!runs.empty() && !run.object && !runs.back().object && runs.back().format == run.format) {
        runs.back().text += run.text;
      } else {
        runs.push_back(std::move(run));
      }
    }
    para.runs = std::move(runs);
  }
  return doc;
}

}  // namespace nv::rtf::testing
