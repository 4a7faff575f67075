// The ENCRYPTED and PASSWORD streams of a document file.
#include <string>

#include "document/crypt/DocCrypt.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

namespace {

constexpr char kEncryptedStream[] = "ENCRYPTED";
constexpr char kPasswordStream[] = "PASSWORD";

void ShowError(TMessageBox& messages, const std::string& text) {
  messages.Show(TMsgKind::Error, text, TMsgButtons::Ok);
}

bool IsTrue(const std::string& flag) {
  if (flag.size() != 4) return false;
  std::string upper = flag;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper == "TRUE";
}

}  // namespace

bool StoreEncryptionFlag(const std::string& path, TEncryptionState& state, TMessageBox& messages) {
  // Checked before the file is replaced, so that a caller's slip costs no document.
  if (state.chkEncrypt && state.fPassword.empty()) {
    throw EAssertionFailed("Password not set, but Encrypt checkbox checked.");
  }

  TStructuredStorage fStorage(messages);
  bool stored = false;
  if (!fStorage.CreateDocFile(path, TStructuredStorage::ModeCreate)) {
    ShowError(messages,
              "Error creating Storage File in Function StoreEncryptionFlag. \r\n"
              "Your data may be corrupted.");
  } else {
    StreamPtr stream;
    if (!fStorage.CreateStream(fStorage.RootStorage, kEncryptedStream,
                               TStructuredStorage::ModeCreate, stream)) {
      ShowError(messages,
                "Error creating Storage Stream in Function StoreEncryptionFlag. \r\n"
                "Your data may be corrupted.");
    } else {
      stored = fStorage.WriteString(stream, state.chkEncrypt ? "TRUE" : "FALSE");
      if (!stored) {
        ShowError(messages,
                  "Error storing password in StorageFile in Function StoreEncryptionFlag.");
      }
      fStorage.CloseStream(stream);
    }
  }
  if (!stored) {
    ShowError(messages, "Error storing encryption flag. File will be saved unencrypted.");
    state.chkEncrypt = false;
    return false;
  }

  bool result = true;
  if (state.chkEncrypt) {
    StreamPtr stream;
    if (fStorage.CreateStream(fStorage.RootStorage, kPasswordStream, TStructuredStorage::ModeCreate,
                              stream)) {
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
  storedDigest.clear();
  TStructuredStorage fStorage(messages);
  if (!fStorage.IsStorageFile(path)) return false;

  bool result = false;
  if (fStorage.OpenDocFile(path, TStructuredStorage::ModeOpenRead)) {
    StreamPtr stream;
    if (fStorage.OpenStream(fStorage.RootStorage, kEncryptedStream,
                            TStructuredStorage::ModeOpenElementRead, stream)) {
      std::string flag;
      if (fStorage.ReadString(stream, flag)) {
        state.chkEncrypt = IsTrue(flag);
        result = state.chkEncrypt;
      } else {
        ShowError(messages, "Error reading encryption flag in Function ReadEncryptionFlag.");
      }
      fStorage.CloseStream(stream);
    }
  }
  if (!result) return false;

  StreamPtr stream;
  if (!fStorage.OpenStream(fStorage.RootStorage, kPasswordStream,
                           TStructuredStorage::ModeOpenElementRead, stream)) {
    ShowError(messages, "Error opening password stream in Function ReadEncryptionFlag.");
  } else {
    if (!fStorage.ReadString(stream, storedDigest)) {
      storedDigest.clear();
      ShowError(messages, "Error reading password in Function ReadEncryptionFlag.");
    }
    fStorage.CloseStream(stream);
  }
  return true;
}

}  // namespace nv
