#include "app/TfrmDocView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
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

#include "app/TDocumentCommands.h"
#include "app/TPassPhraseHandling.h"
#include "app/gui/THelpWindow.h"
#include "document/gui/NodeImages.h"
#include "document/gui/TDocTreeModel.h"
#include "editor/gui/TPaneBinding.h"
#include "editor/gui/TTreeEditing.h"
#include "storage/gui/TfrmDocProperties.h"

namespace nv {
namespace {

constexpr std::array<int, 4> kStatusPanelWidths = {200, 100, 100, 50};
const QString kAppTitle = QStringLiteral("Norvane");

}  // namespace

TfrmDocView::TfrmDocView(QStringList arguments, TModalRunner* runner)
    : fArguments(std::move(arguments)),
      fOwnRunner(runner ? nullptr : std::make_unique<TModalRunner>()),
      fRunner(runner ? runner : fOwnRunner.get()) {
  setObjectName(QStringLiteral("frmDocView"));
  setWindowTitle(kAppTitle);
  fMessageBox = std::make_unique<TQtMessageBox>(this, *fRunner);
  fTree.SetModifiedHandler([this] { SetModified(true); });
  fPassPhrases = std::make_unique<TPassPhraseHandling>(*this);
  fCommands = std::make_unique<TDocumentCommands>(*this);
  CreateControls();
  fTreeEditing = std::make_unique<TTreeEditing>(*this);
  fPaneBinding = std::make_unique<TPaneBinding>(*this);
  ConnectCommands();
  FormCreate();
}

TfrmDocView::~TfrmDocView() {
  FormDestroy();
  qApp->removeEventFilter(this);
  // The tree's nodes leave before the controls that observe them.
  fTree.SetModifiedHandler(nullptr);
  fTree.ClearTree();
}

TMessageBox& TfrmDocView::MessageBox() { return *fMessageBox; }

// ---- Controls -------------------------------------------------------------------------

void TfrmDocView::CreateControls() {
  TV1 = new QTreeView;
  TV1->setObjectName(QStringLiteral("TV1"));
  TV1->setHeaderHidden(true);
  TV1->setIndentation(19);
  TV1->setIconSize(QSize(16, 16));
  TV1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  TV1->setContextMenuPolicy(Qt::CustomContextMenu);
  fTreeModel = new TDocTreeModel(fTree, DrawNodeImages(), this);
  TV1->setModel(fTreeModel);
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
  bottomRow->addWidget(PBar1, 1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  panelLayout->addWidget(TV1, 1);
  panelLayout->addLayout(bottomRow);

  Memo1 = new QTextEdit;
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setAcceptRichText(true);
  fPaneHost = new QMainWindow;
  fPaneHost->setObjectName(QStringLiteral("PaneHost"));
  fPaneHost->setWindowFlags(Qt::Widget);
  fPaneHost->setCentralWidget(Memo1);

  fSplitter = new QSplitter(Qt::Horizontal);
  fSplitter->setObjectName(QStringLiteral("Splitter1"));
  fSplitter->addWidget(Panel1);
  fSplitter->addWidget(fPaneHost);
  fSplitter->setStretchFactor(1, 1);
  fSplitter->setChildrenCollapsible(false);
  setCentralWidget(fSplitter);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  CreateMenus();
  CreateTreeToolBar();
  CreateStatusBar();
  CreateFileDialogs();
}

void TfrmDocView::CreateFileDialogs() {
  OpenDialog = new QFileDialog(this, QStringLiteral("Open"));
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setDefaultSuffix(QStringLiteral("nvd"));
  OpenDialog->setNameFilters(
      {QStringLiteral("Norvane Files (*.nvd)"), QStringLiteral("All Files (*)")});

  SaveDialog = new QFileDialog(this, QStringLiteral("Save As"));
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setFileMode(QFileDialog::AnyFile);
  SaveDialog->setDefaultSuffix(QStringLiteral("nvd"));
  SaveDialog->setNameFilters({QStringLiteral("Norvane File (*.nvd)")});
}

void TfrmDocView::Connect(const char* action, void (TDocumentCommands::*handler)()) {
  connect(findChild<QAction*>(QString::fromLatin1(action)), &QAction::triggered, this,
          [this, handler] { (fCommands.get()->*handler)(); });
}

void TfrmDocView::ConnectCommands() {
  for (const char* name : {"mnuNew", "btnNew"}) Connect(name, &TDocumentCommands::mnuNewClick);
  for (const char* name : {"mnuOpen", "btnOpen"}) Connect(name, &TDocumentCommands::mnuOpenClick);
  for (const char* name : {"mnuSave", "btnSave"}) Connect(name, &TDocumentCommands::mnuSaveClick);
  Connect("mnuSaveAs", &TDocumentCommands::mnuSaveAsClick);
  connect(mnuDocumentProperties, &QAction::triggered, this,
          &TfrmDocView::mnuDocumentPropertiesClick);
  connect(Encrypt1, &QAction::triggered, this, [this] { fPassPhrases->Encrypt1Click(); });
  connect(findChild<QAction*>(QStringLiteral("ChangePassword1")), &QAction::triggered, this,
          [this] { fPassPhrases->ChangePassword1Click(); });
}

QAction* TfrmDocView::NewAction(const char* name, const QString& text, QMenu* menu) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  if (menu) menu->addAction(action);
  return action;
}

QAction* TfrmDocView::NewToolButton(const char* name, const QString& hint, const QIcon& icon) {
  auto* action = new QAction(icon, hint, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setToolTip(hint);
  TVToolbar->addAction(action);
  return action;
}

void TfrmDocView::CreateMenus() {
  mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  NewAction("mnuOpen", QStringLiteral("&Open"), mnuFile);
  NewAction("mnuNew", QStringLiteral("&New"), mnuFile);
  NewAction("mnuSave", QStringLiteral("&Save"), mnuFile);
  NewAction("mnuSaveAs", QStringLiteral("Save &As"), mnuFile);
  NewAction("mnuClose", QStringLiteral("&Close"), mnuFile);
  NewAction("mnuHideText", QStringLiteral("&Hide Text"), mnuFile);
  connect(NewAction("Exit1", QStringLiteral("E&xit"), mnuFile), &QAction::triggered, this,
          &TfrmDocView::Exit1Click);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("mnuEdit"));
  NewAction("mnuUndo", QStringLiteral("&Undo  Ctrl-Z"), edit);
  NewAction("mnuCut", QStringLiteral("&Cut     Ctrl-X"), edit);
  NewAction("mnuCopy", QStringLiteral("Co&py   Ctrl-C"), edit);
  NewAction("mnuPaste", QStringLiteral("&Paste  Ctrl-V"), edit);
  NewAction("mnuFont", QStringLiteral("&Font"), edit);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("mnuTools"));
  NewAction("mnuNewProject", QStringLiteral("New &Project"), tools);
  NewAction("mnuNewItem", QStringLiteral("New &Item"), tools);
  NewAction("mnuDelItem", QStringLiteral("&Delete Item"), tools);
  NewAction("mnuRenameNode", QStringLiteral("&Rename"), tools);
  tools->addSeparator();
  QAction* sorted = NewAction("mnuSorted", QStringLiteral("&Sorted"), tools);
  sorted->setCheckable(true);
  sorted->setChecked(true);
  NewAction("mnuUnsorted", QStringLiteral("Unsorted"), tools)->setCheckable(true);
  Encrypt1 = NewAction("Encrypt1", QStringLiteral("&Encrypt"), tools);
  Encrypt1->setCheckable(true);
  NewAction("ChangePassword1", QStringLiteral("&Change Password"), tools);
  NewAction("mnuClearDocs", QStringLiteral("Clear Documents &Menu"), tools);
  NewAction("mnuDateTimeStamp", QStringLiteral("&Date and Time Stamp"), tools);
  mnuDocumentProperties =
      NewAction("mnuDocumentProperties", QStringLiteral("Document &Properties"), tools);
  mnuDocumentProperties->setEnabled(false);
  NewAction("mnuOptions", QStringLiteral("&Options"), tools);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mnuHelp"));
  connect(NewAction("mnuHelpIndex", QStringLiteral("Help &Index"), help), &QAction::triggered, this,
          &TfrmDocView::mnuHelpIndexClick);
  NewAction("mnuAbout", QStringLiteral("&About"), help);
}

