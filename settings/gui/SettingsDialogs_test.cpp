// The Options, folder browse and About dialogs through their real widgets.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

#include "platform/widgets/TDialogHost.h"
#include "platform/widgets/testing/TScriptedRunner.h"
#include "settings/gui/TDateStamp.h"
#include "settings/gui/TFolderDialog.h"
#include "settings/gui/TfrmAbout.h"
#include "settings/gui/TfrmOptions.h"

using namespace nv;
using nv::testing::TScriptedRunner;

namespace {

TFormatSettings English() {
  TFormatSettings s;
  s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongDateFormat = "dddd, d mmmm yyyy";
  s.ShortTimeFormat = "hh:nn";
  s.LongTimeFormat = "hh:nn:ss";
  return s;
}

constexpr TDateTime kSaturday{2026, 3, 7, 9, 5, 4};

// Answers the font dialog with `font`, noting the font it opened with.
TScriptedRunner::Step ChooseFont(QFont font, QFont* openedWith = nullptr) {
  // The step runs later, when the font dialog opens, so `font` is held by value, and `openedWith`
  // must still exist then. A dialog of another kind is answered with Cancel.
  return [font, openedWith](QDialog& dialog) {
    auto* fonts = qobject_cast<QFontDialog*>(&dialog);
    if (!fonts) return int(QDialog::Rejected);
    if (openedWith) *openedWith = fonts->currentFont();
    fonts->setCurrentFont(font);
    return int(QDialog::Accepted);
  };
}

// The members are built in the order of their declaration: `messages` and `dialogs` are given the
// owner and the runner and so must come after them. The owner is shown at a fixed place to give
// the dialogs a real parent window.
struct THost {
  THost() : messages(&owner, runner), dialogs(owner, runner, messages) {
    owner.setGeometry(100, 100, 640, 480);
    owner.show();
  }
  QWidget owner;
  TScriptedRunner runner;
  TQtMessageBox messages;
  TDialogHost dialogs;
};

// The settings most tests start from. The date pattern is row 2 of the offered list and the time
// pattern row 3, so a dialog that merely selected the first row would be noticed.
TViewSettings Stored() {
  TViewSettings s;
  s.fTimeOutInterval = 25;
  s.fTimeOutSetting = 1;
  s.fDefaultFolder = QStringLiteral("/home/anne/Notes");
  s.fMemoFontName = QStringLiteral("Courier");
  s.fMemoFontSize = 14;
  s.fTreeFontName = QStringLiteral("Sans");
  s.fTreeFontSize = 9;
  s.fDateFormat = QStringLiteral("dd-mmm-yy");
  s.fTimeFormat = QStringLiteral("t");
  s.fDateTimeOption = 2;
  s.fUseMRU = true;
  s.fMRUCount = 7;
  s.fClearRecentDocs = true;
  return s;
}

// An installed font family, so that the font dialog keeps it as it stands.
QString Family(int index) {
  // With fewer families installed, higher indexes fall back to the last one, and with none the
  // result is an empty name. Tests may therefore get the same family for two indexes.
  const QStringList families = QFontDatabase::families();
  return families.value(std::min<int>(index, families.size() - 1));
}

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

// Qt Test runs the private slots one after another; a slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row. The tests build their own
// dialogs and script the answers before the click or Execute that opens a modal dialog, because
// that call returns only when the dialog is closed.
class SettingsDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void optionsShowsEverySettingOnItsPage() {
    THost h;
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
    QStringList tabs;
    for (int i = 0; i < form.PageControl1->count(); ++i) tabs << form.PageControl1->tabText(i);
    QCOMPARE(tabs, (QStringList{"Most Recently Used Files", "Fonts", "Time Out",
                                "Date/Time Formats", "File Locations"}));
    QCOMPARE(form.PageControl1->currentIndex(), 0);
    QVERIFY(form.chkMRU->isChecked());
    QCOMPARE(form.ctlMRUList->value(), 7);
    QVERIFY(form.chkClearRecentDocs->isChecked());
    QCOMPARE(form.lblMemoFont->text(), QStringLiteral("Courier, 14"));
    QCOMPARE(form.lblTreeFont->text(), QStringLiteral("Sans, 9"));
    QCOMPARE(form.grpOptions->checkedId(), 1);
    QCOMPARE(form.ctlTimeOut->text(), QStringLiteral("25"));
    QCOMPARE(form.optDateFmt->checkedId(), 2);
    // The doubled ampersand is how Qt shows a plain one; a single one would mark a shortcut key.
    QCOMPARE(form.optDateFmt->button(2)->text(), QStringLiteral("Date && Time"));
    // The rows are the offered patterns already formatted, in the order of DateFormats. The last
    // two look alike because c at midnight shows the date alone.
    QCOMPARE(Items(form.lstDateFormat),
             (QStringList{"07/03/26", "Saturday 7 March, 2026", "07-Mar-26", "07-03-26",
                          "07 March 26", "07 March 2026", "03 26", "03-26", "07/03/2026",
                          "07/03/2026"}));  // today at midnight
    // Unlike the dates, the times are formatted with the real time of day.
    QCOMPARE(Items(form.lstTimeFormat),
             (QStringList{"09:05:04", "09:05", "9:5", "09:05", "09:05:04"}));
    // "dd-mmm-yy" is the third offered date pattern and "t" the fourth time pattern.
    QCOMPARE(form.lstDateFormat->currentRow(), 2);
    QCOMPARE(form.lstTimeFormat->currentRow(), 3);
    QTreeWidgetItem* row = form.lstFileLocations->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("Documents"));
    QCOMPARE(row->text(1), QStringLiteral("/home/anne/Notes"));
    QCOMPARE(form.lstFileLocations->headerItem()->text(1), QStringLiteral("Default Folder"));
  }

  void optionsOkWritesTheControlsIntoTheWindowsSettings() {
    THost h;
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    form.chkMRU->setChecked(false);
    form.ctlMRUList->setValue(3);
    form.chkClearRecentDocs->setChecked(false);
    form.grpOptions->button(0)->click();
    // A negative number is still a valid integer, so it is stored as it stands.
    form.ctlTimeOut->setText(QStringLiteral("-4"));
    form.optDateFmt->button(1)->click();
    // Row 9 is the last date pattern, ddddd, and row 1 of the times is hh:nn; OK has to store the
    // patterns and not the texts shown.
    form.lstDateFormat->setCurrentRow(9);
    form.lstTimeFormat->setCurrentRow(1);
    // Queued before the click, because the click opens the font dialog and waits for its answer.
    h.runner.Then(ChooseFont(QFont(Family(1), 12)));
    form.btnTreeFont->click();
    QCOMPARE(form.lblTreeFont->text(), QStringLiteral("Sans, 9"));  // not updated
    form.tnOK->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!s.fUseMRU);
    QCOMPARE(s.fMRUCount, 3);
    QVERIFY(!s.fClearRecentDocs);
    QCOMPARE(int(s.fTimeOutSetting), 0);
    QCOMPARE(s.fTimeOutInterval, -4);
    QCOMPARE(s.fDateTimeOption, 1);
    QCOMPARE(s.fDateFormat, QStringLiteral("ddddd"));
    QCOMPARE(s.fTimeFormat, QStringLiteral("hh:nn"));
    QCOMPARE(s.fTreeFontName, Family(1));
    QCOMPARE(s.fTreeFontSize, 12);
    // Only the tree's font was chosen, so the other font has to keep its stored name.
    QCOMPARE(s.fMemoFontName, QStringLiteral("Courier"));
  }

  void optionsCancelChangesNothing() {
    THost h;
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    // Changes a control of several pages and a font, so that a setting written before OK would
    // show up below.
    form.grpOptions->button(2)->click();
    form.ctlTimeOut->setText(QStringLiteral("3"));
    form.chkMRU->setChecked(false);
    h.runner.Then(ChooseFont(QFont(QStringLiteral("Serif"), 12)));
    form.btnMemoFont->click();
    form.btnCancel->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    const TViewSettings unchanged = Stored();
    QCOMPARE(int(s.fTimeOutSetting), int(unchanged.fTimeOutSetting));
    QCOMPARE(s.fTimeOutInterval, unchanged.fTimeOutInterval);
    QCOMPARE(s.fUseMRU, unchanged.fUseMRU);
    // The font was accepted in its own dialog, yet it must not reach the settings when the options
    // are cancelled.
    QCOMPARE(s.fMemoFontName, unchanged.fMemoFontName);
  }

  void intervalThatIsNotANumberKeepsOnlyTheTimeOutAction_data() {
    QTest::addColumn<QString>("text");
    // Letters, nothing, a fraction, a number beyond 32 bits and a leading blank: the conversion
    // has to refuse them all.
    for (const char* text : {"abc", "", "2.5", "99999999999", " 5"}) QTest::newRow(text) << text;
  }

  void intervalThatIsNotANumberKeepsOnlyTheTimeOutAction() {
    QFETCH(QString, text);
    THost h;
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    // Changes settings on both sides of the failing conversion, to show which of them are still
    // written.
    form.grpOptions->button(2)->click();
    form.lstDateFormat->setCurrentRow(0);
    form.chkMRU->setChecked(false);
    form.ctlTimeOut->setText(text);
    // The answer to the error message has to be waiting before OK is clicked, since the message
    // opens during the click.
    h.runner.ThenAnswer(QMessageBox::Ok);
    form.tnOK->click();
    QCOMPARE(h.runner.Messages(), QStringList{"'" + text + "' is not a valid integer value"});
    QCOMPARE(form.result(), int(QDialog::Accepted));  // the dialog still closes
    // The time-out action is stored before the interval is read; the date pattern, the recent
    // files switch and the interval keep their old values.
    QCOMPARE(int(s.fTimeOutSetting), 2);
    QCOMPARE(s.fDateFormat, QStringLiteral("dd-mmm-yy"));
    QVERIFY(s.fUseMRU);
    QCOMPARE(s.fTimeOutInterval, 25);
  }

  void patternNotInTheListSelectsTheFirstAndOkStoresIt_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("first run") << "";
    // This pattern formats exactly as dd-mmm-yy does, but the list is searched for the same
    // spelling.
    QTest::newRow("capitals are another pattern") << "DD-MMM-YY";
    QTest::newRow("hand-written") << "yyyy";
  }

  void patternNotInTheListSelectsTheFirstAndOkStoresIt() {
    QFETCH(QString, stored);
    THost h;
    TViewSettings s = Stored();
    s.fDateFormat = stored;
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    QCOMPARE(form.lstDateFormat->currentRow(), 0);
    // Nothing was touched by the user, yet OK writes the selected row, so the stored pattern is
    // replaced by the first one.
    form.tnOK->click();
    QCOMPARE(s.fDateFormat, QStringLiteral("dd/mm/yy"));
  }

  void fontDialogOpensWithTheFontInForceNotTheOneJustChosen() {
    THost h;
    TViewSettings s = Stored();
    // An installed family is needed here: the font dialog could replace an unknown one, and the
    // comparison with Family(0) would fail.
    s.fMemoFontName = Family(0);
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    QFont first, second;
    h.runner.Then(ChooseFont(QFont(Family(1), 20), &first));
    form.btnMemoFont->click();
    h.runner.Then(ChooseFont(QFont(Family(2), 11), &second));
    form.btnMemoFont->click();
    QCOMPARE(first.family(), Family(0));
    // The second dialog opens with the stored font again and not with the one chosen a moment
    // before, because choices wait for OK.
    QCOMPARE(second.family(), Family(0));
    QCOMPARE(second.pointSize(), 14);
    QCOMPARE(form.lblMemoFont->text(), Family(0) + QStringLiteral(", 14"));
    form.tnOK->click();
    // Of two choices the later one is stored.
    QCOMPARE(s.fMemoFontName, Family(2));
    QCOMPARE(s.fMemoFontSize, 11);
  }

  void stampOptionAndThePatternListsAreIndependent() {
    THost h;
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    form.lstDateFormat->setCurrentRow(4);
    form.optDateFmt->button(1)->click();
    // Choosing to stamp only the time must not clear or move the selection in the date list, whose
    // pattern is stored all the same.
    QCOMPARE(form.lstDateFormat->currentRow(), 4);
    form.tnOK->click();
    QCOMPARE(s.fDateTimeOption, 1);
    QCOMPARE(s.fDateFormat, QStringLiteral("dd mmmm yy"));
  }

  void modifyBrowsesForTheDefaultFolderAndPreselectsTheLastChoice() {
    THost h;
    QTemporaryDir dir;
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("Notes"));
    QVERIFY(QDir().mkpath(chosen));
    TViewSettings s = Stored();
    TfrmOptions form(h.dialogs, s, English(), kSaturday);
    // Shown so that the form has a frame on the screen, from which the expected place of the
    // browse window is worked out.
    form.show();
    QString preselected = QStringLiteral("unset");
    QString title;
    QPoint at, expected;
    h.runner.Then([&](QDialog& browse) {
      // An invalid index means that the tree has no folder selected, which is noted as an empty
      // text.
      preselected = form.FolderDialog1->FolderTree()->currentIndex().isValid()
                        ? form.FolderDialog1->Directory()
                        : QString();
      title = browse.windowTitle();
      at = browse.pos();
      const QRect p = form.frameGeometry();
      // Centred over the form from left to right, with its top a quarter of the form's height
      // below the form's top.
      expected = QPoint(p.left() + p.width() / 2 - browse.frameGeometry().width() / 2,
                        p.top() + p.height() / 4);
      form.FolderDialog1->SelectPath(chosen);
      return int(QDialog::Accepted);
    });
    form.btnModify->click();
    QCOMPARE(title, QStringLiteral("Browse for Folder"));
    QCOMPARE(at, expected);
    QVERIFY2(preselected != QStringLiteral("/home/anne/Notes"),
             "the default folder is not handed over");
    QCOMPARE(form.lstFileLocations->topLevelItem(0)->text(1), chosen);

    // The second browse starts from the folder chosen in the first, and is cancelled to show that
    // the row in the list keeps its text.
    h.runner.Then([&](QDialog&) {
      preselected = form.FolderDialog1->Directory();
      return int(QDialog::Rejected);
    });
    form.btnModify->click();
    QCOMPARE(preselected, chosen);
    QCOMPARE(form.lstFileLocations->topLevelItem(0)->text(1), chosen);  // Cancel keeps it
    form.tnOK->click();
    // The folder reaches the settings only through OK on the options form.
    QCOMPARE(s.fDefaultFolder, chosen);
  }

  void folderDialogOptionsAgreeWithOneAnother_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("network");
    // In these rows `start` is the set in force and `requested` the one assigned next. The outcome
    // depends on both, because a flag that has just been added counts for more than one that was
    // there before.
    const int d = TFolderDialog::kDefaultOptions;
    QTest::newRow("default is 2949") << d << d << 2949 << false;
    // The newcomer wins: screen centre is added while parent centre is set, so parent centre goes.
    // The next row is the same the other way round.
    QTest::newRow("screen centre added to parent centre")
        << d << (d | bfScreenCenter) << ((d | bfScreenCenter) & ~bfParentCenter) << false;
    QTest::newRow("parent centre added to screen centre")
        << int(bfScreenCenter) << int(bfScreenCenter | bfParentCenter) << int(bfParentCenter)
        << false;
    // Neither flag was set before, so neither is the newer one and both are kept.
    QTest::newRow("both new: both stay") << 0 << int(bfScreenCenter | bfParentCenter)
                                         << int(bfScreenCenter | bfParentCenter) << false;
    // When both are asked for, the computer flag wins over the printer flag. It also removes the
    // restriction to file system folders and moves the root to the network.
    QTest::newRow("browse for computer")
        << d << (d | bfBrowseForComputer | bfBrowseForPrinter)
        << ((d | bfBrowseForComputer) & ~bfFileSysDirsOnly) << true;
    QTest::newRow("browse for printer") << d << (d | bfBrowseForPrinter | bfDontGoBelowDomain)
                                        << ((d | bfBrowseForPrinter) & ~bfFileSysDirsOnly) << false;
    // The path needs a status line to appear in, so asking for the path alone brings the status
    // line with it.
    QTest::newRow("path in status adds the status line")
        << 0 << int(bfShowPathInStatusArea) << int(bfShowPathInStatusArea | bfStatusText) << false;
    // The same request as in the row above, but here the status line was set before. Its absence
    // now counts as switching it off, and the path goes too.
    QTest::newRow("status line dropped takes the path with it")
        << int(bfStatusText | bfShowPathInStatusArea) << int(bfShowPathInStatusArea) << 0 << false;
  }

  void folderDialogOptionsAgreeWithOneAnother() {
    QFETCH(int, start);
    QFETCH(int, requested);
    QFETCH(int, stored);
    QFETCH(bool, network);
    TScriptedRunner runner;
    TFolderDialog dialog(nullptr, [&](QDialog& d) { return runner.Run(d); });
    QCOMPARE(int(dialog.Options()), 2949);
    dialog.SetOptions(TFolderDialogOptions(start));
    // Set between the two assignments, so that a network root found at the end can come only from
    // the requested options.
    dialog.SetRootFolder(TShellFolder::sfoDesktopExpanded);
    dialog.SetOptions(TFolderDialogOptions(requested));
    QCOMPARE(int(dialog.Options()), stored);
    QCOMPARE(dialog.RootFolder() == TShellFolder::sfoNetwork, network);
  }

  void folderDialogSecondExecuteOpensWithTheFirstChoiceAndCancelForgetsIt() {
    QTemporaryDir dir;
    TScriptedRunner runner;
    TFolderDialog dialog(nullptr, [&](QDialog& d) { return runner.Run(d); });
    QString seen;
    // Queues one answer for the next Execute. The step notes which folder the dialog opened with
    // before it selects another; `result` and `select` are copied because the step runs after this
    // call has returned.
    auto answer = [&](int result, const QString& select) {
      runner.Then([&, result, select](QDialog&) {
        seen = dialog.FolderTree()->currentIndex().isValid() ? dialog.Directory() : QString();
        if (!select.isEmpty()) dialog.SelectPath(select);
        return result;
      });
    };
    answer(QDialog::Accepted, dir.path());
    QVERIFY(dialog.Execute());
    QCOMPARE(dialog.Directory(), dir.path());
    QCOMPARE(dialog.DisplayName(), QFileInfo(dir.path()).fileName());
    // An empty folder selects nothing, so the dialog closes with what it opened with.
    answer(QDialog::Rejected, {});
    QVERIFY(!dialog.Execute());
    QCOMPARE(seen, dir.path());
    // Cancel empties the chosen folder, which is why the third Execute must not open with it.
    QCOMPARE(dialog.Directory(), QString());
    answer(QDialog::Rejected, {});
    QVERIFY(!dialog.Execute());
    QVERIFY(seen != dir.path());
    // A folder that does not exist cannot be selected in the tree, so the dialog must open without
    // it.
    dialog.SetDirectory(dir.path() + QStringLiteral("/no-such-folder"));
    answer(QDialog::Rejected, {});
    dialog.Execute();
    QVERIFY(seen != dir.path() + QStringLiteral("/no-such-folder"));
  }

  void folderDialogShowsTheSelectedPathAndEnablesOk() {
    QTemporaryDir dir;
    TScriptedRunner runner;
    TFolderDialog dialog(nullptr, [&](QDialog& d) { return runner.Run(d); });
    int changes = 0;
    dialog.OnChange = [&] { ++changes; };
    QString status;
    bool okEnabled = false;
    runner.Then([&](QDialog& window) {
      dialog.SelectPath(dir.path());
      status = window.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
      okEnabled = window.findChild<QPushButton*>(QStringLiteral("btnOK"))->isEnabled();
      return int(QDialog::Rejected);
    });
    dialog.Execute();
    QVERIFY(okEnabled);
    // At least one, not exactly one: selecting a path may move the tree's current item more than
    // once.
    QVERIFY(changes >= 1);
    QCOMPARE(dialog.StatusText(), dir.path());
    // The label may hold a shortened path, marked by the ellipsis character, while StatusText
    // keeps the whole one.
    QVERIFY(status == dir.path() || status.contains(QChar(0x2026)));
  }

  // The model reads folders in the background; the folder chosen last time still opens in
  // view, its parents expanded, and is brought back as folders above it are read again, until
  // the user scrolls the tree.
  void folderDialogBringsThePreselectedFolderIntoView() {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("Projects/2026/Norvane notes/archive"));
    QVERIFY(QDir().mkpath(deep));
    QStringList above;  // every folder above it, each read in the background
    // Climbs from the parent of `deep` and stops before the root, which is added afterwards. The
    // test can then wait until the model has reported all of these folders.
    for (QString up = QFileInfo(deep).path(); up != QDir::rootPath(); up = QFileInfo(up).path())
      above << up;
    above << QDir::rootPath();
    // Thirty siblings that sort before "Projects" push the folder below the first page of the
    // tree; without them, scrolling to the top would not hide it.
    for (int i = 0; i < 30; ++i) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("A%1").arg(i)));
    TScriptedRunner runner;
    TFolderDialog dialog(nullptr, [&](QDialog& d) { return runner.Run(d); });
    // The first run only makes the choice that the second one has to open with.
    runner.Then([&](QDialog&) {
      dialog.SelectPath(deep);
      return int(QDialog::Accepted);
    });
    QVERIFY(dialog.Execute());
    bool inView = false, outOfViewAtTop = false, backAfterReread = false;
    // Starts at a value no scroll bar at its top has, so the last comparison fails if the check is
    // never reached.
    int afterUserScroll = -1;
    QString selected;
    runner.Then([&](QDialog& window) {
      QTreeView* tree = dialog.FolderTree();
      auto* model = window.findChild<QFileSystemModel*>();
      selected = dialog.Directory();
      QStringList read;
      // Connected before exec, so the reports that arrive while the event loop runs are caught.
      connect(model, &QFileSystemModel::directoryLoaded, &window,
              [&](const QString& folder) { read << folder; });
      // Run as the program runs it, and looked at once the folders above are read.
      QElapsedTimer waited;
      waited.start();
      QTimer look;
      connect(&look, &QTimer::timeout, &window, [&] {
        // A row hidden under a collapsed parent has an empty rectangle, so this also checks that
        // the parents are expanded.
        const auto shown = [tree] {
          const QRect item = tree->visualRect(tree->currentIndex());
          return !item.isEmpty() && tree->viewport()->rect().contains(item.center());
        };
        inView = shown();
        const bool allRead =
            std::all_of(above.begin(), above.end(), [&](auto& f) { return read.contains(f); });
        // Looks again at the next tick until the folder is in view and the folders above it are
        // read. After five seconds it goes on regardless, so that a failure ends in the checks
        // below and not in an endless wait.
        if (!(inView && allRead) && waited.elapsed() < 5000) return;
        if (inView) {
          const QString parent = QFileInfo(deep).path();
          tree->scrollToTop();
          outOfViewAtTop = !shown();
          // If the folder is still visible from the top, the siblings above it have not arrived.
          // The view is put back and the next tick tries again.
          if (!outOfViewAtTop && waited.elapsed() < 5000) {  // rows still coming in
            tree->scrollTo(tree->currentIndex());
            return;
          }
          // Stands for a folder being read again. The signal is emitted by hand and its slots run
          // within the call, so the view can be checked right after it.
          emit model->directoryLoaded(parent);
          backAfterReread = shown();
          // A turn of the wheel marks the tree as scrolled by the user. From then on the same
          // signal must leave the view at the top, so the scroll bar has to read 0.
          QWheelEvent wheel(QPointF(10, 10), tree->viewport()->mapToGlobal(QPointF(10, 10)),
                            QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
          QApplication::sendEvent(tree->viewport(), &wheel);
          tree->scrollToTop();
          emit model->directoryLoaded(parent);
          afterUserScroll = tree->verticalScrollBar()->value();
        }
        window.reject();
      });
      look.start(20);
      // This step runs the dialog's own event loop instead of answering at once, because the model
      // reads folders in the background. The locals above stay alive until reject ends the loop.
      return window.exec();
    });
    dialog.Execute();
    QCOMPARE(selected, deep);
    QVERIFY(inView);
    QVERIFY(outOfViewAtTop);  // the folder lies below the tree's first page
    QVERIFY(backAfterReread);
    QCOMPARE(afterUserScroll, 0);
  }

  // The status line of the open dialog, whose size follows its font as dialog units do.
  void statusLineOfTheDialogShortensTheMiddleAndKeepsTheEnd_data() {
    QTest::addColumn<int>("points");
    // A small, a common and a large font: the dialog grows with its font, so the path has to be
    // fitted to a different width in each row.
    for (int points : {6, 9, 14}) QTest::newRow(qPrintable(QString::number(points))) << points;
  }

  void statusLineOfTheDialogShortensTheMiddleAndKeepsTheEnd() {
    QFETCH(int, points);
    QTemporaryDir dir;
    const QString deep = dir.filePath(
        QStringLiteral("Projects 2026/A rather long folder name for notes/and one level deeper"));
    QVERIFY(QDir().mkpath(deep));
    QWidget owner;
    // The font is set on the owner before the dialog is created, so that the dialog can take it
    // over.
    QFont font = owner.font();
    font.setPointSize(points);
    owner.setFont(font);
    TScriptedRunner runner;
    TFolderDialog dialog(&owner, [&](QDialog& d) { return runner.Run(d); });
    QString shown;
    int width = 0;
    // Only a starting value, as QFontMetrics cannot be made without a font. The step replaces it
    // with the metrics of the label.
    QFontMetrics metrics(font);
    runner.Then([&](QDialog& window) {
      dialog.SelectPath(deep);
      auto* status = window.findChild<QLabel*>(QStringLiteral("lblStatus"));
      shown = status->text();
      width = status->width();
      metrics = status->fontMetrics();
      return int(QDialog::Rejected);
    });
    dialog.Execute();
    QCOMPARE(dialog.StatusText(), deep);
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    // The cut may not stand at the very start: a beginning of the path is kept before the ellipsis
    // and, as checked below, an end of it behind.
    QVERIFY2(cut > 0, qPrintable(shown));
    QVERIFY2(deep.startsWith(shown.left(cut)), qPrintable(shown));
    QVERIFY2(deep.endsWith(shown.mid(cut + 1)) && shown.size() > cut + 1, qPrintable(shown));
    // Room for one more wide letter has to remain beside the shortened text.
    QVERIFY(metrics.horizontalAdvance(shown + QLatin1Char('W')) <= width);
  }

  void statusLineShortensAPathInTheMiddle_data() {
    QTest::addColumn<int>("width");
    // From a width that holds a few letters to one far wider than the path is likely to need.
    for (int width : {40, 90, 160, 260, 2000})
      QTest::newRow(qPrintable(QString::number(width))) << width;
  }

  void statusLineShortensAPathInTheMiddle() {
    QFETCH(int, width);
    const QFontMetrics metrics(QApplication::font());
    const QString path = QStringLiteral("/home/anne/Documents/Projects/2026/Norvane notes/archive");
    const QString fitted = FitPathInWidth(path, metrics, width);
    const int spare = metrics.horizontalAdvance(QLatin1Char('W'));
    // The text and one W must fit. For a width smaller than the W itself the limit is the W alone,
    // which only a text without any width can meet.
    QVERIFY2(metrics.horizontalAdvance(fitted) + spare <= std::max(width, spare),
             qPrintable(fitted));
    // A path that fits with the W to spare must come back unchanged. Otherwise the ellipsis has to
    // be there, with the end of the path behind it; results of one or two characters are too short
    // for that check.
    if (metrics.horizontalAdvance(path) + spare <= width) {
      QCOMPARE(fitted, path);
    } else if (fitted.size() > 2) {
      QVERIFY2(fitted.contains(QChar(0x2026)), qPrintable(fitted));
      QVERIFY2(path.endsWith(fitted.mid(fitted.indexOf(QChar(0x2026)) + 1)), qPrintable(fitted));
    }
  }

  void customButtonIsCarriedIntoTheDialog() {
    QWidget form;
    auto* original = new QCheckBox(QStringLiteral("Include subfolders"), &form);
    original->setObjectName(QStringLiteral("chkSubfolders"));
    int clicks = 0;
    // Counts the clicks on the form's own check box, although the user clicks only the copy in the
    // dialog.
    connect(original, &QCheckBox::clicked, &form, [&] { ++clicks; });
    TScriptedRunner runner;
    TFolderDialog dialog(&form, [&](QDialog& d) { return runner.Run(d); });
    dialog.SetCustomButton(original);
    QAbstractButton* clone = nullptr;
    // Starts as true, so the check after Execute fails unless the step has really seen a disabled
    // copy.
    bool enabledBefore = true;
    runner.Then([&](QDialog& window) {
      // The copy is found by the object name it shares with the form's button. If there is none,
      // the step cancels and the check of Execute fails.
      clone = window.findChild<QCheckBox*>(QStringLiteral("chkSubfolders"));
      if (!clone) return int(QDialog::Rejected);
      enabledBefore = clone->isEnabled();
      dialog.SelectPath(QDir::tempPath());  // a folder: OK, and with it the clone, enabled
      clone->click();
      return int(QDialog::Accepted);
    });
    QVERIFY(dialog.Execute());
    QVERIFY(clone != nullptr);
    QVERIFY(!enabledBefore);  // nothing selected yet: disabled with OK
    QCOMPARE(clicks, 1);      // the clone's click ran the original's handler
    // The copy's state has to be carried back, since the form reads its own check box.
    QVERIFY(original->isChecked());
    QCOMPARE(dialog.CustomButton(), original);
  }

  void rootFoldersAreTheUsersStandardFolders() {
    // The desktop root stands for the whole tree and the printers have no folder, so both give an
    // empty path.
    QCOMPARE(RootFolderPath(TShellFolder::sfoDesktopExpanded), QString());
    QCOMPARE(RootFolderPath(TShellFolder::sfoPersonal),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(RootFolderPath(TShellFolder::sfoMyComputer), QDir::rootPath());
    QCOMPARE(RootFolderPath(TShellFolder::sfoPrinters), QString());
  }

  void stampReplacesTheSelectionOnlyWhenThePaneHasTheFocus_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("result");
    QTest::newRow("date") << 0 << "dd-mmm-yy"
                          << "hh:nn:ss"
                          << "a 07-Mar-26 c";
    QTest::newRow("time") << 1 << "dd-mmm-yy"
                          << "hh:nn:ss"
                          << "a 09:05:04 c";
    QTest::newRow("both") << 2 << "dd-mmm-yy"
                          << "hh:nn:ss"
                          << "a 07-Mar-26 09:05:04 c";
    // An empty pattern counts as c, so option 0 writes the date and the time together.
    QTest::newRow("empty date is c") << 0 << ""
                                     << ""
                                     << "a 07/03/2026 09:05:04 c";
    // The pattern is a single blank, which takes the place of the b between two blanks: three in
    // all.
    QTest::newRow("both empty is a blank") << 2 << ""
                                           << ""
                                           << "a   c";
    QTest::newRow("option out of range keeps the selection") << 5 << "dd"
                                                             << "hh"
                                                             << "a b c";
  }

  void stampReplacesTheSelectionOnlyWhenThePaneHasTheFocus() {
    QFETCH(int, option);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, result);
    QWidget window;
    auto* memo = new QTextEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 200);
    window.show();
    // A widget has the focus only in an active window, so the test waits for that before it relies
    // on hasFocus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    memo->setPlainText(QStringLiteral("a b c"));
    QTextCursor cursor = memo->textCursor();
    // Moves the anchor to 2 and then extends the selection to 3, over the b alone.
    cursor.setPosition(2);
    cursor.setPosition(3, QTextCursor::KeepAnchor);  // "b" selected
    memo->setTextCursor(cursor);
    TViewSettings s;
    s.fDateTimeOption = option;
    s.fDateFormat = date;
    s.fTimeFormat = time;
    int modified = 0, commits = 0;
    // The stamp works on the pane and the settings of this test by reference or callback, so they
    // are declared before it.
    TDateStamp stamp({.Memo1 = *memo,
                      .settings = s,
                      .markModified = [&] { ++modified; },
                      .commitPage = [&] { ++commits; }},
                     English());
    // With the focus elsewhere the click must change no text and call neither callback.
    other->setFocus();
    stamp.btnDateStampClick(kSaturday);
    QCOMPARE(memo->toPlainText(), QStringLiteral("a b c"));
    QCOMPARE(modified + commits, 0);
    memo->setFocus();
    QVERIFY(memo->hasFocus());
    stamp.btnDateStampClick(kSaturday);
    QCOMPARE(memo->toPlainText(), result);
    // Holds for the row with option 5 as well: the text stays, but the page is still marked and
    // committed once.
    QCOMPARE(modified, 1);
    QCOMPARE(commits, 1);
    // The pane keeps the focus here, so only its read-only state can stop a second stamp.
    memo->setReadOnly(true);
    stamp.btnDateStampClick(kSaturday);
    QCOMPARE(memo->toPlainText(), result);
    QCOMPARE(modified, 1);
  }

  void aboutShowsTheVersionFromTheTableAndOpensItsLinks() {
    THost h;
    QList<QUrl> opened;
    for (int i = 0; i < 2; ++i) {  // each time a fresh dialog reads the version again
      // Created on the heap because the dialog deletes itself; a local one would be destroyed
      // twice.
      auto* about = new TfrmAbout(&h.owner, h.messages, [&](const QUrl& url) { opened << url; });
      QCOMPARE(about->windowTitle(), QStringLiteral("About"));
      QCOMPARE(about->lblVersion->text(), QStringLiteral("Version: 1.0.1.0"));
      QCOMPARE(about->ProductName->text(), QStringLiteral("Norvane"));
      QVERIFY(about->ProductName->font().bold());
      QCOMPARE(about->ProductName->font().pixelSize(), 21);
      QCOMPARE(about->ProgramIcon->size(), QSize(93, 110));
      QVERIFY(!about->ProgramIcon->pixmap().isNull());
      about->show();
      QTest::mouseClick(about->lblHomePage, Qt::LeftButton);
      QTest::mouseClick(about->lblLicence, Qt::LeftButton);
      // A click with the right button must open nothing, so a round adds only two links to the
      // list.
      QTest::mouseClick(about->lblLicence, Qt::RightButton);
      QPointer<TfrmAbout> alive(about);
      about->btnClose->click();
      // The deletion waits for the event loop, which QTRY_VERIFY keeps running until the guarded
      // pointer turns null or its time is up.
      QTRY_VERIFY(alive.isNull());  // it deletes itself once closed
    }
    QCOMPARE(opened, (QList<QUrl>{QUrl(kHomePageUrl), QUrl(kLicenceUrl), QUrl(kHomePageUrl),
                                  QUrl(kLicenceUrl)}));
  }
};

// Supplies main, which creates the QApplication that the widgets need and runs the slots. The moc
// file is included below because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogs_test.moc"
