// The document commands of the main window: New, Open (dialog, recent files, command line),
// Save, Save As and the close query. Saves are crash-safe: the old file is replaced only by a
// complete new one, and a save that did not complete leaves the document modified.
#pragma once

#include <QString>
#include <functional>

#include "app/TDocViewState.h"
#include "document/open/TDocumentOpen.h"
#include "platform/widgets/TDialogHost.h"
#include "platform/widgets/TLazyDialog.h"

class QCheckBox;
class QFileDialog;
class QProgressBar;
class QTimer;
class QTreeView;

namespace nv {

class TDocumentSafety;
enum class TChangedChoice : int;
class TPaneBinding;
class TPassPhraseHandling;
struct TEncryptionState;

// What the document commands work on; the window owns all of it.
struct TDocumentParts {
  TDocumentState& document;
  const TViewSettings& settings;
  const TDialogHost& dialogs;
  TPassPhraseHandling& passPhrases;
  TPaneBinding& pane;
  QCheckBox& chkEncrypt;
  QProgressBar& PBar1;
  QTreeView& TV1;
  TLazyDialog<QFileDialog>& OpenDialog;
  TLazyDialog<QFileDialog>& SaveDialog;
  QTimer& Timer1;
  // The modified flag with everything that shows it.
  std::function<void(bool)> setModified;
  // Names the document after `path` (the system's bytes) where the window shows its name.
  std::function<void(const std::string&)> showDocumentName;
  // fFileName changed: the title and the commands that need a named document follow.
  std::function<void()> fileNameChanged;
  // A document was opened from `path` (the recent-files list). May be empty.
  std::function<void(const std::string&)> addRecentFile;
  // A document was saved to `path` (the desktop's recently-used list). May be empty.
  std::function<void(const std::string&)> recordSaved;
  // Backups, recovery copies and changes made elsewhere. May be null.
  TDocumentSafety* safety = nullptr;
};

enum class TSaveOutcome { Saved, Cancelled, Failed };

class TDocumentCommands {
 public:
  explicit TDocumentCommands(TDocumentParts parts)
      : fParts(std::move(parts)), fDoc(fParts.document) {}

  void mnuNewClick();
  void mnuOpenClick();
  void MRU1Click(const QString& path);
  void mnuSaveClick();
  void mnuSaveAsClick();
  // True when the window may close.
  bool FormCloseQuery();
  // File > Restore from Backup: a backup chosen from the list opens as an unnamed document.
  void mnuRestoreBackupClick();
  // The window was activated: a file changed elsewhere is offered to be read again.
  void CheckChangedElsewhere();
  // Writes the recovery copy of the document while it has unsaved changes.
  void WriteRecoveryCopy();
  // At start: offers the recovery copies that runs which ended left; one recovered opens
  // with its changes, modified, under its document's name.
  void OfferRecovery();

  // File > Save: written to its file, cancelled in the Save dialog, or failed (reported, and
  // the document stays modified).
  TSaveOutcome SaveDocument();
  // The time-out's save, which asks nothing: to fFileName, or for an unnamed document to
  // `unnamedPath`. It fails, with a message, where it cannot write the file completely without
  // asking (an encrypted document without a pass phrase, a file changed elsewhere, a full
  // disk); the file is then left as it was and the document keeps its changes.
  TSaveOutcome SaveWithoutQuestions(const std::string& unnamedPath);
  // Opens `path` after asking about unsaved changes; OpenPath takes the system's bytes.
  void OpenDocument(const QString& path);
  void OpenPath(const std::string& path);
  // Tools > Encryption: the strong encryption for the next save of an encrypted document, or
  // the compatible one; a change marks the document modified.
  void SetStrongEncryption(bool strong);
  void OpenFromCommandLine(const std::string& path);

 private:
  // What a save may ask: a new pass phrase whatever the document has (Save As), one when it has
  // none, or nothing at all (nobody may be there to answer).
  enum class TAsking { NewPassPhrase, AsNeeded, Nothing };

  // Takes in the pane's text by the pane binding's own test, before a save or a question.
  void TakePendingText();
  // Saves to fFileName, or when unnamed to the name `askName` gives (empty: cancelled).
  TSaveOutcome SaveDocumentTo(const std::function<std::string()>& askName, TAsking asking);
  // Asks for a file name with the Save dialog; empty when cancelled.
  std::string AskSaveFileName();
  // The encryption decision and the crash-safe write of fFileName; reports a failure.
  bool SaveSteps(TAsking asking);
  // Does what the user chose about the file changed elsewhere; true when the document was
  // saved.
  bool ResolveChangedElsewhere(TChangedChoice choice);
  // Saves under a newly chosen name; the previous name comes back when the save fails.
  bool SaveUnder(const std::string& path, TAsking asking);
  // Asks Yes, No or Cancel before the document is replaced, as the close query does. False when
  // the user cancelled, or answered Yes and the save did not reach the file: the document must
  // then stay as it is.
  bool SaveBeforeReplacing();
  // Opens `path` through the open flow shared with nvd and names the document after it only
  // when it was read completely; otherwise the document is unnamed.
  // `knownPassPhrase`, when not empty, is tried instead of asking.
  TOpenStatus ReadDocument(const std::string& path, bool bracket,
                           const std::string& knownPassPhrase = {});
  // After `path` opened with `status`: a damaged document offers its newest backup that opens,
  // which then opens unnamed and modified.
  void OfferBackupOfDamaged(const std::string& path, TOpenStatus status);
  // The document is unnamed again, so that no save replaces the unread file.
  void ForgetFileName();
  // ForgetFileName, and the file is no longer this window's document (no identity, no lock).
  void Unname();
  enum class TOpenAs { Named, Unnamed, Not };
  // How `path` may be opened: unnamed, or not at all, when another Norvane has it open.
  TOpenAs AskHowToOpen(const std::string& path);
  // A page of the document read from `path` proved damaged: told once, and the document is
  // read in part from then on.
  void PagesDamaged(const std::string& path);
  // The key that the next save of a strong document seals under, wrapped under fPassword;
  // null, with a message, when it cannot be derived.
  const TStrongKey* StrongKeyForSave();
  // The box and the pass phrase as the core's encryption state.
  TEncryptionState WindowEncryption() const;
  // Runs `step`, showing any error it raises in the error box; false when one was raised.
  bool Guarded(const std::function<void()>& step);

  // fFileName := path and the window shows the name.
  void SetDocumentName(const std::string& path);
  void SetFileName(const std::string& path);
  TMessageBox& Messages() const { return fParts.dialogs.Messages(); }

  TDocumentParts fParts;
  TDocumentState& fDoc;
  // Save Anyway: the next save replaces the file whatever it holds.
  bool fForceSave = false;
  // A document is being read (events are handled under its Cancel box meanwhile).
  bool fLoading = false;
};

}  // namespace nv
