// Program entry: one application, one main window, one message loop.
#include "app/TDocumentCommands.h"
#include "app/TGuardedApplication.h"
#include "app/TfrmDocView.h"
#include "platform/widgets/ColourScheme.h"

int main(int argc, char** argv) {
  nv::TGuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Norvane"));
  QApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
  // Light or dark as the desktop asks, before the window exists.
  new nv::TColourSchemeFollower(app);
  // The command line as the system's bytes: a path need not be valid in the locale's encoding.
  nv::TfrmDocView window(std::vector<std::string>(argv, argv + argc));
  // Changes that a run which ended without saving them left in recovery copies, offered once
  // the window has read the document of its command line.
  QObject::connect(&window, &nv::TfrmDocView::StartFinished, &window,
                   [&window] { window.Commands().OfferRecovery(); });
  window.show();
  return QApplication::exec();
}
