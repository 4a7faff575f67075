// Where a file dialog opens: beside the current document, else in a folder the user chose,
// else in the user's documents folder.
#pragma once

#include <QString>

namespace nv {

// The folder of `documentPath` when it names a file in an existing folder; else `chosen` when
// that folder exists; else the user's documents folder (the home folder where it has none).
QString StartFolder(const QString& documentPath, const QString& chosen = QString());

}  // namespace nv
