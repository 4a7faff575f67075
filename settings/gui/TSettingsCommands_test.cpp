/*
 * Drives the settings commands against an in-memory settings file, a scratch recently-used file
 * and a scripted message runner. A typical test fills fFile, builds a TRig, which loads the
 * settings and places a real window, acts through the commands, and then reads the outcome from
 * the widgets, the recently-used file or a new store. Two rigs or stores over the same fFile play
 * two runs of the program. The last test calls the rule functions directly, with values in and
 * beyond their range.
 */
#include "settings/gui/TSettingsCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "platform/widgets/TDialogHost.h"
#include "platform/widgets/testing/TScriptedRunner.h"
#include "settings/gui/SettingsIo.h"
#include "settings/gui/SettingsRules.h"
#include "settings/store/testing/TMemorySettingsFile.h"

using namespace nv;
using nv::testing::TMemoryFileState;
using nv::testing::TMemorySettingsFile;
using nv::testing::TScriptedRunner;

namespace {

constexpr const char* kMain = settings_keys::kMain;

// Each call makes a new store, but the bytes live in the shared state, so what one store commits
// the next one reads, as after a restart.
std::unique_ptr<TRegistryStore> StoreOver(const std::shared_ptr<TMemoryFileState>& file) {
  return std::make_unique<TRegistryStore>(std::make_unique<TMemorySettingsFile>(file));
}

// A main window with the parts the settings use: a page pane window with two tool bars, the
// tree's tool bar, a splitter and the File menu.
struct TRig {
  // Follows the program's start: LoadSettings on the hidden window, then show and ApplyPlacement,
  // then a turn of the event loop. The widgets come before the commands, because TSettingsParts
  // refers to them. The tool bars need their object names, which are also the names of their keys
  // in the store, as in Toolbars\TVToolbar.
  explicit TRig(std::shared_ptr<TMemoryFileState> file, const QString& xbel)
      : messages(&window, runner), dialogs(window, runner, messages) {
    window.setObjectName(QStringLiteral("frmDocView"));
    mnuFile = window.menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->addAction(QStringLiteral("E&xit"));
    pane = new QMainWindow;
    // A QMainWindow is a window of its own by default; this flag lets it sit inside the splitter.
    pane->setWindowFlags(Qt::Widget);
    pane->setCentralWidget(new QWidget);
    splitter = new QSplitter;
    splitter->addWidget(new QWidget);
    splitter->addWidget(pane);
    window.setCentralWidget(splitter);
    tree = window.addToolBar(QStringLiteral("Treeview Toolbar"));
    tree->setObjectName(QStringLiteral("TVToolbar"));
    tree->addAction(QStringLiteral("New"));
    rtf = new QToolBar(QStringLiteral("Memo Toolbar"), pane);
    rtf->setObjectName(QStringLiteral("RTFTBar"));
    rtf->addAction(QStringLiteral("Bold"));
    pane->addToolBar(Qt::TopToolBarArea, rtf);
    pane->addToolBarBreak();
    format = new QToolBar(QStringLiteral("Memo Format Bar"), pane);
    format->setObjectName(QStringLiteral("MemoFormatBar"));
    format->addAction(QStringLiteral("Left"));
    pane->addToolBar(Qt::TopToolBarArea, format);
    commands = std::make_unique<TSettingsCommands>(
        TSettingsParts{.settings = settings,
                       .dialogs = dialogs,
                       .window = window,
                       .paneHost = *pane,
                       .splitter = *splitter,
                       .mnuFile = *mnuFile,
                       .toolBars = {tree, rtf, format},
                       .openDocument = [this](const QString& path) { opened << path; }},
        StoreOver(file), std::make_unique<TRecentlyUsed>(xbel.toStdString()));
    commands->LoadSettings();
    window.show();
    commands->ApplyPlacement();
    QTest::qWait(0);
  }

  QStringList MenuEntries() const {
    QStringList out;
    for (QAction* a : mnuFile->actions())
      out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }

