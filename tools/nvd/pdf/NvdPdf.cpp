// nvd's PDF module: HTML laid out as PDF by Qt on its offscreen platform, so that no display is
// needed. Only the entry point is visible outside the module.
#include <QGuiApplication>
#include <iostream>
#include <type_traits>

#include "editor/print/HtmlPrint.h"
#include "tools/nvd/pdf/PdfAbi.h"

namespace {

// Qt's notes about the session (no runtime folder and the like) are no output of nvd.
void QuietQt(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << '\n';
}

int Render(const char* html, size_t htmlSize, const char* title, size_t titleSize,
           nvd_pdf_sink sink, void* context) {
  qInstallMessageHandler(QuietQt);
  char name[] = "nvd";
  char platformFlag[] = "-platform";
  char platform[] = "offscreen";
  char* argv[] = {name, platformFlag, platform, nullptr};
  int argc = 3;
  // The application lives for this one layout; Qt keeps argc and argv for as long.
  const QGuiApplication app(argc, argv);
  const QByteArray pdf = nv::HtmlToPdf(QString::fromUtf8(html, static_cast<qsizetype>(htmlSize)),
                                       QString::fromUtf8(title, static_cast<qsizetype>(titleSize)));
  if (pdf.isEmpty()) return 1;
  sink(context, pdf.constData(), static_cast<size_t>(pdf.size()));
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int nvd_pdf_render_v1(
    const char* html, size_t html_size, const char* title, size_t title_size, nvd_pdf_sink sink,
    void* context) {
  // No exception crosses into the caller.
  try {
    return Render(html, html_size, title, title_size, sink, context);
  } catch (...) {
    return 1;
  }
}

// The entry point has the type that nvd calls it by.
static_assert(std::is_same_v<decltype(&nvd_pdf_render_v1), nvd_pdf_render_v1_fn>);
