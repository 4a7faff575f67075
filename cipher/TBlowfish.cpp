/*
 * Encrypts and decrypts text with the Blowfish block cipher in ECB, CBC, CFB or OFB mode,
 * optionally writing the ciphertext as printable characters. Setting a key rebuilds the P array
 * and S-boxes from their published start values, and these tables then drive the sixteen rounds
 * behind both directions. Text is padded to whole 8-byte blocks and changed in place in a private
 * buffer. FeedbackRegister links one block to the next and keeps its state between calls, so a
 * separate text needs SetInitVector again before it, on both sides. A key must be set first, and
 * an init vector too for the modes other than ECB.
 */
#include "cipher/TBlowfish.h"

#include <cstring>

#include "cipher/BlowfishTables.h"
#include "cipher/SecureWipe.h"

namespace nv {

namespace {

constexpr size_t kBlock = 8;
constexpr char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Big-endian whatever the processor: bytes 01 02 03 04 load as 0x01020304.
uint32_t LoadBE(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void StoreBE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void Xor8(uint8_t* dst, const uint8_t* src) {
  for (size_t i = 0; i < kBlock; ++i) dst[i] ^= src[i];
}

// The inverse of kAlphabet, built at compile time. Characters outside the alphabet keep the value
// 0, the same as '+', so decoding never rejects them.
struct DecodeTable {
  uint8_t value[256] = {};
  constexpr DecodeTable() {
    for (int i = 0; i < 64; ++i)
      value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  }
};
constexpr DecodeTable kDecode;

}  // namespace

TBlowfish::TBlowfish() { InitTables(); }

// fExpandedFrom holds the cycled key bytes themselves, so it needs wiping as much as the tables
// made from them.
TBlowfish::~TBlowfish() {
  SecureWipe(SBoxes, sizeof SBoxes);
  SecureWipe(PArray, sizeof PArray);
  SecureWipe(fExpandedFrom, sizeof fExpandedFrom);
  SecureWipe(FeedbackRegister, sizeof FeedbackRegister);
  SecureWipe(Keystream, sizeof Keystream);
}

void TBlowfish::InitTables() {
  std::memcpy(PArray, blowfish::kInitialPArray, sizeof PArray);
  std::memcpy(SBoxes, blowfish::kInitialSBoxes, sizeof SBoxes);
}

uint32_t TBlowfish::F(uint32_t x) const {
  return ((SBoxes[0][x >> 24] + SBoxes[1][(x >> 16) & 0xFF]) ^ SBoxes[2][(x >> 8) & 0xFF]) +
         SBoxes[3][x & 0xFF];
}

// Each pass does two rounds with the roles of the halves exchanged, which saves swapping them. The
// crossed assignment at the end belongs to the cipher.
void TBlowfish::Encipher(uint32_t& l, uint32_t& r) const {
  uint32_t xl = l;
  uint32_t xr = r;
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    xl ^= PArray[i];
    xr ^= F(xl);
    xr ^= PArray[i + 1];
    xl ^= F(xr);
  }
  l = xr ^ PArray[17];
  r = xl ^ PArray[16];
}

// The same network with PArray taken from 17 down to 0; F needs no inverse, since each half is
// XORed with the same value again.
void TBlowfish::Decipher(uint32_t& l, uint32_t& r) const {
  uint32_t xl = l;
  uint32_t xr = r;
#pragma GCC unroll 8
  for (int i = 17; i > 1; i -= 2) {
    xl ^= PArray[i];
    xr ^= F(xl);
    xr ^= PArray[i - 1];
    xl ^= F(xr);
  }
  l = xr ^ PArray[0];
  r = xl ^ PArray[1];
}

void TBlowfish::DecipherFour(uint8_t* blocks) const {
  // Four independent blocks round by round: one block's rounds wait on its table loads, four
  // keep the processor busy.
  uint32_t l[4];
  uint32_t r[4];
  for (int k = 0; k < 4; ++k) {
    l[k] = LoadBE(blocks + kBlock * k);
    r[k] = LoadBE(blocks + kBlock * k + 4);
  }
  for (int i = 17; i > 1; i -= 2) {
    for (int k = 0; k < 4; ++k) {
      l[k] ^= PArray[i];
      r[k] ^= F(l[k]);
    }
    for (int k = 0; k < 4; ++k) {
      r[k] ^= PArray[i - 1];
      l[k] ^= F(r[k]);
    }
  }
  for (int k = 0; k < 4; ++k) {
    // The halves cross here as they do in Decipher, so r goes out first.
    StoreBE(blocks + kBlock * k, r[k] ^ PArray[0]);
    StoreBE(blocks + kBlock * k + 4, l[k] ^ PArray[1]);
  }
}

// Needs freshly initialised tables, because the key is XORed into PArray. Each enciphering feeds
// on the result before it and on the entries already replaced, so the order is fixed. It takes 9 +
// 4 * 128 = 521 encipherings, which is why SetKey avoids repeating it.
void TBlowfish::ExpandKey(const uint8_t (&key)[72]) {
  for (int i = 0; i < 18; ++i) PArray[i] ^= LoadBE(key + 4 * i);
  uint32_t l = 0;
  uint32_t r = 0;
  for (int i = 0; i < 18; i += 2) {
    Encipher(l, r);
    PArray[i] = l;
    PArray[i + 1] = r;
  }
  for (auto& box : SBoxes) {
    for (int j = 0; j < 256; j += 2) {
      Encipher(l, r);
      box[j] = l;
      box[j + 1] = r;
    }
  }
}

// Repeats the key to fill 72 bytes, so "ab" and "abab" give the same tables, and bytes past the
// 72nd have no effect. An empty key returns an error and leaves the earlier key in place.
int32_t TBlowfish::SetKey(std::string_view key) {
  if (key.empty()) return kEmptyKey;
  uint8_t cycled[72];
  for (size_t i = 0; i < sizeof cycled; ++i) cycled[i] = static_cast<uint8_t>(key[i % key.size()]);
  // Gathers the differences over all 72 bytes instead of stopping at the first, so the time does
  // not depend on where the keys part.
  uint8_t differ = 0;
  for (size_t i = 0; i < sizeof cycled; ++i) differ |= cycled[i] ^ fExpandedFrom[i];
  if (!KeySet || differ != 0) {
    InitTables();
    ExpandKey(cycled);
    std::memcpy(fExpandedFrom, cycled, sizeof cycled);
  }
  SecureWipe(cycled, sizeof cycled);
  KeySet = true;
  return kOk;
}

// Folds a vector of any length into 8 bytes: byte 8 is XORed onto byte 0, byte 9 onto byte 1.
void TBlowfish::SetInitVector(std::string_view iv) {
  std::memset(FeedbackRegister, 0, sizeof FeedbackRegister);
  for (size_t i = 0; i < iv.size(); ++i)
    FeedbackRegister[i % kBlock] ^= static_cast<uint8_t>(iv[i]);
  IVSet = true;
}

void TBlowfish::EncipherBlock(uint8_t* block) const {
  uint32_t l = LoadBE(block);
  uint32_t r = LoadBE(block + 4);
  Encipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

void TBlowfish::DecipherBlock(uint8_t* block) const {
  uint32_t l = LoadBE(block);
  uint32_t r = LoadBE(block + 4);
  Decipher(l, r);
  StoreBE(block, l);
  StoreBE(block + 4, r);
}

void TBlowfish::EncryptBlock(uint8_t* block) {
  switch (FCipherMode) {
    case TCipherMode::ECB:
      EncipherBlock(block);
      break;
    case TCipherMode::CBC:
      Xor8(block, FeedbackRegister);
      EncipherBlock(block);
      std::memcpy(FeedbackRegister, block, kBlock);
      break;
    case TCipherMode::CFB:
      std::memcpy(Keystream, FeedbackRegister, kBlock);
      EncipherBlock(Keystream);
      Xor8(block, Keystream);
      std::memcpy(FeedbackRegister, block, kBlock);
      break;
    // The register is itself the keystream and never takes in text, so both directions run the
    // same steps.
    case TCipherMode::OFB:
      EncipherBlock(FeedbackRegister);
      Xor8(block, FeedbackRegister);
      break;
  }
}

void TBlowfish::DecryptBlock(uint8_t* block) {
  switch (FCipherMode) {
    case TCipherMode::ECB:
      DecipherBlock(block);
      break;
    case TCipherMode::CBC: {
      // Deciphering overwrites the block, yet its ciphertext is the feedback for the next one.
      uint8_t cipher[kBlock];
      std::memcpy(cipher, block, kBlock);
      DecipherBlock(block);
      Xor8(block, FeedbackRegister);
      std::memcpy(FeedbackRegister, cipher, kBlock);
      break;
    }
    case TCipherMode::CFB:
      std::memcpy(Keystream, FeedbackRegister, kBlock);
      EncipherBlock(Keystream);
      // The ciphertext must reach the register before the XOR turns the block into plaintext. CFB
      // enciphers the register in both directions.
      std::memcpy(FeedbackRegister, block, kBlock);
      Xor8(block, Keystream);
      break;
    case TCipherMode::OFB:
      EncipherBlock(FeedbackRegister);
      Xor8(block, FeedbackRegister);
      break;
  }
}

// `size` must be a multiple of 8, as the last loop steps by whole blocks. In CBC, 40 bytes go as
// one group of four and one single block.
void TBlowfish::DecryptBlocks(uint8_t* bytes, size_t size) {
  size_t at = 0;
  if (FCipherMode == TCipherMode::ECB || FCipherMode == TCipherMode::CBC) {
    // Neither mode's deciphering depends on the block before, so four go at once.
    constexpr size_t kFour = 4 * kBlock;
    for (; at + kFour <= size; at += kFour) {
      uint8_t cipher[kFour];
      std::memcpy(cipher, bytes + at, kFour);
      DecipherFour(bytes + at);
      if (FCipherMode == TCipherMode::ECB) continue;
      Xor8(bytes + at, FeedbackRegister);
      // Blocks 1 to 3 take the ciphertext of their predecessor from the copy, since DecipherFour
      // has overwritten it in place.
      for (size_t k = 1; k < 4; ++k) Xor8(bytes + at + kBlock * k, cipher + kBlock * (k - 1));
      std::memcpy(FeedbackRegister, cipher + 3 * kBlock, kBlock);
    }
  }
  for (; at < size; at += kBlock) DecryptBlock(bytes + at);
}

int32_t TBlowfish::EncryptText(std::string_view plain, std::string& cipher) {
  if (!KeySet) return kNoKey;
  if (FCipherMode != TCipherMode::ECB && !IVSet) return kNoInitVector;

  // Between 1 and 8 bytes are added, each holding the count: 5 bytes get 3, and 8 bytes get a
  // whole block of 8, so there is always a pad to strip.
  const size_t pad = kBlock - plain.size() % kBlock;
  std::string buf;
  // Reserving first keeps the appends from moving the buffer and leaving plaintext in freed
  // memory.
  buf.reserve(plain.size() + pad);
  buf.append(plain);
  buf.append(pad, static_cast<char>(pad));
  auto* bytes = reinterpret_cast<uint8_t*>(buf.data());
  for (size_t at = 0; at < buf.size(); at += kBlock) EncryptBlock(bytes + at);
  SecureWipe(Keystream, sizeof Keystream);
  cipher = FStringMode == TStringMode::smEncode ? EncodeText(buf) : std::move(buf);
  return kOk;
}

int32_t TBlowfish::DecryptText(std::string_view cipher, std::string& plain) {
  if (!KeySet) return kNoKey;
  if (FCipherMode != TCipherMode::ECB && !IVSet) return kNoInitVector;

  std::string buf = FStringMode == TStringMode::smEncode ? DecodeText(cipher) : std::string(cipher);
  if (buf.empty() || buf.size() % kBlock != 0) return kBadCipherText;
  DecryptBlocks(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
  SecureWipe(Keystream, sizeof Keystream);
  const uint8_t p = static_cast<uint8_t>(buf.back());
  // A last byte of 3 strips three bytes; one outside 1 to 8 strips a single byte and still gives
  // kOk, so kOk does not prove that the key was right.
  const size_t strip = p >= 1 && p <= kBlock ? p : 1;
  buf.erase(buf.size() - strip);
  // The old contents are wiped before their buffer is replaced. On the error returns above,
  // `plain` is untouched.
  SecureWipe(plain);
  plain = std::move(buf);
  return kOk;
}

std::string TBlowfish::EncodeText(std::string_view bytes) {
  // Three bytes give four characters; a last one or two give two or three.
  std::string out((bytes.size() * 8 + 5) / 6, '\0');
  char* to = out.data();
  const auto* from = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const whole = from + bytes.size() / 3 * 3;
  for (; from != whole; from += 3, to += 4) {
    const uint32_t v = (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | uint32_t{from[2]};
    to[0] = kAlphabet[v >> 18];
    to[1] = kAlphabet[(v >> 12) & 63];
    to[2] = kAlphabet[(v >> 6) & 63];
    to[3] = kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() % 3;
  if (rest == 1) {
    to[0] = kAlphabet[from[0] >> 2];
    // The two bits left over go to the top of the second character: 0xFF gives 63 and 48, written
    // "zk".
    to[1] = kAlphabet[(from[0] << 4) & 63];
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{from[0]} << 8) | uint32_t{from[1]};
    to[0] = kAlphabet[v >> 10];
    to[1] = kAlphabet[(v >> 4) & 63];
    to[2] = kAlphabet[(v << 2) & 63];
  }
  return out;
}

uint8_t TBlowfish::DecodeChar(char c) { return kDecode.value[static_cast<uint8_t>(c)]; }

std::string TBlowfish::DecodeText(std::string_view text) {
  // Four characters give three bytes; a last group of two or three gives one or two.
  std::string out(text.size() * 6 / 8, '\0');
  auto* to = reinterpret_cast<uint8_t*>(out.data());
  const char* from = text.data();
  const char* const whole = from + text.size() / 4 * 4;
  for (; from != whole; from += 4, to += 3) {
    const uint32_t v = (uint32_t{DecodeChar(from[0])} << 18) |
                       (uint32_t{DecodeChar(from[1])} << 12) |
                       (uint32_t{DecodeChar(from[2])} << 6) | uint32_t{DecodeChar(from[3])};
    to[0] = static_cast<uint8_t>(v >> 16);
    to[1] = static_cast<uint8_t>(v >> 8);
    to[2] = static_cast<uint8_t>(v);
  }
  // Collects six bits a character and writes a byte once eight are there; "zk" gives 12 bits, of
  // which the top 8 are 0xFF and the last 4 are dropped. A lone character yields nothing.
  uint32_t bits = 0;
  int count = 0;
  for (; from != text.data() + text.size(); ++from) {
    bits = (bits << 6) | DecodeChar(*from);
    count += 6;
    if (count >= 8) {
      count -= 8;
      *to++ = static_cast<uint8_t>(bits >> count);
    }
  }
  return out;
}

}  // namespace nv
