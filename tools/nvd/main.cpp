// nvd: the command-line companion of Norvane.
#include <iostream>
#include <string>
#include <vector>

#include "tools/nvd/Nvd.h"
#include "tools/nvd/TTerminalPassPhrase.h"

#ifdef NVD_PDF
#include <QGuiApplication>
#include <memory>

#include "editor/print/HtmlPrint.h"

namespace {

// Qt's notes about the session (no runtime folder and the like) are no output of nvd.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << '\n';
}

// PDF is laid out by Qt on its offscreen platform, so no display is needed; Qt starts only
// for a PDF export.
class TPdfRenderer {
 public:
  std::optional<std::string> operator()(const std::string& html, const std::string& title) {
    if (!fApp) {
      qInstallMessageHandler(QuietQt);
      fApp = std::make_unique<QGuiApplication>(fArgc, fArgv);
    }
    const QByteArray pdf =
        nv::HtmlToPdf(QString::fromStdString(html), QString::fromStdString(title));
    if (pdf.isEmpty()) return std::nullopt;
    return pdf.toStdString();
  }

 private:
  char fName[4] = "nvd";
  char fPlatformFlag[10] = "-platform";
  char fPlatform[10] = "offscreen";
  char* fArgv[4] = {fName, fPlatformFlag, fPlatform, nullptr};
  int fArgc = 3;
  std::unique_ptr<QGuiApplication> fApp;
};

}  // namespace
#endif

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  nv::nvd::TTerminalPassPhrase terminal;
  nv::nvd::TNvdIo io{std::cout, std::cerr, terminal};
#ifdef NVD_PDF
  TPdfRenderer pdf;
  io.renderPdf = [&pdf](const std::string& html, const std::string& title) {
    return pdf(html, title);
  };
#endif
  return nv::nvd::RunNvd(args, io);
}
