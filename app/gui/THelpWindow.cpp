/*
 * Shows the program's HTML help in a non-modal dialog filled by a text browser. ShowContents and
 * ShowContext both call Load, which gets the path from HelpFilePath and puts a message in the
 * browser when no file is there, so the window opens either way.
 */
#include "app/gui/THelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace nv {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent), fBrowser(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Norvane Help"));
  setModal(false);
  resize(560, 480);
  fBrowser->setObjectName(QStringLiteral("HelpBrowser"));
  fBrowser->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fBrowser);
}

QString THelpWindow::HelpFilePath(const QString& programDir) {
  const QString name = QStringLiteral("/Norvane.html");
  QString beside = programDir + name;
  if (QFileInfo::exists(beside)) return beside;
  // Returned without a check that it exists: Load tests the path again and names it in its
  // message.
  return QDir::cleanPath(programDir + QStringLiteral("/" NV_HELP_DIR_FROM_PROGRAM) + name);
}

QString THelpWindow::HelpFilePath() { return HelpFilePath(QCoreApplication::applicationDirPath()); }

bool THelpWindow::Load() {
  const QString path = HelpFilePath();
  if (!QFileInfo::exists(path)) {
    fBrowser->setHtml(
        QStringLiteral("<p>The help file %1 was not found.</p>").arg(path.toHtmlEscaped()));
    return false;
  }
  fBrowser->setSource(QUrl::fromLocalFile(path));
  return true;
}

void THelpWindow::ShowContents() {
  Load();
  show();
  raise();
  activateWindow();
}

void THelpWindow::ShowContext(int context) {
  // The result is kept because the not-found message has no "context-N" anchor to scroll to.
  const bool loaded = Load();
  show();
  raise();
  activateWindow();
  // Once shown, the page is laid out at the window's width and the topic can be found.
  if (loaded) fBrowser->scrollToAnchor(QStringLiteral("context-%1").arg(context));
}

QTextBrowser& THelpWindow::Browser() { return *fBrowser; }

}  // namespace nv
