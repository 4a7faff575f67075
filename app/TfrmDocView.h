// The main window: the state of the open document and of the run, and the controls.
// It builds the controls and connects them; the behaviour of each command lives in its
// subsystem's folder and is handed the window state it needs.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>
#include <string>

#include "app/gui/TModalRunner.h"
#include "cipher/TBlowfish.h"
#include "document/model/TDocTree.h"
#include "storage/summary/TSummaryInformation.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeView;

namespace nv {

class TDocTreeModel;
class TPaneBinding;
class TTreeEditing;
class TDocumentCommands;
class THelpWindow;
class TPassPhraseHandling;
class TQtMessageBox;

class TfrmDocView : public QMainWindow {
  Q_OBJECT

 public:
  // `arguments` is the command line, the program first. `runner` runs every modal dialog
  // (none: the dialogs are shown to the user).
  explicit TfrmDocView(QStringList arguments, TModalRunner* runner = nullptr);
  ~TfrmDocView() override;

  // The document's modified flag: status panel 2, the pane's own flag and fModified.
  void SetModified(bool flag);
  // fFileName := path; status panel 0 shows "<file name> - Norvane".
  void SetDocumentName(const QString& path);
  // Places `dialog` centred horizontally over this window, its top a quarter of this
  // window's height below this window's top, without resizing or activating it.
  void CentreDialog(QWidget& dialog) const;

  TDocTree& Tree() { return fTree; }
  TMessageBox& MessageBox();
  TModalRunner& Runner() { return *fRunner; }

  bool Modified() const { return fModified; }
  const QString& FileName() const { return fFileName; }
  QString StatusPanelText(int panel) const;

  // The page pane, as the document commands see it.
  void CommitPage();
  void DisablePaneTools();
  void HidePane();

  // Adds `path` to the recent-files list when that is in use.
  void AddRecentFile(const QString& path);
  void ShowHelpContext(int context);
  TDocumentCommands& Commands() { return *fCommands; }
  TSummaryInformation& SummaryInfo() { return fSummaryInfo; }

 signals:
  // A key was pressed in this window, before the control with the focus sees it.
  void KeyPreviewed();

 public slots:
  void Exit1Click();
  void mnuDocumentPropertiesClick();
  void mnuHelpIndexClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The subsystems that act on this window's state and controls.
  friend class TTreeEditing;
  friend class TPaneBinding;
  friend class TDocumentCommands;
  friend class TPassPhraseHandling;
  friend class TDocPropertiesCommand;

  void FormCreate();
  void FormShow();
  void FormDestroy();
  void LoadSettings();
  // Fills the font box with the screen's font families, sorted.
  void FillFontList();
  // The help window, created when first needed.
  THelpWindow& HelpWindow();

  void CreateControls();
  void CreateMenus();
  void CreateTreeToolBar();
  void CreateStatusBar();
  void CreateFileDialogs();
  void ConnectCommands();
  void Connect(const char* action, void (TDocumentCommands::*handler)());
  QAction* NewAction(const char* name, const QString& text, QMenu* menu);
  QAction* NewToolButton(const char* name, const QString& hint, const QIcon& icon);

  // State (values at creation).
  TDocTree fTree;
  TPage* fCurrentPage = nullptr;
  std::string fPassword;
  bool fModified = false;
  QString fFileName;
  int fTimeOutInterval = 0;
  unsigned char fTimeOutSetting = 2;
  QString fDefaultFolder;
  QString fMemoFontName = QStringLiteral("Arial");
  int fMemoFontSize = 8;
  QString fTreeFontName = QStringLiteral("Arial");
  int fTreeFontSize = 8;
  QString fDateFormat;
  QString fTimeFormat;
  int fDateTimeOption = 0;
  bool fUseMRU = false;
  int fMRUCount = 0;
  bool fClearRecentDocs = false;
  bool fMemoHidden = false;
  int fFormTop = 0, fFormLeft = 0, fFormHeight = 0, fFormWidth = 0, fTreeWidth = 0;
  bool fUpdatingToolbar = false;
  TSummaryInformation fSummaryInfo;
  TBlowfish fBlowfish;

  QStringList fArguments;
  std::unique_ptr<TModalRunner> fOwnRunner;
  TModalRunner* fRunner;
  std::unique_ptr<TQtMessageBox> fMessageBox;
  bool fShown = false;
  std::unique_ptr<TPassPhraseHandling> fPassPhrases;
  std::unique_ptr<TDocumentCommands> fCommands;
  std::unique_ptr<TTreeEditing> fTreeEditing;
  std::unique_ptr<TPaneBinding> fPaneBinding;

  // Controls.
  QTreeView* TV1 = nullptr;
  TDocTreeModel* fTreeModel = nullptr;
  QTextEdit* Memo1 = nullptr;
  QMainWindow* fPaneHost = nullptr;  // the pane with its tool bars
  QWidget* Panel1 = nullptr;
  QSplitter* fSplitter = nullptr;
  QCheckBox* chkEncrypt = nullptr;
  QProgressBar* PBar1 = nullptr;
  std::array<QLabel*, 4> fStatusPanels{};
  QTimer* Timer1 = nullptr;
  QToolBar* TVToolbar = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuDocumentProperties = nullptr;
  QAction* Encrypt1 = nullptr;
  QFileDialog* OpenDialog = nullptr;
  QFileDialog* SaveDialog = nullptr;
  QPointer<THelpWindow> fHelpWindow;
};

}  // namespace nv
