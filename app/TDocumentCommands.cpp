#include "app/TDocumentCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <stdexcept>

#include "app/TPassPhraseHandling.h"
#include "app/TfrmDocView.h"
#include "app/gui/SecretText.h"
#include "app/gui/TProgressBarSink.h"
#include "app/gui/TWaitCursor.h"
#include "document/crypt/DocCrypt.h"
#include "document/crypt/PassPhraseCheck.h"
#include "document/io/TDocReader.h"
#include "document/save/DocumentFile.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

TDocumentCommands::TDocumentCommands(TfrmDocView& window) : fWindow(window) {}

TEncryptionState TDocumentCommands::WindowEncryption() const {
  TEncryptionState state;
  state.chkEncrypt = fWindow.chkEncrypt->isChecked();
  state.fPassword = fWindow.fPassword;
  return state;
}

bool TDocumentCommands::Guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    fWindow.MessageBox().Show(TMsgKind::Error, e.what(), TMsgButtons::Ok);
    return false;
  }
}

void TDocumentCommands::TakePendingText(bool closing) {
  // Closing also counts the document's flag; edits that leave it clear (the Delete key) still
  // set the pane's own flag, and closing must not drop them.
  const bool pending = fWindow.Memo1->document()->isModified() || (closing && fWindow.fModified);
  // The pane is the window's active control even while another window is active.
  if (fWindow.focusWidget() == fWindow.Memo1 && pending) {
    fWindow.CommitPage();
    fWindow.SetModified(true);
  }
}

QString TDocumentCommands::AskSaveFileName() {
  QFileDialog& dialog = *fWindow.SaveDialog;
  if (fWindow.Runner().Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return {};
  }
  return dialog.selectedFiles().first();
}

bool TDocumentCommands::SaveSteps(bool withSummary, bool askAgain) {
  // A save that does not reach the file keeps the box and the key the document had, so that
  // the next save does not write it in the clear or under a pass phrase meant for a copy.
  const bool boxBefore = fWindow.chkEncrypt->isChecked();
  std::string passwordBefore = fWindow.fPassword;
  if (!fWindow.chkEncrypt->isChecked()) {
    WipeSecret(fWindow.fPassword);
  } else if (askAgain || fWindow.fPassword.empty()) {
    fWindow.fPassPhrases->AskNewPassPhrase();
  }
  fWindow.mnuDocumentProperties->setEnabled(true);

  TEncryptionState state = WindowEncryption();
  TProgressBarSink progress(*fWindow.PBar1);
  TDocIoContext io{fWindow.fTree,        state,    fWindow.fBlowfish,
                   fWindow.MessageBox(), progress, [this] { fWindow.fCurrentPage = nullptr; }};
  TSaveResult result;
  {
    TWaitCursor wait;
    result = SaveDocumentFile(
        {LocalPath(fWindow.fFileName), io, state, withSummary ? &fWindow.fSummaryInfo : nullptr});
  }
  if (!result.saved) {
    fWindow.chkEncrypt->setChecked(boxBefore);
    WipeSecret(fWindow.fPassword);
    fWindow.fPassword = passwordBefore;
    WipeSecret(passwordBefore);
    fWindow.MessageBox().Show(TMsgKind::Error, result.error, TMsgButtons::Ok);
    return false;
  }
  WipeSecret(passwordBefore);
  fWindow.chkEncrypt->setChecked(state.chkEncrypt);
  return true;
}

bool TDocumentCommands::SaveUnder(const QString& path, bool withSummary, bool askAgain) {
  const QString previous = fWindow.fFileName;
  fWindow.fFileName = path;
  if (SaveSteps(withSummary, askAgain)) return true;
  fWindow.fFileName = previous;
  fWindow.mnuDocumentProperties->setEnabled(!previous.isEmpty());
  return false;
}

TSaveOutcome TDocumentCommands::SaveDocument() {
  TakePendingText(false);
  bool saved;
  if (fWindow.fFileName.isEmpty()) {
    const QString path = AskSaveFileName();
    if (path.isEmpty()) return TSaveOutcome::Cancelled;
    saved = SaveUnder(path, true, false);
  } else {
    saved = SaveSteps(true, false);
  }
  if (!saved) return TSaveOutcome::Failed;
  fWindow.SetModified(false);
  return TSaveOutcome::Saved;
}

void TDocumentCommands::mnuSaveClick() {
  TWaitCursor wait;
  Guarded([this] { SaveDocument(); });
}

void TDocumentCommands::mnuSaveAsClick() {
  Guarded([this] {
    TakePendingText(false);
    const QString path = AskSaveFileName();
    if (path.isEmpty()) return;
    if (!SaveUnder(path, false, true)) return;
    fWindow.SetDocumentName(fWindow.fFileName);
    fWindow.OpenDialog->selectFile(fWindow.fFileName);
    fWindow.SetModified(false);
  });
}

bool TDocumentCommands::SaveBeforeReplacing(bool withCancel) {
  TakePendingText(false);
  if (!fWindow.fModified) return true;
  const TMsgResult answer =
      fWindow.MessageBox().Show(TMsgKind::Warning, "Save changes to the current document?",
                                withCancel ? TMsgButtons::YesNoCancel : TMsgButtons::OkCancel);
  if (answer == TMsgResult::Cancel) return !withCancel;  // New discards all the same
  if (answer == TMsgResult::No) return true;
  const QString path = AskSaveFileName();
  if (path.isEmpty()) return true;  // the changes are dropped
  return SaveUnder(path, true, false);
}

