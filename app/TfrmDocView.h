// The main window: it owns the state (TDocViewState), the controls and the actions
// (TDocViewActions), builds them and hands each subsystem the parts it uses; the behaviour of
// every command lives in its subsystem. A new subsystem is created in CreateSubsystems.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/TDocViewActions.h"
#include "app/TDocViewState.h"
#include "editor/gui/PaneToolBars.h"
#include "platform/widgets/TCommandRouter.h"
#include "platform/widgets/TDialogHost.h"
#include "platform/widgets/TLazyDialog.h"
#include "platform/widgets/TModalRunner.h"

class QCheckBox;
class QFileDialog;
class QIcon;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeView;

namespace nv {

class TDocPropertiesCommand;
class TDocTreeModel;
class TDocumentCommands;
class TDocumentSafety;
class THelpWindow;
class TPaneBinding;
class TPaneFormatting;
class TPassPhraseHandling;
class TPrintCommands;
class TDateStamp;
class TInactivityTimeOut;
class TPageFiles;
class TSettingsCommands;
class TTableCommands;
class TTreeEditing;
class TTreeUndo;
namespace search {
class TSearchCommands;
}

class TfrmDocView : public QMainWindow {
  Q_OBJECT

 public:
  // `arguments` is the command line as the system's bytes, the program first. `runner` runs
  // every modal dialog (none: the dialogs are shown to the user).
  explicit TfrmDocView(std::vector<std::string> arguments, TModalRunner* runner = nullptr);
  ~TfrmDocView() override;

  // The document's modified flag: status panel 2, the pane's own flag and fModified.
  void SetModified(bool flag);
  // fFileName := path; status panel 0 shows "<file name> - Norvane". The window's title names
  // the document ("<file name> - Norvane", "Untitled - Norvane"), marked while modified.
  void SetDocumentName(const QString& path);
  // Places `dialog` centred horizontally over this window, its top a quarter of this
  // window's height below this window's top, without resizing or activating it.
  void CentreDialog(QWidget& dialog) const;
  // The one place that sets which actions are enabled, from the state.
  void UpdateActions();

  TDocTree& Tree() { return fState.document.fTree; }
  TSummaryInformation& SummaryInfo() { return fState.document.fSummaryInfo; }
  bool Modified() const { return fState.document.fModified; }
  QString FileName() const;
  QString StatusPanelText(int panel) const;
  TDocumentCommands& Commands() { return *fCommands; }
  // The start has run: the document of the command line was read (or there was none).
  bool Started() const { return fStarted; }

  // How long the start waits for the window to be drawn before it reads the document anyway.
  static constexpr int kStartAnywayMs = 500;

 signals:
  // The start ran, once the window was first drawn.
  void StartFinished();

 public:
  TDocumentSafety& Safety() { return *fSafety; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowDocumentName(const std::string& path);
  // fFileName changed: the title, status panel 0 when unnamed, and the actions follow.
  void FileNameChanged();

  void CreateControls();
  void CreateMenus();
  void CreateTreeToolBar();
  void CreateTreePopup();
  void CreateStatusBar();
  // The file dialogs, made when first used.
  QFileDialog* MakeOpenDialog();
  QFileDialog* MakeSaveDialog();
  void AssignCommandKeys();
  void CreateSubsystems();
  void CreateEditing();
  void CreateDocumentHandling();
  void CreatePageTools();
  void CreatePrintAndSearch();
  void ConnectCommands();
  QAction* NewAction(const char* name, const QString& text, QMenu* menu);
  QAction* NewToolButton(const char* name, const QString& hint, const QIcon& icon);

  void FormCreate();
  void FormShow();
  void Start();
  // The help window, created when first needed.
  THelpWindow& HelpWindow();
  void ShowHelpContext(QWidget& over, int context);

  TDocViewState fState;
  std::vector<std::string> fArguments;
  std::unique_ptr<TModalRunner> fOwnRunner;
  TModalRunner* fRunner;
  std::unique_ptr<TQtMessageBox> fMessageBox;
  std::unique_ptr<TDialogHost> fDialogs;
  std::unique_ptr<TCommandRouter> fRouter;
  bool fShown = false;
  bool fStarted = false;

  // Controls.
  TDocViewActions fActions;
  QTreeView* TV1 = nullptr;
  TDocTreeModel* fTreeModel = nullptr;
  QTextEdit* Memo1 = nullptr;
  QMainWindow* fPaneHost = nullptr;  // the pane with its tool bars
  TPaneToolBars fPaneTools;
  QWidget* Panel1 = nullptr;
  QSplitter* fSplitter = nullptr;
  QCheckBox* chkEncrypt = nullptr;
  QProgressBar* PBar1 = nullptr;
  std::array<QLabel*, 4> fStatusPanels{};
  QTimer* Timer1 = nullptr;
  QToolBar* TVToolbar = nullptr;
  QMenu* TVPopup = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuTable = nullptr;
  TLazyDialog<QFileDialog> OpenDialog{[this] { return MakeOpenDialog(); }};
  TLazyDialog<QFileDialog> SaveDialog{[this] { return MakeSaveDialog(); }};
  QPointer<THelpWindow> fHelpWindow;

  // Subsystems, each given the parts of the state and the controls it uses.
  std::unique_ptr<TPaneBinding> fPaneBinding;
  std::unique_ptr<TPaneFormatting> fFormatting;
  std::unique_ptr<TTreeUndo> fTreeUndo;
  std::unique_ptr<TTreeEditing> fTreeEditing;
  std::unique_ptr<TPassPhraseHandling> fPassPhrases;
  std::unique_ptr<TDocumentSafety> fSafety;
  std::unique_ptr<TDocumentCommands> fCommands;
  std::unique_ptr<TDocPropertiesCommand> fDocProperties;
  std::unique_ptr<TPrintCommands> fPrint;
  std::unique_ptr<TSettingsCommands> fSettings;
  std::unique_ptr<TDateStamp> fDateStamp;
  std::unique_ptr<TTableCommands> fTableCommands;
  std::unique_ptr<TPageFiles> fPageFiles;
  std::unique_ptr<TInactivityTimeOut> fTimeOut;
  std::unique_ptr<search::TSearchCommands> fSearch;
};

}  // namespace nv
