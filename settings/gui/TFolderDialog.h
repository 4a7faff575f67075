// A dialog to choose a folder, over Qt's file-system model: its placement, the selected path
// in its status line (shortened in the middle), OK only for a folder, the folder preselected,
// and an optional button of a form carried into the dialog.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QDialog;
class QFileSystemModel;
class QFontMetrics;
class QLabel;
class QPushButton;
class QTreeView;
class QWidget;

namespace nv {

enum TFolderDialogOption : uint16_t {
  bfFileSysDirsOnly = 1 << 0,
  bfDontGoBelowDomain = 1 << 1,
  bfStatusText = 1 << 2,
  bfFileSysAncestors = 1 << 3,
  bfBrowseForComputer = 1 << 4,
  bfBrowseForPrinter = 1 << 5,
  bfBrowseIncludeFiles = 1 << 6,
  bfShowPathInStatusArea = 1 << 7,
  bfSyncCustomButton = 1 << 8,
  bfAlignCustomButton = 1 << 9,
  bfScreenCenter = 1 << 10,
  bfParentCenter = 1 << 11,
  bfResizeCustomButton = 1 << 12,
};
using TFolderDialogOptions = uint16_t;

// Roots of the folder tree. Each stands for the user's standard folder of that meaning where
// the desktop has one; the others (and sfoDesktopExpanded) show the whole file system.
enum class TShellFolder {
  sfoDesktopExpanded,
  sfoDesktop,
  sfoPrograms,
  sfoControlPanel,
  sfoPrinters,
  sfoPersonal,
  sfoFavorites,
  sfoStartup,
  sfoRecent,
  sfoSendto,
  sfoRecycleBin,
  sfoStartMenu,
  sfoDesktopDirectory,
  sfoMyComputer,
  sfoNetwork,
  sfoNetworkNeighborhood,
  sfoFonts,
  sfoTemplates,
  sfoCommonStartMenu,
  sfoCommonPrograms,
  sfoCommonStartup,
  sfoCommonDesktopDirectory,
  sfoAppData,
  sfoPrintHood
};

// The folder that `root` stands for, or empty for the whole file system.
QString RootFolderPath(TShellFolder root);

// `text` fitted into `width` pixels with the middle replaced by an ellipsis, one "W" to spare.
QString FitPathInWidth(const QString& text, const QFontMetrics& metrics, int width);

class TFolderDialog : public QObject {
  Q_OBJECT

 public:
  static constexpr TFolderDialogOptions kDefaultOptions =
      bfFileSysDirsOnly | bfStatusText | bfShowPathInStatusArea | bfSyncCustomButton |
      bfAlignCustomButton | bfParentCenter;  // 2949

  // `owner` is the parent of the dialog; `run` runs it modally and returns its result.
  TFolderDialog(QWidget* owner, std::function<int(QDialog&)> run);
  ~TFolderDialog() override;

  // Runs the dialog; true when the user confirmed a folder, which Directory then names.
  bool Execute();

  QString Title() const;
  void SetTitle(const QString& title);
  QString Text() const { return fText; }
  void SetText(const QString& text) { fText = text; }
  // The folder to preselect; after Execute the chosen one (empty after Cancel); while the
  // dialog is open the selected one.
  QString Directory() const;
  void SetDirectory(const QString& directory);
  TFolderDialogOptions Options() const { return fOptions; }
  // Stores `requested` adjusted so that the options agree with one another.
  void SetOptions(TFolderDialogOptions requested);
  TShellFolder RootFolder() const { return fRootFolder; }
  void SetRootFolder(TShellFolder root);
  // A button of a form that is carried into the dialog; while open, the copy in the dialog.
  QAbstractButton* CustomButton() const;
  void SetCustomButton(QAbstractButton* button);
  int Left() const { return fLeft; }
  int Top() const { return fTop; }
  void SetLeft(int left);
  void SetTop(int top);
  QString DisplayName() const { return fDisplayName; }

  // Shows `text` in the status line, fitted into it.
  void SetStatusText(const QString& text);
  QString StatusText() const { return fStatusText; }
  // Places the open dialog.
  virtual void UpdatePosition();

  std::function<void()> OnShow, OnChange, OnClose;

  // The dialog while it is open (tests answer it), else none.
  QDialog* Window() const { return fWindow; }
  QTreeView* FolderTree() const { return fTree; }
  // Selects `path` in the open dialog's tree.
  bool SelectPath(const QString& path);

 protected:
  // Notes the user's hand on the tree, which ends keeping the preselected folder in view.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateWindow();
  void SelectionChanged();
  void CloneCustomButton();
  void EnableOk(bool enabled);

  QWidget* fOwner;
  std::function<int(QDialog&)> fRun;
  QString fTitle = QStringLiteral("Browse for Folder");
  QString fText;
  QString fDirectory;
  TFolderDialogOptions fOptions = kDefaultOptions;
  TShellFolder fRootFolder = TShellFolder::sfoDesktopExpanded;
  QPointer<QAbstractButton> fCustomButton;
  uint16_t fLeft = 0, fTop = 0;
  QString fStatusText;
  QString fDisplayName;

  // While open.
  QPointer<QDialog> fWindow;
  QFileSystemModel* fModel = nullptr;
  QTreeView* fTree = nullptr;
  QPersistentModelIndex fPreselected;  // kept in view until the user takes the tree in hand
  QLabel* fStatus = nullptr;
  QPushButton* fOk = nullptr;
  QPushButton* fCancel = nullptr;
  QAbstractButton* fClone = nullptr;
};

}  // namespace nv
