// Test helpers: a compact text form of a rich text, and the normal form in which the reader
// returns one.
#pragma once

#include <cstdio>
#include <string>

#include "editor/rtf/RichText.h"

namespace nv::rtf::testing {

// One line per paragraph: "[C* li=200 fi=-200]" for alignment (C, R, J), bullet and indents,
// then the runs, a formatted run as "<b,i,u,s,#rrggbb>text</>". Line breaks show as "|".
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
      if (run.format.colour) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", run.format.colour->red,
                      run.format.colour->green, run.format.colour->blue);
        add(hex);
      }
      std::string text;
      for (size_t i = 0; i < run.text.size(); ++i) {
        if (run.text.compare(i, 3, kLineBreak) == 0) {
          text += '|';
          i += 2;
        } else {
          text += run.text[i];
        }
      }
      out += attrs.empty() ? text : "<" + attrs + ">" + text + "</>";
    }
  }
  return out;
}

// The form the reader gives: no empty runs, and no two neighbouring runs with one format.
inline TRichText Normalized(TRichText doc) {
  for (TParagraph& para : doc.paragraphs) {
    std::vector<TRun> runs;
    for (TRun& run : para.runs) {
      if (run.text.empty()) continue;
      if (!runs.empty() && runs.back().format == run.format) {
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
