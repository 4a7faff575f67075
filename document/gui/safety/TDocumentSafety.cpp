/*
 * Guards an open document against changes by other programs, against being open twice, and against
 * loss when the program ends early. Opened and Saved record the file's identity through Know,
 * Prepare hands it to the next save, and AskOnActivation compares it with the disk. The identity
 * of a large file is hashed in slices on an idle timer, and SettleIdentity finishes it when it is
 * needed sooner. A second timer asks for recovery copies while the document is modified; Saved and
 * CleanExit remove them. The rest finds, tries and offers backups and leftover recovery copies.
 */
#include "document/gui/safety/TDocumentSafety.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "cipher/SecureWipe.h"
#include "document/open/TDocumentOpen.h"
#include "platform/text/ByteSize.h"
#include "platform/text/QtText.h"

namespace nv {
namespace {

QString Shown(const std::string& path) { return text::FromAnsi(path); }

// Takes milliseconds since the Unix epoch and shows them in local time.
QString TimeText(int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// fRecovery is built from fParts, so fParts has to be declared before it in the class.
TDocumentSafety::TDocumentSafety(TParts parts)
    : fParts(std::move(parts)), fRecovery(fParts.files, fParts.recoveryFolder) {
  fRecoveryTimer.setSingleShot(true);
  fRecoveryTimer.setInterval(fParts.recoveryIntervalMs);
  connect(&fRecoveryTimer, &QTimer::timeout, this, [this] { WriteRecoveryNow(); });
  fHashTimer.setInterval(0);  // whenever the event loop is idle
  connect(&fHashTimer, &QTimer::timeout, this, [this] { HashSlice(); });
}

TDocumentSafety::~TDocumentSafety() = default;

// Ends the hashing at once, whether or not the slices are done, so callers can rely on fKnown
// afterwards. Does nothing when no hash is under way.
void TDocumentSafety::SettleIdentity() {
  if (!fHashing) return;
  TFileIdentity identity;
  const bool valid = fHashing->Finish(&identity);
  // Know also stops the timer and drops the reader, so a second call returns at the first line.
  Know(fKnownPath, identity, valid);
}

void TDocumentSafety::HashSlice() {
  if (fHashing && fHashing->Step(kHashSliceBytes)) SettleIdentity();
}

void TDocumentSafety::StopHashing() {
  fHashTimer.stop();
  fHashing.reset();
}

// Newest first once the two places are merged, an order that NewestBackupThatOpens and
// ChooseBackup rely on. For equal times the stable sort keeps the backup folder's entry ahead of
// the one beside the document.
std::vector<TBackup> TDocumentSafety::Backups(const std::string& document) {
  std::vector<TBackup> backups = ListBackups(fParts.files, document, fParts.backupFolder);
  if (fParts.backupFolder.empty()) return backups;
  // Those kept beside it before a folder was chosen.
  for (TBackup& beside : ListBackups(fParts.files, document)) backups.push_back(std::move(beside));
  std::stable_sort(backups.begin(), backups.end(),
                   [](const TBackup& a, const TBackup& b) { return a.replacedMs > b.replacedMs; });
  return backups;
}

void TDocumentSafety::Prepare(TSaveRequest& request) {
  // Must come first: until the hash is finished fKnownValid is false, and the save would get no
  // identity to compare with.
  SettleIdentity();
  request.files = &fParts.files;
  request.keepBackups = fParts.keepBackups;
  request.backupFolder = fParts.backupFolder;
  // Null when the save goes to another path than the known one, as under a new name, or when no
  // valid identity was read. The request points into this object, so it must be used before Know
  // changes the values.
  request.expected = fKnownValid && fKnownPath == request.path ? &fKnown : nullptr;
  request.lock = &fLock;
}

// Sets both identities alike. They part only in AskOnActivation, which moves fSeen on to what the
// user has been told about, while fKnown stays at the last open or save.
void TDocumentSafety::Know(const std::string& path, const TFileIdentity& identity, bool valid) {
  StopHashing();
  fKnownPath = path;
  fKnown = fSeen = identity;
  fKnownValid = fSeenValid = valid;
}

void TDocumentSafety::Opened(const std::string& path) {
  // Marks the identity as not valid until the hash is done, and drops any hash still running for
  // the previous document.
  Know(path, {}, false);
  fHashing = std::make_unique<TFileIdentityReader>(fParts.files, path);
  // A large file is hashed only while the window is idle, so that the open never waits on it.
  if (fHashing->Size() <= kHashAtOnceBytes && fHashing->Step(kHashAtOnceBytes)) {
    SettleIdentity();
  } else {
    fHashTimer.start();
  }
  // Advisory: a file system without locks leaves the document unlocked.
  fParts.files.LockFile(path, &fLock);
}

void TDocumentSafety::Forget() {
  Know({}, {}, false);
  fLock.reset();
}

TDocumentSafety::TOpenChoice TDocumentSafety::AskIfOpenElsewhere(const std::string& path) {
  if (!fParts.files.LockedElsewhere(path, fLock.get())) return TOpenChoice::Open;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Norvane"),
                  QStringLiteral("%1 is open in another Norvane window. Open a copy of it as an "
                                 "unnamed document? The copy is saved only under a name you "
                                 "give it, so the other window's document is not replaced.")
                      .arg(Shown(path)),
                  QMessageBox::NoButton, &fParts.dialogs.Owner());
  QPushButton* unnamed = box.addButton(QStringLiteral("Open &Unnamed"), QMessageBox::AcceptRole);
  box.setDefaultButton(box.addButton(QMessageBox::Cancel));
  box.setEscapeButton(QMessageBox::Cancel);
  box.setObjectName(QStringLiteral("OpenElsewhere"));
  fParts.dialogs.Run(box);
  // Only the explicit button opens a copy; Enter, Escape and closing the box all lead to Cancel.
  return box.clickedButton() == unnamed ? TOpenChoice::OpenUnnamed : TOpenChoice::Cancel;
}

void TDocumentSafety::Saved(const std::string& path, const TSaveResult& result) {
  // If the save result has no existing file, the identity is stored as not valid, and later
  // comparisons are skipped.
  Know(path, result.identity, result.identity.exists);
  fRecoveryTimer.stop();
  fRecovery.Remove(path);
  // The empty path stands for the unnamed document: one that has just been given its first name
  // still has its copy under that.
  fRecovery.Remove({});
}

// Shared by the questions before a save and on activation. Escape means Cancel in both; only the
// button that Enter presses differs.
TChangedChoice TDocumentSafety::AskChanged(const QString& text, bool reloadByDefault) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Norvane"), text, QMessageBox::NoButton,
                  &fParts.dialogs.Owner());
  QPushButton* reload = box.addButton(QStringLiteral("&Reload"), QMessageBox::DestructiveRole);
  QPushButton* anyway = box.addButton(QStringLiteral("Save &Anyway"), QMessageBox::AcceptRole);
  QPushButton* saveAs = box.addButton(QStringLiteral("Save &As..."), QMessageBox::ActionRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(reloadByDefault ? reload : cancel);
  box.setEscapeButton(cancel);
  box.setObjectName(QStringLiteral("ChangedElsewhere"));
  fParts.dialogs.Run(box);
  if (box.clickedButton() == reload) return TChangedChoice::Reload;
  if (box.clickedButton() == anyway) return TChangedChoice::SaveAnyway;
  if (box.clickedButton() == saveAs) return TChangedChoice::SaveAs;
  return TChangedChoice::Cancel;
}

TChangedChoice TDocumentSafety::AskBeforeSave(const std::string& path) {
  // Enter or Escape replaces nothing.
  return AskChanged(QStringLiteral("%1 was changed by another program since it was opened or "
                                   "saved. Saving now would replace those changes.")
                        .arg(Shown(path)),
                    false);
}

// Cancel also means that there is nothing to ask, so the caller does nothing in either case.
TChangedChoice TDocumentSafety::AskOnActivation(const std::string& path, bool modified) {
  // The hash is needed only for a file whose size or time changed meanwhile.
  if (fHashing && fKnownPath == path && fHashing->Unchanged()) return TChangedChoice::Cancel;
  SettleIdentity();
  if (!fSeenValid || path.empty() || fKnownPath != path) return TChangedChoice::Cancel;
  if (!ChangedElsewhere(fParts.files, path, fSeen)) return TChangedChoice::Cancel;
  // Asked once for this change: what is on disk now is what was seen.
  TFileIdentity now;
  // If the file cannot be read now, fSeenValid becomes false and later activations ask nothing
  // until the next Know. fKnown is left alone, so a later save is still compared with the version
  // that was opened or last saved.
  fSeenValid = ReadFileIdentity(fParts.files, path, &now);
  fSeen = now;
  // Unsaved changes are kept unless the user asks otherwise.
  return AskChanged(
      Shown(path) + QStringLiteral(" was changed by another program.") +
          (modified ? QStringLiteral(" Reload it and lose your unsaved changes, replace it with "
                                     "this document (Save Anyway), or save this one under "
                                     "another name?")
                    : QStringLiteral(" Reload it?")),
      !modified);
}

// An active timer is not restarted, so steady typing cannot put the copy off: it falls due one
// interval after the first change, not after the last.
void TDocumentSafety::DocumentModified(bool modified) {
  if (!modified) {
    fRecoveryTimer.stop();
  } else if (!fRecoveryTimer.isActive()) {
    fRecoveryTimer.start();
  }
}

// The timer is single-shot and is not restarted here; the next DocumentModified(true) starts it
// again.
void TDocumentSafety::WriteRecoveryNow() {
  if (fParts.writeRecovery) fParts.writeRecovery();
}

// On an orderly exit neither the named nor the unnamed copy is needed, and one left behind would
// be offered for recovery at a later start.
void TDocumentSafety::CleanExit(const std::string& path) {
  fRecoveryTimer.stop();
  fRecovery.Remove(path);
  fRecovery.Remove({});
}

// Lists only copies whose owner seems to be gone, so that a running window's copy is not taken
// from it.
std::vector<TRecoveryCopy> TDocumentSafety::Recoverable() {
  std::vector<TRecoveryCopy> out;
  const std::string ownUnnamed = fRecovery.CopyPath({});
  for (TRecoveryCopy& copy : fRecovery.List()) {
    if (copy.path == ownUnnamed) continue;
    // A document that another Norvane has open: the copy is that window's, still in use.
    if (!copy.document.empty() && fParts.files.LockedElsewhere(copy.document, fLock.get()))
      continue;
    // An unnamed document's copy of a process that still runs is that process's.
    const std::string name = fs::NameOfPath(copy.path);
    // The prefix is 8 characters long and the process number follows it: unnamed-4711 gives 4711.
    // atoll stops at the first character that is not a digit.
    if (name.rfind("unnamed-", 0) == 0 && fParts.files.ProcessAlive(std::atoll(name.c_str() + 8)))
      continue;
    out.push_back(std::move(copy));
  }
  return out;
}

bool TDocumentSafety::AskRecover(const TRecoveryCopy& copy) {
  const std::string what = copy.document.empty() ? "an unnamed document" : copy.document;
  // Nanoseconds to the milliseconds that TimeText takes: 1,500,000,000 becomes 1500.
  const std::string when = TimeText(copy.modifiedNs / 1000000).toStdString();
  return fParts.dialogs.Messages().Show(
             TMsgKind::Confirmation,
             "Norvane found unsaved changes to " + what + ", kept at " + when +
                 " when Norvane ended without saving them. Recover them?",
             TMsgButtons::YesNo) == TMsgResult::Yes;
}

// Tries each backup from the newest by really loading it into throwaway objects, with messages and
// progress kept from the user. *opens tells whether the returned backup loaded with the given pass
// phrase; it is not touched when nothing is returned.
std::optional<TBackup> TDocumentSafety::NewestBackupThatOpens(const std::string& document,
                                                              const std::string& passPhrase,
                                                              bool* opens) {
  for (const TBackup& backup : Backups(document)) {
    // Fresh for each backup, so nothing from a failed load carries over into the next try.
    TDocTree tree;
    TEncryptionState encryption;
    TBlowfish blowfish;
    TUnshownMessages quiet;
    TNoProgress progress;
    TSummaryInformation summary;
    // An empty pass phrase is passed on as no answer, rather than as an empty one to be tried.
    TOpenContext context{tree, encryption, blowfish, quiet, progress, summary, [&] {
                           return passPhrase.empty() ? std::nullopt
                                                     : std::optional<std::string>(passPhrase);
                         }};
    std::optional<TStrongKey> key;
    context.strongKey = &key;
    const TOpenStatus status = OpenDocumentFile(backup.path, context).status;
    // Done before the status is looked at, so the pass phrase is wiped from here whether this
    // backup is returned or the loop goes on.
    SecureWipe(encryption.fPassword);
    // A backup under another pass phrase than the document's may still open with its own.
    if (status == TOpenStatus::Loaded || status == TOpenStatus::Cancelled ||
        status == TOpenStatus::Refused) {
      *opens = status == TOpenStatus::Loaded;
      return backup;
    }
  }
  return std::nullopt;
}

bool TDocumentSafety::AskOpenBackup(const std::string& document, const TBackup& backup) {
  return fParts.dialogs.Messages().Show(
             TMsgKind::Confirmation,
             document + " could not be read completely. Its newest backup that opens was kept at " +
                 TimeText(backup.replacedMs).toStdString() + " (" +
                 text::ByteSizeText(backup.size) +
                 "). Open that backup instead, as an unnamed document?",
             TMsgButtons::YesNo) == TMsgResult::Yes;
}

// Returns the path of the chosen backup, or nothing if there is none or the user cancels.
std::optional<std::string> TDocumentSafety::ChooseBackup(const std::string& document) {
  const std::vector<TBackup> backups = Backups(document);
  if (backups.empty()) {
    fParts.dialogs.Messages().Show(TMsgKind::Information, "There is no backup of " + document + ".",
                                   TMsgButtons::Ok);
    return std::nullopt;
  }
  QDialog dialog(&fParts.dialogs.Owner());
  dialog.setObjectName(QStringLiteral("RestoreFromBackup"));
  dialog.setWindowTitle(QStringLiteral("Restore from Backup"));
  dialog.setMinimumWidth(360);
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("lstBackups"));
  // Rows are added in the order of the vector, so a row number is also an index into backups. Row
  // 0, the newest, is preselected.
  for (const TBackup& backup : backups) {
    list->addItem(QStringLiteral("%1    %2")
                      .arg(TimeText(backup.replacedMs),
                           QString::fromStdString(text::ByteSizeText(backup.size))));
  }
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  // The row is -1 when nothing is selected; it has to be ruled out before the cast below, which
  // would turn it into a huge index.
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted || list->currentRow() < 0)
    return std::nullopt;
  return backups[static_cast<size_t>(list->currentRow())].path;
}

}  // namespace nv
