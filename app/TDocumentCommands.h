// The document commands of the main window: New, Open (dialog, recent files, command line),
// Save, Save As and the close query. Saves are crash-safe: the old file is replaced only by a
// complete new one, and a save that did not complete leaves the document modified.
#pragma once

#include <QString>
#include <functional>

#include "app/TDocViewState.h"
#include "platform/widgets/TDialogHost.h"

class QCheckBox;
class QFileDialog;
class QProgressBar;
class QTimer;
class QTreeView;

namespace nv {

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
  QFileDialog& OpenDialog;
  QFileDialog& SaveDialog;
  QTimer& Timer1;
  // The modified flag with everything that shows it.
  std::function<void(bool)> setModified;
  // Names the document after `path` where the window shows its name.
  std::function<void(const QString&)> showDocumentName;
  // The file name changed: the commands that need a named document follow.
  std::function<void()> actionsChanged;
  // A document was opened from `path` (the recent-files list). May be empty.
  std::function<void(const QString&)> addRecentFile;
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

  // File > Save: written to its file, cancelled in the Save dialog, or failed (reported, and
  // the document stays modified).
  TSaveOutcome SaveDocument();
  void OpenDocument(const QString& path);
  void OpenFromCommandLine(const QString& path);
  // Reads the summary information of fFileName, creating the stream when it has none.
  // Other failures throw.
  void LoadSummaryInfo();

 private:
  // Commits the page pane into its page when it has the focus and pending changes (its own
  // modified flag, and when `closing` also the document's), and marks the document modified.
  void TakePendingText(bool closing);
  // Asks for a file name with the Save dialog; empty when cancelled.
  QString AskSaveFileName();
  // The encryption decision and the crash-safe write of fFileName; reports a failure.
  // `askAgain`: a ticked box always asks for a new pass phrase (Save As).
  bool SaveSteps(bool withSummary, bool askAgain);
  // Saves under a newly chosen name; the previous name comes back when the save fails.
  bool SaveUnder(const QString& path, bool withSummary, bool askAgain);
  // Offers to save before the document is replaced. False when the user cancelled or the
  // save failed: the document must then stay as it is.
  bool SaveBeforeReplacing(bool withCancel);
  // Reads the tree of fFileName (pass phrase checked first when encrypted) and names the
  // document after it; a file that was not read leaves the document unnamed.
  void ReadDocument(const QString& path, bool bracket);
  void ReadDocumentSteps(const QString& path, bool bracket);
  void LoadTree(const QString& path, bool bracket);
  // The document is unnamed again, so that no save replaces the unread file.
  void ForgetFileName();
  // The box and the pass phrase as the core's encryption state.
  TEncryptionState WindowEncryption() const;
  // Runs `step`, showing any error it raises in the error box; false when one was raised.
  bool Guarded(const std::function<void()>& step);

  // fFileName := path and the window shows the name.
  void SetDocumentName(const QString& path);
  void SetFileName(const QString& path);
  TMessageBox& Messages() const { return fParts.dialogs.Messages(); }

  TDocumentParts fParts;
  TDocumentState& fDoc;
};

}  // namespace nv