void TDocumentCommands::mnuNewClick() {
  Guarded([this] {
    if (!SaveBeforeReplacing(false)) return;
    fWindow.fTree.ClearTree();
    fWindow.chkEncrypt->setChecked(false);
    fWindow.SetModified(false);
    WipeSecret(fWindow.fPassword);
    fWindow.fFileName.clear();
    fWindow.mnuDocumentProperties->setEnabled(false);
    fWindow.DisablePaneTools();
    fWindow.HidePane();
  });
}

void TDocumentCommands::mnuOpenClick() {
  QFileDialog& dialog = *fWindow.OpenDialog;
  dialog.setDirectory(fWindow.fDefaultFolder);
  if (fWindow.Runner().Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenDocument(dialog.selectedFiles().first());
}

void TDocumentCommands::MRU1Click(const QString& path) { OpenDocument(path); }

void TDocumentCommands::OpenDocument(const QString& path) {
  Guarded([&] {
    if (!QFileInfo(path).isFile()) {
      fWindow.MessageBox().Show(TMsgKind::Error, LocalPath(path) + " does not exist!",
                                TMsgButtons::Ok);
      return;
    }
    if (!SaveBeforeReplacing(true)) return;
    fWindow.fTree.ClearTree();
    fWindow.chkEncrypt->setChecked(false);
    fWindow.SetModified(false);
    WipeSecret(fWindow.fPassword);
    fWindow.fFileName = path;
    fWindow.mnuDocumentProperties->setEnabled(true);
    fWindow.AddRecentFile(path);
    ReadDocument(path, true);
    if (fWindow.fTimeOutSetting == 0 || fWindow.fTimeOutSetting == 1) {
      fWindow.Timer1->start();
    } else {
      fWindow.Timer1->stop();
    }
    fWindow.SetModified(false);
  });
}

void TDocumentCommands::OpenFromCommandLine(const QString& path) {
  fWindow.fFileName = path;
  fWindow.mnuDocumentProperties->setEnabled(true);
  Guarded([&] { ReadDocument(path, false); });
}

void TDocumentCommands::ReadDocument(const QString& path, bool bracket) {
  // A step that fails leaves the document unnamed: its tree is not the file's.
  try {
    ReadDocumentSteps(path, bracket);
  } catch (...) {
    ForgetFileName();
    throw;
  }
}

void TDocumentCommands::ReadDocumentSteps(const QString& path, bool bracket) {
  LoadSummaryInfo();
  TEncryptionState state = WindowEncryption();
  std::string storedDigest;
  const bool encrypted =
      ReadEncryptionFlag(LocalPath(path), state, fWindow.MessageBox(), storedDigest);
  fWindow.chkEncrypt->setChecked(state.chkEncrypt);
  if (encrypted) {
    TWaitCursor wait;
    auto deciphers = [&](const std::string& passPhrase) {
      TEncryptionState key;
      key.chkEncrypt = true;
      key.fPassword = passPhrase;
      return PassPhraseDeciphers(LocalPath(path), key, fWindow.fBlowfish);
    };
    if (fWindow.fPassPhrases->AskPassPhraseAtOpen(storedDigest, deciphers) !=
        TPassPhraseCheck::Accepted) {
      ForgetFileName();
      return;
    }
  }
  LoadTree(path, bracket);
}

void TDocumentCommands::LoadTree(const QString& path, bool bracket) {
  TWaitCursor wait;
  TEncryptionState state = WindowEncryption();
  TProgressBarSink progress(*fWindow.PBar1);
  TDocIoContext io{fWindow.fTree, state, fWindow.fBlowfish, fWindow.MessageBox(), progress, {}};
  TLoadResult loaded;
  {
    TUpdateBracket updates(*fWindow.TV1, bracket);
    loaded = LoadResources(io, LocalPath(path));
  }
  if (loaded == TLoadResult::NotLoaded) {
    ForgetFileName();
    return;
  }
  if (loaded == TLoadResult::Damaged) {
    // Saving what was read over the file would lose the parts that could not be read.
    ForgetFileName();
    fWindow.MessageBox().Show(TMsgKind::Warning,
                              LocalPath(path) +
                                  " is damaged: parts of it could not be read.\r\n"
                                  "Save what was read under a new name; the file stays as it is.",
                              TMsgButtons::Ok);
    return;
  }
  fWindow.SetDocumentName(path);
}

void TDocumentCommands::ForgetFileName() {
  fWindow.fFileName.clear();
  fWindow.mnuDocumentProperties->setEnabled(false);
}

void TDocumentCommands::LoadSummaryInfo() {
  if (fWindow.fFileName.isEmpty()) return;
  const std::string path = LocalPath(fWindow.fFileName);
  try {
    fWindow.fSummaryInfo.LoadFromFile(path);
  } catch (const EUnableToOpenStream&) {
    fWindow.fSummaryInfo.CreateInFile(path);
  } catch (const EUnableToOpenFile& e) {
    // The summary needs write access; a read-only document is still read, without it.
    fWindow.MessageBox().Show(TMsgKind::Error, e.what(), TMsgButtons::Ok);
  }
}

bool TDocumentCommands::FormCloseQuery() {
  bool mayClose = true;
  Guarded([&] {
    TakePendingText(true);
    if (!fWindow.fModified) return;
    const TMsgResult answer = fWindow.MessageBox().Show(
        TMsgKind::Warning, "Save your changes before exiting?", TMsgButtons::YesNoCancel);
    if (answer == TMsgResult::Cancel) {
      mayClose = false;
    } else if (answer == TMsgResult::Yes) {
      // Only a save that reached the file closes: one that failed or was cancelled in its
      // dialog keeps the window open with the changes.
      mayClose = SaveDocument() == TSaveOutcome::Saved;
    }
  });
  return mayClose;
}

}  // namespace nv
