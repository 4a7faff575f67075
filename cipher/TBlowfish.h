// The Blowfish block cipher (64-bit blocks, 16 rounds) over byte texts, with the modes ECB,
// CBC, CFB and OFB (whole-block feedback), padding, and an optional printable encoding.
//
// Texts are byte strings; every byte counts, zero bytes included. The feedback register is
// carried from one text to the next until SetInitVector loads it again. The component never
// throws and never shows anything: it reports through the result codes below.
// Not thread-safe: one instance serves one text at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

enum class TCipherMode : int { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
enum class TStringMode : int { smEncode = 0, smNormal = 1 };

class TBlowfish {
 public:
  // Result codes of SetKey, EncryptText and DecryptText.
  static constexpr int32_t kOk = 0;
  static constexpr int32_t kNoKey = -1;          // no key has been set
  static constexpr int32_t kEmptyKey = -2;       // SetKey was given an empty key
  static constexpr int32_t kBadCipherText = -3;  // DecryptText: empty, or not whole 8-byte blocks
  static constexpr int32_t kNoInitVector = -4;   // CBC, CFB or OFB without an initialisation vector

  TBlowfish();
  ~TBlowfish();  // wipes the key schedule and the register
  TBlowfish(const TBlowfish&) = delete;
  TBlowfish& operator=(const TBlowfish&) = delete;

  // Both apply to the next text operation and have no other effect.
  TCipherMode CipherMode() const { return FCipherMode; }
  void SetCipherMode(TCipherMode mode) { FCipherMode = mode; }
  TStringMode StringMode() const { return FStringMode; }
  void SetStringMode(TStringMode mode) { FStringMode = mode; }

  // Expands `key` (any length; only its first 72 bytes count). Returns kOk, or kEmptyKey
  // for an empty key, which changes nothing. Leaves the feedback register as it was.
  int32_t SetKey(std::string_view key);

  // Loads the feedback register with `iv` folded into 8 bytes (byte i XORed into i mod 8).
  void SetInitVector(std::string_view iv);

  // Pads `plain` with 1 to 8 bytes of value n (n of them), enciphers it in the current mode
  // and, in smEncode, encodes it printably. Returns kOk, kNoKey or kNoInitVector; on an
  // error `cipher` is left as it was. `plain` may view `cipher`.
  int32_t EncryptText(std::string_view plain, std::string& cipher);

  // Decodes `cipher` in smEncode, deciphers it and strips the padding: the last byte p is
  // removed with the p - 1 before it when 1 <= p <= 8, otherwise the last byte alone.
  // Returns kOk, kNoKey, kNoInitVector, or kBadCipherText when the bytes to decipher are
  // empty or not a whole number of blocks; on an error `plain` and the register are left as
  // they were. There is no integrity check: a wrong key gives meaningless bytes and kOk.
  int32_t DecryptText(std::string_view cipher, std::string& plain);

 private:
  void InitTables();
  void ExpandKey(const uint8_t (&key)[72]);
  uint32_t F(uint32_t x) const;  // the round function
  void Encipher(uint32_t& l, uint32_t& r) const;
  void Decipher(uint32_t& l, uint32_t& r) const;
  void EncipherBlock(uint8_t* block) const;
  void DecipherBlock(uint8_t* block) const;
  void DecipherFour(uint8_t* blocks) const;
  // One block in place, in the current mode.
  void EncryptBlock(uint8_t* block);
  void DecryptBlock(uint8_t* block);
  void DecryptBlocks(uint8_t* bytes, size_t size);  // `size` a multiple of the block
  static std::string EncodeText(std::string_view bytes);
  static std::string DecodeText(std::string_view text);
  static uint8_t DecodeChar(char c);

  bool KeySet = false;
  bool IVSet = false;
  uint8_t FeedbackRegister[8] = {};
  uint8_t Keystream[8] = {};  // CFB's enciphered register, wiped after each text
  uint32_t SBoxes[4][256];
  uint32_t PArray[18];
  TCipherMode FCipherMode = TCipherMode::ECB;
  TStringMode FStringMode = TStringMode::smEncode;

  // The 72 key bytes (the key repeated) that the tables were last expanded from. The schedule
  // depends on nothing else, so SetKey with a key giving the same bytes keeps the tables.
  uint8_t fExpandedFrom[72] = {};
};

}  // namespace nv
