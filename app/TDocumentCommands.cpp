#include "app/TDocumentCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <stdexcept>

#include "app/TPassPhraseHandling.h"
#include "app/gui/SecretText.h"
#include "app/gui/TLoadProgress.h"
#include "app/gui/TProgressBarSink.h"
#include "app/gui/TWaitCursor.h"
#include "document/crypt/DocCrypt.h"
#include "document/gui/safety/TDocumentSafety.h"
#include "document/open/TDocumentOpen.h"
#include "document/save/DocumentFile.h"
#include "editor/gui/TPaneBinding.h"
#include "platform/text/QtText.h"
#include "platform/widgets/StartFolder.h"
#include "settings/gui/SettingsRules.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

using text::PathFromSystem;
using text::PathToSystem;

// Redrawing of the tree is suspended for the length of a scope.
class TUpdateBracket {
 public:
  TUpdateBracket(QWidget& widget, bool active) : fWidget(widget), fActive(active) {
    if (fActive) fWidget.setUpdatesEnabled(false);
  }
  ~TUpdateBracket() {
    if (fActive) fWidget.setUpdatesEnabled(true);
  }

 private:
  QWidget& fWidget;
  bool fActive;
};

}  // namespace

void TDocumentCommands::SetFileName(const std::string& path) {
  fDoc.fFileName = path;
  fParts.fileNameChanged();
}

void TDocumentCommands::SetDocumentName(const std::string& path) {
  SetFileName(path);
  fParts.showDocumentName(path);
}

TEncryptionState TDocumentCommands::WindowEncryption() const {
  TEncryptionState state;
  state.chkEncrypt = fParts.chkEncrypt.isChecked();
  state.fPassword = fDoc.fPassword;
  return state;
}

bool TDocumentCommands::Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    Messages().Show(TMsgKind::Error, e.what(), TMsgButtons::Ok);
    return false;
  }
}

void TDocumentCommands::TakePendingText() {
  // The pane binding's own test: every change of the pane has marked the document modified.
  fParts.pane.TakeInPendingText();
}

