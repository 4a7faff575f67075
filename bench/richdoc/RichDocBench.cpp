// The page pane's conversion against Qt's own HTML import and export of the same content:
// reading a 1 MB page (RTF -> model -> QTextDocument) against QTextDocument::setHtml, and
// writing it back (QTextDocument -> model -> RTF) against QTextDocument::toHtml.
// Neither side lays the document out, so the figures compare the conversions alone.
#include <benchmark/benchmark.h>

#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/gui/RichTextDocument.h"
#include "editor/rtf/RtfReader.h"
#include "editor/rtf/RtfWriter.h"

namespace {

using namespace nv::rtf;

// A page of about `bytes` bytes of RTF: paragraphs of mixed runs (styles, colours, faces and
// sizes), centred and bulleted paragraphs, line breaks, tabs and some Greek text.
TRichText MixedPage(size_t bytes) {
  TCharFormat plain;
  TCharFormat bold = plain;
  bold.bold = true;
  TCharFormat italicRed = plain;
  italicRed.italic = true;
  italicRed.colour = TColour{200, 30, 30};
  TCharFormat arial;
  arial.fontName = "Arial";
  arial.fontFamily = TFontFamily::Swiss;
  arial.sizeHalfPoints = 20;
  TCharFormat courier;
  courier.fontName = "Courier New";
  courier.fontFamily = TFontFamily::Modern;
  courier.fontPitch = TFontPitch::Fixed;
  courier.underline = true;
  // Copied after the Arial fields are set, so this format is Arial at 20 half-points (10 pt) too,
  // with only the strike-out and the colour added.
  TCharFormat struckBlue = arial;
  struckBlue.strikeOut = true;
  struckBlue.colour = TColour{20, 40, 220};
  // Indexed by k % 8 together with the words, so the order pairs each text with one format; plain
  // fills three of the eight places.
  const TCharFormat formats[] = {plain, bold, plain, italicRed, arial, courier, plain, struckBlue};
  const std::string words[] = {"The quick brown fox ",
                               "jumps over the lazy dog; ",
                               "notes\tin columns ",
                               "\xce\xb1\xce\xb2\xce\xb3 \xce\xb4\xce\xad\xce\xbb\xcf\x84\xce\xb1 ",
                               "line one" + std::string(kLineBreak) + "line two ",
                               "caf\xc3\xa9 cr\xc3\xa8me ",
                               "1234567890 ",
                               "end of a clause, "};

  TRichText page;
  size_t n = 0;
  // The size is tested only between batches of 200 paragraphs, so the page ends at or somewhat
  // above `bytes`. Each test writes the whole page again, which is affordable because the fixture
  // builds it once, before any figure is taken from it.
  while (WriteRtf(page).size() < bytes) {
    // n runs on across the batches, so the patterns below do not restart with each batch.
    for (int p = 0; p < 200; ++p, ++n) {
      TParagraph para;
      // The two remainders are independent: paragraph 3 is centred, paragraph 1 is bulleted, and
      // paragraph 31 is both (31 % 7 = 3, 31 % 5 = 1).
      if (n % 7 == 3) para.format.alignment = TAlignment::Centre;
      if (n % 5 == 1) {
        para.format.bullet = true;
        para.format.leftIndent = 200;
        para.format.firstLineIndent = -200;
      }
      const size_t runs = 3 + n % 6;
      for (size_t r = 0; r < runs; ++r) {
        // Steps the starting place by 3 for each paragraph, so neighbours begin with different
        // runs. For n = 1, r = 0, k is 3: the Greek words followed by words[6], the digits, in
        // italic red.
        const size_t k = n * 3 + r;
        para.runs.push_back(TRun{words[k % 8] + words[(k + 3) % 8], formats[k % 8]});
      }
      page.paragraphs.push_back(std::move(para));
    }
  }
  return page;
}

// The same page as compact hand-written HTML, kinder to Qt's importer than its own verbose
// output.
std::string CompactHtml(const TRichText& page) {
  std::string out = "<html><body>";
  bool inList = false;
  for (const TParagraph& para : page.paragraphs) {
    // A list tag is written only where the bullet state changes, so consecutive bulleted
    // paragraphs share one list. In a page from MixedPage bullets fall on n = 1, 6, 11 and so on,
    // which gives lists of a single item.
    if (para.format.bullet != inList) {
      out += para.format.bullet ? "<ul>" : "</ul>";
      inList = para.format.bullet;
    }
    // The tag stays open here so that the alignment can still be added as an attribute; the style
    // line closes it.
    out += inList ? "<li" : "<p";
    if (para.format.alignment == TAlignment::Centre) out += " align=center";
    // Without pre-wrap HTML folds tabs and runs of spaces into one space, and the text would no
    // longer match the document's in the fixture's check.
    out += " style=\"white-space:pre-wrap\">";
    for (const TRun& run : para.runs) {
      const TCharFormat& f = run.format;
      std::string style;
      if (!f.fontName.empty()) style += "font-family:'" + f.fontName + "';";
      // Four characters of the decimal text are enough for sizes below 100 pt: 20 half-points give
      // "10.000000", cut to "10.0".
      style += "font-size:" + std::to_string(f.sizeHalfPoints / 2.0).substr(0, 4) + "pt;";
      if (f.bold) style += "font-weight:700;";
      if (f.italic) style += "font-style:italic;";
      // Both lines go into one declaration, since a second text-decoration in the same style would
      // replace the first.
      if (f.underline || f.strikeOut) {
        style += std::string("text-decoration:") + (f.underline ? " underline" : "") +
                 (f.strikeOut ? " line-through" : "") + ";";
      }
      if (f.colour) {
        // Room for '#', six hex digits and the terminating zero; red 200, green 30, blue 30
        // becomes #c81e1e.
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", f.colour->red, f.colour->green,
                      f.colour->blue);
        style += std::string("color:") + hex + ";";
      }
      out += "<span style=\"" + style + "\">";
      for (size_t i = 0; i < run.text.size(); ++i) {
        const char c = run.text[i];
        // Tested before the single characters because the break is a sequence of three bytes. Near
        // the end of the text compare() takes just the bytes that remain, so it cannot match there
        // or read past the end. The loop's own step adds the third byte to the two skipped here.
        if (run.text.compare(i, 3, kLineBreak) == 0) {
          out += "<br/>";
          i += 2;
        } else if (c == '<') {
          out += "&lt;";
        } else if (c == '>') {
          out += "&gt;";
        } else if (c == '&') {
          out += "&amp;";
        } else {
          // Other UTF-8 sequences are copied a byte at a time and arrive unchanged.
          out += c;
        }
      }
      out += "</span>";
    }
    out += inList ? "</li>" : "</p>";
  }
  // Closes the list when the last paragraph is bulleted, as no later paragraph is left to do it.
  if (inList) out += "</ul>";
  return out + "</body></html>";
}