void TfrmDocView::CreateTreeToolBar() {
  TVToolbar = addToolBar(QStringLiteral("Treeview Toolbar"));
  TVToolbar->setObjectName(QStringLiteral("TVToolbar"));
  TVToolbar->setIconSize(QSize(16, 16));
  const auto images = DrawNodeImages();
  QStyle* s = style();
  NewToolButton("btnNew", QStringLiteral("New document"),
                QIcon::fromTheme("document-new", s->standardIcon(QStyle::SP_FileIcon)));
  NewToolButton("btnOpen", QStringLiteral("Open"),
                QIcon::fromTheme("document-open", s->standardIcon(QStyle::SP_DialogOpenButton)));
  NewToolButton("btnSave", QStringLiteral("Save"),
                QIcon::fromTheme("document-save", s->standardIcon(QStyle::SP_DialogSaveButton)));
  TVToolbar->addSeparator();
  NewToolButton("btnNewProject", QStringLiteral("New Project"), QIcon(images[imgProject]));
  NewToolButton("btnNewItem", QStringLiteral("New Item"), QIcon(images[imgItem]));
  NewToolButton(
      "btnRenameNode", QStringLiteral("Rename selected node."),
      QIcon::fromTheme("edit-rename", s->standardIcon(QStyle::SP_FileDialogDetailedView)));
  NewToolButton("btnDelItem", QStringLiteral("Delete Project/Item"),
                QIcon::fromTheme("edit-delete", s->standardIcon(QStyle::SP_TrashIcon)));
  TVToolbar->addSeparator();
  connect(NewToolButton(
              "btnExit", QStringLiteral("Exit"),
              QIcon::fromTheme("application-exit", s->standardIcon(QStyle::SP_DialogCloseButton))),
          &QAction::triggered, this, &TfrmDocView::Exit1Click);
}

