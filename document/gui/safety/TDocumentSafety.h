// What the main window does so that no note is lost beyond the crash-safe save: backups of
// the file each save replaces, a recovery copy while there are unsaved changes (written after
// every minute of changes, removed after a save or a clean exit, offered at the next start),
// and a document changed on disk by another program noticed before a save replaces it and
// when the window is activated again. While a document is open under its name its file holds
// a lock (fs::TFileLock), so that a second Norvane is told it is open elsewhere.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/save/Backups.h"
#include "document/save/DocumentFile.h"
#include "document/save/FileIdentity.h"
#include "document/save/RecoveryCopy.h"
#include "platform/fs/FileSystem.h"
#include "platform/widgets/TDialogHost.h"

namespace nv {

// What the user chose about a document changed elsewhere.
enum class TChangedChoice : int { Reload, SaveAnyway, SaveAs, Cancel };

class TDocumentSafety : public QObject {
  Q_OBJECT

 public:
  struct TParts {
    const TDialogHost& dialogs;
    fs::TFileSystem& files;
    // Where recovery copies go (RecoveryFolder() in the program).
    std::string recoveryFolder;
    // Backups kept; 0 keeps none.
    int keepBackups = kDefaultBackupCount;
    // Where they go (see Backups.h); empty: beside the document.
    std::string backupFolder{};
    // Milliseconds of changes after which a recovery copy is written.
    int recoveryIntervalMs = 60 * 1000;
    // Writes the recovery copy of the open document (TDocumentCommands::WriteRecoveryCopy).
    std::function<void()> writeRecovery;
  };
  explicit TDocumentSafety(TParts parts);
  ~TDocumentSafety() override;

  // The bytes of a document file up to this size are hashed when it is opened; a larger one
  // is hashed a slice at a time while the window has nothing else to do (and at once when its
  // identity is needed before).
  static constexpr uint64_t kHashAtOnceBytes = 16 << 20;
  static constexpr uint64_t kHashSliceBytes = 4 << 20;
  // The hash of the opened document is still being read.
  bool Hashing() const { return fHashing != nullptr; }

  fs::TFileSystem& Files() { return fParts.files; }
  // How many backups the next saves keep (from the settings); 0 keeps none.
  void SetKeepBackups(int count) { fParts.keepBackups = count; }
  void SetBackupFolder(std::string folder) { fParts.backupFolder = std::move(folder); }
  // Milliseconds of changes after which a recovery copy is written.
  void SetRecoveryInterval(int ms) { fRecoveryTimer.setInterval(ms); }
  TRecoveryCopies& Recovery() { return fRecovery; }

  // Fills in the seam, the backups and the identity the file must still have.
  void Prepare(TSaveRequest& request);
  // A document was read from `path` completely (its identity is kept and its file locked),
  // or there is none.
  void Opened(const std::string& path);
  void Forget();

  enum class TOpenChoice { Open, OpenUnnamed, Cancel };
  // Before `path` is opened: Open when no other program holds it as its open document, else
  // what the user chose.
  TOpenChoice AskIfOpenElsewhere(const std::string& path);
  // A save of `path` reached the file: its identity is kept and the recovery copy goes.
  void Saved(const std::string& path, const TSaveResult& result);

  // Asked when a save found the file changed elsewhere.
  TChangedChoice AskBeforeSave(const std::string& path);
  // On activation, when the file changed elsewhere since it was last looked at: what the user
  // chose; Cancel when it did not change. Each change is asked about once, and Cancel keeps
  // the identity a save compares against, so the next save still asks.
  TChangedChoice AskOnActivation(const std::string& path, bool modified);

  // The modified flag changed: a recovery copy follows each interval of changes.
  void DocumentModified(bool modified);
  // The window closes without unsaved changes left: the recovery copy goes.
  void CleanExit(const std::string& path);
  // Recovery copies left by runs that ended, newest first (none of this process).
  std::vector<TRecoveryCopy> Recoverable();
  // Asks whether to recover `copy`.
  bool AskRecover(const TRecoveryCopy& copy);

  // A document that did not open whole: the newest of its backups that opens with
  // `passPhrase` (empty: none known), or that needs a pass phrase of its own; `*opens` tells
  // which. None when no backup may open.
  std::optional<TBackup> NewestBackupThatOpens(const std::string& document,
                                               const std::string& passPhrase, bool* opens);
  // Asks whether to open `backup` of the damaged `document` instead.
  bool AskOpenBackup(const std::string& document, const TBackup& backup);

  // File > Restore from Backup: lists the backups of `document` with their times and sizes;
  // the one chosen, or none.
  std::optional<std::string> ChooseBackup(const std::string& document);

 private:
  void WriteRecoveryNow();
  // The identity of the opened document is complete from here on.
  void SettleIdentity();
  void HashSlice();
  void StopHashing();
  // The backups of `document`, newest first: in the chosen folder and beside it.
  std::vector<TBackup> Backups(const std::string& document);
  // The file at `path` is now known as `identity` (valid when read), as opened or saved.
  void Know(const std::string& path, const TFileIdentity& identity, bool valid);
  // Reload, Save Anyway, Save As or Cancel, asked with `text`; Enter gives Reload when
  // `reloadByDefault`, else Cancel.
  TChangedChoice AskChanged(const QString& text, bool reloadByDefault);

  TParts fParts;
  TRecoveryCopies fRecovery;
  QTimer fRecoveryTimer;
  std::string fKnownPath;
  TFileIdentity fKnown;
  bool fKnownValid = false;
  std::unique_ptr<TFileIdentityReader> fHashing;  // fKnown while it is read
  QTimer fHashTimer;
  // What the window last saw on activation; a save still compares against fKnown.
  TFileIdentity fSeen;
  bool fSeenValid = false;
  std::unique_ptr<fs::TFileLock> fLock;
};

}  // namespace nv
