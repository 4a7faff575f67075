// Pages with large objects in the pane: a page holding a 5 MB PNG picture and a page holding a
// table of 200 rows, opened into a QTextDocument (RTF -> model -> document) and saved back
// (document -> model -> RTF), beside Qt's own setHtml and toHtml of the same content. The
// picture reaches Qt's document as a data URI, which Qt decodes only when the document is laid
// out, so the open is also timed with a layout on both sides.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/gui/RichTextDocument.h"
#include "editor/rtf/RtfWriter.h"

namespace {

using namespace nv::rtf;

// A PNG of noise, which does not compress, of at least `bytes` bytes.
std::string NoisePng(size_t bytes) {
  const int side = static_cast<int>(std::sqrt(bytes / 3.0)) + 1;
  QImage image(side, side, QImage::Format_RGB888);
  QRandomGenerator random(7);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int i = 0; i < image.bytesPerLine() / 4; ++i) line[i] = random.generate();
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 100);
  return std::string(png.constData(), static_cast<size_t>(png.size()));
}

struct TPage {
  std::string rtf;
  QString html;
};

TPage PicturePage() {
  const std::string png = NoisePng(5 << 20);
  const QImage image =
      QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
  TRichText page;
  auto object =
      std::make_shared<TObject>(TObject{.kind = "pict",
                                        .picture = TPicture{.format = TPictureFormat::Png,
                                                            .data = png,
                                                            .pixelWidth = image.width(),
                                                            .pixelHeight = image.height()}});
  page.paragraphs.push_back({{}, {{"A picture: ", {}}, {"", {}, object}, {" and after.", {}}}});
  const QByteArray base64 = QByteArray(png.data(), static_cast<qsizetype>(png.size())).toBase64();
  const QString html = QStringLiteral(
                           "<p>A picture: <img src=\"data:image/png;base64,%1\" "
                           "width=\"%2\" height=\"%3\"> and after.</p>")
                           .arg(QString::fromLatin1(base64))
                           .arg(image.width())
                           .arg(image.height());
  // What Qt's document holds of the picture it is given as a data URI, once laid out (the
  // encoded bytes are decoded only when the picture is first painted).
  QTextDocument qt;
  qt.setHtml(html);
  qt.setTextWidth(800);
  qt.documentLayout()->documentSize();
  const QVariant shown =
      qt.resource(QTextDocument::ImageResource,
                  QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(base64)));
  std::fprintf(stderr, "picture page: PNG %zu bytes, %dx%d, RTF %zu bytes; Qt holds: %s\n",
               png.size(), image.width(), image.height(), WriteRtf(page).size(),
               shown.isValid() ? shown.typeName() : "nothing");
  return {WriteRtf(page), html};
}

TPage TablePage() {
  constexpr int kRows = 200;
  constexpr int kColumns = 4;
  TRichText page;
  QString html = QStringLiteral("<table border=\"1\">");
  for (int r = 0; r < kRows; ++r) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < kColumns; ++c) {
      const std::string text = "row " + std::to_string(r) + " cell " + std::to_string(c);
      TParagraph para;
      para.format.inTable = true;
      para.runs.push_back({text, {}});
      para.tableEnd.cell = true;
      if (c == kColumns - 1) {
        para.tableEnd.row = true;
        para.tableEnd.cellEdges = {2000, 4000, 6000, 8000};
      }
      page.paragraphs.push_back(std::move(para));
      html += QStringLiteral("<td width=\"133\">%1</td>").arg(QString::fromStdString(text));
    }
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");
  page.paragraphs.push_back({{}, {{"after the table", {}}}});
  return {WriteRtf(page), html};
}

const TPage& Picture() {
  static const TPage page = PicturePage();
  return page;
}
const TPage& Table() {
  static const TPage page = TablePage();
  return page;
}

void Layout(QTextDocument& doc) {
  doc.setTextWidth(800);
  benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
}

template <const TPage& (*Page)(), bool kLayout>
void BM_Open(benchmark::State& state) {
  for (auto _ : state) {
    QTextDocument doc;
    nv::editor::FillDocumentFromPage(doc, Page().rtf);
    if (kLayout) Layout(doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
}

template <const TPage& (*Page)(), bool kLayout>
void BM_QtSetHtml(benchmark::State& state) {
  for (auto _ : state) {
    QTextDocument doc;
    doc.setHtml(Page().html);
    if (kLayout) Layout(doc);
    benchmark::DoNotOptimize(doc.characterCount());
  }
}

template <const TPage& (*Page)()>
void BM_Save(benchmark::State& state) {
  QTextDocument doc;
  nv::editor::FillDocumentFromPage(doc, Page().rtf);
  for (auto _ : state) benchmark::DoNotOptimize(nv::editor::DocumentToRtf(doc));
}

template <const TPage& (*Page)()>
void BM_QtToHtml(benchmark::State& state) {
  QTextDocument doc;
  doc.setHtml(Page().html);
  for (auto _ : state) benchmark::DoNotOptimize(doc.toHtml());
}

BENCHMARK(BM_Open<Picture, false>)->Name("Picture/Open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml<Picture, false>)->Name("Picture/QtSetHtml")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open<Picture, true>)->Name("Picture/OpenAndLayOut")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml<Picture, true>)
    ->Name("Picture/QtSetHtmlAndLayOut")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save<Picture>)->Name("Picture/Save")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtToHtml<Picture>)->Name("Picture/QtToHtml")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open<Table, false>)->Name("Table/Open")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml<Table, false>)->Name("Table/QtSetHtml")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open<Table, true>)->Name("Table/OpenAndLayOut")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml<Table, true>)
    ->Name("Table/QtSetHtmlAndLayOut")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save<Table>)->Name("Table/Save")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtToHtml<Table>)->Name("Table/QtToHtml")->Unit(benchmark::kMillisecond);

}  // namespace
