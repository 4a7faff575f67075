/*
 * Builds the main window and joins its parts: first the message box, dialog host and command
 * router, then the controls, the subsystems and the command routes, and last FormCreate, which
 * applies the settings. The subsystems share fState and the controls, and reach one another by
 * reference or through lambdas that look up the window's member when called. A document named on
 * the command line waits until the window has been drawn, by way of showEvent, eventFilter, Start
 * and FormShow. Changes of state come together in SetModified, ShowDocumentName and UpdateActions,
 * and closing asks FormCloseQuery first.
 */
#include "app/TfrmDocView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPolygonF>
#include <QProgressBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <filesystem>

#include "app/TDocumentCommands.h"
#include "app/TGuardedApplication.h"
#include "app/TInactivityTimeOut.h"
#include "app/TPassPhraseHandling.h"
#include "app/gui/THelpWindow.h"
#include "document/gui/NodeImages.h"
#include "document/gui/TDocTreeModel.h"
#include "document/gui/safety/TDocumentSafety.h"
#include "editor/gui/TPageFiles.h"
#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TPaneEdit.h"
#include "editor/gui/TPaneFormatting.h"
#include "editor/gui/TTableCommands.h"
#include "editor/gui/TTreeEditing.h"
#include "editor/gui/TTreeUndo.h"
#include "editor/print/TPrintCommands.h"
#include "platform/text/QtText.h"
#include "platform/widgets/CommandKeys.h"
#include "platform/widgets/DrawnIcon.h"
#include "search/gui/TSearchCommands.h"
#include "settings/gui/RegionalSettings.h"
#include "settings/gui/SettingsIo.h"
#include "settings/gui/SettingsRules.h"
#include "settings/gui/TDateStamp.h"
#include "settings/gui/TSettingsCommands.h"
#include "storage/gui/TDocPropertiesCommand.h"

