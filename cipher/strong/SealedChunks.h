// Sealing a long byte string in authenticated chunks (libsodium's secret stream, built on
// XChaCha20-Poly1305): every chunk has its own tag, the chunks are chained so that none can be
// dropped, repeated or moved, and the last one is marked, so that a cut stream is found too.
//
//   sealed = chunk-size:u32le  stream-header:24  chunk{1..}
//   chunk  = 17 bytes of overhead + chunk-size plain bytes; the last chunk carries 0..chunk-size
//            plain bytes and the final mark
//
// Each chunk's additional data is "NVSEAL" and the chunk size, so the size cannot be changed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "cipher/strong/Aead.h"
#include "cipher/strong/TWipedBytes.h"

namespace nv::strong {

struct TSecretStreamState;

constexpr uint32_t kDefaultChunkBytes = 64 * 1024;
constexpr uint32_t kMaxChunkBytes = 16 * 1024 * 1024;

// Seals plain bytes given in pieces of any size; the chunks do not depend on how they were cut.
class TChunkSealer {
 public:
  // REQUIRES: 1 <= chunkSize <= kMaxChunkBytes.
  explicit TChunkSealer(TKeyView key, uint32_t chunkSize = kDefaultChunkBytes);
  ~TChunkSealer();
  TChunkSealer(const TChunkSealer&) = delete;
  TChunkSealer& operator=(const TChunkSealer&) = delete;

  void Append(std::span<const uint8_t> plain);
  // Seals what is left as the final chunk and returns the whole sealed string. Call once.
  std::vector<uint8_t> Finish();

 private:
  void SealChunk(std::span<const uint8_t> plain, bool final);

  std::unique_ptr<TSecretStreamState> fState;
  uint32_t fChunkSize;
  TWipedBytes fPending;
  std::vector<uint8_t> fSealed;
};

// The whole of `plain` sealed at once.
std::vector<uint8_t> SealChunks(TKeyView key, std::span<const uint8_t> plain,
                                uint32_t chunkSize = kDefaultChunkBytes);

// Unseals a string of SealChunks into `plain`. False, with `plain` empty, when any chunk fails its
// tag, the chunk size is out of range, a chunk is missing at the end or bytes follow the final
// chunk: the string is damaged (or was sealed under another key).
bool UnsealChunks(TKeyView key, std::span<const uint8_t> sealed, TWipedBytes& plain);

}  // namespace nv::strong
