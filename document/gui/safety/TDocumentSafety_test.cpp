// The main window's backups, recovery copies and changes made elsewhere, through its actions.
#include "document/gui/safety/TDocumentSafety.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/TDocumentCommands.h"
#include "app/gui/TfrmPassword.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "document/save/Backups.h"
#include "document/save/DocumentFile.h"
#include "document/save/RecoveryCopy.h"
#include "document/save/testing/SaveTestSupport.h"
#include "platform/text/ByteSize.h"
#include "platform/widgets/testing/TScriptedRunner.h"

using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;

namespace nv {
namespace {

namespace stdfs = std::filesystem;

// Writes a document of one project called `project` to `path`, as another program would.
// Encrypted under `passPhrase` when one is given; the file replaced is kept as a backup.
void WriteDocument(const std::string& path, const std::string& project,
                   const std::string& passPhrase = {}) {
  testing::WriteTestDocument(path, project, passPhrase, kDefaultBackupCount);
}

// Cuts the file short, as a failing disk or an interrupted copy would.
void Damage(const std::string& path) { stdfs::resize_file(path, 1200); }

// The first project of the document at `path`, read as another program would.
std::string FirstProjectOnDisk(const std::string& path) {
  TDocTree tree;
  TEncryptionState state;
  TBlowfish blowfish;
  TScriptedMessageBox box;
  TNoProgress progress;
  TDocIoContext io{tree, state, blowfish, box, progress, {}};
  LoadResources(io, path);
  return tree.Count() ? tree.Child(0)->Caption() : "";
}

std::string FirstProject(TMainWindowHarness& h) {
  return h.Window().Tree().Count() ? h.Window().Tree().Child(0)->Caption() : "";
}

// Presses the button of the message box that reads `text`; the box's text goes to `*asked`.
testing::TScriptedRunner::Step Press(const QString& text, QStringList* asked = nullptr) {
  return [text, asked](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box) return -1;
    if (asked) *asked << box->text();
    for (QAbstractButton* button : box->buttons()) {
      if (button->text() == text) button->click();
    }
    return 0;
  };
}

}  // namespace

class TDocumentSafetyTest : public QObject {
  Q_OBJECT

  QString fDir;
  std::string Path(const char* name) const { return fDir.toStdString() + "/" + name; }

  // Writes the main key of the settings file with `line`.
  void WriteSettings(const QString& line) {
    QDir().mkpath(fDir + "/config/Tarrowby");
    QFile settings(fDir + "/config/Tarrowby/Norvane.conf");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(("[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n" + line + "\n").toUtf8());
  }

 private slots:
  void init() {
    fDir = QDir::tempPath() + "/nv_safety_" + QString::number(QCoreApplication::applicationPid());
    QDir(fDir).removeRecursively();
    QDir().mkpath(fDir + "/state");
    qputenv("XDG_STATE_HOME", (fDir + "/state").toUtf8());
    qputenv("XDG_CONFIG_HOME", (fDir + "/config").toUtf8());
  }
  void cleanup() { QDir(fDir).removeRecursively(); }

