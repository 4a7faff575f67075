/*
 * Runs a modal folder chooser over a Qt file-system tree. Execute has CreateWindow build a fresh
 * window, hands it to the caller's run function, reads the choice from the tree and drops the
 * window again; fWindow is set between those points. A change of the current tree item goes
 * through SelectionChanged, which drives OK, the status line and OnChange. While fPreselected is
 * valid, the tree scrolls back to that folder as the model loads the folders above it.
 */
#include "settings/gui/TFolderDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTreeView>

namespace nv {
namespace {

// The dialog's template in dialog units (a quarter of the average character width, an
// eighth of the line height).
constexpr QSize kTemplate(212, 188);
constexpr QRect kTextLine(7, 4, 198, 20);
constexpr QRect kStatusLine(7, 27, 160, 12);
constexpr QRect kTree(7, 42, 198, 118);
constexpr QRect kOk(100, 166, 50, 14);
constexpr QRect kCancel(154, 166, 50, 14);

// Multiplies before dividing, because the integer division drops the fraction: with an average
// width of 8 and a height of 16 the 212 by 188 template becomes 424 by 376 pixels.
struct TBaseUnits {
  int width, height;
  explicit TBaseUnits(const QFontMetrics& m) : width(m.averageCharWidth()), height(m.height()) {}
  QRect Pixels(const QRect& r) const {
    return QRect(r.x() * width / 4, r.y() * height / 8, r.width() * width / 4,
                 r.height() * height / 8);
  }
  QSize Pixels(const QSize& s) const {
    return QSize(s.width() * width / 4, s.height() * height / 8);
  }
};

QString Standard(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location);
}

}  // namespace

// On an empty result CreateWindow leaves the tree at the model's top instead of setting a root
// index; that also covers a standard location that Qt cannot determine.
QString RootFolderPath(TShellFolder root) {
  switch (root) {
    case TShellFolder::sfoDesktop:
    case TShellFolder::sfoDesktopDirectory:
    case TShellFolder::sfoCommonDesktopDirectory:
      return Standard(QStandardPaths::DesktopLocation);
    case TShellFolder::sfoPersonal:
      return Standard(QStandardPaths::DocumentsLocation);
    case TShellFolder::sfoPrograms:
    case TShellFolder::sfoStartMenu:
    case TShellFolder::sfoCommonStartMenu:
    case TShellFolder::sfoCommonPrograms:
      return Standard(QStandardPaths::ApplicationsLocation);
    case TShellFolder::sfoFonts:
      return Standard(QStandardPaths::FontsLocation);
    case TShellFolder::sfoAppData:
      return Standard(QStandardPaths::GenericDataLocation);
    case TShellFolder::sfoTemplates:
      return QDir::homePath() + QStringLiteral("/Templates");
    case TShellFolder::sfoMyComputer:
      return QDir::rootPath();
    default:
      return {};  // no such folder here: the whole file system
  }
}

// The extra W is measured with the text and stays its last character, since the cut is made in the
// middle; chopping it leaves the path's end whole. A text that fits comes back unchanged.
QString FitPathInWidth(const QString& text, const QFontMetrics& metrics, int width) {
  QString fitted = metrics.elidedText(text + QLatin1Char('W'), Qt::ElideMiddle, width);
  fitted.chop(1);
  return fitted;
}

TFolderDialog::TFolderDialog(QWidget* owner, std::function<int(QDialog&)> run)
    : QObject(owner), fOwner(owner), fRun(std::move(run)) {}

TFolderDialog::~TFolderDialog() {
  if (fWindow) fWindow->reject();
}

QString TFolderDialog::Title() const { return fWindow ? fWindow->windowTitle() : fTitle; }

void TFolderDialog::SetTitle(const QString& title) {
  fTitle = title;
  if (fWindow) fWindow->setWindowTitle(title);
}

QString TFolderDialog::Directory() const {
  if (fWindow && fTree->currentIndex().isValid()) return fModel->filePath(fTree->currentIndex());
  return fDirectory;
}

void TFolderDialog::SetDirectory(const QString& directory) {
  fDirectory = directory;
  if (fWindow) SelectPath(directory);
}

void TFolderDialog::SetCustomButton(QAbstractButton* button) { fCustomButton = button; }

