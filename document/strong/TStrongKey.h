// The key of an open strong document: its random data key in guarded memory, and the key block
// that holds it wrapped under the pass phrase. A new pass phrase wraps the same data key again.
#pragma once

#include <optional>
#include <string_view>

#include "cipher/strong/Aead.h"
#include "cipher/strong/TSecretBytes.h"
#include "document/strong/StrongHeader.h"

namespace nv {

class TStrongKey {
 public:
  // A new random data key wrapped under `passPhrase` with a new salt. Empty when the key
  // derivation fails (the memory its costs ask for cannot be had).
  static std::optional<TStrongKey> Create(std::string_view passPhrase,
                                          const strong::TKdfParams& costs);

  enum class TUnlock { Unlocked, WrongPassPhrase, NoMemory };
  // Unwraps the data key of `header` with `passPhrase`: WrongPassPhrase when the wrapped key's
  // tag does not match (the header's own check value having passed, this is the pass phrase).
  static TUnlock Unlock(const TStrongHeader& header, std::string_view passPhrase,
                        std::optional<TStrongKey>& key);

  // Wraps the same data key under `passPhrase` with a new salt and the given costs; the sealed
  // contents need no change. False, with the key as it was, when the derivation fails.
  bool ChangePassPhrase(std::string_view passPhrase, const strong::TKdfParams& costs);

  // True when `passPhrase` is the one the data key is wrapped under (compared in constant time
  // with a copy kept in guarded memory).
  bool WrappedUnder(std::string_view passPhrase) const;
  // Wraps the key under `passPhrase` unless it already is; false when the derivation fails.
  bool EnsureWrappedUnder(std::string_view passPhrase, const strong::TKdfParams& costs);

  const TStrongHeader& Header() const { return fHeader; }
  strong::TKeyView DataKey() const { return strong::TKeyView(fDataKey.data(), strong::kKeyBytes); }

 private:
  TStrongKey(strong::TSecretBytes dataKey, TStrongHeader header, std::string_view passPhrase)
      : fDataKey(std::move(dataKey)),
        fHeader(header),
        fPassPhrase(strong::TSecretBytes::Copy(passPhrase)) {}
  static std::optional<TStrongHeader> Wrap(const strong::TSecretBytes& dataKey,
                                           std::string_view passPhrase,
                                           const strong::TKdfParams& costs);

  strong::TSecretBytes fDataKey;
  TStrongHeader fHeader;
  strong::TSecretBytes fPassPhrase;
};

}  // namespace nv
