// The main window closed and created again over the same settings file finds what the user
// left: placement, fonts, recent files and tool bar positions; a damaged file starts it with
// the defaults.
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include "app/TDocumentCommands.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/model/TDocTree.h"
#include "settings/gui/TfrmAbout.h"
#include "settings/gui/TfrmOptions.h"

using namespace nv;
using nv::testing::TMainWindowHarness;

namespace {

// Picks the recent files out of the File menu by object name, so its other actions are left out.
// Order is kept, and an entry is expected as "&1", a tab and the path.
QStringList RecentEntries(TMainWindowHarness& h) {
  QStringList out;
  for (QAction* a : h.Control<QMenu>("mnuFile")->actions()) {
    if (a->objectName().startsWith(QStringLiteral("MRU1Item"))) out << a->text();
  }
  return out;
}

}  // namespace

// A window takes its settings while it is being built, so a test that needs certain settings
// writes the file first. Where a test looks at what closing stores, the harness sits in a block of
// its own, and the end of that block closes the window.
class SettingsRestartTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test function, so each starts in a new home. The settings path
  // is derived from that home, which must therefore be made first.
  void init() {
    fHome = std::make_unique<nv::testing::TTestHome>();
    fSettingsFile = fHome->Path(QStringLiteral("config/Tarrowby/Norvane.conf"));
  }

  void settingsSurviveARestart() {
    // The numbers are decimal, unlike those in a Windows .reg file: dword:14 must come back as 14
    // points, not 20.
    WriteSettings(
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"
        "\"Memo Font\"=\"Courier New\"\n\"Memo Font Size\"=dword:14\n"
        "\"Treeview Font\"=\"DejaVu Serif\"\n\"Treeview Font Size\"=dword:11\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent]\n"
        "\"Use MRU List\"=dword:1\n\"Number of files\"=dword:5\n\"Clear Recent "
        "Documents\"=dword:0\n");
    const QString doc = fHome->Path(QStringLiteral("plan.nvd"));
    {
      TMainWindowHarness h;
      QCOMPARE(h.Control<QTextEdit>("Memo1")->document()->defaultFont().family(),
               QStringLiteral("Courier New"));
      QCOMPARE(h.Control<QTreeView>("TV1")->font().pointSize(), 11);
      h.Window().Tree().AddProjectNode("P");
      h.Window().SetModified(true);
      // The document has no name yet, so saving asks for one. The answer has to be queued before
      // the menu action, which runs the dialog.
      h.Runner().Then([doc](QDialog& dialog) {
        qobject_cast<QFileDialog*>(&dialog)->selectFile(doc);
        return int(QDialog::Accepted);
      });
      QVERIFY(h.Trigger("mnuSave"));
      h.Window().Commands().OpenDocument(doc);
      // Saving and then opening the same path must leave one entry, not two.
      QCOMPARE(RecentEntries(h), QStringList{"&1\t" + doc});

      h.Window().move(40, 50);
      h.Window().resize(700, 500);
      h.Control<QSplitter>("Splitter1")->setSizes({220, 480});
      h.Window().addToolBar(Qt::BottomToolBarArea, h.Control<QToolBar>("TVToolbar"));
      h.Control<QToolBar>("MemoFormatBar")->hide();
      // The sizes asked for, 220 and 480, already fill the 700 pixels, and the splitter's handle
      // needs room too. So the width really given is read back, while the window still exists, for
      // the next one to match.
      fTreeWidth = h.Control<QSplitter>("Splitter1")->sizes().value(0);
    }
    // The first window is gone by now, so this one can know its state only from what was stored.
    TMainWindowHarness h;
    QCOMPARE(h.Window().pos(), QPoint(40, 50));
    QCOMPARE(h.Window().size(), QSize(700, 500));
    QCOMPARE(h.Control<QSplitter>("Splitter1")->sizes().value(0), fTreeWidth);
    QCOMPARE(h.Control<QTextEdit>("Memo1")->document()->defaultFont().pointSize(), 14);
    QCOMPARE(h.Control<QTreeView>("TV1")->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(h.Window().toolBarArea(h.Control<QToolBar>("TVToolbar")), Qt::BottomToolBarArea);
    // isHidden() reports an explicit hide, whether or not the parent is shown. The second bar
    // proves that only the hidden one was stored as hidden.
    QVERIFY(h.Control<QToolBar>("MemoFormatBar")->isHidden());
    QVERIFY(!h.Control<QToolBar>("RTFTBar")->isHidden());
    QCOMPARE(RecentEntries(h), QStringList{"&1\t" + doc});

    // Object names count from 0 while the texts count from 1. The single node expected below is
    // the project "P" saved by the first window.
    h.Control<QAction>("MRU1Item0")->trigger();
    QCOMPARE(h.Window().FileName(), doc);
    QCOMPARE(h.Window().Tree().Count(), 1);
  }

  // The stored place is the frame's. Given before the window exists, the window manager puts
  // the frame there; given at the first show, it would put the client area there, and each run
  // would store a place one title bar higher than the last.
  void placementIsGivenBeforeTheWindowIsShown() {
    WriteSettings(
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"
        "\"Left\"=dword:40\n\"Top\"=dword:50\n\"Form Width\"=dword:600\n"
        "\"Form Height\"=dword:450\n");
    // The window keeps the runner's address, so the runner is declared first and destroyed last.
    // Without a show() call, the checks see what the constructor alone did.
    nv::testing::TScriptedRunner runner;
    TfrmDocView window({"norvane"}, &runner);
    QVERIFY(!window.isVisible());
    // Qt sets this attribute when a widget is moved explicitly, and it marks the position as one
    // to ask the window manager for.
    QVERIFY(window.testAttribute(Qt::WA_Moved));
    QCOMPARE(window.pos(), QPoint(40, 50));
    QCOMPARE(window.size(), QSize(600, 450));
  }

  void optionsOkStoresTheSettingsAtOnce() {
    TMainWindowHarness h;
    h.Runner().Then([](QDialog& dialog) {
      auto* options = qobject_cast<TfrmOptions*>(&dialog);
      // Another dialog is turned away, and the checks on the stored text then fail.
      if (!options) return int(QDialog::Rejected);
      options->ctlTimeOut->setText(QStringLiteral("42"));
      options->chkMRU->setChecked(true);
      options->tnOK->click();
      // The dialog's own result is returned, so an OK click that did not accept is not reported as
      // accepted.
      return options->result();
    });
    QVERIFY(h.Trigger("mnuOptions"));
    QVERIFY(h.Runner().Done());
    QFile file(fSettingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));  // written before the window closes
    const QByteArray text = file.readAll();
    // The line end belongs to the match: without it, dword:420 would pass too.
    QVERIFY(text.contains("\"Time Out Interval\"=dword:42\n"));
    QVERIFY(text.contains("\"Use MRU List\"=dword:1\n"));
  }

  void aboutShowsTheProgramsVersion() {
    TMainWindowHarness h;
    QString version;
    // The version stays empty if some other dialog appears, and the comparison then fails.
    h.Runner().Then([&](QDialog& dialog) {
      if (auto* about = qobject_cast<TfrmAbout*>(&dialog)) version = about->lblVersion->text();
      return int(QDialog::Accepted);
    });
    QVERIFY(h.Trigger("mnuAbout"));
    QCOMPARE(version, QStringLiteral("Version: 1.0.1.0"));
  }

  void handDamagedFileStartsWithTheDefaults() {
    // Each line is broken in its own way: a section without its bracket, raw bytes, a number
    // without digits, one beyond 32 bits and a string without its end quote. The 900 must not
    // become the window's left edge.
    WriteSettings(
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\n\"Left\"=dword:900\n"
        "\x01\x02\xFF garbage\n\"Top\"=dword:\n[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"
        "\"Form Width\"=dword:99999999999\n\"Memo Font Size\"=\"big\n");
    {
      TMainWindowHarness h;
      QCOMPARE(h.Window().pos(), QPoint(10, 10));
      QCOMPARE(h.Window().size(), QSize(520, 400));
      QCOMPARE(h.Control<QWidget>("Panel1")->width(), 180);
      QCOMPARE(h.Control<QTextEdit>("Memo1")->document()->defaultFont().family(),
               QStringLiteral("Arial"));
      QVERIFY(RecentEntries(h).isEmpty());
    }
    // The damaged text is kept beside the settings file, while closing the window has written a
    // new file with the defaults, such as 10 for the left edge.
    QVERIFY(QFileInfo::exists(fSettingsFile + ".damaged"));
    QFile file(fSettingsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("\"Left\"=dword:10\n"));
  }

 private:
  // Call this before building the window. The folder is made first because QFile does not create
  // it; an existing file is replaced, and the text is flushed when the QFile goes out of scope.
  void WriteSettings(const QByteArray& text) {
    QDir().mkpath(QFileInfo(fSettingsFile).path());
    QFile file(fSettingsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  std::unique_ptr<nv::testing::TTestHome> fHome;
  QString fSettingsFile;
  int fTreeWidth = 0;
};

QTEST_MAIN(SettingsRestartTest)
#include "SettingsRestart_test.moc"