QAbstractButton* TFolderDialog::CustomButton() const {
  return fWindow && fClone ? fClone : fCustomButton.data();
}

// Conflicts are settled by comparing with the options in force: the one newly switched on wins.
// From the defaults, which hold bfParentCenter, a request that adds bfScreenCenter loses
// bfParentCenter. When both are new at once, both stay, and UpdatePosition tries the parent first.
void TFolderDialog::SetOptions(TFolderDialogOptions requested) {
  const TFolderDialogOptions was = fOptions;
  if ((requested & bfScreenCenter) && (requested & bfParentCenter)) {
    if (was & bfScreenCenter) {
      requested &= ~bfScreenCenter;
    } else if (was & bfParentCenter) {
      requested &= ~bfParentCenter;
    }
  }
  if ((requested & bfBrowseForComputer) && !(was & bfBrowseForComputer)) {
    // Replaces the root folder set earlier; switching the option off later does not bring the old
    // root back.
    SetRootFolder(TShellFolder::sfoNetwork);
    requested &= ~(bfFileSysDirsOnly | bfFileSysAncestors | bfBrowseForPrinter);
  } else if ((requested & bfBrowseForPrinter) && !(was & bfBrowseForPrinter)) {
    requested &=
        ~(bfFileSysDirsOnly | bfDontGoBelowDomain | bfFileSysAncestors | bfBrowseForComputer);
  }
  // The path needs the status line to show in. Switching the path on adds bfStatusText; switching
  // bfStatusText off takes the path with it, so the defaults 2949 less 4 are stored as 2817.
  if ((requested & bfShowPathInStatusArea) && !(was & bfShowPathInStatusArea) &&
      !(requested & bfStatusText)) {
    requested |= bfStatusText;
  }
  if (!(requested & bfStatusText) && (was & bfStatusText) && (requested & bfShowPathInStatusArea)) {
    requested &= ~bfShowPathInStatusArea;
  }
  fOptions = requested;
}

void TFolderDialog::SetRootFolder(TShellFolder root) { fRootFolder = root; }

// The number is kept modulo 65536, so 70000 becomes 4464. It has no effect while a centring option
// is set.
void TFolderDialog::SetLeft(int left) {
  fLeft = static_cast<uint16_t>(left);
  UpdatePosition();
}

void TFolderDialog::SetTop(int top) {
  fTop = static_cast<uint16_t>(top);
  UpdatePosition();
}

bool TFolderDialog::Execute() {
  CreateWindow();
  QDialog& window = *fWindow;
  const bool confirmed = fRun(window) == QDialog::Accepted;
  // Read before OnClose and the teardown, while the tree still has its current item.
  const QString chosen =
      fTree->currentIndex().isValid() ? fModel->filePath(fTree->currentIndex()) : QString();
  if (confirmed && fClone && fCustomButton && fCustomButton->isCheckable()) {
    // The clone's state goes back on OK alone, and without running the original's toggled
    // handlers.
    const QSignalBlocker quiet(fCustomButton);
    fCustomButton->setChecked(fClone->isChecked());
  }
  if (OnClose) OnClose();
  fWindow->deleteLater();
  fWindow = nullptr;
  fTree = nullptr;
  fPreselected = QPersistentModelIndex();
  fClone = nullptr;
  if (fOwner) fOwner->setFocus();
  if (confirmed) {
    fDirectory = chosen;
    // "/home/anne" gives "anne"; the root "/" has no last part, so the whole path is used.
    fDisplayName = QFileInfo(chosen).fileName().left(260);
    if (fDisplayName.isEmpty()) fDisplayName = chosen;
    return true;
  }
  fDirectory.clear();
  return false;
}

