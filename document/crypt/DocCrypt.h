// Encryption of a document: the pass-phrase digest, the enciphering of captions and pages
// into printable text, and the ENCRYPTED / PASSWORD streams of a document file.
//
// These are operations of the main window that take the window state they need (the cipher
// object, the encryption box and pass phrase, the message-box seam) as arguments, so that
// they run without a window. Every message goes through the message-box seam.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "cipher/TBlowfish.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/msgbox/TMessageBox.h"

namespace nv {

// A failed internal check of the document store: a condition every caller guarantees did not
// hold. Carries the check's text and the unit name; what() is "<text> (DocStore)".
class EAssertionFailed : public std::logic_error {
 public:
  explicit EAssertionFailed(const std::string& checkText);
  const std::string& CheckText() const { return fCheckText; }
  const std::string& UnitName() const { return fUnitName; }

 private:
  std::string fCheckText;
  std::string fUnitName = "DocStore";
};

// The main window's encryption state: whether the box `chkEncrypt` is ticked, and the pass
// phrase `fPassword` (the key of an encrypted document; its bytes are the key bytes).
struct TEncryptionState {
  bool chkEncrypt = false;
  std::string fPassword;

  TEncryptionState() = default;
  TEncryptionState(const TEncryptionState&) = default;
  TEncryptionState(TEncryptionState&&) = default;
  TEncryptionState& operator=(const TEncryptionState&) = default;
  TEncryptionState& operator=(TEncryptionState&&) = default;
  ~TEncryptionState();  // wipes the pass phrase
};

// The MD5 digest (RFC 1321) of `passPhrase` without its bytes of value 128 or more, as 32
// upper-case hexadecimal digits. This is the check value stored in PASSWORD.
std::string DigestPassPhrase(std::string_view passPhrase);

// Enciphers `text` under state.fPassword (Blowfish, CBC, the fixed vector, printable
// encoding). Equal texts give equal results. Shows "Error encrypting string." and returns
// the empty text if the cipher refuses.
// REQUIRES: state.fPassword is not empty (else throws EAssertionFailed).
std::string EncryptString(TBlowfish& fBlowfish, const TEncryptionState& state,
                          TMessageBox& messages, std::string_view text);

// The inverse of EncryptString. The empty text gives the empty text without touching the
// cipher. Shows "Error decrypting sting." and returns the empty text if the cipher refuses
// (also for text that cannot be enciphered output, such as a partial block).
// REQUIRES: state.fPassword is not empty when `text` is not (else throws EAssertionFailed).
std::string DecryptString(TBlowfish& fBlowfish, const TEncryptionState& state,
                          TMessageBox& messages, std::string_view text);

// Creates the document file `path` anew and writes ENCRYPTED ("TRUE" when state.chkEncrypt
// is ticked, else "FALSE") and, when ticked, PASSWORD (the digest of state.fPassword), then
// commits the file. Returns true only when all of it reached the file; every failure is
// shown. When the flag itself cannot be stored it also says that the file will be saved
// unencrypted and unticks state.chkEncrypt.
// REQUIRES: state.fPassword is not empty when state.chkEncrypt is ticked (else throws
// EAssertionFailed before the file is touched).
bool StoreEncryptionFlag(const std::string& path, TEncryptionState& state, TMessageBox& messages);

// Reads the encryption flag of the document file `path`: ticks state.chkEncrypt when
// ENCRYPTED holds TRUE in any letter case, unticks it for any other text. Returns true for an
// encrypted file, with its stored digest in `storedDigest` (empty when PASSWORD cannot be
// read, which no pass phrase matches). Returns false, with `storedDigest` empty, for an
// unencrypted or unreadable file; when no flag can be read (no compound file, no ENCRYPTED
// stream, a damaged one) chkEncrypt is left as it was.
bool ReadEncryptionFlag(const std::string& path, TEncryptionState& state, TMessageBox& messages,
                        std::string& storedDigest);

// What the ENCRYPTED and PASSWORD streams of an open document file hold, read once.
struct TStoredEncryption {
  enum class TElement {
    Missing,     // no such stream
    Unreadable,  // the stream cannot be read, or holds no whole text
    Short,       // its text is shorter than its count says
    Read,
  };
  TElement flag = TElement::Missing;
  std::string flagText;
  TElement password = TElement::Missing;
  std::string digest;  // the text PASSWORD holds, when Read
  // The stream holds exactly its one text, nothing after it.
  bool flagExact = false;
  bool digestExact = false;

  // ENCRYPTED holds TRUE in any letter case.
  bool Encrypted() const;
  // PASSWORD holds exactly one text of 32 upper-case hexadecimal digits.
  bool DigestWellFormed() const;
};

// Reads ENCRYPTED, and PASSWORD when it is there, from the root of an open document file.
TStoredEncryption ReadStoredEncryption(const StoragePtr& root);

}  // namespace nv