  void eachSaveKeepsABackupAndOneOpensAsAnUnnamedDocument_data() {
    QTest::addColumn<QString>("folder");  // "Backup Folder"; empty: none stored
    QTest::newRow("beside the document") << "";
    QTest::newRow("in a folder of their own") << "vault";
  }
  // The folder row: the one backup kept beside the document before the folder was chosen is
  // still offered, after the two in the folder.
  void eachSaveKeepsABackupAndOneOpensAsAnUnnamedDocument() {
    QFETCH(QString, folder);
    const std::string vault = folder.isEmpty() ? "" : Path("vault");
    const std::string doc = Path("notes.nvd");
    WriteDocument(doc, "Zero");
    WriteDocument(doc, "First");
    if (!folder.isEmpty())
      WriteSettings("\"Backup Folder\"=\"" + QString::fromStdString(vault) + "\"");
    TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
    for (const char* name : {"Second", "Third"}) {
      h.Window().Tree().SetCaption(h.Window().Tree().Child(0), name);
      h.Window().SetModified(true);
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(!h.Window().Modified());
    }
    std::vector<TBackup> backups = ListBackups(fs::SystemFileSystem(), doc, vault);
    if (!folder.isEmpty()) {
      QCOMPARE(backups.size(), size_t{2});
      QCOMPARE(QDir(QString::fromStdString(vault)).entryList(QDir::Files).size(), 2);
      const std::vector<TBackup> beside = ListBackups(fs::SystemFileSystem(), doc);
      QCOMPARE(beside.size(), size_t{1});
      backups.push_back(beside[0]);
    }
    QCOMPARE(backups.size(), size_t{3});

    // The list shows when each was replaced and its size, newest first; the oldest, chosen,
    // opens unnamed and modified.
    QStringList entries;
    h.Runner().Then([&entries](QDialog& dialog) {
      auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lstBackups"));
      if (!list) return int(QDialog::Rejected);
      for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
      list->setCurrentRow(list->count() - 1);
      return int(QDialog::Accepted);
    });
    QVERIFY(h.Trigger("mnuRestoreBackup"));
    QVERIFY(h.Runner().Done());
    QCOMPARE(entries.size(), 3);
    for (int row = 0; row < 3; ++row) {
      const QString when = QDateTime::fromMSecsSinceEpoch(backups[size_t(row)].replacedMs)
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      QVERIFY2(entries[row].startsWith(when), qPrintable(entries[row]));
      QVERIFY2(entries[row].endsWith(
                   QString::fromStdString(text::ByteSizeText(backups[size_t(row)].size))),
               qPrintable(entries[row]));
    }
    QCOMPARE(FirstProject(h), std::string("Zero"));
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(h.Window().Modified());
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  void theNumberOfBackupsFollowsTheSettings_data() {
    QTest::addColumn<QString>("stored");  // the settings line; empty: none
    QTest::addColumn<int>("kept");
    QTest::newRow("none stored") << "" << 5;
    QTest::newRow("off") << "\"Backups\"=dword:0" << 0;
    QTest::newRow("one") << "\"Backups\"=dword:1" << 1;
    QTest::newRow("five") << "\"Backups\"=dword:5" << 5;
    QTest::newRow("out of range") << "\"Backups\"=dword:4294967295" << 5;
  }
  void theNumberOfBackupsFollowsTheSettings() {
    QFETCH(QString, stored);
    QFETCH(int, kept);
    WriteSettings(stored);
    const std::string doc = Path("notes.nvd");
    WriteDocument(doc, "V0");
    TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
    for (int version = 1; version <= 7; ++version) {
      h.Window().Tree().SetCaption(h.Window().Tree().Child(0), "V" + std::to_string(version));
      h.Window().SetModified(true);
      QVERIFY(h.Trigger("mnuSave"));
    }
    const std::vector<TBackup> backups = ListBackups(fs::SystemFileSystem(), doc);
    QCOMPARE(int(backups.size()), kept);
    // The newest first, each the version its save replaced.
    for (size_t i = 0; i < backups.size(); ++i)
      QCOMPARE(FirstProjectOnDisk(backups[i].path), "V" + std::to_string(6 - i));
  }

  void aSaveOverAFileChangedElsewhereAsksFirst() {
    const std::string doc = Path("shared.nvd");
    WriteDocument(doc, "Mine");
    TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
    QCOMPARE(FirstProject(h), std::string("Mine"));

    // Touched without a change: saved without a question.
    stdfs::last_write_time(doc, stdfs::last_write_time(doc) + std::chrono::seconds(5));
    h.Window().SetModified(true);
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Runner().Messages().isEmpty());

    // Changed by another program: Cancel keeps their file and the changes here.
    WriteDocument(doc, "Theirs");
    h.Window().Tree().SetCaption(h.Window().Tree().Child(0), "Mine again");
    h.Window().SetModified(true);
    h.Runner().Then(Press(QStringLiteral("&Cancel")));
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Window().Modified());
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Theirs"));
    // Save Anyway replaces it.
    h.Runner().Then(Press(QStringLiteral("Save &Anyway")));
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(!h.Window().Modified());
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Mine again"));
    // Reload reads theirs instead.
    WriteDocument(doc, "Theirs later");
    h.Window().SetModified(true);
    h.Runner().Then(Press(QStringLiteral("&Reload")));
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(FirstProject(h), std::string("Theirs later"));
    QVERIFY(!h.Window().Modified());
    QVERIFY(h.Runner().Done());
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  void aChangeElsewhereIsOfferedWhenTheWindowIsActivated() {
    const std::string doc = Path("shared.nvd");
    WriteDocument(doc, "Mine");
    TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
    QStringList asked;
    h.Window().Commands().CheckChangedElsewhere();
    // Touched without a change: not asked.
    stdfs::last_write_time(doc, stdfs::last_write_time(doc) + std::chrono::seconds(5));
    h.Window().Commands().CheckChangedElsewhere();
    QCOMPARE(h.Runner().Runs(), 0);

    WriteDocument(doc, "Theirs");
    h.Runner().Then(Press(QStringLiteral("&Reload"), &asked));
    h.Window().Commands().CheckChangedElsewhere();
    QCOMPARE(FirstProject(h), std::string("Theirs"));
    QVERIFY(!h.Window().Modified());
    // Asked once per change.
    h.Window().Commands().CheckChangedElsewhere();
    QCOMPARE(h.Runner().Runs(), 1);
    QVERIFY(asked.first().contains("was changed by another program"));

    // With unsaved changes Cancel keeps them, and the next save still asks before it replaces
    // the other program's file.
    WriteDocument(doc, "Theirs later");
    h.Window().Tree().SetCaption(h.Window().Tree().Child(0), "Mine");
    h.Window().SetModified(true);
    h.Runner().Then(Press(QStringLiteral("&Cancel"), &asked));
    h.Window().Commands().CheckChangedElsewhere();
    QCOMPARE(FirstProject(h), std::string("Mine"));
    QVERIFY(h.Window().Modified());
    QVERIFY(asked.last().contains("lose your unsaved changes"));
    h.Runner().Then(Press(QStringLiteral("&Cancel"), &asked));
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(h.Runner().Runs(), 3);
    QVERIFY(asked.last().contains("Saving now would replace those changes"));
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Theirs later"));

    // Save Anyway, chosen on activation, replaces it with this document.
    WriteDocument(doc, "Theirs at last");
    h.Runner().Then(Press(QStringLiteral("Save &Anyway"), &asked));
    h.Window().Commands().CheckChangedElsewhere();
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Mine"));
    QVERIFY(!h.Window().Modified());
    QVERIFY(h.Runner().Done());
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  // A large document is hashed while the window is idle; a change made before the hash is
  // complete is still seen by the next save, and a touch after it is not.
  void aLargeDocumentIsHashedWhileTheWindowIsIdle() {
    const std::string doc = Path("large.nvd");
    const auto writeLarge = [&doc](const std::string& project) {
      testing::WriteTestDocument(doc, project, {}, 0,
                                 std::string(TDocumentSafety::kHashAtOnceBytes + 1, 'x'));
    };
    writeLarge("Mine");
    TMainWindowHarness h;
    h.Window().Commands().OpenDocument(QString::fromStdString(doc));
    QCOMPARE(FirstProject(h), std::string("Mine"));
    QVERIFY(h.Window().Safety().Hashing());
    h.Window().Commands().CheckChangedElsewhere();  // an unchanged file needs no hash yet
    QVERIFY(h.Window().Safety().Hashing());
    QTRY_VERIFY(!h.Window().Safety().Hashing());
    stdfs::last_write_time(doc, stdfs::last_write_time(doc) + std::chrono::seconds(5));
    h.Window().SetModified(true);
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Runner().Messages().isEmpty());

    h.Window().Commands().OpenDocument(QString::fromStdString(doc));
    QVERIFY(h.Window().Safety().Hashing());
    writeLarge("Theirs");
    h.Window().SetModified(true);
    h.Runner().Then(Press(QStringLiteral("&Cancel")));
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(h.Runner().Runs(), 1);
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Theirs"));
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  void aDamagedDocumentOffersItsNewestBackupThatOpens_data() {
    QTest::addColumn<QString>("passPhrase");
    QTest::addColumn<int>("damagedBackups");
    QTest::addColumn<QString>("offered");  // empty: none
    QTest::newRow("newest backup") << "" << 0 << "Second";
    QTest::newRow("newest backup damaged too") << "" << 1 << "First";
    QTest::newRow("every backup damaged") << "" << 2 << "";
    QTest::newRow("encrypted") << "pass phrase" << 0 << "Second";
  }
  void aDamagedDocumentOffersItsNewestBackupThatOpens() {
    QFETCH(QString, passPhrase);
    QFETCH(int, damagedBackups);
    QFETCH(QString, offered);
    const std::string doc = Path("notes.nvd");
    for (const char* project : {"First", "Second", "Third"})
      WriteDocument(doc, project, passPhrase.toStdString());
    const std::vector<TBackup> backups = ListBackups(fs::SystemFileSystem(), doc);
    QCOMPARE(backups.size(), size_t{2});
    for (int i = 0; i < damagedBackups; ++i) Damage(backups[size_t(i)].path);
    Damage(doc);
    const std::vector<char> damaged = [&] {
      std::ifstream in(doc, std::ios::binary);
      return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }();

    TMainWindowHarness h;
    h.Runner().AnswerRemainingMessages(QMessageBox::Yes);
    if (!passPhrase.isEmpty()) {
      // The file cut short is no compound file: no pass phrase is asked for it, only for the
      // backup, after the message about the file and the question.
      h.Runner().ThenAnswer(QMessageBox::Ok);
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(EnterPassPhrase(passPhrase));
    }
    h.Window().Commands().OpenPath(doc);
    QVERIFY(h.Runner().Done());
    QVERIFY2(h.Runner().Unexpected().isEmpty(), qPrintable(h.Runner().Unexpected().join("|")));
    const bool asked = !h.Runner().Messages().filter("Its newest backup that opens").isEmpty();
    QCOMPARE(asked, !offered.isEmpty());
    QVERIFY(h.Window().FileName().isEmpty());
    if (offered.isEmpty()) return;
    QCOMPARE(FirstProject(h), offered.toStdString());
    QVERIFY(h.Window().Modified());
    QCOMPARE(h.Control<QCheckBox>("chkEncrypt")->isChecked(), !passPhrase.isEmpty());
    // Nothing was written: the damaged file waits for a deliberate save.
    std::ifstream in(doc, std::ios::binary);
    QVERIFY(std::vector<char>(std::istreambuf_iterator<char>(in), {}) == damaged);
  }

  void aDocumentOpenInAnotherWindowOpensOnlyUnnamed() {
    const std::string doc = Path("notes.nvd");
    WriteDocument(doc, "Mine");
    auto first = std::make_unique<TMainWindowHarness>(std::vector<std::string>{"norvane", doc});
    QCOMPARE(first->Window().FileName().toStdString(), doc);
    // The lock follows the first window's save to the new file.
    first->Window().SetModified(true);
    QVERIFY(first->Trigger("mnuSave"));

    // Named on the command line: told, and Cancel opens nothing.
    TMainWindowHarness second(std::vector<std::string>{"norvane", doc});
    QCOMPARE(second.Runner().Unexpected().size(), 1);
    QVERIFY(second.Runner().Unexpected().first().contains("is open in another Norvane window"));
    QVERIFY(second.Window().FileName().isEmpty());
    QCOMPARE(second.Window().Tree().Count(), 0);
    // Open Unnamed reads it without its name, so no save of this window replaces it.
    second.Runner().Then(Press(QStringLiteral("Open &Unnamed")));
    second.Window().Commands().OpenPath(doc);
    QVERIFY(second.Runner().Done());
    QCOMPARE(FirstProject(second), std::string("Mine"));
    QVERIFY(second.Window().FileName().isEmpty());
    QVERIFY(!second.Window().Modified());

    // Once the first window has gone, it opens under its name without a question.
    first.reset();
    second.Window().Commands().OpenPath(doc);
    QCOMPARE(second.Window().FileName().toStdString(), doc);
    QCOMPARE(second.Runner().Unexpected().size(), 1);
    QVERIFY(second.Runner().Messages().isEmpty());
  }

  // A copy follows each interval of changes and holds the latest of them; none without
  // changes, none left after a save or a clean exit.
  void aRecoveryCopyFollowsEachIntervalOfChanges() {
    const std::string doc = Path("notes.nvd");
    WriteDocument(doc, "Saved");
    TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
    h.Window().Safety().SetRecoveryInterval(100);
    auto copied = [] {
      const std::vector<TRecoveryCopy> copies =
          TRecoveryCopies(fs::SystemFileSystem(), RecoveryFolder()).List();
      return copies.empty() ? std::string() : FirstProjectOnDisk(copies[0].path);
    };
    QTest::qWait(300);
    QCOMPARE(copied(), std::string());
    for (const char* name : {"One", "Two"}) {
      h.Window().Tree().SetCaption(h.Window().Tree().Child(0), name);
      h.Window().SetModified(true);
      QTRY_COMPARE(copied(), std::string(name));
    }
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(copied(), std::string());
    QTest::qWait(300);
    QCOMPARE(copied(), std::string());
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Two"));
    // A clean exit that discards the changes removes their copy too.
    h.Window().Tree().SetCaption(h.Window().Tree().Child(0), "Three");
    h.Window().SetModified(true);
    QTRY_COMPARE(copied(), std::string("Three"));
    h.Runner().ThenAnswer(QMessageBox::No);
    QVERIFY(h.Window().close());
    QCOMPARE(copied(), std::string());
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Two"));
  }

  void unsavedChangesAreRecoveredAtTheNextStart() {
    const std::string doc = Path("notes.nvd");
    WriteDocument(doc, "Saved");
    {
      TMainWindowHarness h(std::vector<std::string>{"norvane", doc});
      h.Window().Tree().SetCaption(h.Window().Tree().Child(0), "Unsaved");
      h.Window().SetModified(true);
      h.Window().Commands().WriteRecoveryCopy();
      // The window goes without a clean exit (as when the program is killed).
      QVERIFY(!TRecoveryCopies(fs::SystemFileSystem(), RecoveryFolder()).List().empty());
      // Not offered to a second window while the first still has the document open.
      {
        TMainWindowHarness second;
        second.Window().Commands().OfferRecovery();
        QVERIFY(second.Runner().Messages().isEmpty());
        QVERIFY(second.Runner().Unexpected().isEmpty());
      }
      h.Runner().AnswerRemainingMessages(QMessageBox::No);
      h.Window().hide();
    }
    TMainWindowHarness next;
    next.Runner().ThenAnswer(QMessageBox::Yes);
    next.Window().Commands().OfferRecovery();
    QCOMPARE(FirstProject(next), std::string("Unsaved"));
    QVERIFY(next.Window().Modified());
    QCOMPARE(next.Window().FileName().toStdString(), doc);
    QCOMPARE(FirstProjectOnDisk(doc), std::string("Saved"));  // nothing overwritten yet
    QVERIFY(next.Trigger("mnuSave"));
    QVERIFY(TRecoveryCopies(fs::SystemFileSystem(), RecoveryFolder()).List().empty());
  }
};

}  // namespace nv

QTEST_MAIN(nv::TDocumentSafetyTest)
#include "TDocumentSafety_test.moc"
