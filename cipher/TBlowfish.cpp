#include "cipher/TBlowfish.h"

#include <cstring>

#include "cipher/BlowfishTables.h"
#include "cipher/SecureWipe.h"

namespace nv {

namespace {

constexpr size_t kBlock = 8;
constexpr char kAlphabet[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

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

TBlowfish::~TBlowfish() {
  SecureWipe(SBoxes, sizeof SBoxes);
  SecureWipe(PArray, sizeof PArray);
  SecureWipe(fExpandedFrom, sizeof fExpandedFrom);
  SecureWipe(FeedbackRegister, sizeof FeedbackRegister);
  ClearWorkBlocks();
}

void TBlowfish::InitTables() {
  std::memcpy(PArray, blowfish::kInitialPArray, sizeof PArray);
  std::memcpy(SBoxes, blowfish::kInitialSBoxes, sizeof SBoxes);
}

void TBlowfish::Encipher(uint32_t& l, uint32_t& r) const {
  auto f = [this](uint32_t x) {
    return ((SBoxes[0][x >> 24] + SBoxes[1][(x >> 16) & 0xFF]) ^ SBoxes[2][(x >> 8) & 0xFF]) +
           SBoxes[3][x & 0xFF];
  };
  uint32_t xl = l;
  uint32_t xr = r;
  for (int i = 0; i < 16; i += 2) {
    xl ^= PArray[i];
    xr ^= f(xl);
    xr ^= PArray[i + 1];
    xl ^= f(xr);
  }
  l = xr ^ PArray[17];
  r = xl ^ PArray[16];
}

void TBlowfish::Decipher(uint32_t& l, uint32_t& r) const {
  auto f = [this](uint32_t x) {
    return ((SBoxes[0][x >> 24] + SBoxes[1][(x >> 16) & 0xFF]) ^ SBoxes[2][(x >> 8) & 0xFF]) +
           SBoxes[3][x & 0xFF];
  };
  uint32_t xl = l;
  uint32_t xr = r;
  for (int i = 17; i > 1; i -= 2) {
    xl ^= PArray[i];
    xr ^= f(xl);
    xr ^= PArray[i - 1];
    xl ^= f(xr);
  }
  l = xr ^ PArray[0];
  r = xl ^ PArray[1];
}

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

int32_t TBlowfish::SetKey(std::string_view key) {
  if (key.empty()) return kEmptyKey;
  ClearWorkBlocks();
  uint8_t cycled[72];
  for (size_t i = 0; i < sizeof cycled; ++i) cycled[i] = static_cast<uint8_t>(key[i % key.size()]);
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

void TBlowfish::EncryptBlock() {
  switch (FCipherMode) {
    case TCipherMode::ECB:
      EncipherBlock(WorkBlock);
      break;
    case TCipherMode::CBC:
      Xor8(WorkBlock, FeedbackRegister);
      EncipherBlock(WorkBlock);
      std::memcpy(FeedbackRegister, WorkBlock, kBlock);
      break;
    case TCipherMode::CFB:
      std::memcpy(SavedBlock, FeedbackRegister, kBlock);
      EncipherBlock(SavedBlock);
      Xor8(WorkBlock, SavedBlock);
      std::memcpy(FeedbackRegister, WorkBlock, kBlock);
      break;
    case TCipherMode::OFB:
      EncipherBlock(FeedbackRegister);
      Xor8(WorkBlock, FeedbackRegister);
      break;
  }
}

void TBlowfish::DecryptBlock() {
  switch (FCipherMode) {
    case TCipherMode::ECB: {
      uint32_t l = LoadBE(WorkBlock);
      uint32_t r = LoadBE(WorkBlock + 4);
      Decipher(l, r);
      StoreBE(WorkBlock, l);
      StoreBE(WorkBlock + 4, r);
      break;
    }
    case TCipherMode::CBC: {
      std::memcpy(SavedBlock, WorkBlock, kBlock);
      uint32_t l = LoadBE(WorkBlock);
      uint32_t r = LoadBE(WorkBlock + 4);
      Decipher(l, r);
      StoreBE(WorkBlock, l);
      StoreBE(WorkBlock + 4, r);
      Xor8(WorkBlock, FeedbackRegister);
      std::memcpy(FeedbackRegister, SavedBlock, kBlock);
      break;
    }
    case TCipherMode::CFB: {
      uint8_t keystream[kBlock];
      std::memcpy(keystream, FeedbackRegister, kBlock);
      EncipherBlock(keystream);
      std::memcpy(FeedbackRegister, WorkBlock, kBlock);
      Xor8(WorkBlock, keystream);
      break;
    }
    case TCipherMode::OFB:
      EncipherBlock(FeedbackRegister);
      Xor8(WorkBlock, FeedbackRegister);
      break;
  }
}

void TBlowfish::ClearWorkBlocks() {
  SecureWipe(SavedBlock, sizeof SavedBlock);
  SecureWipe(WorkBlock, sizeof WorkBlock);
}

int32_t TBlowfish::EncryptText(std::string_view plain, std::string& cipher) {
  if (!KeySet) return kNoKey;
  if (FCipherMode != TCipherMode::ECB && !IVSet) return kNoInitVector;

  const size_t pad = kBlock - plain.size() % kBlock;
  std::string buf;
  buf.reserve(plain.size() + pad);
  buf.append(plain);
  buf.append(pad, static_cast<char>(pad));
  for (size_t at = 0; at < buf.size(); at += kBlock) {
    std::memcpy(WorkBlock, buf.data() + at, kBlock);
    EncryptBlock();
    std::memcpy(buf.data() + at, WorkBlock, kBlock);
  }
  ClearWorkBlocks();
  cipher = FStringMode == TStringMode::smEncode ? EncodeText(buf) : std::move(buf);
  return kOk;
}

int32_t TBlowfish::DecryptText(std::string_view cipher, std::string& plain) {
  if (!KeySet) return kNoKey;
  if (FCipherMode != TCipherMode::ECB && !IVSet) return kNoInitVector;

  std::string buf = FStringMode == TStringMode::smEncode ? DecodeText(cipher) : std::string(cipher);
  if (buf.empty() || buf.size() % kBlock != 0) return kBadCipherText;
  for (size_t at = 0; at < buf.size(); at += kBlock) {
    std::memcpy(WorkBlock, buf.data() + at, kBlock);
    DecryptBlock();
    std::memcpy(buf.data() + at, WorkBlock, kBlock);
  }
  ClearWorkBlocks();
  const uint8_t p = static_cast<uint8_t>(buf.back());
  const size_t strip = p >= 1 && p <= kBlock ? p : 1;
  plain.assign(buf.data(), buf.size() - strip);
  SecureWipe(buf);
  return kOk;
}

std::string TBlowfish::EncodeText(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 8 + 5) / 6);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (uint32_t{static_cast<uint8_t>(bytes[i])} << 16) |
                       (uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8) |
                       uint32_t{static_cast<uint8_t>(bytes[i + 2])};
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest == 1) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]);
    out += kAlphabet[v >> 2];
    out += kAlphabet[(v << 4) & 63];
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{static_cast<uint8_t>(bytes[i])} << 8) |
                       uint32_t{static_cast<uint8_t>(bytes[i + 1])};
    out += kAlphabet[v >> 10];
    out += kAlphabet[(v >> 4) & 63];
    out += kAlphabet[(v << 2) & 63];
  }
  return out;
}

uint8_t TBlowfish::DecodeChar(char c) { return kDecode.value[static_cast<uint8_t>(c)]; }

std::string TBlowfish::DecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 6 / 8);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    bits = (bits << 6) | DecodeChar(c);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace nv
