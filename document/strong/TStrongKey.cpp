/*
 * Makes, opens and rewraps the data key of a strong document. Create and ChangePassPhrase both go
 * through Wrap, which derives a wrapping key from the pass phrase and seals the data key with it;
 * Unlock does the reverse from a decoded header. The data key stays the same through a change of
 * pass phrase, so only the header has to be replaced.
 */
#include "document/strong/TStrongKey.h"

#include <sodium.h>

namespace nv {

std::optional<TStrongHeader> TStrongKey::Wrap(const strong::TSecretBytes& dataKey,
                                              std::string_view passPhrase,
                                              const strong::TKdfParams& costs) {
  TStrongHeader header;
  header.costs = costs;
  strong::RandomBytes(header.salt, sizeof header.salt);
  strong::RandomBytes(header.wrapNonce.data(), header.wrapNonce.size());
  strong::TSecretBytes wrappingKey(0);
  if (!strong::DeriveKey(passPhrase, header.salt, costs, wrappingKey)) return std::nullopt;
  // The costs and salt must be in the header by now, as BoundBytes puts them under the tag and
  // Unlock builds the same bytes again.
  const std::vector<uint8_t> wrapped =
      strong::AeadSeal(strong::TKeyView(wrappingKey.data(), strong::kKeyBytes), header.wrapNonce,
                       std::span(dataKey.data(), dataKey.size()), header.BoundBytes());
  // The sealed result has to fit kWrappedBytes, key plus tag, since the copy checks no bounds.
  std::copy(wrapped.begin(), wrapped.end(), header.wrappedKey.begin());
  return header;
}

std::optional<TStrongKey> TStrongKey::Create(std::string_view passPhrase,
                                             const strong::TKdfParams& costs) {
  strong::TSecretBytes dataKey(strong::kKeyBytes);
  strong::RandomBytes(dataKey.data(), dataKey.size());
  std::optional<TStrongHeader> header = Wrap(dataKey, passPhrase, costs);
  if (!header) return std::nullopt;
  return TStrongKey(std::move(dataKey), *header, passPhrase);
}

TStrongKey::TUnlock TStrongKey::Unlock(const TStrongHeader& header, std::string_view passPhrase,
                                       std::optional<TStrongKey>& key) {
  // Emptied first, so that no failure leaves the caller with an earlier key.
  key.reset();
  strong::TSecretBytes wrappingKey(0);
  if (!strong::DeriveKey(passPhrase, header.salt, header.costs, wrappingKey)) {
    return TUnlock::NoMemory;
  }
  strong::TSecretBytes dataKey(strong::kKeyBytes);
  if (!strong::AeadOpen(strong::TKeyView(wrappingKey.data(), strong::kKeyBytes), header.wrapNonce,
                        header.wrappedKey, header.BoundBytes(),
                        std::span(dataKey.data(), dataKey.size()))) {
    return TUnlock::WrongPassPhrase;
  }
  // The constructor is private, so emplace is handed a finished key to move from.
  key.emplace(TStrongKey(std::move(dataKey), header, passPhrase));
  return TUnlock::Unlocked;
}

bool TStrongKey::ChangePassPhrase(std::string_view passPhrase, const strong::TKdfParams& costs) {
  // Wrapped into a local, so a failed derivation leaves header and pass phrase as a matching pair.
  std::optional<TStrongHeader> header = Wrap(fDataKey, passPhrase, costs);
  if (!header) return false;
  fHeader = *header;
  fPassPhrase = strong::TSecretBytes::Copy(passPhrase);
  return true;
}

bool TStrongKey::WrappedUnder(std::string_view passPhrase) const {
  // The sizes must agree first, because sodium_memcmp reads the same count from both sides.
  return passPhrase.size() == fPassPhrase.size() &&
         (passPhrase.empty() ||
          sodium_memcmp(passPhrase.data(), fPassPhrase.data(), passPhrase.size()) == 0);
}

bool TStrongKey::EnsureWrappedUnder(std::string_view passPhrase, const strong::TKdfParams& costs) {
  // When the phrase already matches, `costs` is ignored and the header keeps its old costs and
  // salt.
  return WrappedUnder(passPhrase) || ChangePassPhrase(passPhrase, costs);
}

}  // namespace nv
