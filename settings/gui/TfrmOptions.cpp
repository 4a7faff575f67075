/*
 * Lets the user edit the run's settings on five tabs and writes them back only on OK. The
 * constructor copies the settings into fPending, has CreatePages build the controls, sizes the
 * dialog to its tabs, and has FormCreate fill the controls. While the dialog is open, the font,
 * folder, file count and date/time choices go into fPending as they are made; the other controls
 * are read when OK is pressed. tnOKClick then copies the edited fields to fMain, so Cancel leaves
 * fMain as it was.
 */
#include "settings/gui/TfrmOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/text/QtText.h"
#include "platform/widgets/DialogControls.h"
#include "platform/widgets/TDialogHost.h"
#include "settings/gui/SettingsRules.h"
#include "settings/gui/TFolderDialog.h"

namespace nv {
namespace {

// The smallest client area: the constructor may widen it, but the height is fixed. The strip
// leaves 210 pixels for the tabs, and the buttons, at y 218 and 25 high, end 8 above the bottom
// edge.
constexpr QSize kClientSize(355, 251);
constexpr int kButtonStrip = 41;

// A radio group of `items` at `place`, its buttons numbered from 0.
QButtonGroup* NewRadioGroup(QWidget* parent, const char* name, const QString& caption,
                            const QStringList& items, QRect place) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(place);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromLatin1(name) + QStringLiteral("Buttons"));
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], box);
    // Three items land at 22, 44 and 66, and the last ends at 86, inside the 96-pixel boxes used
    // below.
    button->setGeometry(12, 22 + i * 22, place.width() - 24, 20);
    // The id is the item's position, and it is also the number kept in the settings: in the
    // time-out group 0 is Save Changes, 1 Discard Changes and 2 No Action. Reordering a caption
    // list would change what stored settings mean.
    group->addButton(button, i);
  }
  return group;
}

QString FontCaption(const QString& name, int size) {
  return QStringLiteral("%1, %2").arg(name).arg(size);
}

}  // namespace