namespace nv {
namespace {

// An open door with an arrow leaving through it, in the palette's ink, where the desktop's icon
// theme has no "application-exit".
QIcon ExitPicture() {
  return DrawnIcon([](QPainter& p, const TIconInk& colours) {
    p.setPen(QPen(colours.ink, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setPen(QPen(QColor(0xc8, 0x3c, 0x3c), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The door's right edge is at x = 2.5 + 7 = 9.5, so the shaft from 6 to 14 starts inside the
    // door and ends outside it, at the tip of the arrowhead.
    p.drawLine(QPointF(6, 8), QPointF(14, 8));
    p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(14, 8), QPointF(11, 11)}));
  });
}

// Panel 0 names the document and takes the room the others leave; for the others, the
// designed width and the longest text each shows.
constexpr std::array<int, 4> kStatusPanelWidths = {0, 100, 100, 50};
// Indexed by panel number, like the widths: panel 1 goes to the formatting as its caret status,
// SetModified writes panel 2, and panel 3 goes to the pane binding.
const std::array<QString, 4> kStatusPanelTexts = {
    QString(), QStringLiteral("Line: 9999   Col: 9999"), QStringLiteral("Modified"),
    QStringLiteral("Memo Hidden")};
const QString kAppTitle = QStringLiteral("Norvane");

// The last part of `path` (the system's bytes) as the user reads it.
QString DisplayName(const std::string& path) {
  // "/home/u/plan.nvd" gives "plan.nvd"; an empty path gives an empty name.
  return text::FromAnsi(std::filesystem::path(path).filename().string());
}

}  // namespace

// A runner passed in stays the caller's and has to outlive the window; without one the window
// makes its own. fRunner reads fOwnRunner, so fOwnRunner has to be declared before it in the
// class, because members are initialised in the order of declaration.
TfrmDocView::TfrmDocView(std::vector<std::string> arguments, TModalRunner* runner)
    : fArguments(std::move(arguments)),
      fOwnRunner(runner ? nullptr : std::make_unique<TModalRunner>()),
      fRunner(runner ? runner : fOwnRunner.get()) {
  setObjectName(QStringLiteral("frmDocView"));
  fMessageBox = std::make_unique<TQtMessageBox>(this, *fRunner);
  fDialogs = std::make_unique<TDialogHost>(*this, *fRunner, *fMessageBox);
  // UpdateActions uses the actions in fActions, which do not exist yet, so the router must not
  // call it before CreateControls has run.
  fRouter = std::make_unique<TCommandRouter>(*fMessageBox, [this] { UpdateActions(); });
  // Under an application object of another type the cast gives null, and no sink is set.
  if (auto* app = qobject_cast<TGuardedApplication*>(qApp)) {
    app->SetErrorSink([this](const std::string& text) {
      fMessageBox->Show(TMsgKind::Error, text, TMsgButtons::Ok);
    });
  }
  // SetModified writes to a status panel and to Memo1, so the tree must not change before
  // CreateControls has made them.
  Tree().SetModifiedHandler([this] { SetModified(true); });
  CreateControls();
  // The subsystems take references to the controls and actions just made. ConnectCommands in turn
  // needs fFormatting for its time-stamp entry, and FormCreate calls several of the subsystems.
  CreateSubsystems();
  ConnectCommands();
  FormCreate();
}

TfrmDocView::~TfrmDocView() {
  // First of all, while the window, its controls and the subsystems still exist.
  fSettings->FormDestroy();
  // The sink's lambda holds this window, and the application lives on after it.
  if (auto* app = qobject_cast<TGuardedApplication*>(qApp)) app->SetErrorSink(nullptr);
  // The tree's nodes leave before the controls that observe them.
  Tree().SetModifiedHandler(nullptr);
  // With the handler gone, emptying the tree no longer reaches SetModified.
  Tree().ClearTree();
  // The subsystems and the model observe the tree, which leaves with the state, before the
  // window's child objects do.
  fSearch.reset();
  fPrint.reset();
  fDocProperties.reset();
  // The time-out saves through fCommands and holds references to Timer1 and the settings, so it
  // goes before fCommands does.
  fTimeOut.reset();
  fPageFiles.reset();
  fDateStamp.reset();
  fTableCommands.reset();
  fSettings.reset();
  // Holds references to the pass phrases and the pane binding, so it goes before both.
  fCommands.reset();
  fPassPhrases.reset();
  fTreeEditing.reset();
  fFormatting.reset();
  fTreeUndo.reset();
  fPaneBinding.reset();
  // The model is a child of the window, which would delete it only after fState and its tree are
  // gone. Deleting a QObject takes it off its parent's list, so it is not deleted twice.
  delete fTreeModel;
}

// ---- Controls -------------------------------------------------------------------------

void TfrmDocView::CreateControls() {
  TV1 = new QTreeView;
  TV1->setObjectName(QStringLiteral("TV1"));
  TV1->setHeaderHidden(true);
  TV1->setIndentation(19);
  TV1->setIconSize(QSize(16, 16));
  // A caption is edited by a click on a node already selected or by the platform's edit key; a
  // double click is not among the triggers.
  TV1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // The view then only signals that a menu is wanted; TVPopup is handed to the subsystems that
  // work on the tree.
  TV1->setContextMenuPolicy(Qt::CustomContextMenu);
  fTreeModel = new TDocTreeModel(Tree(), DrawNodeImages(), this);
  TV1->setModel(fTreeModel);
  // After setModel, because that gives the view a new selection model and a binding made earlier
  // would watch the old one.
  BindSelection(*TV1, *fTreeModel);

  chkEncrypt = new QCheckBox(QStringLiteral("Encrypt"));
  chkEncrypt->setObjectName(QStringLiteral("chkEncrypt"));
  chkEncrypt->setToolTip(
      QStringLiteral("Check to save the current document encrypted.\nClear the box to save as an "
                     "unencrypted document."));
  PBar1 = new QProgressBar;
  PBar1->setObjectName(QStringLiteral("PBar1"));
  PBar1->setRange(0, 100);
  PBar1->setValue(0);
  PBar1->setTextVisible(false);
  PBar1->setMaximumHeight(12);

  Panel1 = new QWidget;
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* bottomRow = new QHBoxLayout;
  bottomRow->setContentsMargins(4, 2, 4, 2);
  bottomRow->addWidget(chkEncrypt);
  // The stretch of 1 gives the progress bar the width that the check box leaves.
  bottomRow->addWidget(PBar1, 1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  panelLayout->addWidget(TV1, 1);
  panelLayout->addLayout(bottomRow);

  Memo1 = new TPaneEdit;
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAcceptRichText(true);
  // A main window inside the main window, so that the pane has tool bar areas of its own beside
  // the tree.
  fPaneHost = new QMainWindow;
  fPaneHost->setObjectName(QStringLiteral("PaneHost"));
  // A QMainWindow is a top-level window by default; as a plain widget it can sit in the splitter.
  fPaneHost->setWindowFlags(Qt::Widget);
  fPaneHost->setCentralWidget(Memo1);
  fPaneTools = CreatePaneToolBars(*fPaneHost);

  fSplitter = new QSplitter(Qt::Horizontal);
  fSplitter->setObjectName(QStringLiteral("Splitter1"));
  fSplitter->addWidget(Panel1);
  fSplitter->addWidget(fPaneHost);
  // Index 1 is the pane: it takes the extra width when the window grows, while the tree's side,
  // left at factor 0, keeps its own.
  fSplitter->setStretchFactor(1, 1);
  fSplitter->setChildrenCollapsible(false);
  setCentralWidget(fSplitter);

  // Neither given an interval nor started here; TInactivityTimeOut::Arm does that once the
  // settings are loaded.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  CreateMenus();
  CreateTreeToolBar();
  CreateTreePopup();
  CreateStatusBar();
  // Last, because it gives keys to actions made by the menus, the tree's tool bar and its popup,
  // and names them on the pane's buttons.
  AssignCommandKeys();
}

QFileDialog* TfrmDocView::MakeOpenDialog() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Open"));
  dialog->setObjectName(QStringLiteral("OpenDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The suffix is added to a name typed without one: "plan" becomes "plan.nvd".
  dialog->setDefaultSuffix(QStringLiteral("nvd"));
  dialog->setNameFilters(
      {QStringLiteral("Norvane Files (*.nvd)"), QStringLiteral("All Files (*)")});
  return dialog;
}

QFileDialog* TfrmDocView::MakeSaveDialog() {
  auto* dialog = new QFileDialog(this, QStringLiteral("Save As"));
  dialog->setObjectName(QStringLiteral("SaveDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts the name of a file that does not exist yet, which the open dialog's
  // ExistingFile refuses.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("nvd"));
  dialog->setNameFilters({QStringLiteral("Norvane File (*.nvd)")});
  return dialog;
}

// The place where each subsystem is given the parts of the state, the controls and the actions
// that it uses; the order is the order in which they may refer to each other.
void TfrmDocView::CreateSubsystems() {
  // First, because the file commands, the time-out and the search work through the pane binding or
  // the tree undo made here.
  CreateEditing();
  CreateDocumentHandling();
  CreatePageTools();
  CreatePrintAndSearch();
}

// The pane binding, the pane's formatting, and the tree's editing with its undo.
void TfrmDocView::CreateEditing() {
  TDocumentState& doc = fState.document;
  const TDocViewActions& a = fActions;
  // Each part gets a copy that holds this window. The destructor resets the subsystems before the
  // controls that SetModified writes to are gone.
  const auto markModified = [this] { SetModified(true); };

  // Made before the others: the tree undo, the tree editing and the file commands take it by
  // reference, and the formatting reaches it through commitPage.
  fPaneBinding =
      std::make_unique<TPaneBinding>(TPaneParts{.window = *this,
                                                .tree = doc.fTree,
                                                .TV1 = *TV1,
                                                .Memo1 = *Memo1,
                                                .tools = fPaneTools,
                                                .memoStatus = *fStatusPanels[3],
                                                .TVPopup = *TVPopup,
                                                .mnuHideText = a.mnuHideText,
                                                .mnuToggleMemo = a.mnuToggleMemo,
                                                // Edit > Undo follows the formatting.
                                                .mnuUndo = nullptr,
                                                .fMemoHidden = fState.settings.fMemoHidden,
                                                .markModified = markModified,
                                                .actionsChanged = [this] { UpdateActions(); }},
                                     *fRouter);

  // commitPage takes in the pending text here, whereas the table, date stamp and page file
  // commands are given CommitPage under the same name.
  fFormatting = std::make_unique<TPaneFormatting>(
      TFormattingParts{.dialogs = *fDialogs,
                       .Memo1 = *Memo1,
                       .tools = fPaneTools,
                       .caretStatus = *fStatusPanels[1],
                       .edit = {.mnuUndo = a.mnuUndo,
                                .mnuRedo = a.mnuRedo,
                                .mnuCut = a.mnuCut,
                                .mnuCopy = a.mnuCopy,
                                .mnuPaste = a.mnuPaste,
                                .mnuSelectAll = a.mnuSelectAll,
                                .mnuFont = a.mnuFont,
                                .mnuUndoTree = a.mnuUndoTree,
                                .mnuRedoTree = a.mnuRedoTree},
                       .markModified = markModified,
                       .commitPage = [this] { fPaneBinding->TakeInPendingText(); }},
      *fRouter);

  // Has to exist before the tree editing and the search, which both take it by reference.
  fTreeUndo = std::make_unique<TTreeUndo>(TTreeUndoParts{.tree = doc.fTree,
                                                         .TV1 = *TV1,
                                                         .model = *fTreeModel,
                                                         .pane = *fPaneBinding,
                                                         .messages = *fMessageBox,
                                                         .markModified = markModified,
                                                         .mnuUndoTree = a.mnuUndoTree,
                                                         .mnuRedoTree = a.mnuRedoTree},
                                          *fRouter);

  // The lists in braces hold the entries that share a command, such as menu, tool button and
  // popup. They are separate actions, so one left out of its list would do nothing when chosen.
  fTreeEditing = std::make_unique<TTreeEditing>(
      TTreeParts{.dialogs = *fDialogs,
                 .tree = doc.fTree,
                 .TV1 = *TV1,
                 .model = *fTreeModel,
                 .Memo1 = *Memo1,
                 .TVPopup = *TVPopup,
                 .pane = *fPaneBinding,
                 .undo = *fTreeUndo,
                 .actions = {.newProject = {a.mnuNewProject, a.btnNewProject, a.popNewProj},
                             .newItem = {a.mnuNewItem, a.btnNewItem, a.popNewItem},
                             .delItem = {a.mnuDelItem, a.btnDelItem},
                             .renameNode = {a.mnuRenameNode, a.btnRenameNode},
                             .mnuSorted = a.mnuSorted,
                             .mnuUnsorted = a.mnuUnsorted,
                             .popMoveUp = a.popMoveUp,
                             .popMoveDown = a.popMoveDown},
                 .markModified = markModified},
      *fRouter);
}

// Pass phrases, the document's file commands and their safety, properties, settings and the
// inactivity time-out.
void TfrmDocView::CreateDocumentHandling() {
  TDocumentState& doc = fState.document;
  const auto markModified = [this] { SetModified(true); };

  // The pass phrase is passed by reference, so a new one is in the document's state at once, where
  // the next save finds it.
  fPassPhrases = std::make_unique<TPassPhraseHandling>(TPassPhraseParts{
      .dialogs = *fDialogs,
      .fPassword = doc.fPassword,
      .chkEncrypt = *chkEncrypt,
      .showHelp = [this](QWidget& over, int context) { ShowHelpContext(over, context); },
      .markModified = markModified});

  // fSettings is made further down. The lambda looks it up when called, so it may be handed over
  // now but must not be called before this method has finished.
  auto addRecentFile = [this](const std::string& path) {
    fSettings->AddRecentFile(PathFromStore(path));
  };
  auto recordSaved = [this](const std::string& path) {
    fSettings->RecordRecentlyUsed(PathFromStore(path));
  };
  // Made before fCommands, which keeps a plain pointer to it, while writeRecovery needs fCommands
  // in turn. The lambda breaks the circle by looking it up at the call. Until fSafety is set,
  // SetModified passes it over.
  fSafety = std::make_unique<TDocumentSafety>(
      TDocumentSafety::TParts{.dialogs = *fDialogs,
                              .files = fs::SystemFileSystem(),
                              .recoveryFolder = RecoveryFolder(),
                              .writeRecovery = [this] { fCommands->WriteRecoveryCopy(); }});
  fCommands = std::make_unique<TDocumentCommands>(TDocumentParts{
      .document = doc,
      .settings = fState.settings,
      .dialogs = *fDialogs,
      .passPhrases = *fPassPhrases,
      .pane = *fPaneBinding,
      .chkEncrypt = *chkEncrypt,
      .PBar1 = *PBar1,
      .TV1 = *TV1,
      .OpenDialog = OpenDialog,
      .SaveDialog = SaveDialog,
      .Timer1 = *Timer1,
      .setModified = [this](bool flag) { SetModified(flag); },
      .showDocumentName = [this](const std::string& path) { ShowDocumentName(path); },
      .fileNameChanged = [this] { FileNameChanged(); },
      .addRecentFile = addRecentFile,
      .recordSaved = recordSaved,
      .safety = fSafety.get()});

  fDocProperties =
      std::make_unique<TDocPropertiesCommand>(*fDialogs, doc.fSummaryInfo, markModified);

  // Works on the menu, the splitter and the tool bars, so CreateControls must have made them. A
  // recent file chosen there comes back to fCommands through openDocument.
  fSettings = std::make_unique<TSettingsCommands>(
      TSettingsParts{.settings = fState.settings,
                     .dialogs = *fDialogs,
                     .window = *this,
                     .paneHost = *fPaneHost,
                     .splitter = *fSplitter,
                     .mnuFile = *mnuFile,
                     .toolBars = {TVToolbar, fPaneTools.RTFTBar, fPaneTools.MemoFormatBar},
                     .openDocument = [this](const QString& path) { fCommands->MRU1Click(path); }});
  // The settings go in by reference, so a tick sees an action chosen in the Options dialog after
  // start. The clock goes in as a function and is read at each call, not once when the window is
  // made.
  fTimeOut = std::make_unique<TInactivityTimeOut>(TTimeOutParts{
      .window = *this,
      .Timer1 = *Timer1,
      .settings = fState.settings,
      .document = doc,
      .files = fs::SystemFileSystem(),
      .saveWithoutQuestions =
          [this](const std::string& path) { return fCommands->SaveWithoutQuestions(path); },
      .setModified = [this](bool flag) { SetModified(flag); },
      .report =
          [this](const std::string& text) {
            fMessageBox->Show(TMsgKind::Error, text, TMsgButtons::Ok);
          },
      .now = [] { return DateTimeOf(QDateTime::currentDateTime()); }});
}

// Commands on the page shown: tables, the date-time stamp, page files.
void TfrmDocView::CreatePageTools() {
  const auto markModified = [this] { SetModified(true); };

  fTableCommands = std::make_unique<TTableCommands>(
      TTableParts{
          .Memo1 = *Memo1, .menu = *mnuTable, .commitPage = [this] { fPaneBinding->CommitPage(); }},
      *fRouter);
  // FormatSettingsOf() is called once here, whereas the window's own settings go in by reference.
  fDateStamp = std::make_unique<TDateStamp>(
      TDateStampParts{.Memo1 = *Memo1,
                      .settings = fState.settings,
                      .markModified = markModified,
                      .commitPage = [this] { fPaneBinding->CommitPage(); }},
      FormatSettingsOf());
  fPageFiles = std::make_unique<TPageFiles>(
      TPageFileParts{.dialogs = *fDialogs,
                     .Memo1 = *Memo1,
                     .files = fs::SystemFileSystem(),
                     .markModified = markModified,
                     .commitPage = [this] { fPaneBinding->CommitPage(); }});
}

void TfrmDocView::CreatePrintAndSearch() {
  TDocumentState& doc = fState.document;
  const TDocViewActions& a = fActions;
  const auto markModified = [this] { SetModified(true); };

  // The title and the encryption box go in as functions, so that each print or export can ask for
  // their state at that moment and not the state at start-up.
  fPrint = std::make_unique<TPrintCommands>(
      TPrintParts{.dialogs = *fDialogs,
                  .tree = doc.fTree,
                  .fileName = doc.fFileName,
                  .title = [this] { return fState.document.fSummaryInfo.Title(); },
                  .encrypted = [this] { return chkEncrypt->isChecked(); },
                  .takeInPane = [this] { fPaneBinding->TakeInPendingText(); },
                  .actions = {.mnuPrint = a.mnuPrint,
                              .btnPrint = fPaneTools.btnPrint,
                              .mnuPrintPreview = a.mnuPrintPreview,
                              .mnuExportPdf = a.mnuExportPdf,
                              .mnuExportHtml = a.mnuExportHtml,
                              .mnuExportMarkdown = a.mnuExportMarkdown}},
      *fRouter);

  // Takes the tree undo by reference and the pane binding through lambdas, so it is made after
  // both; the destructor lets it go first.
  fSearch = std::make_unique<search::TSearchCommands>(
      search::TSearchParts{.document = {.tree = doc.fTree,
                                        .TV1 = *TV1,
                                        .model = *fTreeModel,
                                        .Memo1 = *Memo1,
                                        .messages = *fMessageBox,
                                        .takeInPane = [this] { fPaneBinding->TakeInPendingText(); },
                                        .refreshPane = [this] { fPaneBinding->UpdatePane(); },
                                        .markModified = markModified},
                           .undo = *fTreeUndo,
                           .paneHost = *fPaneHost,
                           .window = *this,
                           .actions = {.mnuFind = a.mnuFind,
                                       .mnuFindNext = a.mnuFindNext,
                                       .mnuFindPrevious = a.mnuFindPrevious,
                                       .mnuReplace = a.mnuReplace,
                                       .mnuFindInDocument = a.mnuFindInDocument}},
      *fRouter);
}

// Commands of the window's own subsystems; tree editing and the pane binding route theirs.
void TfrmDocView::ConnectCommands() {
  const TDocViewActions& a = fActions;
  const TCommandRouter& r = *fRouter;
  // The menu entry and the tool button are two actions, so each needs its own route to the same
  // handler.
  for (QAction* action : {a.mnuNew, a.btnNew})
    r.Route(action, [this] { fCommands->mnuNewClick(); });
  for (QAction* action : {a.mnuOpen, a.btnOpen})
    r.Route(action, [this] { fCommands->mnuOpenClick(); });
  for (QAction* action : {a.mnuSave, a.btnSave})
    r.Route(action, [this] { fCommands->mnuSaveClick(); });
  r.Route(a.mnuSaveAs, [this] { fCommands->mnuSaveAsClick(); });
  r.Route(a.mnuRestoreBackup, [this] { fCommands->mnuRestoreBackupClick(); });
  r.Route(a.Encrypt1, [this] { fPassPhrases->Encrypt1Click(); });
  r.Route(a.ChangePassword1, [this] { fPassPhrases->ChangePassword1Click(); });
  r.Route(a.mnuEncryptionCompatible, [this] { fCommands->SetStrongEncryption(false); });
  // The menu marks follow the document and not the click: UpdateActions sets them from
  // fStrongEncryption.
  r.Route(a.mnuEncryptionStrong, [this] { fCommands->SetStrongEncryption(true); });
  r.Route(a.mnuDocumentProperties, [this] { fDocProperties->mnuDocumentPropertiesClick(); });
  // close() goes through closeEvent, so Exit asks FormCloseQuery like any other way of closing the
  // window.
  for (QAction* action : {a.Exit1, a.btnExit}) r.Route(action, [this] { close(); });
  r.Route(a.mnuHelpIndex, [this] { HelpWindow().ShowContents(); });
  r.Route(a.mnuClearDocs, [this] { fSettings->ClearRecentDocumentsMenu1Click(); });
  r.Route(a.mnuOptions, [this] { fSettings->mnuOptionsClick(); });
  // The third action belongs to the formatting's popup, which is why the subsystems have to exist
  // before the routes are made.
  for (QAction* action :
       {a.mnuDateTimeStamp, fPaneTools.btnDateStamp, &fFormatting->mnuPopupTimeStamp()})
    r.Route(action, [this] { fDateStamp->btnDateStampClick(); });
  r.Route(fPaneTools.btnOpenMemo, [this] { fPageFiles->btnOpenMemoClick(); });
  r.Route(fPaneTools.btnMemoSave, [this] { fPageFiles->btnMemoSaveClick(); });
  r.Route(a.mnuAbout, [this] { fSettings->mnuAboutClick(); });
}

QAction* TfrmDocView::NewAction(const char* name, const QString& text, QMenu* menu) {
  // The window owns the action. A menu given an existing action only shows it, so the same action
  // can be handed to the subsystems and given keys later.
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  if (menu) menu->addAction(action);
  return action;
}

QAction* TfrmDocView::NewToolButton(const char* name, const QString& hint, const QIcon& icon) {
  auto* action = new QAction(icon, hint, this);
  action->setObjectName(QString::fromLatin1(name));
  // The hint serves both as the action's text and as its tooltip.
  action->setToolTip(hint);
  TVToolbar->addAction(action);
  return action;
}

void TfrmDocView::CreateMenus() {
  // Entries appear in the order in which they are made, so moving a line here moves the entry in
  // the menu.
  mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  TDocViewActions& a = fActions;
  a.mnuOpen = NewAction("mnuOpen", QStringLiteral("&Open"), mnuFile);
  a.mnuNew = NewAction("mnuNew", QStringLiteral("&New"), mnuFile);
  a.mnuSave = NewAction("mnuSave", QStringLiteral("&Save"), mnuFile);
  a.mnuSaveAs = NewAction("mnuSaveAs", QStringLiteral("Save &As"), mnuFile);
  a.mnuRestoreBackup =
      NewAction("mnuRestoreBackup", QStringLiteral("&Restore from Backup..."), mnuFile);
  mnuFile->addSeparator();
  a.mnuPrint = NewAction("mnuPrint", QStringLiteral("&Print\u2026"), mnuFile);
  a.mnuPrintPreview = NewAction("mnuPrintPreview", QStringLiteral("Print Pre&view\u2026"), mnuFile);
  QMenu* exporting = mnuFile->addMenu(QStringLiteral("Expor&t"));
  exporting->setObjectName(QStringLiteral("mnuExport"));
  a.mnuExportPdf = NewAction("mnuExportPdf", QStringLiteral("&PDF\u2026"), exporting);
  a.mnuExportHtml = NewAction("mnuExportHtml", QStringLiteral("&HTML\u2026"), exporting);
  a.mnuExportMarkdown =
      NewAction("mnuExportMarkdown", QStringLiteral("&Markdown\u2026"), exporting);
  mnuFile->addSeparator();
  a.mnuClose = NewAction("mnuClose", QStringLiteral("&Close"), mnuFile);
  a.mnuHideText = NewAction("mnuHideText", QStringLiteral("&Hide Text"), mnuFile);
  a.Exit1 = NewAction("Exit1", QStringLiteral("E&xit"), mnuFile);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  // The menu writes each entry's keys beside it.
  a.mnuUndo = NewAction("mnuUndo", QStringLiteral("&Undo"), edit);
  a.mnuRedo = NewAction("mnuRedo", QStringLiteral("&Redo"), edit);
  edit->addSeparator();
  a.mnuCut = NewAction("mnuCut", QStringLiteral("&Cut"), edit);
  a.mnuCopy = NewAction("mnuCopy", QStringLiteral("Co&py"), edit);
  a.mnuPaste = NewAction("mnuPaste", QStringLiteral("&Paste"), edit);
  a.mnuSelectAll = NewAction("mnuSelectAll", QStringLiteral("Select &All"), edit);
  edit->addSeparator();
  a.mnuFont = NewAction("mnuFont", QStringLiteral("&Font"), edit);
  edit->addSeparator();
  a.mnuFind = NewAction("mnuFind", QStringLiteral("F&ind…"), edit);
  a.mnuFindNext = NewAction("mnuFindNext", QStringLiteral("Find &Next"), edit);
  a.mnuFindPrevious = NewAction("mnuFindPrevious", QStringLiteral("Find Pre&vious"), edit);
  a.mnuReplace = NewAction("mnuReplace", QStringLiteral("&Replace…"), edit);
  a.mnuFindInDocument = NewAction("mnuFindInDocument", QStringLiteral("Find in &Document…"), edit);
  edit->addSeparator();
  a.mnuUndoTree = NewAction("mnuUndoTree", QStringLiteral("Undo Tree Change"), edit);
  a.mnuRedoTree = NewAction("mnuRedoTree", QStringLiteral("Redo Tree Change"), edit);

  // Left empty here and handed to the table commands as their menu.
  mnuTable = menuBar()->addMenu(QStringLiteral("T&able"));
  mnuTable->setObjectName(QStringLiteral("mnuTable"));

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("mnuTools"));
  a.mnuNewProject = NewAction("mnuNewProject", QStringLiteral("New &Project"), tools);
  a.mnuNewItem = NewAction("mnuNewItem", QStringLiteral("New &Item"), tools);
  a.mnuDelItem = NewAction("mnuDelItem", QStringLiteral("&Delete Item"), tools);
  a.mnuRenameNode = NewAction("mnuRenameNode", QStringLiteral("&Rename"), tools);
  tools->addSeparator();
  a.mnuSorted = NewAction("mnuSorted", QStringLiteral("&Sorted"), tools);
  a.mnuSorted->setCheckable(true);
  // Sorted and Unsorted share no action group, so Qt does not clear one mark when the other is
  // set; the tree editing receives both.
  a.mnuSorted->setChecked(true);
  a.mnuUnsorted = NewAction("mnuUnsorted", QStringLiteral("Unsorted"), tools);
  a.mnuUnsorted->setCheckable(true);
  a.Encrypt1 = NewAction("Encrypt1", QStringLiteral("&Encrypt"), tools);
  // Qt inverts the mark of a checkable action before its handler runs, and Encrypt1Click then
  // inverts the check box. The two stay equal only while they start out equal.
  a.Encrypt1->setCheckable(true);
  a.ChangePassword1 = NewAction("ChangePassword1", QStringLiteral("&Change Password"), tools);
  QMenu* encryption = tools->addMenu(QStringLiteral("E&ncryption"));
  encryption->setObjectName(QStringLiteral("mnuEncryption"));
  a.mnuEncryptionCompatible =
      NewAction("mnuEncryptionCompatible", QStringLiteral("&Compatible"), encryption);
  a.mnuEncryptionStrong = NewAction("mnuEncryptionStrong", QStringLiteral("&Strong"), encryption);
  // An action group is exclusive by default: checking one kind clears the other, and UpdateActions
  // relies on this when it checks just one.
  auto* kinds = new QActionGroup(this);
  for (QAction* kind : {a.mnuEncryptionCompatible, a.mnuEncryptionStrong}) {
    kind->setCheckable(true);
    kinds->addAction(kind);
  }
  a.mnuEncryptionCompatible->setChecked(true);
  a.mnuClearDocs = NewAction("mnuClearDocs", QStringLiteral("Clear Documents &Menu"), tools);
  a.mnuDateTimeStamp = NewAction("mnuDateTimeStamp", QStringLiteral("&Date and Time Stamp"), tools);
  a.mnuDocumentProperties =
      NewAction("mnuDocumentProperties", QStringLiteral("Document &Properties"), tools);
  a.mnuOptions = NewAction("mnuOptions", QStringLiteral("&Options"), tools);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  a.mnuHelpIndex = NewAction("mnuHelpIndex", QStringLiteral("Help &Index"), help);
  a.mnuAbout = NewAction("mnuAbout", QStringLiteral("&About"), help);
}

void TfrmDocView::CreateTreeToolBar() {
  // Has to come before the buttons, since NewToolButton adds each action to this bar.
  TVToolbar = addToolBar(QStringLiteral("Treeview Toolbar"));
  TVToolbar->setObjectName(QStringLiteral("TVToolbar"));
  TVToolbar->setIconSize(QSize(16, 16));
  // The pictures come from the same call as those of the tree's model, so the New buttons look
  // like the nodes they make.
  const auto images = DrawNodeImages();
  QStyle* s = style();
  TDocViewActions& a = fActions;
  // The style's own icon is used where the desktop's theme lacks the named one, so the button does
  // not stay blank.
  a.btnNew = NewToolButton("btnNew", QStringLiteral("New document"),
                           QIcon::fromTheme("document-new", s->standardIcon(QStyle::SP_FileIcon)));
  a.btnOpen = NewToolButton(
      "btnOpen", QStringLiteral("Open"),
      QIcon::fromTheme("document-open", s->standardIcon(QStyle::SP_DialogOpenButton)));
  a.btnSave = NewToolButton(
      "btnSave", QStringLiteral("Save"),
      QIcon::fromTheme("document-save", s->standardIcon(QStyle::SP_DialogSaveButton)));
  TVToolbar->addSeparator();
  a.btnNewProject =
      NewToolButton("btnNewProject", QStringLiteral("New Project"), images[imgProject]);
  a.btnNewItem = NewToolButton("btnNewItem", QStringLiteral("New Item"), images[imgItem]);
  a.btnRenameNode = NewToolButton(
      "btnRenameNode", QStringLiteral("Rename selected node."),
      QIcon::fromTheme("edit-rename", s->standardIcon(QStyle::SP_FileDialogDetailedView)));
  a.btnDelItem =
      NewToolButton("btnDelItem", QStringLiteral("Delete Project/Item"),
                    QIcon::fromTheme("edit-delete", s->standardIcon(QStyle::SP_TrashIcon)));
  TVToolbar->addSeparator();
  a.btnExit = NewToolButton("btnExit", QStringLiteral("Exit"),
                            QIcon::fromTheme("application-exit", ExitPicture()));
}

// The keys of the window's own commands, each named in the hints of its tool buttons.
void TfrmDocView::AssignCommandKeys() {
  const TDocViewActions& a = fActions;
  using K = QKeySequence;
  SetCommandKeys(*a.mnuNew, StandardKeys(K::New), {a.btnNew});
  SetCommandKeys(*a.mnuOpen, StandardKeys(K::Open), {a.btnOpen});
  SetCommandKeys(*a.mnuSave, StandardKeys(K::Save), {a.btnSave});
  SetCommandKeys(*a.mnuSaveAs, StandardKeys(K::SaveAs, K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
  // Not the pane tool bar's Print, which prints the shown page without asking.
  SetCommandKeys(*a.mnuPrint, StandardKeys(K::Print));
  SetCommandKeys(*a.mnuClose, StandardKeys(K::Close, K(Qt::CTRL | Qt::Key_W)));
  SetCommandKeys(*a.mnuHideText, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_H)});
  SetCommandKeys(*a.Exit1, StandardKeys(K::Quit, K(Qt::CTRL | Qt::Key_Q)), {a.btnExit});
  SetCommandKeys(*a.mnuNewProject, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}, {a.btnNewProject});
  SetCommandKeys(*a.mnuNewItem, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, {a.btnNewItem});
  SetCommandKeys(*a.mnuRenameNode, {K(Qt::Key_F2)}, {a.btnRenameNode});
  SetCommandKeys(*a.mnuDelItem, {K(Qt::Key_Delete)}, {a.btnDelItem});
  // In the pane Delete is a text key, so the command's key is tied to the tree and must not remove
  // a node while text is being edited.
  BindKeysTo(*a.mnuDelItem, *TV1);
  SetCommandKeys(*a.mnuDocumentProperties, {K(Qt::ALT | Qt::Key_Return)});
  SetCommandKeys(*a.mnuOptions, StandardKeys(K::Preferences, K(Qt::CTRL | Qt::Key_Comma)));
  SetCommandKeys(*a.mnuHelpIndex, StandardKeys(K::HelpContents));
  // Popped up from the tree, acting there; Edit > Undo and Redo take the tree's steps outside the
  // pane.
  SetCommandKeys(*a.popMoveUp, {K(Qt::ALT | Qt::Key_Up)});
  SetCommandKeys(*a.popMoveDown, {K(Qt::ALT | Qt::Key_Down)});
  // Moving a node is meant for the tree, so these keys are tied to it like Delete.
  for (QAction* command : {a.popMoveUp, a.popMoveDown}) BindKeysTo(*command, *TV1);
  // F5, the time-and-date key of plain-text editors.
  SetCommandKeys(*a.mnuDateTimeStamp, {K(Qt::Key_F5)}, {fPaneTools.btnDateStamp});
}

void TfrmDocView::CreateTreePopup() {
  TVPopup = new QMenu(this);
  TVPopup->setObjectName(QStringLiteral("TVPopup"));
  // These are actions of their own, apart from New Project and New Item in the Tools menu;
  // CreateEditing puts them into the same command lists.
  fActions.popNewProj = NewAction("popNewProj", QStringLiteral("New Project"), TVPopup);
  fActions.popNewItem = NewAction("popNewItem", QStringLiteral("New Item"), TVPopup);
  TVPopup->addSeparator();
  fActions.popMoveUp = NewAction("popMoveUp", QStringLiteral("Move &Up"), TVPopup);
  fActions.popMoveDown = NewAction("popMoveDown", QStringLiteral("Move Do&wn"), TVPopup);
  TVPopup->addSeparator();
  // The pane binding receives this entry together with File > Hide Text.
  fActions.mnuToggleMemo = NewAction("mnuToggleMemo", QStringLiteral("&Hide Text"), TVPopup);
}

void TfrmDocView::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  for (size_t i = 0; i < fStatusPanels.size(); ++i) {
    auto* panel = new QLabel;
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (i == 0) {
      // The document's name takes the room the others leave, however long the name is.
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      bar->addWidget(panel, 1);
    } else {
      // The designed width, or more where the panel's longest text needs it in this font.
      panel->setText(kStatusPanelTexts[i]);
      // Measured with the longest text set, then cleared. If panel 1 needed 140 pixels for its
      // text, it would get 140; if it needed 80, it would keep the designed 100.
      panel->setFixedWidth(std::max(kStatusPanelWidths[i], panel->sizeHint().width()));
      panel->clear();
      bar->addWidget(panel);
    }
    // The formatting and the pane binding take their panels from this array by reference, so it
    // has to be filled before CreateSubsystems.
    fStatusPanels[i] = panel;
  }
}

// ---- Start-up, first show and shut-down -----------------------------------------------

void TfrmDocView::FormCreate() {
  // The window starts with no page shown: the pane is disabled and hidden, and its tools are
  // switched off.
  Memo1->setEnabled(false);
  Memo1->hide();
  fPaneBinding->DisablePaneTools();
  // Comes before the backups, the time-out, the fonts and the placement, which are all set from
  // what it loads.
  fSettings->LoadSettings();
  const TViewSettings& settings = fState.settings;
  fSafety->SetKeepBackups(settings.fBackupCount);
  fSafety->SetBackupFolder(PathToStore(settings.fBackupFolder));
  // Reads the interval and the action just loaded; armed earlier, it would work with the values
  // from before.
  fTimeOut->Arm();
  fFormatting->FillFontList();
  Memo1->clear();
  // After the clear above, so that emptying the pane does not leave a new window marked as
  // modified.
  SetModified(false);
  FileNameChanged();
  Memo1->document()->setDefaultFont(
      FontFromSettings(settings.fMemoFontName, settings.fMemoFontSize));
  TV1->setFont(
      FontFromSettings(settings.fTreeFontName, settings.fTreeFontSize, kDefaultTreeFontSize));
  // Until the pane shows a selection, its tool bar shows the default font.
  fFormatting->Memo1SelectionChange();
  // Placed before the window exists, so that the window manager puts the frame where it was.
  fSettings->ApplyPlacement();
  // Once more at the end, when the settings, the name and the pane are in their starting state.
  UpdateActions();
}

void TfrmDocView::FormShow() {
  // Argument 0 is the program itself, so a document is named only if there are at least two.
  if (fArguments.size() > 1) {
    // The document path: the first argument, without blanks and control characters around it.
    std::string path = fArguments.at(1);
    auto isTrimmed = [](char c) {
      // A char may be signed: the byte 0xC3, which begins an "é" in UTF-8, would then be negative,
      // count as below 0x20 and be cut off the path. As an unsigned byte it is 195 and stays.
      const auto byte = static_cast<unsigned char>(c);
      return byte <= 0x20 || byte == 0x7F;
    };
    while (!path.empty() && isTrimmed(path.front())) path.erase(0, 1);
    while (!path.empty() && isTrimmed(path.back())) path.pop_back();
    // An argument of blanks alone is empty by now and opens nothing. " plan.nvd" followed by a
    // line end is opened as "plan.nvd".
    if (!path.empty()) fCommands->OpenFromCommandLine(path);
    UpdateActions();
  }
}

void TfrmDocView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets a show event each time it is shown again, but the start belongs to the first
  // one.
  if (fShown) return;
  fShown = true;
  // The show event comes before the window is on screen: the start waits for the window to be
  // drawn, so that it shows at once whatever the size of the document it reads.
  windowHandle()->installEventFilter(this);
  // If no expose arrives within this time, the start goes ahead without it. Whichever comes first
  // does the work, and Start ignores the other.
  QTimer::singleShot(kStartAnywayMs, this, &TfrmDocView::Start);
}

bool TfrmDocView::eventFilter(QObject* watched, QEvent* event) {
  // An expose event also comes when the window stops being visible, hence the test of isExposed().
  if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
    QTimer::singleShot(0, this, &TfrmDocView::Start);  // once this expose has drawn the window
  }
  // The event is passed on and not consumed, so the window is still drawn as usual.
  return QMainWindow::eventFilter(watched, event);
}

void TfrmDocView::Start() {
  // Several exposes and the time limit may each have queued a call; without this check the
  // command-line document would be opened more than once.
  if (fStarted) return;
  fStarted = true;
  windowHandle()->removeEventFilter(this);
  FormShow();
  // Comes after FormShow has returned, so the attempt to open a document named on the command line
  // is over by then.
  emit StartFinished();
}

void TfrmDocView::changeEvent(QEvent* event) {
  // Qt may send change events while the constructor is still running; the tests of fShown and
  // fCommands below keep those away from commands not yet made.
  QMainWindow::changeEvent(event);
  // Back in the window: a document changed by another program meanwhile is noticed.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && fShown && fCommands)
    fCommands->CheckChangedElsewhere();
}

void TfrmDocView::closeEvent(QCloseEvent* event) {
  // A false answer keeps the window open with its document; ignoring the event is what tells Qt
  // not to close.
  if (fCommands->FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- Operations -----------------------------------------------------------------------

void TfrmDocView::SetModified(bool flag) {
  // The flag is kept in several places, the status panel, the pane's document, the state, the
  // title and the safety, and they agree only if changes go through here. Clearing it saves
  // nothing.
  fStatusPanels[2]->setText(flag ? QStringLiteral("Modified") : QString());
  Memo1->document()->setModified(flag);
  fState.document.fModified = flag;
  // Shows or hides the asterisk at the "[*]" that FileNameChanged puts into the title.
  setWindowModified(flag);
  // Null until CreateDocumentHandling has made it.
  if (fSafety) fSafety->DocumentModified(flag);
}

void TfrmDocView::SetDocumentName(const QString& path) {
  // The state holds the path as the system's bytes; FileName() turns it back for callers that use
  // QString.
  ShowDocumentName(text::PathToSystem(path));
}

void TfrmDocView::ShowDocumentName(const std::string& path) {
  fState.document.fFileName = path;
  // Both places are filled in one pass, so a document named "a%2.nvd" is shown as it is. Two
  // chained arg() calls would put the title into its name.
  fStatusPanels[0]->setText(QStringLiteral("%1 - %2").arg(DisplayName(path), kAppTitle));
  // Brings the window title and the actions into line, and clears the panel again if the path is
  // empty.
  FileNameChanged();
}

void TfrmDocView::FileNameChanged() {
  const std::string& path = fState.document.fFileName;
  // An unnamed document is named nowhere, also not by the file before it.
  if (path.empty()) fStatusPanels[0]->clear();
  const QString name = path.empty() ? QStringLiteral("Untitled") : DisplayName(path);
  // "plan.nvd" gives the title "plan.nvd - Norvane", and with unsaved changes Qt puts its mark
  // where "[*]" stands.
  setWindowTitle(QStringLiteral("%1[*] - %2").arg(name, kAppTitle));
  UpdateActions();
}

QString TfrmDocView::FileName() const { return text::PathFromSystem(fState.document.fFileName); }

void TfrmDocView::UpdateActions() {
  // Properties and Restore from Backup are offered only for a document that has a file name.
  fActions.mnuDocumentProperties->setEnabled(!fState.document.fFileName.empty());
  (fState.document.fStrongEncryption ? fActions.mnuEncryptionStrong
                                     : fActions.mnuEncryptionCompatible)
      ->setChecked(true);
  fActions.mnuRestoreBackup->setEnabled(!fState.document.fFileName.empty());
  // Both are null until CreateEditing has run, and this may be called before then.
  if (fPaneBinding) fPaneBinding->UpdateActions();
  if (fFormatting) fFormatting->UpdateActions();
}

void TfrmDocView::CentreDialog(QWidget& dialog) const { CentreOver(*this, dialog); }

// at() throws std::out_of_range for a number outside 0 to 3.
QString TfrmDocView::StatusPanelText(int panel) const { return fStatusPanels.at(panel)->text(); }

THelpWindow& TfrmDocView::HelpWindow() {
  // Made at the first request and kept for later ones; as a child of this window it is deleted
  // with it.
  if (!fHelpWindow) fHelpWindow = new THelpWindow(this);
  return *fHelpWindow;
}

void TfrmDocView::ShowHelpContext(QWidget& over, int context) {
  // A modal dialog blocks every window but its own children: the help it opens is its child.
  auto* help = over.findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
  // A second request from the same dialog uses the help window already open. Looking among direct
  // children alone leaves out the help of a dialog nested in this one.
  if (!help) help = new THelpWindow(&over);
  help->ShowContext(context);
}

}  // namespace nv
