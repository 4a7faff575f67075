/*
 * Empties strings after overwriting them: std::string through SecureWipe, QString by zeroing each
 * character of its detached buffer.
 */
#include "app/gui/SecretText.h"

#include "cipher/SecureWipe.h"

namespace nv {

void WipeSecret(std::string& text) { SecureWipe(text); }

void WipeSecret(QString& text) {
  if (!text.isEmpty()) {
    text.detach();
    QChar* p = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) p[i] = QChar(0);
  }
  text.clear();
}

}  // namespace nv
