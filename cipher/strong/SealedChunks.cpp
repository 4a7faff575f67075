/*
 * Seals a byte string as a chain of authenticated chunks and opens it again. The sealer collects
 * plain bytes in a buffer of one chunk, pushes full chunks through one running libsodium stream
 * state, and marks the last one when finished. Opening replays the same state from the stored
 * header, so chunks must be read in the order they were written. Both sides build the same
 * additional data from the chunk size.
 */
#include "cipher/strong/SealedChunks.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace nv::strong {

namespace {

constexpr size_t kOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr size_t kStreamHeader = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr size_t kPrefix = 4 + kStreamHeader;
// Listed as single characters so that sizeof gives 6, without a terminating zero.
constexpr uint8_t kDomain[] = {'N', 'V', 'S', 'E', 'A', 'L'};

using TAdditional = std::array<uint8_t, sizeof kDomain + 4>;

// The domain and the size in little-endian order, 10 bytes in all. For a chunk size of 65536 the
// last four are 00 00 01 00.
TAdditional Additional(uint32_t chunkSize) {
  TAdditional ad{};
  std::copy(std::begin(kDomain), std::end(kDomain), ad.begin());
  for (int i = 0; i < 4; ++i) ad[sizeof kDomain + i] = static_cast<uint8_t>(chunkSize >> (8 * i));
  return ad;
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

struct TSecretStreamState {
  crypto_secretstream_xchacha20poly1305_state state;
  // The state holds key material; wiping it here covers early returns and exceptions too.
  ~TSecretStreamState() { sodium_memzero(&state, sizeof state); }
};

TChunkSealer::TChunkSealer(TKeyView key, uint32_t chunkSize)
    : fState(std::make_unique<TSecretStreamState>()), fChunkSize(chunkSize) {
  RequireSodium();
  if (chunkSize == 0 || chunkSize > kMaxChunkBytes) {
    throw std::invalid_argument("chunk size out of range");
  }
  fSealed.resize(kPrefix);
  for (int i = 0; i < 4; ++i) fSealed[i] = static_cast<uint8_t>(chunkSize >> (8 * i));
  // Writes the random stream header into bytes 4 to 27, behind the chunk size.
  crypto_secretstream_xchacha20poly1305_init_push(&fState->state, fSealed.data() + 4, key.data());
  // Append never holds more than one chunk, so this buffer does not grow again.
  fPending.reserve(chunkSize);
}

// Defined here because unique_ptr needs the complete TSecretStreamState to delete it.
TChunkSealer::~TChunkSealer() = default;

void TChunkSealer::SealChunk(std::span<const uint8_t> plain, bool final) {
  const TAdditional ad = Additional(fChunkSize);
  const size_t at = fSealed.size();
  fSealed.resize(at + plain.size() + kOverhead);
  crypto_secretstream_xchacha20poly1305_push(
      &fState->state, fSealed.data() + at, nullptr, plain.data(), plain.size(), ad.data(),
      ad.size(),
      final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
            : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

void TChunkSealer::Append(std::span<const uint8_t> plain) {
  while (!plain.empty()) {
    // A full chunk waits until more follows: the last chunk must be the one that is marked.
    if (fPending.size() == fChunkSize) {
      SealChunk(fPending, false);
      fPending.clear();
    }
    // At least 1, because a full buffer was just emptied and the constructor refuses a chunk size
    // of 0; otherwise the loop would not end. With chunks of 4, 10 bytes seal two chunks and leave
    // 2 pending.
    const size_t take = std::min<size_t>(plain.size(), fChunkSize - fPending.size());
    fPending.insert(fPending.end(), plain.begin(), plain.begin() + take);
    plain = plain.subspan(take);
  }
}

std::vector<uint8_t> TChunkSealer::Finish() {
  // Also runs with nothing pending: an empty text becomes 28 + 17 = 45 bytes.
  SealChunk(fPending, true);
  fPending.clear();
  return std::move(fSealed);
}

std::vector<uint8_t> SealChunks(TKeyView key, std::span<const uint8_t> plain, uint32_t chunkSize) {
  TChunkSealer sealer(key, chunkSize);
  sealer.Append(plain);
  return sealer.Finish();
}

bool UnsealChunks(TKeyView key, std::span<const uint8_t> sealed, TWipedBytes& plain) {
  RequireSodium();
  plain.clear();
  if (sealed.size() < kPrefix) return false;
  const uint32_t chunkSize = ReadU32(sealed.data());
  if (chunkSize == 0 || chunkSize > kMaxChunkBytes) return false;
  TSecretStreamState state;
  if (crypto_secretstream_xchacha20poly1305_init_pull(&state.state, sealed.data() + 4,
                                                      key.data()) != 0) {
    return false;
  }
  const TAdditional ad = Additional(chunkSize);
  // Every chunk adds its overhead, so the plain text is shorter than the sealed string.
  plain.reserve(sealed.size() - kPrefix);
  size_t at = kPrefix;
  for (;;) {
    const size_t length = std::min<size_t>(sealed.size() - at, chunkSize + kOverhead);
    // A string cut exactly between two chunks arrives here with length 0, without having met the
    // final mark.
    if (length < kOverhead) break;
    const size_t out = plain.size();
    plain.resize(out + length - kOverhead);
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&state.state, plain.data() + out, nullptr, &tag,
                                                   sealed.data() + at, length, ad.data(),
                                                   ad.size()) != 0) {
      break;
    }
    at += length;
    if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
      // Catches bytes behind a full-sized final chunk. Behind a shorter one they are read as part
      // of it, and its tag fails.
      if (at == sealed.size()) return true;
      break;
    }
    // SealChunk writes no other tags, so libsodium's push and rekey tags are refused.
    if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE) break;
  }
  plain.clear();
  return false;
}

}  // namespace nv::strong
