#include "app/gui/SecretText.h"

#include <atomic>

namespace nv {

void WipeSecret(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  text.clear();
}

void WipeSecret(QString& text) {
  if (!text.isEmpty()) {
    text.detach();
    QChar* p = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) p[i] = QChar(0);
  }
  text.clear();
}

}  // namespace nv
