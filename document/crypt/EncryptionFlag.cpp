// The ENCRYPTED and PASSWORD streams of a document file.
#include <string>

#include "document/crypt/DocCrypt.h"
#include "document/layout/DocLayout.h"
#include "document/layout/StreamBytes.h"
#include "document/layout/TValueCursor.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

namespace {

using TElement = TStoredEncryption::TElement;

void ShowError(TMessageBox& messages, const std::string& text) {
  messages.Show(TMsgKind::Error, text, TMsgButtons::Ok);
}

// The one text of a stream of the root; `exact` when nothing follows it.
TElement ReadText(const StoragePtr& root, const char* name, std::string& text, bool& exact) {
  std::string bytes;
  // A failure that still yielded some bytes is not treated as missing: those bytes go on to the
  // parser, and the failed result only keeps `exact` false.
  const HRESULT hr = layout::ReadWholeStream(root, name, bytes);
  // A stream that cannot be opened is as good as missing.
  if (Failed(hr) && bytes.empty()) return TElement::Missing;
  TValueCursor values(bytes);
  // A count of 32 followed by 4 characters is Short; a stream of 2 bytes does not even hold its
  // count and falls to Unreadable. `exact` is written in the Ok case alone, so callers must start
  // it at false.
  switch (values.Text(text)) {
    case TValueCursor::TRead::Ok:
      exact = values.AtEnd() && Succeeded(hr);
      return TElement::Read;
    case TValueCursor::TRead::Short:
      return TElement::Short;
    default:
      return TElement::Unreadable;
  }
}

}  // namespace

bool TStoredEncryption::Encrypted() const {
  return flag == TElement::Read && layout::ParseFlag(flagText) == layout::TFlagText::True;
}

bool TStoredEncryption::DigestWellFormed() const {
  // The digest must also fill its stream: 32 good digits with a byte after them leave digestExact
  // false and fail here.
  return password == TElement::Read && digestExact && layout::IsDigestText(digest);
}

TStoredEncryption ReadStoredEncryption(const StoragePtr& root) {
  TStoredEncryption stored;
  stored.flag = ReadText(root, layout::kEncrypted, stored.flagText, stored.flagExact);
  // Read whatever the flag says; ReadEncryptionFlag looks at it only once the flag has proved
  // TRUE.
  stored.password = ReadText(root, layout::kPassword, stored.digest, stored.digestExact);
  // Drops anything a failed read left behind, so the digest can be handed on without another look
  // at `password`.
  if (stored.password != TElement::Read) stored.digest.clear();
  return stored;
}

bool StoreEncryptionFlag(const std::string& path, TEncryptionState& state, TMessageBox& messages) {
  // Checked before the file is replaced, so that a caller's slip costs no document.
  if (state.chkEncrypt && state.fPassword.empty()) {
    throw EAssertionFailed("Password not set, but Encrypt checkbox checked.");
  }

  TStructuredStorage fStorage(messages);
  // Stays false on three paths (no file, no stream, failed write), which all end in the one block
  // below that gives up encryption.
  bool stored = false;
  if (!fStorage.CreateDocFile(path, TStructuredStorage::ModeCreate)) {
    ShowError(messages,
              "Error creating Storage File in Function StoreEncryptionFlag. \r\n"
              "Your data may be corrupted.");
  } else {
    StreamPtr stream;
    if (!fStorage.CreateStream(fStorage.RootStorage, layout::kEncrypted,
                               TStructuredStorage::ModeCreate, stream)) {
      ShowError(messages,
                "Error creating Storage Stream in Function StoreEncryptionFlag. \r\n"
                "Your data may be corrupted.");
    } else {
      stored = fStorage.WriteString(stream, state.chkEncrypt ? layout::kTrue : layout::kFalse);
      if (!stored) {
        ShowError(messages,
                  "Error storing password in StorageFile in Function StoreEncryptionFlag.");
      }
      fStorage.CloseStream(stream);
    }
  }
  if (!stored) {
    ShowError(messages, "Error storing encryption flag. File will be saved unencrypted.");
    // The caller's own state changes here, so the rest of the save sees an unticked box. A failure
    // after this point also returns false but leaves the box ticked.
    state.chkEncrypt = false;
    return false;
  }

  // An unencrypted file skips the next block and needs only the commit to succeed.
  bool result = true;
  if (state.chkEncrypt) {
    StreamPtr stream;
    if (fStorage.CreateStream(fStorage.RootStorage, layout::kPassword,
                              TStructuredStorage::ModeCreate, stream)) {
      result = fStorage.WriteString(stream, DigestPassPhrase(state.fPassword));
      if (!result) {
        ShowError(messages,
                  "Error storing password in StorageFile in Function StoreEncryptionFlag.");
      }
      fStorage.CloseStream(stream);
    } else {
      // Without its digest an encrypted file can never be opened again: not a success.
      ShowError(messages, "Error creating Password Stream in function StoreEncryptionFlag.");
      result = false;
    }
  }
  // Only the commit tells whether the directory that names the streams reached the file.
  if (result && !fStorage.Flush()) {
    ShowError(messages,
              "Error creating Storage File in Function StoreEncryptionFlag. \r\n"
              "Your data may be corrupted.");
    result = false;
  }
  return result;
}

bool ReadEncryptionFlag(const std::string& path, TEncryptionState& state, TMessageBox& messages,
                        std::string& storedDigest) {
  // Cleared before the first return, so no early exit can leave a digest from an earlier file.
  storedDigest.clear();
  TStructuredStorage fStorage(messages);
  // Asked before opening, so that a missing file or one of another format gives false without a
  // message.
  if (!fStorage.IsStorageFile(path)) return false;
  if (!fStorage.OpenDocFile(path, TStructuredStorage::ModeOpenRead)) return false;
  const TStoredEncryption stored = ReadStoredEncryption(fStorage.RootStorage);

  // A short text gets this extra message ahead of the general one; an unreadable one gets the
  // general one alone.
  auto shortRead = [&](TElement element) {
    if (element == TElement::Short) {
      messages.Show(TMsgKind::Error, "Not all data read from stream.", TMsgButtons::Ok);
    }
  };
  switch (stored.flag) {
    case TElement::Missing:  // chkEncrypt stays as it was
      return false;
    case TElement::Read:
      state.chkEncrypt = stored.Encrypted();
      if (!state.chkEncrypt) return false;
      break;
    // Short and Unreadable both land here and return before chkEncrypt is assigned.
    default:
      shortRead(stored.flag);
      ShowError(messages, "Error reading encryption flag in Function ReadEncryptionFlag.");
      return false;
  }

  // A lost digest is reported but does not turn the result false: the flag said TRUE, so the
  // contents must not be taken for plain text.
  if (stored.password == TElement::Missing) {
    ShowError(messages, "Error opening password stream in Function ReadEncryptionFlag.");
  } else if (stored.password != TElement::Read) {
    shortRead(stored.password);
    ShowError(messages, "Error reading password in Function ReadEncryptionFlag.");
  }
  storedDigest = stored.digest;
  return true;
}

}  // namespace nv