// The order matters: the selection signal and OK must be in place before SelectPath, because
// selecting a folder runs SelectionChanged, which enables OK. The clone comes after that and takes
// over OK's state. OnShow runs before the run function gets the window.
void TFolderDialog::CreateWindow() {
  auto* window = new QDialog(fOwner);
  fWindow = window;
  window->setObjectName(QStringLiteral("FolderDialog"));
  window->setWindowTitle(fTitle);
  const TBaseUnits units(window->fontMetrics());
  window->setFixedSize(units.Pixels(kTemplate));

  if (!fText.isEmpty()) {
    auto* text = new QLabel(fText, window);
    text->setObjectName(QStringLiteral("lblText"));
    text->setGeometry(units.Pixels(kTextLine));
    text->setWordWrap(true);
  }
  // Made even when hidden, because SetStatusText writes to it whenever the dialog is open.
  fStatus = new QLabel(window);
  fStatus->setObjectName(QStringLiteral("lblStatus"));
  fStatus->setGeometry(units.Pixels(kStatusLine));
  fStatus->setVisible(fOptions & bfStatusText);

  fModel = new QFileSystemModel(window);
  fModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives |
                    ((fOptions & bfBrowseIncludeFiles) ? QDir::Files : QDir::Filters()));
  const QString root = RootFolderPath(fRootFolder);
  fModel->setRootPath(root.isEmpty() ? QDir::rootPath() : root);
  fTree = new QTreeView(window);
  fTree->setObjectName(QStringLiteral("tvFolders"));
  fTree->setModel(fModel);
  for (int column = 1; column < fModel->columnCount(); ++column) fTree->hideColumn(column);
  fTree->setHeaderHidden(true);
  // Long names scroll sideways instead of being cut.
  fTree->header()->setStretchLastSection(false);
  fTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  fTree->setGeometry(units.Pixels(kTree));
  if (!root.isEmpty()) fTree->setRootIndex(fModel->index(root));
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TFolderDialog::SelectionChanged);
  // The model reads folders in the background: the preselected folder is brought into view
  // again as each folder above it is read, until the user scrolls, clicks or types there.
  for (QWidget* part : std::initializer_list<QWidget*>{
           fTree, fTree->viewport(), fTree->verticalScrollBar(), fTree->horizontalScrollBar()}) {
    part->installEventFilter(this);
  }
  connect(fModel, &QFileSystemModel::directoryLoaded, fTree,
          [this, tree = fTree, model = fModel](const QString& folder) {
            // A closed window lives on until its deferred deletion, so its model may still report
            // folders while fPreselected already belongs to the next dialog's model.
            if (!fPreselected.isValid() || fPreselected.model() != model) return;
            // The closing slash keeps "/home/an" from counting as a folder above "/home/anne"; the
            // root ends in one already.
            const QString above = folder.endsWith(QLatin1Char('/')) ? folder : folder + '/';
            if (model->filePath(fPreselected).startsWith(above)) {
              tree->scrollTo(fPreselected, QAbstractItemView::PositionAtCenter);
            }
          });

  fOk = new QPushButton(tr("OK"), window);
  fOk->setObjectName(QStringLiteral("btnOK"));
  fOk->setGeometry(units.Pixels(kOk));
  fOk->setDefault(true);
  fCancel = new QPushButton(tr("Cancel"), window);
  fCancel->setObjectName(QStringLiteral("btnCancel"));
  fCancel->setGeometry(units.Pixels(kCancel));
  connect(fOk, &QPushButton::clicked, window, &QDialog::accept);
  connect(fCancel, &QPushButton::clicked, window, &QDialog::reject);
  EnableOk(!(fOptions & bfFileSysDirsOnly));

  UpdatePosition();
  // Directory: set by the caller, or the folder chosen in the last Execute.
  if (fDirectory.isEmpty() || !SelectPath(fDirectory)) {
    // Nothing preselected: the tree opens at the user's home folder.
    fTree->scrollTo(fModel->index(QDir::homePath()));
  }
  if (fCustomButton) CloneCustomButton();
  fTree->setFocus();
  if (OnShow) OnShow();
}

// False when the dialog is closed, when `path` is not an existing folder, or when the model has no
// index for it; the tree is then left as it was.
bool TFolderDialog::SelectPath(const QString& path) {
  QString folder = path;
  if (folder.endsWith(QStringLiteral("/."))) folder.chop(1);
  if (!fWindow || !QFileInfo(folder).isDir()) return false;
  const QModelIndex index = fModel->index(QFileInfo(folder).absoluteFilePath());
  if (!index.isValid()) return false;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
    fTree->expand(above);
  }
  // Set before setCurrentIndex, whose signal runs SelectionChanged: that clears a preselection
  // differing from the current item.
  fPreselected = index;
  fTree->setCurrentIndex(index);
  fTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
  return true;
}

