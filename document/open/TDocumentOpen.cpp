/*
 * Opens a document file in one pass and turns whatever happens into a single outcome.
 * OpenDocumentFile builds a TOpen for one call, and Run takes the steps in order: empty the
 * caller's state, open the storage, unseal a strong document, judge the flag and pass phrase, read
 * the tree, then the summary. The steps share the caller's context, the growing fOutcome and
 * fDamaged, which Problem sets. Each way out goes through Finish, which decides whether the tree
 * and properties are kept and shows the message.
 */
#include "document/open/TDocumentOpen.h"

#include <utility>

#include "cipher/SecureWipe.h"
#include "document/io/TDocReader.h"
#include "document/io/TProblemTee.h"
#include "document/layout/DocLayout.h"
#include "document/strong/StrongDocument.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

namespace {

using TElement = TStoredEncryption::TElement;

// Begins with a line break because it is appended to a finished sentence, either a verdict's
// message or DamagedMessage.
constexpr char kKeepTheFile[] =
    "\r\nWhat could be read is shown without a file name: save it under a new name; the file "
    "stays as it is.";

class TOpen {
 public:
  // Path and context are held by reference, so both must outlive the object.
  TOpen(const std::string& path, TOpenContext& context) : fPath(path), fContext(context) {}

  TOpenOutcome Run();

 private:
  // Marks the open as damaged even when the caller passed no problem list, so the final status
  // does not depend on whether problems are collected.
  void Problem(std::string where, std::string text) {
    fDamaged = true;
    if (fContext.problems) fContext.problems->push_back({std::move(where), std::move(text)});
  }
  void NoteFlag(const TStoredEncryption& stored);
  bool TakePassPhrase(const TStoredEncryption& stored, const StoragePtr& root);
  std::optional<TOpenOutcome> UnsealStrong(StoragePtr& root);
  void ReadSummary(const StoragePtr& root);
  TOpenOutcome Finish(TOpenStatus status, std::string message, TMsgKind kind);

