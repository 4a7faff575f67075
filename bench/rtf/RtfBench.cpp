// Reading and writing a 1 MB page with mixed formatting: RTF to the rich-text model and back,
// and RTF to its plain text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"

namespace {

using namespace nv::rtf;

// A page of paragraphs whose runs change style every few words, with accented and
// non-Western text, colours, two fonts, bullets and alignments; its RTF is about 1 MB.
TRichText MixedPage() {
  // Beside the plain words are the characters RTF reserves (braces and the backslash), a tab, and
  // accented, Cyrillic and Japanese text, so the writer's escaping and the reader's decoding both
  // get work.
  const char* words[] = {"note",         "page",        "caf\u00E9",
                         "the",          "organiser",   "\u20AC12",
                         "{braces}",     "back\\slash", "\u041F\u0440\u0438\u0432\u0435\u0442",
                         "\u65E5\u672C", "tab\there",   "stra\u00DFe",
                         "quick",        "brown",       "fox"};
  TCharFormat formats[8];
  // Every format starts as Arial at 20 half-points (10 pt); formats[0] stays so, and the others
  // differ from it by the changes below.
  for (TCharFormat& f : formats) {
    f.fontName = "Arial";
    f.sizeHalfPoints = 20;
  }
  formats[1].bold = true;
  formats[2].italic = true;
  formats[3].underline = true;
  formats[4].colour = TColour{200, 0, 0};
  formats[5].fontName = "Courier New";
  formats[5].fontPitch = TFontPitch::Fixed;
  formats[6].bold = formats[6].italic = true;
  formats[6].sizeHalfPoints = 28;
  formats[7].strikeOut = true;
  // The seed is fixed and the standard defines this generator's output, so each run measures the
  // same page. Adding, removing or reordering a draw changes the page, and figures from before and
  // after can't be compared.
  std::mt19937 random(1);
  TRichText page;
  while (true) {
    for (int p = 0; p < 100; ++p) {
      TParagraph para;
      // One draw decides both bullet and alignment, so they never combine: of eight values, 0
      // gives a bullet, 1 centre, 2 right, and the other five a plain left-aligned paragraph.
      const unsigned kind = random() % 8;
      para.format.bullet = kind == 0;
      para.format.leftIndent = kind == 0 ? 200 : 0;
      para.format.firstLineIndent = kind == 0 ? -200 : 0;
      para.format.alignment = kind == 1   ? TAlignment::Centre
                              : kind == 2 ? TAlignment::Right
                                          : TAlignment::Left;
      // Gives 4 to 15 runs of 1 to 5 words each. Neighbouring runs may draw the same format.
      const int runs = 4 + static_cast<int>(random() % 12);
      for (int r = 0; r < runs; ++r) {
        TRun run{{}, formats[random() % 8]};
        const int count = 1 + static_cast<int>(random() % 5);
        for (int w = 0; w < count; ++w) {
          run.text += words[random() % std::size(words)];
          run.text += ' ';
        }
        para.runs.push_back(std::move(run));
      }
      page.paragraphs.push_back(std::move(para));
    }
    // Measured after each 100 paragraphs by writing the whole page, so the result is at least 1
    // MiB and may exceed it by part of a batch.
    if (WriteRtf(page).size() >= (1u << 20)) return page;
  }
}

const TRichText& Page() {
  static const TRichText page = MixedPage();
  return page;
}

// Calls Page() itself, so it works whichever benchmark runs first. The line end added after the
// RTF is part of what the readers are given and of the bytes counted.
const std::string& PageRtf() {
  static const std::string rtf = WriteRtf(Page()) + "\r\n";
  return rtf;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& rtf = PageRtf();
  for (auto _ : state) {
    // The model is destroyed at the end of each iteration, so its freeing is timed with the
    // reading.
    auto doc = ReadRtf(rtf);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

// The plain text of the page: read whole and taken from the rich text, and read text only.
void BM_ReadThenPlainText(benchmark::State& state) {
  const std::string& rtf = PageRtf();
  for (auto _ : state) {
    std::string text = PlainText(ReadPage(rtf));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadThenPlainText)->Unit(benchmark::kMillisecond);

// Reads the same bytes as BM_ReadThenPlainText, so the two rates can be compared directly.
void BM_ReadPageText(benchmark::State& state) {
  const std::string& rtf = PageRtf();
  for (auto _ : state) {
    std::string text = ReadPageText(rtf);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadPageText)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state) {
  const TRichText& page = Page();
  size_t size = 0;
  for (auto _ : state) {
    std::string rtf = WriteRtf(page);
    // Each iteration writes the same page, so the last size holds for them all when the rate is
    // worked out.
    size = rtf.size();
    benchmark::DoNotOptimize(rtf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) {
  const TRichText& page = Page();
  for (auto _ : state) {
    std::string text = PlainText(page);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

// A page in a code page that is not Windows-1252, so that every character goes through iconv.
void BM_ReadRtfCyrillic(benchmark::State& state) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}\\f0 ";
  // Whole paragraphs of 56 bytes are added, about 18,700 of them, so the text never stops inside
  // an escape or a bold stretch.
  while (rtf.size() < (1u << 20)) {
    rtf += "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\b \\'ec\\'e8\\'f0\\b0 , word\\par\r\n";
  }
  // Closes the group opened by {\rtf1, which the loop leaves open.
  rtf += "}";
  for (auto _ : state) {
    auto doc = ReadRtf(rtf);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtfCyrillic)->Unit(benchmark::kMillisecond);

}  // namespace