// Holds one page in the forms the benchmarks read, all derived from a single MixedPage. The
// verbose HTML comes from a QTextDocument filled from the RTF, while the compact HTML is made
// straight from the model, so the check in the constructor compares two separate routes.
struct Fixture {
  std::string rtf;
  std::string html;         // what QTextDocument::toHtml makes of the page
  std::string compactHtml;  // the page as compact HTML
  Fixture() {
    const TRichText page = MixedPage(1 << 20);
    rtf = WriteRtf(page);
    QTextDocument doc;
    nv::editor::FillDocumentFromPage(doc, rtf);
    html = doc.toHtml().toStdString();
    compactHtml = CompactHtml(page);
    // Every form holds the same text, or the comparison would mean nothing.
    QTextDocument fromHtml, fromCompact;
    fromHtml.setHtml(QString::fromStdString(html));
    fromCompact.setHtml(QString::fromStdString(compactHtml));
    // Compares the text alone; differences in fonts, colours, alignment or lists pass unnoticed.
    if (fromHtml.toPlainText() != doc.toPlainText() ||
        fromCompact.toPlainText() != doc.toPlainText()) {
      std::fprintf(stderr, "the HTML forms of the page differ from its RTF form\n");
      // Ends the whole process, so no benchmark can report figures for pages that differ.
      std::abort();
    }
  }
};

