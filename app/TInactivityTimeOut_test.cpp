// The inactivity time-out in the main window, with the settings' interval of one minute cut to
// milliseconds on Timer1 so that no test waits for minutes.
#include "app/TInactivityTimeOut.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>
#include <fstream>

#include "app/TDocumentCommands.h"
#include "app/TGuardedApplication.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "platform/cfb/ByteStore.h"
#include "settings/gui/TfrmOptions.h"

using namespace nv;
using nv::testing::ChooseFile;
using nv::testing::EnterNewPassPhrase;
using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;

namespace {

// The interval put on Timer1 in place of 60000 ms. Tests that expect nothing to happen wait
// several of these: 6 * kShortMs is 180 ms, room for several ticks.
constexpr int kShortMs = 30;

// The bytes as they are on disk. A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Found by the object name that TfrmDocView::CreateControls gives the timer.
QTimer& Timer1(TMainWindowHarness& h) { return *h.Control<QTimer>("Timer1"); }

// The captions of the top level of the document in `path`, opened with `passPhrase` if given.
QStringList ProjectsIn(const QString& path, const QString& passPhrase = {}) {
  // A second window opens the file, so the result comes from the disk and not from the window that
  // saved it. The tests destroy that window before they call this.
  TMainWindowHarness reader;
  if (!passPhrase.isEmpty()) reader.Runner().Then(EnterPassPhrase(passPhrase));
  reader.Window().Commands().OpenDocument(path);
  // An unused step means the file opened without asking. The marker equals no expected list, so a
  // document stored in plain form fails the comparison.
  if (!reader.Runner().Done()) return {"<not asked for the pass phrase>"};
  QStringList out;
  for (int i = 0; i < reader.Window().Tree().Count(); ++i)
    out << QString::fromStdString(reader.Window().Tree().Child(i)->Caption());
  return out;
}

}  // namespace

