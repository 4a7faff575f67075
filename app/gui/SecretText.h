// Wiping pass phrases held in memory once they are no longer needed.
#pragma once

#include <QString>
#include <string>

namespace nv {

// Overwrites the characters of `text` before emptying it.
void WipeSecret(std::string& text);
void WipeSecret(QString& text);

}  // namespace nv
