// Reads a pass phrase from the controlling terminal (/dev/tty) with echo switched off, so that
// it is neither shown nor taken from a redirected standard input.
#pragma once

#include "tools/nvd/TNvdIo.h"

namespace nv::nvd {

class TTerminalPassPhrase final : public TPassPhraseSource {
 public:
  // None when the process has no controlling terminal, or on end of input. Echo is restored
  // before returning, and also when the program is interrupted while it waits.
  std::optional<std::string> Ask(const std::string& prompt) override;
};

}  // namespace nv::nvd
