// The Options dialog: the fonts, the time-out, the stamp patterns, the default folder and the
// recent-files switches. It works on a pending copy of the main window's settings and writes
// them back only when OK is pressed.
#pragma once

#include <QDialog>
#include <vector>

#include "settings/datetime/DateTimePattern.h"
#include "settings/gui/TViewSettings.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace nv {

class TDialogHost;
class TFolderDialog;

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  // `settings` are the main window's fields; `regional` and `now` give the previews of the
  // patterns.
  TfrmOptions(const TDialogHost& host, TViewSettings& settings, TFormatSettings regional,
              TDateTime now);
  ~TfrmOptions() override;

  // Controls, as the tests reach them.
  QTabWidget* PageControl1 = nullptr;
  QPushButton* tnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QSpinBox* ctlMRUList = nullptr;
  QCheckBox* chkMRU = nullptr;
  QCheckBox* chkClearRecentDocs = nullptr;
  QLabel* lblMemoFont = nullptr;
  QLabel* lblTreeFont = nullptr;
  QPushButton* btnMemoFont = nullptr;
  QPushButton* btnTreeFont = nullptr;
  QButtonGroup* grpOptions = nullptr;
  QLineEdit* ctlTimeOut = nullptr;
  QButtonGroup* optDateFmt = nullptr;
  QListWidget* lstDateFormat = nullptr;
  QListWidget* lstTimeFormat = nullptr;
  QTreeWidget* lstFileLocations = nullptr;
  QPushButton* btnModify = nullptr;
  TFolderDialog* FolderDialog1 = nullptr;

 private:
  void CreatePages();
  void FormCreate();
  void tnOKClick();
  // Runs the font dialog from `name`, `size` (the window's fields); on OK puts the choice into
  // `pendingName`, `pendingSize`.
  void ChooseFont(const QString& name, int size, QString& pendingName, int& pendingSize);
  void btnModifyClick();
  void ShowDefaultFolder(const QString& folder);

  const TDialogHost& fHost;
  TViewSettings& fMain;
  TViewSettings fPending;
  TFormatSettings fRegional;
  TDateTime fNow;
  std::vector<std::string> fDateFormats, fTimeFormats;
};

}  // namespace nv
