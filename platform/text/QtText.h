// The text rule at the GUI's edge: 8-bit system text to QString and back.
#pragma once

#include <QFile>
#include <QString>
#include <string>

#include "platform/text/AnsiText.h"

namespace nv::text {

inline QString FromAnsi(const std::string& bytes) {
  return QString::fromStdString(AnsiToUtf8(bytes));
}

inline std::string ToAnsi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

// A path as the system's bytes and back, in the file-name encoding of the locale.
inline std::string PathToSystem(const QString& path) {
  return QFile::encodeName(path).toStdString();
}
inline QString PathFromSystem(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace nv::text
