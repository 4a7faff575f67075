// Program entry: one application, one main window, one message loop.
#include <QApplication>

#include "app/TfrmDocView.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Norvane"));
  QApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
  nv::TfrmDocView window(QApplication::arguments());
  window.show();
  return QApplication::exec();
}