// Each test works in a home and a current folder of its own. The order matters: MakeFile runs
// before SetTimeOut, so that its window finds no time-out settings, and SetTimeOut runs before the
// window under test is made. That window then counts from one minute until a test calls
// setInterval(kShortMs).
class TInactivityTimeOutTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<nv::testing::TTestHome> fHome;
  QString fDir;
  // The current folder belongs to the whole process, so cleanup() has to put it back.
  QString fStartFolder;

  QString Path(const char* name) const { return fDir + "/" + name; }

  // The settings of the next window: the time-out's action and interval in minutes.
  void SetTimeOut(int setting, int minutes) {
    const QString file = fHome->Path(QStringLiteral("config/Tarrowby/Norvane.conf"));
    // An ofstream does not create folders, so without this the settings would silently not be
    // written.
    QDir().mkpath(QFileInfo(file).path());
    // Opening for output truncates the file, so a second call replaces the settings of the first.
    std::ofstream(file.toStdString()) << "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"
                                      << "\"Time Out Setting\"=dword:" << setting << "\n"
                                      << "\"Time Out Interval\"=dword:" << minutes << "\n";
  }

  // A document with project P, saved without a time-out to `path`, encrypted under
  // `passPhrase` if given.
  void MakeFile(const QString& path, const QString& passPhrase = {}) {
    TMainWindowHarness h;
    h.Window().Tree().AddProjectNode("P");
    h.Window().SetModified(true);
    if (!passPhrase.isEmpty()) {
      // Queued before the trigger: the dialog runs modally inside Trigger, and nothing after that
      // call runs until the dialog has closed.
      h.Runner().Then(EnterNewPassPhrase(passPhrase, passPhrase));
      QVERIFY(h.Trigger("ChangePassword1"));
    }
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuSave"));
  }

  // Tools > Options with the time-out action `action` chosen and OK pressed.
  static void ChooseActionInOptions(TMainWindowHarness& h, int action) {
    h.Runner().Then([action](QDialog& dialog) {
      // A dialog of another kind is rejected, so that an unexpected one does not hang the test.
      auto* options = qobject_cast<TfrmOptions*>(&dialog);
      if (!options) return int(QDialog::Rejected);
      // The button's id in the group is the number of the action: 0 saves, 1 discards, 2 does
      // nothing.
      options->grpOptions->button(action)->click();
      options->tnOK->click();
      return options->result();
    });
    QVERIFY(h.Trigger("mnuOptions"));
    QVERIFY(h.Runner().Done());
  }

  // A window over the settings that has opened `path` (if given) and has unsaved changes:
  // project Q added.
  std::unique_ptr<TMainWindowHarness> ChangedWindow(const QString& path,
                                                    const QString& passPhrase = {}) {
    // Without a path the document is unnamed but holds node Q, so it does not count as empty. The
    // window comes as a pointer so that a test can destroy it before it reads the file.
    auto h = std::make_unique<TMainWindowHarness>();
    if (!passPhrase.isEmpty()) h->Runner().Then(EnterPassPhrase(passPhrase));
    if (!path.isEmpty()) h->Window().Commands().OpenDocument(path);
    h->Window().Tree().AddProjectNode("Q");
    h->Window().SetModified(true);
    return h;
  }

 private slots:
  void init() {
    fHome = std::make_unique<nv::testing::TTestHome>();
    fDir = fHome->Path(QStringLiteral("docs"));
    QDir().mkpath(fDir);
    // An unnamed document's file goes into the current folder.
    fStartFolder = QDir::currentPath();
    QDir::setCurrent(fDir);
  }
  void cleanup() {
    // Left before the home goes, so that the process does not stay in a folder that is being
    // removed.
    QDir::setCurrent(fStartFolder);
    fHome.reset();
  }

  void stampedNameIsDayMonthYearHourMinuteSecond() {
    // The fields go in as year, month, day, and come out as day 21, month 12, year 26, then 14, 30
    // and 05.
    QCOMPARE(TInactivityTimeOut::StampedFileName({2026, 12, 21, 14, 30, 5}),
             std::string("211226143005.NVD"));
    // Fields below ten keep their leading zero: 1 February 2005, 3:04:09 gives 01 02 05 03 04 09.
    QCOMPARE(TInactivityTimeOut::StampedFileName({2005, 2, 1, 3, 4, 9}),
             std::string("010205030409.NVD"));
  }

  void noTimeOutWithIntervalZeroOrNoAction_data() {
    QTest::addColumn<int>("setting");
    // Interval 0 must switch the time-out off under either action, and action 2 must do so
    // although its interval is valid.
    QTest::addColumn<int>("minutes");
    QTest::newRow("save, interval 0") << 0 << 0;
    QTest::newRow("discard, interval 0") << 1 << 0;
    QTest::newRow("no action") << 2 << 1;
  }
  void noTimeOutWithIntervalZeroOrNoAction() {
    QFETCH(int, setting);
    QFETCH(int, minutes);
    SetTimeOut(setting, minutes);
    auto h = ChangedWindow({});
    QVERIFY(!Timer1(*h).isActive());
    auto* tree = h->Control<QTreeView>("TV1");
    tree->setFocus();
    // A typed character starts the countdown in other tests; here it must not start one that the
    // settings switch off.
    QTest::keyClick(tree, Qt::Key_A);
    QVERIFY(!Timer1(*h).isActive());
    QTest::qWait(5 * kShortMs);
    QVERIFY(h->Window().isVisible());
    QVERIFY(QDir(fDir).isEmpty());
  }

  void onlyTypedCharactersInTheWindowRestartTheCountdown_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");  // 0: the input method commits a text
    QTest::addColumn<bool>("restarts");
    QTest::newRow("letter in the tree") << "TV1" << int(Qt::Key_A) << true;
    QTest::newRow("letter in the pane") << "Memo1" << int(Qt::Key_X) << true;
    QTest::newRow("Enter in the pane") << "Memo1" << int(Qt::Key_Return) << true;
    QTest::newRow("Backspace in the pane") << "Memo1" << int(Qt::Key_Backspace) << true;
    QTest::newRow("composed text in the pane") << "Memo1" << 0 << true;
    QTest::newRow("arrow in the tree") << "TV1" << int(Qt::Key_Down) << false;
    QTest::newRow("arrow in the pane") << "Memo1" << int(Qt::Key_Left) << false;
    QTest::newRow("Shift alone") << "Memo1" << int(Qt::Key_Shift) << false;
    QTest::newRow("function key") << "TV1" << int(Qt::Key_F5) << false;
    QTest::newRow("letter in a dialog") << "dialog" << int(Qt::Key_A) << false;
  }
  void onlyTypedCharactersInTheWindowRestartTheCountdown() {
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(bool, restarts);
    SetTimeOut(0, 1);
    TMainWindowHarness h;
    TDocNode* p = h.Window().Tree().AddProjectNode("P");
    h.Window().Tree().AddItemNode("I", p, std::make_unique<TPage>(std::vector<std::string>{"x"}));
    // FormCreate leaves Memo1 disabled and hidden. An item with a page has to be selected before
    // the pane can take the focus and the keys.
    h.Window().Tree().Select(p->Child(0));
    QTimer& timer = Timer1(h);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 60000);

    QDialog dialog(&h.Window());
    auto* field = new QLineEdit(&dialog);
    QWidget* target = where == "dialog" ? static_cast<QWidget*>(field)
                                        : h.Control<QWidget>(where.toLatin1().constData());
    if (where == "dialog") {
      dialog.show();
      QApplication::setActiveWindow(&dialog);
    }
    target->setFocus();
    // The focus may move only after the event loop has run, and a key sent earlier would test the
    // wrong control.
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // Measured to the millisecond (a coarse timer of a minute may be seconds off).
    timer.setTimerType(Qt::PreciseTimer);
    timer.start();
    QTest::qWait(200);
    const int before = timer.remainingTime();
    // After 200 ms about 59800 ms are left. Being under 59850 proves that the countdown has moved,
    // without which the check after the key would mean nothing.
    QVERIFY(before < 59850);
    if (key == 0) {
      // An input method commits its text without a key press, so this takes another way into the
      // window than keyClick does.
      QInputMethodEvent composed;
      composed.setCommitString(QStringLiteral("\u00e9"));
      QApplication::sendEvent(target, &composed);
    } else {
      QTest::keyClick(target, Qt::Key(key));
    }
    // A restart puts the timer back near 60000, above the limit of 59900; without one it stays at
    // about 59800 or less.
    QCOMPARE(timer.remainingTime() > 59900, restarts);
    QVERIFY(timer.isActive());
  }

  void clicksDoNotRestartTheCountdown() {
    SetTimeOut(1, 1);
    TMainWindowHarness h;
    h.Window().Tree().AddProjectNode("P");
    Timer1(h).setTimerType(Qt::PreciseTimer);
    Timer1(h).start();
    QTest::qWait(200);
    const int before = Timer1(h).remainingTime();
    auto* tree = h.Control<QTreeView>("TV1");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(20, 8));
    // Without a restart the remaining time can only shrink; a click that restarted the timer would
    // lift it back to nearly 60000.
    QVERIFY(Timer1(h).remainingTime() <= before);
  }

  // The action chosen in the Options dialog is in force at once: from "No Action" the
  // countdown starts at the next typed character, and back at "No Action" a tick does nothing.
  void actionChosenInOptionsHoldsFromTheNextKeyAndTick() {
    SetTimeOut(2, 1);
    auto h = ChangedWindow({});
    QVERIFY(!Timer1(*h).isActive());
    ChooseActionInOptions(*h, 0);
    QVERIFY(!Timer1(*h).isActive());  // nothing is re-applied when the dialog closes
    auto* tree = h->Control<QTreeView>("TV1");
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_A);
    QVERIFY(Timer1(*h).isActive());
    QCOMPARE(Timer1(*h).interval(), 60000);  // the interval set at start

    ChooseActionInOptions(*h, 2);
    // Setting the interval of an active QTimer starts it again with the new one, so ticks come
    // from here on without a call to start().
    Timer1(*h).setInterval(kShortMs);
    QTest::qWait(6 * kShortMs);
    QVERIFY(h->Window().isVisible());
    QVERIFY(h->Window().Modified());
    QVERIFY(QDir(fDir).entryList(QDir::Files).isEmpty());
  }

  void aNamedDocumentWithChangesIsSavedAndTheWindowCloses() {
    MakeFile(Path("doc.nvd"));
    SetTimeOut(0, 1);
    auto h = ChangedWindow(Path("doc.nvd"));
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Window().isVisible());
    QVERIFY(h->Runner().Messages().isEmpty());
    QVERIFY(!h->Window().Modified());
    // The window goes first, so that the file is read after everything it held has been let go.
    h.reset();
    QCOMPARE(ProjectsIn(Path("doc.nvd")), QStringList({"P", "Q"}));
  }

  void anEncryptedDocumentIsSavedEncryptedUnderItsPassPhrase() {
    MakeFile(Path("secret.nvd"), "pw");
    SetTimeOut(0, 1);
    auto h = ChangedWindow(Path("secret.nvd"), "pw");
    // The step was used, which shows that opening did ask for the pass phrase.
    QVERIFY(h->Runner().Done());
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Window().isVisible());
    QVERIFY(h->Runner().Messages().isEmpty());
    h.reset();
    QCOMPARE(ProjectsIn(Path("secret.nvd"), "pw"), QStringList({"P", "Q"}));
  }

  void aCurrentFolderThatIsGoneIsReportedAndNothingIsLost() {
    SetTimeOut(0, 1);
    auto h = ChangedWindow({});
    // The error box is modal: without an answer prepared beforehand the test would wait in it for
    // good.
    h->Runner().AnswerRemainingMessages(QMessageBox::Ok);
    QDir(fDir).mkdir("gone");
    QDir::setCurrent(Path("gone"));
    QDir(Path("gone")).removeRecursively();
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Runner().Messages().isEmpty());
    QVERIFY2(h->Runner().Messages().first().startsWith(
                 "The document was not saved: the current folder is not available"),
             qPrintable(h->Runner().Messages().first()));
    QVERIFY(h->Window().isVisible());
    QVERIFY(h->Window().Modified());
    // The countdown goes on, so the save is tried again after the next interval.
    QVERIFY(Timer1(*h).isActive());
  }

  void anUnnamedDocumentWithNodesGoesToAFileNamedFromTheTime() {
    SetTimeOut(0, 1);
    auto h = ChangedWindow({});
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Window().isVisible());
    h.reset();
    // Hidden files are listed too, so that a leftover work file would spoil the count of one.
    const QStringList files = QDir(fDir).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression("^\\d{12}\\.NVD$").match(files[0]).hasMatch(),
             qPrintable(files[0]));
    QCOMPARE(ProjectsIn(Path(files[0].toLatin1().constData())), QStringList{"Q"});
  }

  void anUnnamedEmptyDocumentIsLeftAlone() {
    SetTimeOut(0, 1);
    // Made directly and not by ChangedWindow, which would add a node.
    TMainWindowHarness h;
    Timer1(h).setInterval(kShortMs);
    QTest::qWait(8 * kShortMs);
    QVERIFY(h.Window().isVisible());
    QVERIFY(Timer1(h).isActive());
    QVERIFY(QDir(fDir).isEmpty());
  }

  void discardClosesWithoutSavingOrAsking() {
    MakeFile(Path("doc.nvd"));
    const std::string before = Slurp(Path("doc.nvd"));
    SetTimeOut(1, 1);
    auto h = ChangedWindow(Path("doc.nvd"));
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Window().isVisible());
    // The window closed with unsaved changes and yet asked nothing.
    QVERIFY(h->Runner().Messages().isEmpty());
    h.reset();
    QCOMPARE(Slurp(Path("doc.nvd")), before);
  }

  // A time-out save that cannot write the whole file leaves it as it was and the program
  // running with its changes and a message.
  void aSaveThatCannotCompleteLeavesTheFileAndKeepsRunning_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("full disk") << "disk"
                               << "The document could not be saved to";
    QTest::newRow("encrypted without a pass phrase")
        << "encrypted"
        << "The document was not saved: it is to be encrypted, but it has no";
    QTest::newRow("changed by another program") << "elsewhere"
                                                << "The document was not saved: ";
  }
  void aSaveThatCannotCompleteLeavesTheFileAndKeepsRunning() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    MakeFile(Path("doc.nvd"));
    SetTimeOut(0, 1);
    auto h = ChangedWindow(Path("doc.nvd"));
    h->Runner().AnswerRemainingMessages(QMessageBox::Ok);
    // setChecked does not emit clicked, so no handler for a user's click runs. The box is ticked
    // while the document, opened from a plain file, has no pass phrase.
    if (fault == "encrypted") h->Control<QCheckBox>("chkEncrypt")->setChecked(true);
    if (fault == "elsewhere") {
      QTest::qWait(20);  // a later modification time
      std::ofstream(Path("doc.nvd").toStdString(), std::ios::binary) << "another program's";
    }
    // Read after the fault has been prepared: in the "elsewhere" row it is the other program's
    // bytes that must survive.
    const std::string before = Slurp(Path("doc.nvd"));
    std::optional<cfb::TScopedByteStoreFactory> faulty;
    // The replaced factory is in force for this row alone and ends with the reset below.
    if (fault == "disk") {
      faulty.emplace(std::make_shared<cfb::TFaultyFileFactory>(
          std::make_shared<cfb::TPosixFileFactory>(), cfb::TFaultPlan{1, -1}));
    }
    Timer1(*h).setInterval(kShortMs);
    QTRY_VERIFY(!h->Runner().Messages().isEmpty());
    faulty.reset();
    // At 30 ms between ticks the save may be reported more than once, so the first message is the
    // one compared.
    QVERIFY2(h->Runner().Messages().first().startsWith(message),
             qPrintable(h->Runner().Messages().first()));
    QVERIFY(h->Window().isVisible());
    QVERIFY(h->Window().Modified());
    QCOMPARE(h->Window().FileName(), Path("doc.nvd"));
    QCOMPARE(Slurp(Path("doc.nvd")), before);
    // No temporary or partly written file may stay beside the document.
    QCOMPARE(QDir(fDir).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.nvd"});
    QVERIFY(Timer1(*h).isActive());  // it comes again after another interval
  }

  void aDialogOpenOverTheWindowPutsTheTimeOutOff() {
    SetTimeOut(0, 1);
    auto h = ChangedWindow({});
    QDialog dialog(&h->Window());
    dialog.setModal(true);
    // show() and not exec(), so that the test itself keeps running while the modal dialog is open.
    dialog.show();
    Timer1(*h).setInterval(kShortMs);
    QTest::qWait(6 * kShortMs);
    QVERIFY(h->Window().isVisible());
    QVERIFY(QDir(fDir).isEmpty());
    dialog.hide();
    // The time-out was put off, not cancelled: a tick after the dialog has gone saves and closes.
    QTRY_VERIFY(!h->Window().isVisible());
  }
};

// The program's own application object, which shows errors escaping a handler.
int main(int argc, char** argv) {
  // Made before any window, because the constructor of TfrmDocView looks for this type in qApp to
  // set its error sink.
  TGuardedApplication app(argc, argv);
  QTEST_SET_MAIN_SOURCE_PATH
  TInactivityTimeOutTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "TInactivityTimeOut_test.moc"
