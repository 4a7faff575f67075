/*
 * Tries folders in order of preference and returns the first that exists, ending with the home
 * folder, which is not checked.
 */
#include "platform/widgets/StartFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nv {

QString StartFolder(const QString& documentPath, const QString& chosen) {
  if (!documentPath.isEmpty()) {
    // Works on the path alone, so the file itself need not exist.
    QString folder = QFileInfo(documentPath).absolutePath();
    if (QFileInfo(folder).isDir()) return folder;
  }
  if (!chosen.isEmpty() && QFileInfo(chosen).isDir()) return chosen;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace nv