  const std::string& fPath;
  TOpenContext& fContext;
  TOpenOutcome fOutcome;
  // Covers only what TOpen itself finds. The tree reader writes to the problem list directly, and
  // its damage reaches Run through TLoadResult.
  bool fDamaged = false;
};

// The caller's state is emptied before the file is touched, so an open that fails at the first
// step leaves nothing of the previous document or its pass phrase.
TOpenOutcome TOpen::Run() {
  TEncryptionState& encryption = fContext.encryption;
  fContext.tree.ClearTree();
  fContext.summary = TSummaryInformation();
  fContext.summary.SetDocFileName(fPath);
  SecureWipe(encryption.fPassword);
  encryption.chkEncrypt = false;

  StoragePtr root;
  const HRESULT opened = StgOpenStorage(fPath, TStructuredStorage::ModeOpenRead, &root);
  if (Failed(opened)) {
    // A file that is no compound file gets its own wording: one holding just the five bytes
    // "notes" ends here. Other failures show the system's error text.
    if (opened == STG_E_INVALIDHEADER) {
      Problem("", "not a compound file, so not a document");
      return Finish(TOpenStatus::NotLoaded,
                    fPath + " is not a Norvane document (not a compound file).", TMsgKind::Error);
    }
    Problem("", "the compound-file structure is damaged: " + SysErrorMessage(opened));
    return Finish(TOpenStatus::NotLoaded, SysErrorMessage(opened, fPath), TMsgKind::Error);
  }

  if (IsStrongRoot(root)) {
    if (std::optional<TOpenOutcome> stopped = UnsealStrong(root)) return *stopped;
  }
  const TStoredEncryption stored = ReadStoredEncryption(root);
  NoteFlag(stored);
  fOutcome.encrypted = fOutcome.strong || stored.Encrypted();
  if (stored.Encrypted() && fContext.decipher) {
    encryption.chkEncrypt = true;
    if (!TakePassPhrase(stored, root)) {
      // TakePassPhrase also returns false when nothing was entered. The verdict then still has its
      // initial value, Accepted, which tells a cancel from a refusal. chkEncrypt stays ticked
      // after a cancel.
      if (fOutcome.verdict == TPassPhraseVerdict::Accepted) {
        return Finish(TOpenStatus::Cancelled, {}, TMsgKind::Information);
      }
      encryption.chkEncrypt = false;
      return Finish(TOpenStatus::Refused, VerdictMessage(fOutcome.verdict), TMsgKind::Error);
    }
  }

  // The image of a strong document is an unencrypted document: nothing in it is deciphered.
  const TEncryptionState unencrypted;
  TDocIoContext io{fContext.tree,      fOutcome.strong ? unencrypted : encryption,
                   fContext.fBlowfish, fContext.messages,
                   fContext.PBar1,     {},
                   fContext.problems};
  // chkEncrypt is unticked when the key is not asked for, so this is what tells the reader that
  // the texts are enciphered.
  io.keyless = stored.Encrypted() && !fContext.decipher;
  io.deferPages = fContext.deferPages;
  io.checkedPageBytes = fContext.checkedPageBytes;
  TDocReader reader(io);
  const TLoadResult read = reader.ReadTree(root);
  fOutcome.pages = reader.Pages();
  // Set after ReadTree has returned, so this handler hears of pages read later and not of problems
  // met while reading the tree.
  if (fOutcome.pages && fContext.pagesDamaged) {
    fOutcome.pages->SetDamageHandler(fContext.pagesDamaged);
  }
  if (read == TLoadResult::Stopped) {  // a cancelled load keeps nothing of the file
    SecureWipe(encryption.fPassword);
    encryption.chkEncrypt = false;
    return Finish(TOpenStatus::Cancelled, {}, TMsgKind::Information);
  }
  // Has to come before the fDamaged test below: a sound tree with an unreadable summary still ends
  // as Damaged.
  ReadSummary(root);

  // Refused pass phrases have already returned, so the tree was read here under a key in doubt or
  // against a damaged check value. This message takes precedence over the general damage message.
  if (fOutcome.verdict != TPassPhraseVerdict::Accepted) {
    return Finish(TOpenStatus::Damaged, VerdictMessage(fOutcome.verdict) + kKeepTheFile,
                  TMsgKind::Warning);
  }
  if (read != TLoadResult::Loaded || fDamaged) {
    return Finish(TOpenStatus::Damaged, DamagedMessage(fPath), TMsgKind::Warning);
  }
  return Finish(TOpenStatus::Loaded, {}, TMsgKind::Information);
}

// A strong document: the key block, the pass phrase, then the sealed contents, whose image
// replaces `root` (an ordinary document, read on as one). An outcome when the open stops here.
std::optional<TOpenOutcome> TOpen::UnsealStrong(StoragePtr& root) {
  fOutcome.strong = true;
  fOutcome.encrypted = true;
  TStrongHeader header;
  TStrongOpenResult step = ReadStrongHeader(root, header);
  if (step.kind != TStrongOpen::Loaded) {
    Problem(kStrongHeaderStream, step.message);
    return Finish(TOpenStatus::NotLoaded, fPath + ": " + step.message, TMsgKind::Error);
  }
  // The header is read first, so a damaged key block is reported even without a key. With a good
  // header the open ends here as Loaded with an empty tree.
  if (!fContext.decipher) return Finish(TOpenStatus::Loaded, {}, TMsgKind::Information);
  TEncryptionState& encryption = fContext.encryption;
  encryption.chkEncrypt = true;
  std::optional<std::string> entered =
      fContext.askPassPhrase ? fContext.askPassPhrase() : std::nullopt;
  if (!entered) return Finish(TOpenStatus::Cancelled, {}, TMsgKind::Information);
  encryption.fPassword = std::move(*entered);
  SecureWipe(*entered);
  std::optional<TStrongKey> key;
  StoragePtr image;
  step = UnlockStrongKey(header, encryption.fPassword, key);
  // key is dereferenced only after the unlock succeeded; otherwise step keeps the unlock's failure
  // for the test below.
  if (step.kind == TStrongOpen::Loaded) step = UnsealStrongImage(root, *key, image);
  if (step.kind != TStrongOpen::Loaded) {
    SecureWipe(encryption.fPassword);
    encryption.chkEncrypt = false;
    if (step.kind == TStrongOpen::WrongPassPhrase) {
      fOutcome.verdict = TPassPhraseVerdict::Refused;
      return Finish(TOpenStatus::Refused, VerdictMessage(fOutcome.verdict), TMsgKind::Error);
    }
    Problem(kSealedStream, step.message);
    return Finish(TOpenStatus::NotLoaded, fPath + ": " + step.message, TMsgKind::Error);
  }
  // Handed over only once the contents are unsealed, so a wrong pass phrase leaves the caller's
  // strongKey as it was.
  if (fContext.strongKey) *fContext.strongKey = std::move(key);
  // Run holds this same pointer, so the flag, tree and summary are all read from the image from
  // here on.
  root = image;
  return std::nullopt;
}

// What the flag and the check value say about the file beyond "encrypted or not".
void TOpen::NoteFlag(const TStoredEncryption& stored) {
  switch (stored.flag) {
    case TElement::Missing:
      Problem(layout::kEncrypted, "missing; the document is read as unencrypted");
      break;
    case TElement::Read:
      if (!stored.flagExact) Problem(layout::kEncrypted, "does not hold exactly one stored text");
      if (layout::ParseFlag(stored.flagText) == layout::TFlagText::Other) {
        Problem(layout::kEncrypted, "holds " + Quoted(stored.flagText) +
                                        ", neither TRUE nor FALSE; the document is read as "
                                        "unencrypted");
      }
      break;
    default:
      Problem(layout::kEncrypted, "cannot be read; the document is read as unencrypted");
  }
  if (!stored.Encrypted()) {
    if (stored.password != TElement::Missing) {
      Problem(layout::kPassword, "present in a document that is not marked encrypted");
    }
  } else if (stored.password == TElement::Missing) {
    Problem(layout::kPassword, "missing in an encrypted document");
  } else if (!stored.DigestWellFormed()) {
    Problem(layout::kPassword, "does not hold a pass-phrase check value (32 hexadecimal digits)");
  }
}

// Asks for the pass phrase and judges it; true when the tree is to be read under it.
bool TOpen::TakePassPhrase(const TStoredEncryption& stored, const StoragePtr& root) {
  std::optional<std::string> entered =
      fContext.askPassPhrase ? fContext.askPassPhrase() : std::nullopt;
  if (!entered) return false;
  TEncryptionState& encryption = fContext.encryption;
  encryption.fPassword = std::move(*entered);
  SecureWipe(*entered);
  // The pass phrase must already be in encryption, because the trial decipher passed along reads
  // it from there.
  fOutcome.verdict = JudgePassPhrase(encryption.fPassword, stored, [&] {
    return CheckCaptionsDecipher(root, encryption, fContext.fBlowfish);
  });
  switch (fOutcome.verdict) {
    case TPassPhraseVerdict::Refused:
    case TPassPhraseVerdict::CheckValueUnusable:
      SecureWipe(encryption.fPassword);
      return false;
    // The digest can match a pass phrase that is not the right one: with E8 typed for the accented
    // letter E9, the check value agrees but no caption deciphers. The tree is still read, and Run
    // reports it as Damaged.
    case TPassPhraseVerdict::DoubtfulKey:
      Problem(layout::kPassword,
              "the pass phrase matches the check value, but no project caption deciphers");
      return true;
    case TPassPhraseVerdict::CheckValueDamaged:
      // A malformed check value such as "12AB" was already reported by NoteFlag, so only a
      // well-formed one that differs is added here.
      if (stored.DigestWellFormed()) {
        Problem(layout::kPassword,
                "the check value differs from the digest of the pass phrase that deciphers the "
                "project captions");
      }
      return true;
    default:
      return true;
  }
}

void TOpen::ReadSummary(const StoragePtr& root) {
  StreamPtr stream;
  const HRESULT hr = root->OpenStream(std::u16string(layout::kSummaryStream),
                                      TStructuredStorage::ModeOpenElementRead, &stream);
  if (hr == STG_E_FILENOTFOUND) return;  // the properties stay empty until the next save
  // Loaded into a local first, so a property set that fails halfway never reaches the context,
  // which keeps the empty properties set by Run.
  TSummaryInformation read;
  if (Failed(hr) || !read.LoadFromStream(stream)) {
    fOutcome.summary = TOpenOutcome::TSummaryRead::Unreadable;
    Problem(Utf16ToUtf8(std::u16string(layout::kSummaryStream)),
            "not a readable summary-information property set");
    return;
  }
  read.SetDocFileName(fPath);
  fContext.summary = std::move(read);
  fOutcome.summary = TOpenOutcome::TSummaryRead::Read;
}

TOpenOutcome TOpen::Finish(TOpenStatus status, std::string message, TMsgKind kind) {
  // Loaded and Damaged keep what was read. For the other three, dropping the pages also gives up
  // this outcome's hold on the open file.
  if (status == TOpenStatus::Refused || status == TOpenStatus::Cancelled ||
      status == TOpenStatus::NotLoaded) {
    fContext.tree.ClearTree();
    fContext.summary = TSummaryInformation();
    fOutcome.pages.reset();
  }
  fOutcome.status = status;
  fOutcome.message = std::move(message);
  fOutcome.kind = kind;
  // Loaded and Cancelled pass an empty message and so show nothing.
  if (!fOutcome.message.empty()) fContext.messages.Show(kind, fOutcome.message, TMsgButtons::Ok);
  return fOutcome;
}

}  // namespace

std::string DamagedMessage(const std::string& path) {
  return path + " is damaged: parts of it could not be read." + kKeepTheFile;
}

TOpenOutcome OpenDocumentFile(const std::string& path, TOpenContext& context) {
  return TOpen(path, context).Run();
}

}  // namespace nv