  QMainWindow window;
  TScriptedRunner runner;
  TQtMessageBox messages;
  TDialogHost dialogs;
  TViewSettings settings;
  QMenu* mnuFile;
  QMainWindow* pane;
  QSplitter* splitter;
  QToolBar* tree;
  QToolBar* rtf;
  QToolBar* format;
  QStringList opened;
  // Declared last, so it is destroyed first, while the window, settings and dialogs it refers to
  // still exist.
  std::unique_ptr<TSettingsCommands> commands;
};

}  // namespace

class TSettingsCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // fDir is shared by the tests of a run, so the recently-used file of the previous one has to go;
  // fFile is replaced and starts empty.
  void init() {
    fFile = std::make_shared<TMemoryFileState>();
    fXbel = fDir.filePath(QStringLiteral("recently-used.xbel"));
    QFile::remove(fXbel);
  }

  // Loading from an empty file gives the defaults and leaves three keys in the store. The Files
  // key is not among them: the list is loaded by TSettingsCommands, and only when fUseMRU is on.
  void firstRunReadsEveryDefault() {
    auto store = StoreOver(fFile);
    TViewSettings s;
    LoadSettings(*store, s);
    QCOMPARE(s.fTimeOutInterval, 10);
    QCOMPARE(int(s.fTimeOutSetting), 2);
    QCOMPARE(s.fDefaultFolder, QString());
    QCOMPARE(s.fMemoFontName, QStringLiteral("Arial"));
    QCOMPARE(s.fMemoFontSize, 11);
    QCOMPARE(s.fTreeFontName, QStringLiteral("Arial"));
    QCOMPARE(s.fTreeFontSize, 10);
    QCOMPARE(s.fDateFormat, QString());
    QCOMPARE(s.fTimeFormat, QString());
    QCOMPARE(s.fDateTimeOption, 0);
    QCOMPARE(QList<int>({s.fFormLeft, s.fFormTop, s.fFormWidth, s.fFormHeight, s.fTreeWidth}),
             QList<int>({10, 10, 520, 400, 180}));
    QVERIFY(!s.fUseMRU);
    QCOMPARE(s.fMRUCount, 5);
    QVERIFY(!s.fClearRecentDocs);
    for (const char* key : {kMain, settings_keys::kRecent, settings_keys::kToolbars}) {
      QVERIFY(store->KeyExists(key));
    }
    QVERIFY(!store->KeyExists(settings_keys::kFiles));
  }

  // The rows show which values are read alone and which fall back together, and that a missing
  // value and one of the wrong type can give different results.
  void storedValuesAndTheirReadUnits_data() {
    QTest::addColumn<QString>("file");  // values of the main key, or of Recent after a blank line
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("time out 7 leaves no action") << "\"Time Out Setting\"=dword:7"
                                                 << "action"
                                                 << "2";
    QTest::newRow("time out 1") << "\"Time Out Setting\"=dword:1"
                                << "action"
                                << "1";
    QTest::newRow("negative interval as stored") << "\"Time Out Interval\"=dword:-3"
                                                 << "interval"
                                                 << "-3";
    // The stored type counts, not the look: text "5" where a number is expected gives the default
    // 10.
    QTest::newRow("interval stored as text") << "\"Time Out Interval\"=\"5\""
                                             << "interval"
                                             << "10";
    QTest::newRow("date format absent") << ""
                                        << "date"
                                        << "";
    // Absent and wrong type differ here: no value gives an empty format, an integer gives a fixed
    // one.
    QTest::newRow("date format an integer") << "\"Date Format\"=dword:1"
                                            << "date"
                                            << "dd-mmm-yy";
    QTest::newRow("time format an integer") << "\"Time Format\"=dword:1"
                                            << "time"
                                            << "hh:nn:ss";
    QTest::newRow("date format stored") << "\"Date Format\"=\"dd/mm/yy\""
                                        << "date"
                                        << "dd/mm/yy";
    // Without the size the stored name is given up as well, and both defaults apply.
    QTest::newRow("memo size absent") << "\"Memo Font\"=\"Courier\""
                                      << "memo"
                                      << "Arial 11";
    // The reverse case is not alike: with the size present and the name absent, the name is empty
    // and the size 12 is kept, hence the leading blank in the expected text.
    QTest::newRow("memo name absent") << "\"Memo Font Size\"=dword:12"
                                      << "memo"
                                      << " 12";
    QTest::newRow("memo unit stored")
        << "\"Memo Font\"=\"Courier New\"\n\"Memo Font Size\"=dword:11"
        << "memo"
        << "Courier New 11";
    QTest::newRow("tree name of wrong type")
        << "\"Treeview Font\"=dword:3\n\"Treeview Font Size\"=dword:11"
        << "tree"
        << "Arial 10";
    QTest::newRow("zero font size as stored")
        << "\"Treeview Font\"=\"Sans\"\n\"Treeview Font Size\"=dword:0"
        << "tree"
        << "Sans 0";
    // The placement numbers stand alone: a width of the wrong type becomes 520, while Left keeps
    // -40 and Top is read from hexadecimal 0x20 as 32.
    QTest::newRow("placement") << "\"Left\"=dword:-40\n\"Top\"=dword:0x20\n\"Form Width\"=\"x\""
                               << "placement"
                               << "-40 32 520 400 180";
    QTest::newRow("recent unit") << "\n\"Use MRU List\"=dword:7\n\"Number of "
                                    "files\"=dword:3\n\"Clear Recent Documents\"=dword:1"
                                 << "recent"
                                 << "on 3 on";
    // One missing value resets the whole group: both switches are stored as 1 and still read as
    // off.
    QTest::newRow("recent count absent")
        << "\n\"Use MRU List\"=dword:1\n\"Clear Recent Documents\"=dword:1"
        << "recent"
        << "off 5 off";
    QTest::newRow("latin-1 folder by the text rule") << "\"Default Folder\"=\"/home/Jos\\xE9\""
                                                     << "folder"
                                                     << "/home/Jos\xC3\xA9";
  }

  // A leading newline in `file` puts the text under the Recent key; without it the text goes under
  // the main key, whose header is written in both cases. The fields are turned into text, so that
  // one column can hold numbers, switches and names.
  void storedValuesAndTheirReadUnits() {
    QFETCH(QString, file);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const QStringList parts = file.split(QStringLiteral("\n\n"));
    std::string text = "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n" +
                       (file.startsWith('\n') ? std::string() : parts.value(0).toStdString()) +
                       "\n";
    if (file.startsWith('\n')) {
      text += "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent]\n" +
              file.mid(1).toStdString() + "\n";
    }
    fFile->Bytes = text;
    TViewSettings s;
    LoadSettings(*StoreOver(fFile), s);
    const auto n = [](int v) { return QString::number(v); };
    const auto on = [](bool v) { return v ? QStringLiteral("on") : QStringLiteral("off"); };
    const QMap<QString, QString> shown{
        {"action", n(s.fTimeOutSetting)},
        {"interval", n(s.fTimeOutInterval)},
        {"date", s.fDateFormat},
        {"time", s.fTimeFormat},
        {"memo", s.fMemoFontName + ' ' + n(s.fMemoFontSize)},
        {"tree", s.fTreeFontName + ' ' + n(s.fTreeFontSize)},
        {"placement", QStringList{n(s.fFormLeft), n(s.fFormTop), n(s.fFormWidth), n(s.fFormHeight),
                                  n(s.fTreeWidth)}
                          .join(' ')},
        {"recent", QStringList{on(s.fUseMRU), n(s.fMRUCount), on(s.fClearRecentDocs)}.join(' ')},
        {"folder", s.fDefaultFolder}};
    QCOMPARE(shown.value(field), QString::fromUtf8(expected.toLatin1()));
  }

  // The rig is gone before the second read, so the values can come from nowhere but the shared
  // bytes.
  void savedSettingsReadBackWithTheWindowsActualPlacement() {
    int treeWidth = 0;
    {
      TRig rig(fFile, fXbel);
      rig.settings.fTimeOutInterval = 25;
      rig.settings.fTimeOutSetting = 0;
      rig.settings.fMemoFontName = QStringLiteral("Courier New");
      rig.settings.fMemoFontSize = 14;
      rig.settings.fDateFormat = QStringLiteral("dddd d mmmm, yyyy");
      rig.settings.fDefaultFolder = QString::fromUtf8("/home/anne/Notizen \xC3\xA4");
      rig.settings.fUseMRU = true;
      rig.settings.fMRUCount = 7;
      rig.settings.fBackupCount = 2;
      rig.settings.fBackupFolder = QString::fromUtf8("/home/anne/Sicherung \xC3\xA4");
      rig.settings.fFormLeft = 500;  // a field only: the window's own placement is stored
      rig.window.move(30, 40);
      rig.window.resize(600, 450);
      rig.splitter->setSizes({150, 450});
      // Read back instead of taken as 150, since the splitter may grant another width.
      treeWidth = rig.splitter->sizes().value(0);
      rig.commands->SaveSettings();
    }
    TViewSettings s;
    LoadSettings(*StoreOver(fFile), s);
    QCOMPARE(s.fTimeOutInterval, 25);
    QCOMPARE(int(s.fTimeOutSetting), 0);
    QCOMPARE(s.fMemoFontName, QStringLiteral("Courier New"));
    QCOMPARE(s.fMemoFontSize, 14);
    QCOMPARE(s.fDateFormat, QStringLiteral("dddd d mmmm, yyyy"));
    QCOMPARE(s.fDefaultFolder, QString::fromUtf8("/home/anne/Notizen \xC3\xA4"));
    QVERIFY(s.fUseMRU);
    QCOMPARE(s.fMRUCount, 7);
    QCOMPARE(s.fBackupCount, 2);
    QCOMPARE(s.fBackupFolder, QString::fromUtf8("/home/anne/Sicherung \xC3\xA4"));
    QCOMPARE(QList<int>({s.fFormLeft, s.fFormTop, s.fFormWidth, s.fFormHeight, s.fTreeWidth}),
             QList<int>({30, 40, 600, 450, treeWidth}));
    QVERIFY(fFile->Bytes->find("\"Default Folder\"=\"/home/anne/Notizen \xC3\xA4\"") !=
            std::string::npos);
  }

  // The stored switch for clearing is on and the list has an entry to lose, so the entry survives
  // because FormDestroy returns early. The message names "Time Out Setting", the name SaveSettings
  // gives when Commit fails and nothing has reached the file.
  void failedWriteIsReportedLeavesTheFileAndSkipsTheClearing() {
    fFile->Bytes =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n\"Top\"=dword:77\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent]\n\"Use MRU List\"=dword:0\n"
        "\"Number of files\"=dword:5\n\"Clear Recent Documents\"=dword:1\n";
    const std::string before = *fFile->Bytes;
    std::string error;
    QVERIFY(TRecentlyUsed(fXbel.toStdString())
                .Add("/home/anne/a.nvd", "application/x-norvane", 0, &error));
    TRig rig(fFile, fXbel);
    // Switched on after the rig has loaded, so the failure hits the save alone.
    fFile->FailReplace = true;
    rig.runner.ThenAnswer(QMessageBox::Ok);
    rig.commands->FormDestroy();
    QCOMPARE(rig.runner.Messages(), QStringList{"Failed to set data for 'Time Out Setting'"});
    QCOMPARE(*fFile->Bytes, before);
    QFile xbel(fXbel);
    QVERIFY(xbel.open(QIODevice::ReadOnly));
    QVERIFY2(xbel.readAll().contains("a.nvd"), "the clearing after a failed save is skipped");
  }

  // Goes through three steps: a refused confirmation changes nothing, a confirmed one takes out
  // ours.nvd, and at exit the switch does it without a question. The entry of a.txt from the test
  // data has to survive both clearings.
  void clearingAtExitAndFromTheMenuTakesOnlyOurEntries() {
    fFile->Bytes =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent]\n\"Use MRU List\"=dword:1\n"
        "\"Number of files\"=dword:5\n\"Clear Recent Documents\"=dword:0\n";
    QVERIFY(QFile::copy(QFINDTESTDATA("testdata/others.xbel"), fXbel));
    // A copy takes over the source's permissions, which may be read-only, and the list has to be
    // rewritten here.
    QFile::setPermissions(fXbel, QFile::ReadOwner | QFile::WriteOwner);
    TRig rig(fFile, fXbel);
    const QString doc = fDir.filePath(QStringLiteral("ours.nvd"));
    rig.commands->AddRecentFile(doc);
    QVERIFY(ReadXbel().contains("ours.nvd"));

    rig.runner.ThenAnswer(QMessageBox::Cancel);
    rig.commands->ClearRecentDocumentsMenu1Click();
    QCOMPARE(rig.runner.Messages(), QStringList{"Clear the Documents Menu?"});
    QVERIFY(ReadXbel().contains("ours.nvd"));

    rig.runner.ThenAnswer(QMessageBox::Ok);
    rig.commands->ClearRecentDocumentsMenu1Click();
    QVERIFY(!ReadXbel().contains("ours.nvd"));
    QVERIFY(ReadXbel().contains("file:///home/anne/a.txt"));
    QCOMPARE(rig.commands->RecentFiles(), QStringList{doc});  // our own list is not touched

    rig.commands->AddRecentFile(doc);
    rig.settings.fClearRecentDocs = true;
    rig.commands->FormDestroy();
    QVERIFY(!ReadXbel().contains("ours.nvd"));
    QVERIFY(ReadXbel().contains("file:///home/anne/a.txt"));
  }

  // Eleven files go in and ten stay: doc10 pushes out doc0, and the menu shows doc1 to doc10 in
  // the order they were added, with the keys 1 to 9 and then A. The files are created on disk
  // because MRU1Click opens a document only if its file exists.
  void recentFilesMenuShowsTheListAndOpensThroughTheDocumentCommands() {
    TRig rig(fFile, fXbel);
    QCOMPARE(rig.MenuEntries(), QStringList{"E&xit"});
    rig.settings.fUseMRU = true;
    QStringList paths;
    for (int i = 0; i < 11; ++i) {
      paths << fDir.filePath(QStringLiteral("doc%1.nvd").arg(i));
      QFile file(paths.last());
      QVERIFY(file.open(QIODevice::WriteOnly));
      rig.commands->AddRecentFile(paths.last());
    }
    QStringList expected{"E&xit", "-"};
    for (int i = 1; i <= 10; ++i) {
      const QString key = i < 10 ? QString::number(i) : QStringLiteral("A");
      expected << "&" + key + "\t" + paths[i];
    }
    QCOMPARE(rig.MenuEntries(), expected);
    // Adds doc3 again in another letter case. A path counted as new would push out doc1, so the
    // first entry still opening doc1 below shows that it was taken for the one already listed.
    rig.commands->AddRecentFile(
        paths[3].toUpper().replace(QStringLiteral("DOC3"), QStringLiteral("Doc3")));
    QCOMPARE(rig.commands->RecentFiles().size(), 10);

    rig.mnuFile->findChild<QAction*>(QStringLiteral("MRU1Item0"))->trigger();
    QCOMPARE(rig.opened, QStringList{paths[1]});
  }

  // The three menu entries are Exit, the separator and the missing file. Once the list is empty
  // the separator goes too, as Rebuild returns before adding one.
  void missingRecentFileIsOfferedThenRemovedWithAMessage() {
    TRig rig(fFile, fXbel);
    rig.settings.fUseMRU = true;
    const QString gone = fDir.filePath(QStringLiteral("gone.nvd"));
    rig.commands->AddRecentFile(gone);
    QCOMPARE(rig.MenuEntries().size(), 3);
    rig.runner.ThenAnswer(QMessageBox::Ok);
    rig.mnuFile->findChild<QAction*>(QStringLiteral("MRU1Item0"))->trigger();
    QCOMPARE(rig.runner.Messages(),
             QStringList{gone +
                         " no longer exists. It has been removed from the list of recent files."});
    QVERIFY(rig.opened.isEmpty());
    QCOMPARE(rig.MenuEntries(), QStringList{"E&xit"});
  }

  // With the list switched off during the run, AddRecentFile leaves the menu's list alone and
  // SaveSettings skips the Files key. Loading passes over the gap between Item_0 and Item_5, and
  // Item_5 is still stored under its old number at the end.
  void recentFilesListOffKeepsTheStoredListUntouched() {
    fFile->Bytes =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent]\n\"Use MRU List\"=dword:1\n"
        "\"Number of files\"=dword:5\n\"Clear Recent Documents\"=dword:0\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files]\n"
        "\"Item_0\"=\"/a.nvd\"\n\"Item_5\"=\"/b.nvd\"\n";
    {
      TRig rig(fFile, fXbel);
      QCOMPARE(rig.commands->RecentFiles(), (QStringList{"/a.nvd", "/b.nvd"}));
      rig.settings.fUseMRU = false;
      rig.commands->AddRecentFile(QStringLiteral("/c.nvd"));
      QCOMPARE(rig.commands->RecentFiles(), (QStringList{"/a.nvd", "/b.nvd"}));
      rig.commands->SaveSettings();
    }
    auto store = StoreOver(fFile);
    QCOMPARE(store->ReadString(settings_keys::kFiles, "Item_5"),
             std::optional<std::string>("/b.nvd"));
  }

  // The first rig moves the bars away from where its constructor puts them; the second starts from
  // that constructor layout again, so the new areas and the hidden bar come from the store. The
  // window's left area is stored as Dock973 and the pane's bottom one as Dock976.
  void toolBarPositionsRoundTrip() {
    {
      TRig rig(fFile, fXbel);
      rig.window.addToolBar(Qt::LeftToolBarArea, rig.tree);
      rig.pane->addToolBar(Qt::BottomToolBarArea, rig.rtf);
      rig.pane->removeToolBarBreak(rig.format);
      rig.pane->addToolBar(Qt::TopToolBarArea, rig.format);
      rig.format->hide();
      rig.commands->SaveSettings();
    }
    TRig rig(fFile, fXbel);
    QCOMPARE(rig.window.toolBarArea(rig.tree), Qt::LeftToolBarArea);
    QCOMPARE(rig.pane->toolBarArea(rig.rtf), Qt::BottomToolBarArea);
    QCOMPARE(rig.pane->toolBarArea(rig.format), Qt::TopToolBarArea);
    QVERIFY(rig.format->isHidden());
    QVERIFY(!rig.tree->isHidden());
    auto store = StoreOver(fFile);
    const std::string key = std::string(settings_keys::kToolbars) + "\\TVToolbar";
    QCOMPARE(store->ReadString(key, "DockedTo"), std::optional<std::string>("Dock973"));
    QCOMPARE(store->ReadString(std::string(settings_keys::kToolbars) + "\\RTFTBar", "DockedTo"),
             std::optional<std::string>("Dock976"));
    QCOMPARE(store->ReadString(key, "Rev"), std::optional<std::string>("2"));
  }

  // The stored rows reverse the rig's own order: RTFTBar goes to row 1 and MemoFormatBar to row 0.
  // The unreadable "zz" as DockPos does not keep that bar's row from being used. A DockedTo of "+"
  // means a floating bar, placed by its Float values; 0x40 is read as 64 and written back in
  // decimal.
  void toolBarRowsFloatingBarsAndUnreadableValues() {
    fFile->Bytes =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Toolbars\\RTFTBar]\n"
        "\"Rev\"=\"2\"\n\"Visible\"=\"1\"\n\"DockedTo\"=\"Dock975\"\n\"DockRow\"=\"1\"\n"
        "\"DockPos\"=\"0\"\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Toolbars\\MemoFormatBar]\n"
        "\"Rev\"=\"2\"\n\"Visible\"=\"1\"\n\"DockedTo\"=\"Dock975\"\n\"DockRow\"=\"0\"\n"
        "\"DockPos\"=\"zz\"\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Toolbars\\TVToolbar]\n"
        "\"Rev\"=\"2\"\n\"Visible\"=\"1\"\n\"DockedTo\"=\"+\"\n\"FloatLeft\"=\"0x40\"\n"
        "\"FloatTop\"=\"90\"\n\"FloatRightX\"=\"120\"\n";
    TRig rig(fFile, fXbel);
    QVERIFY2(rig.format->y() < rig.rtf->y(), "row 0 above row 1");
    QVERIFY(rig.tree->isFloating());
    QCOMPARE(rig.tree->pos(), QPoint(64, 90));
    QCOMPARE(rig.tree->width(), 120);
    rig.commands->SaveSettings();
    auto store = StoreOver(fFile);
    const std::string tree = std::string(settings_keys::kToolbars) + "\\TVToolbar";
    QCOMPARE(store->ReadString(tree, "DockedTo"), std::optional<std::string>("+"));
    QCOMPARE(store->ReadString(tree, "FloatLeft"), std::optional<std::string>("64"));
    const std::string rtf = std::string(settings_keys::kToolbars) + "\\RTFTBar";
    QCOMPARE(store->ReadString(rtf, "DockRow"), std::optional<std::string>("1"));
  }

  // A key with Rev 3 is passed over whole: neither its Visible of 0 nor its left dock is applied,
  // so the tree's bar stays visible at the top.
  void toolBarKeyOfAnotherRevisionOrAForeignDockIsIgnored() {
    fFile->Bytes =
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Toolbars\\TVToolbar]\n"
        "\"Rev\"=\"3\"\n\"Visible\"=\"0\"\n\"DockedTo\"=\"Dock973\"\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane\\Toolbars\\RTFTBar]\n"
        "\"Rev\"=\"2\"\n\"Visible\"=\"1\"\n\"DockedTo\"=\"Dock971\"\n";
    TRig rig(fFile, fXbel);
    QVERIFY(!rig.tree->isHidden());
    QCOMPARE(rig.window.toolBarArea(rig.tree), Qt::TopToolBarArea);
    QCOMPARE(rig.pane->toolBarArea(rig.rtf), Qt::TopToolBarArea);  // Dock971 is the main window's
    QVERIFY(!rig.rtf->isAreaAllowed(Qt::RightToolBarArea));
  }

  // The interval counts minutes: 10 gives 10 * 60 * 1000 = 600000 ms. 40000 minutes would be
  // 2400000000 ms, above the largest int, 2147483647, and is capped there; 0 and below give 0,
  // with which the timer is not started.
  void rulesForValuesOutOfRange() {
    QCOMPARE(TimeOutMilliseconds(0), 0);
    QCOMPARE(TimeOutMilliseconds(-5), 0);
    QCOMPARE(TimeOutMilliseconds(10), 600000);
    QCOMPARE(TimeOutMilliseconds(40000), INT_MAX);
    QTimer timer;
    SetTimeOutInterval(timer, 0);
    RestartTimeOut(timer, 0);
    QVERIFY2(!timer.isActive(), "an interval of 0 never fires");
    SetTimeOutInterval(timer, 1);
    RestartTimeOut(timer, 1);
    QVERIFY(timer.isActive());
    // Action 2 stops a timer that is already running.
    RestartTimeOut(timer, 2);
    QVERIFY(!timer.isActive());
    // A size of 0 is replaced by 11, or by the third argument when one is given.
    QCOMPARE(FontFromSettings(QStringLiteral("Sans"), 0).pointSize(), 11);
    QCOMPARE(FontFromSettings(QStringLiteral("Sans"), 0, 10).pointSize(), 10);
    QCOMPARE(FontFromSettings(QStringLiteral("Sans"), 12).pointSize(), 12);
    const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 1080)};
    QCOMPARE(PlaceOnScreens(QRect(10, 10, 520, 400), screens), QRect(10, 10, 520, 400));
    // Spans 3000 to 3520 on a desktop that ends at 3200: a part still shows, so nothing moves.
    QCOMPARE(PlaceOnScreens(QRect(3000, 20, 520, 400), screens), QRect(3000, 20, 520, 400));
    // Lies on no screen, so it goes to the lower right corner of the second one: 1280 + 1920 - 520
    // = 2680 and 1080 - 400 = 680.
    QCOMPARE(PlaceOnScreens(QRect(5000, 2000, 520, 400), screens), QRect(2680, 680, 520, 400));
    QCOMPARE(PlaceOnScreens(QRect(-900, -600, 520, 400), screens), QRect(0, 0, 520, 400));
  }

 private:
  // A file that cannot be opened reads as empty, so a check that an entry is gone needs the check
  // on a.txt beside it to tell the two cases apart.
  QByteArray ReadXbel() const {
    QFile file(fXbel);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir fDir;
  QString fXbel;
  std::shared_ptr<TMemoryFileState> fFile;
};

QTEST_MAIN(TSettingsCommandsTest)
#include "TSettingsCommands_test.moc"