// The fixture is built at the first call and shared from then on. A caller that asks for it ahead
// of its timed loop keeps the building out of its figures.
const Fixture& Page() {
  static const Fixture fixture;
  return fixture;
}

// One document serves all iterations, so from the second one on the call meets a document that
// already holds the page.
void BM_ReadPageIntoDocument(benchmark::State& state) {
  const std::string& rtf = Page().rtf;
  QTextDocument doc;
  for (auto _ : state) {
    nv::editor::FillDocumentFromPage(doc, rtf);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  // The rate counts RTF bytes, while the HTML benchmarks count HTML bytes; compare the times per
  // iteration, not the rates.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadPageIntoDocument)->Unit(benchmark::kMillisecond);

void BM_QtSetHtml(benchmark::State& state) {
  // Converted to a QString before the loop, so decoding the UTF-8 is not timed.
  const QString html = QString::fromStdString(Page().html);
  QTextDocument doc;
  for (auto _ : state) {
    doc.setHtml(html);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().html.size()));
}
BENCHMARK(BM_QtSetHtml)->Unit(benchmark::kMillisecond);

void BM_QtSetCompactHtml(benchmark::State& state) {
  const QString html = QString::fromStdString(Page().compactHtml);
  QTextDocument doc;
  for (auto _ : state) {
    doc.setHtml(html);
    benchmark::DoNotOptimize(doc.characterCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().compactHtml.size()));
}
BENCHMARK(BM_QtSetCompactHtml)->Unit(benchmark::kMillisecond);

// The document is filled once, untimed. The string is destroyed inside the loop, so freeing it is
// part of the figure.
void BM_WriteDocumentRtf(benchmark::State& state) {
  QTextDocument doc;
  nv::editor::FillDocumentFromPage(doc, Page().rtf);
  for (auto _ : state) {
    std::string rtf = nv::editor::DocumentToRtf(doc);
    benchmark::DoNotOptimize(rtf.data());
  }
}
BENCHMARK(BM_WriteDocumentRtf)->Unit(benchmark::kMillisecond);

// Starts from a document filled the same way as in BM_WriteDocumentRtf, so both exports work from
// the same content.
void BM_QtToHtml(benchmark::State& state) {
  QTextDocument doc;
  nv::editor::FillDocumentFromPage(doc, Page().rtf);
  for (auto _ : state) {
    QString html = doc.toHtml();
    benchmark::DoNotOptimize(html.data());
  }
}
BENCHMARK(BM_QtToHtml)->Unit(benchmark::kMillisecond);

// The steps of the two conversions, to see where the time goes.
void BM_StepReadRtf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadRtf(Page().rtf));
}
BENCHMARK(BM_StepReadRtf)->Unit(benchmark::kMillisecond);

void BM_StepFillDocument(benchmark::State& state) {
  // The RTF is parsed before the loop, leaving only the step from model to document in the figure.
  const TRichText page = *ReadRtf(Page().rtf);
  QTextDocument doc;
  for (auto _ : state) {
    nv::editor::FillDocument(doc, page);
    benchmark::DoNotOptimize(doc.characterCount());
  }
}
BENCHMARK(BM_StepFillDocument)->Unit(benchmark::kMillisecond);

void BM_StepDocumentToRichText(benchmark::State& state) {
  QTextDocument doc;
  nv::editor::FillDocumentFromPage(doc, Page().rtf);
  for (auto _ : state) benchmark::DoNotOptimize(nv::editor::DocumentToRichText(doc));
}
BENCHMARK(BM_StepDocumentToRichText)->Unit(benchmark::kMillisecond);

void BM_StepWriteRtf(benchmark::State& state) {
  QTextDocument doc;
  nv::editor::FillDocumentFromPage(doc, Page().rtf);
  // Takes the model from the document rather than from MixedPage, so WriteRtf gets the same input
  // here as it does when a document is saved.
  const TRichText page = nv::editor::DocumentToRichText(doc);
  for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(page));
}
BENCHMARK(BM_StepWriteRtf)->Unit(benchmark::kMillisecond);

}  // namespace