std::string TDocumentCommands::AskSaveFileName() {
  QFileDialog& dialog = *fParts.SaveDialog;
  // Beside the document, under its own name, which Save As then changes.
  const QString current = PathFromSystem(fDoc.fFileName);
  dialog.setDirectory(StartFolder(current, fParts.settings.fDefaultFolder));
  dialog.selectFile(current.isEmpty() ? QString() : QFileInfo(current).fileName());
  if (fParts.dialogs.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  return PathToSystem(dialog.selectedFiles().first());
}

bool TDocumentCommands::SaveSteps(TAsking asking) {
  // A save that does not reach the file keeps the box and the key the document had, so that
  // the next save does not write it in the clear or under a pass phrase meant for a copy.
  const bool boxBefore = fParts.chkEncrypt.isChecked();
  std::string passwordBefore = fDoc.fPassword;
  if (!fParts.chkEncrypt.isChecked()) {
    WipeSecret(fDoc.fPassword);
  } else if (asking == TAsking::NewPassPhrase ||
             (asking == TAsking::AsNeeded && fDoc.fPassword.empty())) {
    fParts.passPhrases.AskNewPassPhrase();
  }
  TEncryptionState state = WindowEncryption();
  TProgressBarSink progress(fParts.PBar1);
  TDocIoContext io{fDoc.fTree, state,    fDoc.fBlowfish,
                   Messages(), progress, [this] { fParts.pane.Unbind(); }};
  TSaveResult result;
  if (state.chkEncrypt && state.fPassword.empty()) {
    // Never in the clear: a ticked box with no pass phrase to encipher under writes nothing.
    result.error = "The document was not saved: it is to be encrypted, but it has no pass phrase.";
  }
  if (result.error.empty()) {
    TWaitCursor wait;
    TSaveRequest request{fDoc.fFileName, io, state, &fDoc.fSummaryInfo};
    if (fParts.safety) fParts.safety->Prepare(request);
    if (fForceSave) request.expected = nullptr;
    if (state.chkEncrypt && fDoc.fStrongEncryption) {
      // A copy under another name gets a data key of its own: a pass phrase given to the copy
      // must not unlock the original.
      if (asking == TAsking::NewPassPhrase) fDoc.fStrongKey.reset();
      request.strong = StrongKeyForSave();
      if (!request.strong) result.error = "The document was not saved.";
    }
    if (result.error.empty()) result = SaveDocumentFile(request);
  }
  if (result.changedElsewhere) {
    fParts.chkEncrypt.setChecked(boxBefore);
    WipeSecret(fDoc.fPassword);
    fDoc.fPassword = passwordBefore;
    WipeSecret(passwordBefore);
    if (asking != TAsking::Nothing)
      return ResolveChangedElsewhere(fParts.safety->AskBeforeSave(fDoc.fFileName));
    Messages().Show(TMsgKind::Error,
                    "The document was not saved: " + fDoc.fFileName +
                        " was changed by another program since it was opened or saved.",
                    TMsgButtons::Ok);
    return false;
  }
  if (!result.saved) {
    fParts.chkEncrypt.setChecked(boxBefore);
    WipeSecret(fDoc.fPassword);
    fDoc.fPassword = passwordBefore;
    WipeSecret(passwordBefore);
    Messages().Show(TMsgKind::Error, result.error, TMsgButtons::Ok);
    return false;
  }
  WipeSecret(passwordBefore);
  fParts.chkEncrypt.setChecked(state.chkEncrypt);
  if (fParts.safety) fParts.safety->Saved(fDoc.fFileName, result);
  if (fParts.recordSaved) fParts.recordSaved(fDoc.fFileName);
  return true;
}

const TStrongKey* TDocumentCommands::StrongKeyForSave() {
  // A new key for a document that has none; a new pass phrase wraps the same key again.
  const bool ready =
      fDoc.fStrongKey
          ? fDoc.fStrongKey->EnsureWrappedUnder(fDoc.fPassword, strong::DefaultKdfParams())
          : (fDoc.fStrongKey = TStrongKey::Create(fDoc.fPassword, strong::DefaultKdfParams()))
                .has_value();
  if (ready) return &*fDoc.fStrongKey;
  Messages().Show(TMsgKind::Error,
                  "There is not enough memory to derive the key of the strong encryption.",
                  TMsgButtons::Ok);
  return nullptr;
}

void TDocumentCommands::SetStrongEncryption(bool strong) {
  if (fDoc.fStrongEncryption != strong) fParts.setModified(true);
  fDoc.fStrongEncryption = strong;
}

bool TDocumentCommands::ResolveChangedElsewhere(TChangedChoice choice) {
  switch (choice) {
    case TChangedChoice::Reload: {
      const std::string path = fDoc.fFileName;
      fDoc.fTree.ClearTree();
      fParts.setModified(false);
      ReadDocument(path, true);
      fParts.setModified(false);
      return false;
    }
    case TChangedChoice::SaveAnyway: {
      fForceSave = true;
      const bool saved = SaveSteps(TAsking::AsNeeded);
      fForceSave = false;
      return saved;
    }
    case TChangedChoice::SaveAs: {
      const std::string path = AskSaveFileName();
      if (path.empty() || !SaveUnder(path, TAsking::AsNeeded)) return false;
      SetDocumentName(fDoc.fFileName);
      return true;
    }
    case TChangedChoice::Cancel:
      return false;
  }
  return false;
}

bool TDocumentCommands::SaveUnder(const std::string& path, TAsking asking) {
  const std::string previous = fDoc.fFileName;
  SetFileName(path);
  if (SaveSteps(asking)) return true;
  // A page that proved damaged during the save leaves the document unnamed.
  SetFileName(fDoc.fReadInPart ? std::string() : previous);
  return false;
}

TSaveOutcome TDocumentCommands::SaveDocumentTo(const std::function<std::string()>& askName,
                                               TAsking asking) {
  TakePendingText();
  bool saved;
  if (fDoc.fFileName.empty()) {
    const std::string path = askName();
    if (path.empty()) return TSaveOutcome::Cancelled;
    saved = SaveUnder(path, asking);
  } else {
    saved = SaveSteps(asking);
  }
  if (!saved) return TSaveOutcome::Failed;
  fParts.setModified(false);
  return TSaveOutcome::Saved;
}

TSaveOutcome TDocumentCommands::SaveDocument() {
  return SaveDocumentTo([this] { return AskSaveFileName(); }, TAsking::AsNeeded);
}

TSaveOutcome TDocumentCommands::SaveWithoutQuestions(const std::string& unnamedPath) {
  return SaveDocumentTo([&] { return unnamedPath; }, TAsking::Nothing);
}

void TDocumentCommands::mnuSaveClick() {
  TWaitCursor wait;
  Guarded([this] { SaveDocument(); });
}

void TDocumentCommands::mnuSaveAsClick() {
  Guarded([this] {
    TakePendingText();
    const std::string path = AskSaveFileName();
    if (path.empty()) return;
    if (!SaveUnder(path, TAsking::NewPassPhrase)) return;
    SetDocumentName(fDoc.fFileName);
    fParts.OpenDialog->selectFile(PathFromSystem(fDoc.fFileName));
    fParts.setModified(false);
  });
}

bool TDocumentCommands::SaveBeforeReplacing() {
  TakePendingText();
  if (!fDoc.fModified) return true;
  const TMsgResult answer = Messages().Show(
      TMsgKind::Warning, "Save changes to the current document?", TMsgButtons::YesNoCancel);
  if (answer == TMsgResult::Cancel) return false;
  if (answer == TMsgResult::No) return true;
  // Only a save that reached the file lets the document go; one cancelled in its dialog or
  // failed keeps it with its changes.
  return SaveDocument() == TSaveOutcome::Saved;
}

void TDocumentCommands::mnuNewClick() {
  Guarded([this] {
    if (!SaveBeforeReplacing()) return;
    fDoc.fTree.ClearTree();
    fDoc.fPages.reset();
    ++fDoc.fReads;
    fParts.chkEncrypt.setChecked(false);
    fParts.setModified(false);
    WipeSecret(fDoc.fPassword);
    fDoc.fStrongEncryption = false;
    fDoc.fStrongKey.reset();
    fDoc.fSummaryInfo = TSummaryInformation();
    SetFileName({});
    fParts.pane.Reset();
    if (fParts.safety) fParts.safety->Forget();
  });
}

void TDocumentCommands::mnuRestoreBackupClick() {
  Guarded([this] {
    if (!fParts.safety || fDoc.fFileName.empty()) return;
    const std::optional<std::string> backup = fParts.safety->ChooseBackup(fDoc.fFileName);
    if (!backup || !SaveBeforeReplacing()) return;
    fDoc.fTree.ClearTree();
    fParts.chkEncrypt.setChecked(false);
    WipeSecret(fDoc.fPassword);
    ReadDocument(*backup, true);
    // An unnamed document, so that only a deliberate save replaces a file with it.
    Unname();
    fParts.setModified(true);
  });
}

void TDocumentCommands::CheckChangedElsewhere() {
  Guarded([this] {
    if (!fParts.safety || fDoc.fFileName.empty() || fLoading) return;
    TakePendingText();
    if (ResolveChangedElsewhere(fParts.safety->AskOnActivation(fDoc.fFileName, fDoc.fModified)))
      fParts.setModified(false);
  });
}

void TDocumentCommands::WriteRecoveryCopy() {
  Guarded([this] {
    if (!fParts.safety) return;
    TakePendingText();
    if (!fDoc.fModified) return;
    TEncryptionState state = WindowEncryption();
    if (state.chkEncrypt && state.fPassword.empty()) return;  // never in the clear
    TUnshownMessages quiet;
    TNoProgress progress;
    TDocIoContext io{fDoc.fTree, state, fDoc.fBlowfish, quiet, progress, {}};
    TSaveRequest request{fDoc.fFileName, io, state};
    // A strong document's copy is sealed under its own key.
    if (state.chkEncrypt && fDoc.fStrongEncryption && fDoc.fStrongKey)
      request.strong = &*fDoc.fStrongKey;
    fParts.safety->Recovery().Write(fDoc.fFileName, request);
    WipeSecret(state.fPassword);
  });
}

void TDocumentCommands::OfferRecovery() {
  Guarded([this] {
    if (!fParts.safety) return;
    for (const TRecoveryCopy& copy : fParts.safety->Recoverable()) {
      if (!fParts.safety->AskRecover(copy)) {
        fParts.safety->Recovery().Remove(copy.document);
        continue;
      }
      if (!SaveBeforeReplacing()) return;
      fDoc.fTree.ClearTree();
      fParts.chkEncrypt.setChecked(false);
      WipeSecret(fDoc.fPassword);
      ReadDocument(copy.path, true);
      if (fDoc.fFileName.empty()) return;  // not read completely: unnamed, as any such read
      // The recovered changes belong to their document; only a save replaces it.
      if (copy.document.empty()) {
        Unname();
      } else {
        SetDocumentName(copy.document);
        fParts.safety->Opened(copy.document);
      }
      fParts.setModified(true);
      return;
    }
  });
}

void TDocumentCommands::mnuOpenClick() {
  QFileDialog& dialog = *fParts.OpenDialog;
  dialog.setDirectory(StartFolder(PathFromSystem(fDoc.fFileName), fParts.settings.fDefaultFolder));
  if (fParts.dialogs.Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenDocument(dialog.selectedFiles().first());
}

void TDocumentCommands::MRU1Click(const QString& path) { OpenDocument(path); }

void TDocumentCommands::OpenDocument(const QString& path) { OpenPath(PathToSystem(path)); }

void TDocumentCommands::OpenPath(const std::string& path) {
  Guarded([&] {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      Messages().Show(TMsgKind::Error, path + " does not exist!", TMsgButtons::Ok);
      return;
    }
    const TOpenAs as = AskHowToOpen(path);
    if (as == TOpenAs::Not || !SaveBeforeReplacing()) return;
    fDoc.fTree.ClearTree();
    fDoc.fPages.reset();
    ++fDoc.fReads;
    fParts.chkEncrypt.setChecked(false);
    fParts.setModified(false);
    WipeSecret(fDoc.fPassword);
    SetFileName(path);
    if (fParts.addRecentFile) fParts.addRecentFile(path);
    const TOpenStatus status = ReadDocument(path, true);
    fParts.setModified(false);
    if (as == TOpenAs::Unnamed) Unname();
    if (as == TOpenAs::Named) OfferBackupOfDamaged(path, status);
    RestartTimeOut(fParts.Timer1, fParts.settings.fTimeOutSetting);
  });
}

void TDocumentCommands::OpenFromCommandLine(const std::string& path) {
  Guarded([&] {
    const TOpenAs as = AskHowToOpen(path);
    if (as == TOpenAs::Not) return;
    SetFileName(path);
    const TOpenStatus status = ReadDocument(path, false);
    fParts.setModified(false);  // a read that was cancelled leaves nothing to save
    if (as == TOpenAs::Unnamed) Unname();
    if (as == TOpenAs::Named) OfferBackupOfDamaged(path, status);
  });
}

TDocumentCommands::TOpenAs TDocumentCommands::AskHowToOpen(const std::string& path) {
  if (!fParts.safety) return TOpenAs::Named;
  switch (fParts.safety->AskIfOpenElsewhere(path)) {
    case TDocumentSafety::TOpenChoice::Open:
      return TOpenAs::Named;
    case TDocumentSafety::TOpenChoice::OpenUnnamed:
      return TOpenAs::Unnamed;
    case TDocumentSafety::TOpenChoice::Cancel:
      break;
  }
  return TOpenAs::Not;
}

void TDocumentCommands::Unname() {
  ForgetFileName();
  if (fParts.safety) fParts.safety->Forget();
}

TOpenStatus TDocumentCommands::ReadDocument(const std::string& path, bool bracket,
                                            const std::string& knownPassPhrase) {
  // The open flow that nvd shares: flag, pass phrase, tree and summary, never writing the file.
  TEncryptionState state = WindowEncryption();
  TLoadProgress progress(fParts.PBar1, *fParts.PBar1.window());
  TOpenContext context{fDoc.fTree,
                       state,
                       fDoc.fBlowfish,
                       Messages(),
                       progress,
                       fDoc.fSummaryInfo,
                       [&]() -> std::optional<std::string> {
                         if (!knownPassPhrase.empty()) return knownPassPhrase;
                         return fParts.passPhrases.AskPassPhraseAtOpen();
                       }};
  fDoc.fStrongKey.reset();
  context.strongKey = &fDoc.fStrongKey;
  fDoc.fReadInPart = false;
  // Only the pages of this read count: a copy of an earlier page may still be read.
  context.pagesDamaged = [this, path, read = ++fDoc.fReads](const std::vector<TDocProblem>&) {
    if (fDoc.fReads == read) PagesDamaged(path);
  };
  TOpenOutcome outcome;
  try {
    TWaitCursor wait;
    TUpdateBracket updates(fParts.TV1, bracket);
    fLoading = true;
    outcome = nv::OpenDocumentFile(path, context);
    fLoading = false;
  } catch (...) {
    fLoading = false;
    ForgetFileName();  // what the tree holds is not the file's
    throw;
  }
  fDoc.fPages = outcome.pages;
  WipeSecret(fDoc.fPassword);
  fDoc.fPassword = state.fPassword;
  WipeSecret(state.fPassword);
  fParts.chkEncrypt.setChecked(state.chkEncrypt);
  // A strong document stays strong: its next save seals it again under the same key.
  fDoc.fStrongEncryption = outcome.strong && fDoc.fStrongKey.has_value();
  // Only a complete read keeps the name, so that no save replaces a file that was read in part
  // or under a doubtful key.
  if (outcome.Named()) {
    SetDocumentName(path);
    if (fParts.safety) fParts.safety->Opened(path);
  } else {
    Unname();
  }
  return outcome.status;
}

void TDocumentCommands::OfferBackupOfDamaged(const std::string& path, TOpenStatus status) {
  if (!fParts.safety || (status != TOpenStatus::Damaged && status != TOpenStatus::NotLoaded))
    return;
  bool opens = false;
  const std::optional<TBackup> backup =
      fParts.safety->NewestBackupThatOpens(path, fDoc.fPassword, &opens);
  if (!backup || !fParts.safety->AskOpenBackup(path, *backup)) return;
  std::string passPhrase = opens ? fDoc.fPassword : std::string();
  fDoc.fTree.ClearTree();
  fParts.chkEncrypt.setChecked(false);
  WipeSecret(fDoc.fPassword);
  ReadDocument(backup->path, true, passPhrase);
  WipeSecret(passPhrase);
  // Unnamed, as a restored backup: only a deliberate save replaces the damaged file.
  Unname();
  fParts.setModified(true);
}

void TDocumentCommands::ForgetFileName() { SetFileName({}); }

void TDocumentCommands::PagesDamaged(const std::string& path) {
  if (fDoc.fReadInPart) return;
  fDoc.fReadInPart = true;
  Unname();
  Messages().Show(TMsgKind::Warning, DamagedMessage(path), TMsgButtons::Ok);
}

bool TDocumentCommands::FormCloseQuery() {
  bool mayClose = true;
  Guarded([&] {
    TakePendingText();
    if (!fDoc.fModified) return;
    const TMsgResult answer = Messages().Show(
        TMsgKind::Warning, "Save your changes before exiting?", TMsgButtons::YesNoCancel);
    if (answer == TMsgResult::Cancel) {
      mayClose = false;
    } else if (answer == TMsgResult::Yes) {
      // Only a save that reached the file closes: one that failed or was cancelled in its
      // dialog keeps the window open with the changes.
      mayClose = SaveDocument() == TSaveOutcome::Saved;
    }
  });
  if (mayClose && fParts.safety) fParts.safety->CleanExit(fDoc.fFileName);
  return mayClose;
}

}  // namespace nv