bool TFolderDialog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
      // Makes the directoryLoaded handler return early. The event itself is passed on, so the tree
      // still reacts to it.
      fPreselected = QPersistentModelIndex();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TFolderDialog::SelectionChanged() {
  const QModelIndex current = fTree->currentIndex();
  if (current != fPreselected) fPreselected = QPersistentModelIndex();  // the user moved on
  // Empty for a file as well as for no item, so a file disables OK under bfFileSysDirsOnly and
  // does not call OnChange.
  const QString path =
      current.isValid() && fModel->isDir(current) ? fModel->filePath(current) : QString();
  if (fOptions & bfFileSysDirsOnly) EnableOk(!path.isEmpty());
  if (!path.isEmpty()) {
    if (fOptions & bfShowPathInStatusArea) SetStatusText(QDir::toNativeSeparators(path));
    if (OnChange) OnChange();
  } else if (fOptions & (bfFileSysDirsOnly | bfShowPathInStatusArea)) {
    SetStatusText({});
  }
}

void TFolderDialog::EnableOk(bool enabled) {
  fOk->setEnabled(enabled);
  if (fClone && (fOptions & bfSyncCustomButton)) fClone->setEnabled(enabled);
}

// fStatusText keeps the text uncut, so StatusText returns the full path while the label shows the
// shortened one.
void TFolderDialog::SetStatusText(const QString& text) {
  fStatusText = text;
  if (fWindow) fStatus->setText(FitPathInWidth(text, fStatus->fontMetrics(), fStatus->width()));
}

void TFolderDialog::UpdatePosition() {
  if (!fWindow) return;
  QWidget* parent = fWindow->parentWidget();
  const QSize size = fWindow->frameGeometry().size();
  QPoint at;
  if ((fOptions & bfParentCenter) && parent) {
    const QRect p = parent->frameGeometry();
    // Centred across and a quarter of the way down: a parent at (100, 100) of 800 by 600 puts a
    // frame 424 wide at x = 100 + 400 - 212 = 288, y = 100 + 150 = 250.
    at = QPoint(p.left() + p.width() / 2 - size.width() / 2, p.top() + p.height() / 4);
  } else if (fOptions & (bfScreenCenter | bfParentCenter)) {
    // Also reached for bfParentCenter when there is no parent.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    at = QPoint((s.width() - fWindow->width()) / 2, (s.height() - fWindow->height()) / 3);
  } else {
    at = parent ? parent->mapToGlobal(QPoint(fLeft, fTop)) : QPoint(fLeft, fTop);
  }
  fWindow->move(at);
}

// The form's button stays where it is; the dialog gets a copy, a push button unless the original
// is a check box or radio button. A click on the copy leaves the original's checked state alone,
// and Execute carries that over on OK.
void TFolderDialog::CloneCustomButton() {
  QAbstractButton* original = fCustomButton;
  QAbstractButton* clone = nullptr;
  if (qobject_cast<QCheckBox*>(original)) {
    clone = new QCheckBox(fWindow);
  } else if (qobject_cast<QRadioButton*>(original)) {
    clone = new QRadioButton(fWindow);
  } else {
    clone = new QPushButton(fWindow);
  }
  clone->setObjectName(original->objectName());
  clone->setText(original->text());
  clone->setToolTip(original->toolTip());
  clone->setCheckable(original->isCheckable());
  clone->setChecked(original->isChecked());
  clone->setEnabled(original->isEnabled());
  // Its click runs the original's click handlers.
  connect(clone, &QAbstractButton::clicked, original, &QAbstractButton::clicked);

  const TBaseUnits units(fWindow->fontMetrics());
  const QRect status = units.Pixels(kStatusLine), cancel = units.Pixels(kCancel);
  const bool push = qobject_cast<QPushButton*>(clone) != nullptr;
  const QPoint at = (fOptions & bfAlignCustomButton) ? QPoint(status.left() + 1, cancel.top() - 1)
                                                     : original->pos();
  const QSize size = (fOptions & bfResizeCustomButton)
                         ? cancel.size()
                         : QSize(original->width(), push ? cancel.height() : original->height());
  clone->setGeometry(QRect(at, size));
  fClone = clone;
  // Overrides the enabled state copied above; SelectPath has run by now, so OK's state is up to
  // date.
  if (fOptions & bfSyncCustomButton) clone->setEnabled(fOk->isEnabled());
  clone->show();
}

}  // namespace nv
