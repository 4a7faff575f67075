// The text rule at the GUI's edge: 8-bit system text to QString and back.
#pragma once

#include <QString>
#include <string>

#include "platform/text/AnsiText.h"

namespace nv::text {

inline QString FromAnsi(const std::string& bytes) {
  return QString::fromStdString(AnsiToUtf8(bytes));
}

inline std::string ToAnsi(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

}  // namespace nv::text