TfrmOptions::TfrmOptions(const TDialogHost& host, TViewSettings& settings, TFormatSettings regional,
                         TDateTime now)
    : QDialog(&host.Owner()),
      fHost(host),
      fMain(settings),
      fPending(settings),
      fRegional(std::move(regional)),
      fNow(now) {
  setObjectName(QStringLiteral("frmOptions"));
  MakeFixedDialog(*this, QStringLiteral("Options"), kClientSize);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setUsesScrollButtons(false);
  // Must come before the width is worked out: the tab bar's size hint depends on the tabs, and the
  // geometry below is set on controls created here.
  CreatePages();
  // Wide enough for every tab in one row where the font needs more than the design width.
  const int width = std::max(kClientSize.width(), PageControl1->tabBar()->sizeHint().width() + 4);
  setFixedSize(width, kClientSize.height());
  PageControl1->setGeometry(0, 0, width, kClientSize.height() - kButtonStrip);
  // The lists take the width the tabs left them.
  const int lists = width - 146 - 16;
  // Replaces the provisional geometry from CreatePages. At the design width of 355, lists is 193:
  // the date list gets 128 pixels and ends at 274, and the time list starts 8 further on at 282,
  // is 56 wide and ends at 338.
  lstDateFormat->setGeometry(146, 8, lists * 2 / 3, 160);
  lstTimeFormat->setGeometry(154 + lists * 2 / 3, 8, lists / 3 - 8, 160);
  lstFileLocations->setGeometry(8, 8, width - 24, 130);
  // Puts the button's right edge at width - 16, in line with the right edge of the list above it.
  btnModify->move(width - 16 - btnModify->width(), 146);
  const int y = kClientSize.height() - kButtonStrip + 8;
  tnOK = NewButton(this, "tnOK", QStringLiteral("&OK"), QRect(width - 167, y, 75, 25));
  tnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("&Cancel"), QRect(width - 84, y, 75, 25));
  connect(tnOK, &QPushButton::clicked, this, [this] {
    accept();  // the dialog closes whatever the steps below find
    tnOKClick();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The lambda keeps a reference to the host, not a copy, so the host must outlive this dialog.
  FolderDialog1 = new TFolderDialog(this, [&host](QDialog& dialog) { return host.Run(dialog); });
  FolderDialog1->setObjectName(QStringLiteral("FolderDialog1"));
  FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

// Creates the controls and their connections but puts no settings in them; that is left to
// FormCreate. The pages are made without a parent and pass to PageControl1 when they are added as
// tabs at the end.
void TfrmOptions::CreatePages() {
  auto* mru = new QWidget;
  mru->setObjectName(QStringLiteral("tabMRU"));
  NewLabel(mru, "Label1", QStringLiteral("Number of files to save"), QRect(16, 20, 150, 21));
  ctlMRUList = new QSpinBox(mru);
  ctlMRUList->setObjectName(QStringLiteral("ctlMRUList"));
  ctlMRUList->setGeometry(172, 20, 60, 22);
  // The same limits as the clamp in FormCreate; change both together.
  ctlMRUList->setRange(0, 10);
  chkMRU = NewCheckBox(mru, "chkMRU", QStringLiteral("Enable most recently used file list."),
                       QRect(16, 56, 310, 20), false);
  chkClearRecentDocs = NewCheckBox(mru, "chkClearRecentDocs",
                                   QStringLiteral("Clear Recent Documents on Start Menu on exit"),
                                   QRect(16, 84, 310, 20), false);
  chkClearRecentDocs->setToolTip(
      QStringLiteral("Clears the list of documents in the Start Menu\nDocuments folder when you "
                     "exit Norvane."));
  // Fires when code changes the number as well as when the user does, which FormCreate has to
  // allow for.
  connect(ctlMRUList, &QSpinBox::textChanged, this,
          [this](const QString& text) { fPending.fMRUCount = text.toInt(); });

  auto* fonts = new QWidget;
  fonts->setObjectName(QStringLiteral("tabFonts"));
  // Takes the label and button pointers by reference, so that one helper can set the members for
  // both font groups.
  auto fontGroup = [&](const char* name, const QString& caption, int top, QLabel*& label,
                       QPushButton*& button, const char* labelName, const char* buttonName) {
    auto* box = new QGroupBox(caption, fonts);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(12, top, 328, 70);
    label = NewLabel(box, labelName, QString(), QRect(12, 30, 210, 21));
    button = NewButton(box, buttonName, QStringLiteral("Font..."), QRect(236, 28, 80, 25));
  };
  fontGroup("grpMemoFont", QStringLiteral("Memo Font"), 12, lblMemoFont, btnMemoFont, "lblMemoFont",
            "btnMemoFont");
  fontGroup("grpTreeFont", QStringLiteral("Tree View Font"), 96, lblTreeFont, btnTreeFont,
            "lblTreeFont", "btnTreeFont");
  connect(btnMemoFont, &QPushButton::clicked, this, [this] {
    ChooseFont(fMain.fMemoFontName, fMain.fMemoFontSize, fPending.fMemoFontName,
               fPending.fMemoFontSize);
  });
  connect(btnTreeFont, &QPushButton::clicked, this, [this] {
    ChooseFont(fMain.fTreeFontName, fMain.fTreeFontSize, fPending.fTreeFontName,
               fPending.fTreeFontSize);
  });

  auto* timeOut = new QWidget;
  timeOut->setObjectName(QStringLiteral("tabTimeOut"));
  grpOptions = NewRadioGroup(timeOut, "grpOptions", QStringLiteral("Time Out Options"),
                             {QStringLiteral("Save Changes"), QStringLiteral("Discard Changes"),
                              QStringLiteral("No Action")},
                             QRect(12, 12, 200, 96));
  NewLabel(timeOut, "Label2", QStringLiteral("Time Out Interval (mins.)"), QRect(12, 124, 150, 21));
  ctlTimeOut = NewEdit(timeOut, "ctlTimeOut", QRect(168, 124, 60, 21));

  auto* formats = new QWidget;
  formats->setObjectName(QStringLiteral("tabDateTime"));
  // The doubled ampersand in the last caption shows as a single one; alone it would mark a
  // shortcut key.
  optDateFmt = NewRadioGroup(
      formats, "optDateFmt", QStringLiteral("Date/Time"),
      {QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Date && Time")},
      QRect(8, 8, 130, 96));
  // idClicked comes from a user's click and not from setChecked, so filling the dialog does not
  // write to fPending. A stored option that matches no button is kept until the user picks one.
  connect(optDateFmt, &QButtonGroup::idClicked, this,
          [this](int index) { fPending.fDateTimeOption = index; });
  lstDateFormat = new QListWidget(formats);
  lstDateFormat->setObjectName(QStringLiteral("lstDateFormat"));
  lstDateFormat->setGeometry(146, 8, 250, 160);
  lstTimeFormat = new QListWidget(formats);
  lstTimeFormat->setObjectName(QStringLiteral("lstTimeFormat"));
  lstTimeFormat->setGeometry(404, 8, 110, 160);

  auto* locations = new QWidget;
  locations->setObjectName(QStringLiteral("tabFileLocations"));
  lstFileLocations = new QTreeWidget(locations);
  lstFileLocations->setObjectName(QStringLiteral("lstFileLocations"));
  lstFileLocations->setGeometry(8, 8, 336, 130);
  lstFileLocations->setRootIsDecorated(false);
  lstFileLocations->setHeaderLabels({QStringLiteral("Option"), QStringLiteral("Default Folder")});
  btnModify =
      NewButton(locations, "btnModify", QStringLiteral("Modify..."), QRect(269, 146, 75, 25));
  connect(btnModify, &QPushButton::clicked, this, &TfrmOptions::btnModifyClick);

  PageControl1->addTab(mru, QStringLiteral("Most Recently Used Files"));
  PageControl1->addTab(fonts, QStringLiteral("Fonts"));
  PageControl1->addTab(timeOut, QStringLiteral("Time Out"));
  PageControl1->addTab(formats, QStringLiteral("Date/Time Formats"));
  PageControl1->addTab(locations, QStringLiteral("File Locations"));
}

// Runs once, at the end of the constructor, when fPending still equals fMain, so it makes no
// difference which of the two a control is filled from.
void TfrmOptions::FormCreate() {
  fDateFormats = DateFormats();
  fTimeFormats = TimeFormats();
  if (QAbstractButton* option = optDateFmt->button(fPending.fDateTimeOption)) {
    option->setChecked(true);
  }

  TDateTime today = fNow;
  // Only the copy is set to midnight; fNow keeps its time for the samples in the time list.
  today.Hour = today.Minute = today.Second = 0;
  auto fill = [](QListWidget* list, const std::vector<std::string>& patterns, const TDateTime& at,
                 const TFormatSettings& regional, const QString& current) {
    int selected = -1;  // the first pattern equal to the current one, in every character
    for (size_t i = 0; i < patterns.size(); ++i) {
      // Each row shows the moment formatted by a pattern, not the pattern itself. Rows keep the
      // order of the vector, because tnOKClick uses the row number to find the pattern again.
      list->addItem(QString::fromStdString(FormatDateTime(patterns[i], at, regional)));
      if (selected < 0 && QString::fromStdString(patterns[i]) == current) {
        selected = static_cast<int>(i);
      }
    }
    // A stored format that is not among the patterns selects the first row, and OK then stores
    // that first pattern.
    list->setCurrentRow(std::max(selected, 0));
  };
  fill(lstDateFormat, fDateFormats, today, fRegional, fMain.fDateFormat);
  fill(lstTimeFormat, fTimeFormats, fNow, fRegional, fMain.fTimeFormat);

  if (QAbstractButton* action = grpOptions->button(fMain.fTimeOutSetting)) action->setChecked(true);
  ctlTimeOut->setText(QString::number(fPending.fTimeOutInterval));
  lblMemoFont->setText(FontCaption(fPending.fMemoFontName, fPending.fMemoFontSize));
  lblTreeFont->setText(FontCaption(fPending.fTreeFontName, fPending.fTreeFontSize));
  ShowDefaultFolder(fPending.fDefaultFolder);
  chkMRU->setChecked(fPending.fUseMRU);
  // Setting the value can fire textChanged, which writes the clamped number to fPending; the next
  // line undoes that. With 25 stored, the box shows 10 and fPending briefly holds 10, then 25
  // again, so OK without touching the box keeps 25.
  ctlMRUList->setValue(std::clamp(fPending.fMRUCount, 0, 10));
  fPending.fMRUCount = fMain.fMRUCount;  // as stored, until the field is changed
  chkClearRecentDocs->setChecked(fPending.fClearRecentDocs);
  PageControl1->setCurrentIndex(0);
}

// Rebuilds the list's single row, both at the start and after a new folder is chosen. The columns
// are fitted last because their width depends on the text just added.
void TfrmOptions::ShowDefaultFolder(const QString& folder) {
  lstFileLocations->clear();
  new QTreeWidgetItem(lstFileLocations, {QStringLiteral("Documents"), folder});
  for (int column = 0; column < 2; ++column) lstFileLocations->resizeColumnToContents(column);
}

void TfrmOptions::ChooseFont(const QString& name, int size, QString& pendingName,
                             int& pendingSize) {
  QFontDialog dialog(FontFromSettings(name, size), this);
  dialog.setObjectName(QStringLiteral("FontDialog1"));
  // Cancelling leaves the pending font as it was.
  if (fHost.Run(dialog) != QDialog::Accepted) return;
  const QFont chosen = dialog.currentFont();  // the one confirmed: style and effects are not kept
  pendingName = chosen.family();
  pendingSize = chosen.pointSize();
}

void TfrmOptions::btnModifyClick() {
  // Without a confirmed folder, both fPending and the list stay unchanged.
  if (!FolderDialog1->Execute()) return;
  fPending.fDefaultFolder = FolderDialog1->Directory();
  ShowDefaultFolder(fPending.fDefaultFolder);
}

void TfrmOptions::tnOKClick() {
  // checkedId is -1 when no button is checked. Raising it to 0 keeps the cast from turning it into
  // 255.
  fMain.fTimeOutSetting = static_cast<unsigned char>(std::max(0, grpOptions->checkedId()));
  // Relies on the list and the vector having the same order. With no current row the first pattern
  // is taken; at() would throw if there were no patterns at all.
  fPending.fDateFormat =
      QString::fromStdString(fDateFormats.at(std::max(0, lstDateFormat->currentRow())));
  fPending.fTimeFormat =
      QString::fromStdString(fTimeFormats.at(std::max(0, lstTimeFormat->currentRow())));
  bool valid = false;
  const QString text = ctlTimeOut->text();
  // Base 10 is fixed, so "0x10" is refused and "010" means 10. Empty text and numbers too large
  // for an int fail as well. toInt accepts blanks around a number, so the trimmed comparison below
  // is what refuses " 15".
  const int interval = text.toInt(&valid, 10);
  if (!valid || text.trimmed() != text) {
    fHost.Messages().Show(TMsgKind::Error,
                          "'" + text::ToAnsi(text) + "' is not a valid integer value",
                          TMsgButtons::Ok);
    return;
  }
  fPending.fTimeOutInterval = interval;
  fPending.fUseMRU = chkMRU->isChecked();
  fPending.fClearRecentDocs = chkClearRecentDocs->isChecked();
  fPending.fTimeOutSetting = fMain.fTimeOutSetting;
  // Only the fields the dialog edits; the placement and the run's own state stay as they are.
  fMain.fMemoFontName = fPending.fMemoFontName;
  fMain.fMemoFontSize = fPending.fMemoFontSize;
  fMain.fTreeFontName = fPending.fTreeFontName;
  fMain.fTreeFontSize = fPending.fTreeFontSize;
  fMain.fDateFormat = fPending.fDateFormat;
  fMain.fTimeFormat = fPending.fTimeFormat;
  // This option, the folder and the file count were put in fPending by their handlers while the
  // dialog was open, so no control is read for them here.
  fMain.fDateTimeOption = fPending.fDateTimeOption;
  fMain.fDefaultFolder = fPending.fDefaultFolder;
  fMain.fTimeOutInterval = fPending.fTimeOutInterval;
  fMain.fUseMRU = fPending.fUseMRU;
  fMain.fMRUCount = fPending.fMRUCount;
  fMain.fClearRecentDocs = fPending.fClearRecentDocs;
}

}  // namespace nv