void TfrmDocView::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  bar->setSizeGripEnabled(true);
  for (size_t i = 0; i < fStatusPanels.size(); ++i) {
    auto* panel = new QLabel;
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(kStatusPanelWidths[i]);
    panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    bar->addWidget(panel);
    fStatusPanels[i] = panel;
  }
}

// ---- Start-up, first show and shut-down -----------------------------------------------

void TfrmDocView::FormCreate() {
  // The window sees key presses before its controls.
  qApp->installEventFilter(this);
  Memo1->setEnabled(false);
  Memo1->hide();
  DisablePaneTools();
  LoadSettings();
  Timer1->setInterval(fTimeOutInterval * 60000);
  if (fTimeOutSetting == 0 || fTimeOutSetting == 1) {
    Timer1->start();
  } else {
    Timer1->stop();
  }
  FillFontList();
  Memo1->clear();
  SetModified(false);
  Memo1->document()->setDefaultFont(QFont(fMemoFontName, fMemoFontSize));
  TV1->setFont(QFont(fTreeFontName, fTreeFontSize));
  // Until the pane shows a selection, its tool bar shows the default font.
  findChild<QComboBox*>(QStringLiteral("cmbFont"))->setCurrentText(fMemoFontName);
  findChild<QSpinBox*>(QStringLiteral("ctlFontSize"))->setValue(fMemoFontSize);
}

void TfrmDocView::FillFontList() {
  auto* box = findChild<QComboBox*>(QStringLiteral("cmbFont"));
  box->addItems(QFontDatabase::families());
  box->model()->sort(0);
}

void TfrmDocView::LoadSettings() {
  // First-run placement.
  fFormLeft = 10;
  fFormTop = 10;
  fFormWidth = 520;
  fFormHeight = 400;
  fTreeWidth = 180;
}

void TfrmDocView::FormShow() {
  if (fArguments.size() > 1) {
    // The document path: the first argument, without blanks and control characters around it.
    QString path = fArguments.at(1);
    auto isTrimmed = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7F; };
    while (!path.isEmpty() && isTrimmed(path.front())) path.remove(0, 1);
    while (!path.isEmpty() && isTrimmed(path.back())) path.chop(1);
    if (!path.isEmpty()) fCommands->OpenFromCommandLine(path);
  }
  move(fFormLeft, fFormTop);
  resize(fFormWidth, fFormHeight);
  fSplitter->setSizes({fTreeWidth, std::max(1, fFormWidth - fTreeWidth)});
}

void TfrmDocView::FormDestroy() {}

void TfrmDocView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!fShown) {
    fShown = true;
    FormShow();
  }
}

void TfrmDocView::closeEvent(QCloseEvent* event) {
  if (fCommands->FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool TfrmDocView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    // Counted once, when it reaches the focused control (not again as it propagates).
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget == QApplication::focusWidget() && widget->window() == this)
      emit KeyPreviewed();
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Operations -----------------------------------------------------------------------

void TfrmDocView::SetModified(bool flag) {
  fStatusPanels[2]->setText(flag ? QStringLiteral("Modified") : QString());
  Memo1->document()->setModified(flag);
  fModified = flag;
}

void TfrmDocView::SetDocumentName(const QString& path) {
  fFileName = path;
  fStatusPanels[0]->setText(QStringLiteral("%1 - %2").arg(QFileInfo(path).fileName(), kAppTitle));
}

void TfrmDocView::CentreDialog(QWidget& dialog) const {
  const QRect main = frameGeometry();
  // Before it is shown a dialog has no frame yet: its size is what counts.
  const QSize own = dialog.isVisible() ? dialog.frameGeometry().size() : dialog.size();
  dialog.move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 4);
}

QString TfrmDocView::StatusPanelText(int panel) const { return fStatusPanels.at(panel)->text(); }

void TfrmDocView::Exit1Click() { close(); }

void TfrmDocView::mnuDocumentPropertiesClick() {
  TfrmDocProperties dialog(this, fSummaryInfo, [this] { SetModified(true); });
  CentreDialog(dialog);
  fRunner->Run(dialog);
}

void TfrmDocView::CommitPage() { fPaneBinding->CommitPage(); }

void TfrmDocView::DisablePaneTools() { fPaneBinding->DisablePaneTools(); }

void TfrmDocView::HidePane() {
  Memo1->clear();
  Memo1->hide();
}

void TfrmDocView::AddRecentFile(const QString&) {}

THelpWindow& TfrmDocView::HelpWindow() {
  if (!fHelpWindow) fHelpWindow = new THelpWindow(this);
  return *fHelpWindow;
}

void TfrmDocView::ShowHelpContext(int context) { HelpWindow().ShowContext(context); }

void TfrmDocView::mnuHelpIndexClick() { HelpWindow().ShowContents(); }

}  // namespace nv
