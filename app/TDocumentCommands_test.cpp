#include "app/TDocumentCommands.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/io/DocIoTestSupport.h"
#include "platform/cfb/ByteStore.h"

using namespace nv;
using nv::testing::TMainWindowHarness;
using nv::testing::TScriptedRunner;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TScriptedRunner::Step ChooseFile(const QString& path) {
  return [path](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (!files) return int(QDialog::Rejected);
    files->selectFile(path);
    return int(QDialog::Accepted);
  };
}

TScriptedRunner::Step Cancel() {
  return [](QDialog&) { return int(QDialog::Rejected); };
}

TScriptedRunner::Step EnterPassPhrase(const QString& text) {
  return [text](QDialog& dialog) {
    auto* form = qobject_cast<TfrmPassword*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->ctlPassword->setText(text);
    form->btnOK->click();
    return form->result();
  };
}

TScriptedRunner::Step EnterNewPassPhrase(const QString& first, const QString& second) {
  return [first, second](QDialog& dialog) {
    auto* form = qobject_cast<TfrmChangePassword*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->ctlPassword1->setText(first);
    form->ctlPassword2->setText(second);
    form->btnOK->click();
    return form->result();
  };
}

}  // namespace

class TDocumentCommandsTest : public QObject {
  Q_OBJECT

 private:
  QString fDir;
  QString Path(const char* name) const { return fDir + "/" + name; }

  // A window whose document holds project P with item I (page "x") and is modified.
  static void AddContent(TfrmDocView& w) {
    TDocNode* p = w.Tree().AddProjectNode("P");
    w.Tree().AddItemNode("I", p, std::make_unique<TPage>(std::vector<std::string>{"x"}));
    w.SetModified(true);
  }

  // Saves a document with that content to `path`, encrypted under `passPhrase` if given.
  void MakeFile(const QString& path, const QString& passPhrase = {}) {
    TMainWindowHarness h;
    AddContent(h.Window());
    if (!passPhrase.isEmpty()) {
      h.Runner().Then(EnterNewPassPhrase(passPhrase, passPhrase));
      QVERIFY(h.Trigger("ChangePassword1"));
    }
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Runner().Done());
    QVERIFY(!h.Window().Modified());
  }

  static bool Encrypted(TMainWindowHarness& h) {
    return h.Control<QCheckBox>("chkEncrypt")->isChecked();
  }

 private slots:
  void init() {
    fDir = QDir::tempPath() + "/nv_commands_" + QString::number(QCoreApplication::applicationPid());
    QDir(fDir).removeRecursively();
    QDir().mkpath(fDir);
  }
  void cleanup() { QDir(fDir).removeRecursively(); }

  void saveOfAnUnnamedDocumentAsksForANameAndCancelChangesNothing() {
    TMainWindowHarness h;
    AddContent(h.Window());
    h.Runner().Then(Cancel());
    QVERIFY(h.Trigger("btnSave"));
    QVERIFY(h.Window().Modified());
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(QDir(fDir).isEmpty());
  }

  void saveKeepsPanelZeroWhileSaveAsNamesTheDocument() {
    TMainWindowHarness h;
    AddContent(h.Window());
    h.Runner().Then(ChooseFile(Path("first.nvd")));
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(h.Window().FileName(), Path("first.nvd"));
    QCOMPARE(h.Window().StatusPanelText(0), QString());
    QVERIFY(h.Control<QAction>("mnuDocumentProperties")->isEnabled());
    h.Runner().Then(ChooseFile(Path("second.nvd")));
    QVERIFY(h.Trigger("mnuSaveAs"));
    QCOMPARE(h.Window().StatusPanelText(0), QStringLiteral("second.nvd - Norvane"));
    QVERIFY(QFileInfo::exists(Path("second.nvd")));
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  void anEmptyTreeIsSavedWithTheFlagAndTheSummaryOnly() {
    TMainWindowHarness h;
    h.Runner().Then(ChooseFile(Path("empty.nvd")));
    QVERIFY(h.Trigger("mnuSave"));
    QStringList names;
    for (const std::string& name : nv::testing::ElementNames(Path("empty.nvd").toStdString(), "")) {
      names << QString::fromStdString(name);
    }
    names.sort();
    QCOMPARE(names, (QStringList{QString::fromUtf8("\x05SummaryInformation"), "ENCRYPTED"}));
  }

  void newAsksAboutUnsavedChanges() {
    {  // Cancel: the changes are discarded all the same.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Cancel);
      QVERIFY(h.Trigger("btnNew"));
      QCOMPARE(h.Runner().Messages(), QStringList{"Save changes to the current document?"});
      QCOMPARE(h.Window().Tree().Count(), 0);
      QVERIFY(!h.Window().Modified());
    }
    {  // OK: saved under the chosen name, then cleared.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Ok);
      h.Runner().Then(ChooseFile(Path("kept.nvd")));
      QVERIFY(h.Trigger("mnuNew"));
      QCOMPARE(h.Window().Tree().Count(), 0);
      QVERIFY(h.Window().FileName().isEmpty());
      QVERIFY(!h.Control<QAction>("mnuDocumentProperties")->isEnabled());
      TMainWindowHarness reader;
      reader.Window().Commands().OpenDocument(Path("kept.nvd"));
      QCOMPARE(reader.Window().Tree().Count(), 1);
    }
  }

  void openAsksAboutUnsavedChangesWithEachAnswer() {
    MakeFile(Path("doc.nvd"));
    {  // Cancel: nothing changes.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Cancel);
      h.Window().Commands().OpenDocument(Path("doc.nvd"));
      QVERIFY(h.Window().Modified());
      QCOMPARE(h.Window().Tree().Count(), 1);
      QVERIFY(h.Window().FileName().isEmpty());
    }
    {  // Yes, then cancelling the Save dialog: the changes are lost and the file opens.
      TMainWindowHarness h;
      h.Window().Tree().AddProjectNode("Unsaved");
      h.Window().SetModified(true);
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(Cancel());
      h.Window().Commands().OpenDocument(Path("doc.nvd"));
      QCOMPARE(h.Window().Tree().Child(0)->Caption(), std::string("P"));
      QVERIFY(!h.Window().Modified());
      QCOMPARE(h.Window().StatusPanelText(0), QStringLiteral("doc.nvd - Norvane"));
    }
    {  // No: opens at once.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::No);
      h.Window().Commands().OpenDocument(Path("doc.nvd"));
      QCOMPARE(h.Window().Tree().Count(), 1);
      QCOMPARE(h.Window().FileName(), Path("doc.nvd"));
    }
  }

  void openingAMissingPathSaysSoAndChangesNothing() {
    TMainWindowHarness h;
    AddContent(h.Window());
    h.Runner().ThenAnswer(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("nowhere.nvd"));
    QCOMPARE(h.Runner().Messages(), QStringList{Path("nowhere.nvd") + " does not exist!"});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QVERIFY(h.Window().Modified());
  }

  void thePassPhraseIsCheckedBeforeTheTreeIsRead_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("projects");
    QTest::addColumn<bool>("boxTicked");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("right") << QString::fromUtf8("Secrét") << false << 1 << true << true
                           << QStringList{};
    QTest::newRow("letter case") << QString::fromUtf8("secrét") << false << 0 << false << false
                                 << QStringList{"Incorrect pass phrase entered."};
    QTest::newRow("wrong") << "other" << false << 0 << false << false
                           << QStringList{"Incorrect pass phrase entered."};
    QTest::newRow("cancelled") << "" << true << 0 << true << false << QStringList{};
    // Shares the digest of "Secret" with "Secrét": only bytes below 128 count there.
    QTest::newRow("same digest") << QString::fromUtf8("Secrèt") << false << 0 << false << false
                                 << QStringList{"Incorrect pass phrase entered."};
  }
  void thePassPhraseIsCheckedBeforeTheTreeIsRead() {
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(int, projects);
    QFETCH(bool, boxTicked);
    QFETCH(bool, named);
    QFETCH(QStringList, messages);
    MakeFile(Path("secret.nvd"), QString::fromUtf8("Secrét"));
    TMainWindowHarness h;
    h.Runner().Then(cancel ? Cancel() : EnterPassPhrase(typed));
    for (int i = 0; i < messages.size(); ++i) h.Runner().ThenAnswer(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("secret.nvd"));
    QCOMPARE(h.Runner().Messages(), messages);
    QCOMPARE(h.Window().Tree().Count(), projects);
    QCOMPARE(Encrypted(h), boxTicked);
    // A document that was not read is unnamed, so no save can replace the file with it.
    QCOMPARE(!h.Window().FileName().isEmpty(), named);
    if (projects)
      QCOMPARE(h.Window().Tree().Child(0)->Child(0)->Page()->Lines().front(), std::string("x\r\n"));
  }

  // A pass phrase of bytes above 127 only has the digest of the empty text, so an empty entry
  // passes the digest check; it is no key and must be refused like any wrong pass phrase.
  void anEmptyPassPhraseIsRefusedAlsoWhereItsDigestMatches() {
    MakeFile(Path("high.nvd"), QString::fromUtf8("éé"));
    TMainWindowHarness h;
    h.Runner().Then(EnterPassPhrase(""));
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("high.nvd"));
    QCOMPARE(h.Runner().Messages(), QStringList{"Incorrect pass phrase entered."});
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(!Encrypted(h));

    TMainWindowHarness right;
    right.Runner().Then(EnterPassPhrase(QString::fromUtf8("éé")));
    right.Window().Commands().OpenDocument(Path("high.nvd"));
    QCOMPARE(right.Window().Tree().Count(), 1);
  }

  void saveAsOfAnEncryptedDocumentAsksAgainButSaveDoesNot() {
    MakeFile(Path("secret.nvd"), "Secret");
    TMainWindowHarness h;
    h.Runner().Then(EnterPassPhrase("Secret"));
    h.Window().Commands().OpenDocument(Path("secret.nvd"));
    h.Window().SetModified(true);
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Runner().Done());
    QCOMPARE(h.Runner().Runs(), 1);
    h.Runner().Then(ChooseFile(Path("copy.nvd")));
    h.Runner().Then(EnterNewPassPhrase("Other", "Other"));
    QVERIFY(h.Trigger("mnuSaveAs"));
    QVERIFY(h.Runner().Done());
    TMainWindowHarness reader;
    reader.Runner().Then(EnterPassPhrase("Other"));
    reader.Window().Commands().OpenDocument(Path("copy.nvd"));
    QCOMPARE(reader.Window().Tree().Count(), 1);
  }

  void encryptionStateFollowsTheTable() {
    TMainWindowHarness h;
    auto* box = h.Control<QCheckBox>("chkEncrypt");
    QVERIFY(!box->isChecked());  // start
    QVERIFY(h.Trigger("Encrypt1"));
    QVERIFY(box->isChecked());
    QVERIFY(h.Control<QAction>("Encrypt1")->isChecked());
    QVERIFY(h.Trigger("Encrypt1"));  // twice: both back
    QVERIFY(!box->isChecked());
    QVERIFY(!h.Control<QAction>("Encrypt1")->isChecked());

    // Save with the box ticked and no pass phrase, dialog cancelled: stored unencrypted.
    AddContent(h.Window());
    box->setChecked(true);
    h.Runner().Then(ChooseFile(Path("plain.nvd")));
    h.Runner().Then(Cancel());
    h.Runner().ThenAnswer(QMessageBox::Ok);
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(h.Runner().Messages(),
             QStringList{"You did not enter a password.\nThe file will be stored unencrypted."});
    QVERIFY(!box->isChecked());
    QCOMPARE(nv::testing::StreamBytes(Path("plain.nvd").toStdString(), "ENCRYPTED"),
             nv::testing::Txt("FALSE"));

    // Change Password, OK: ticked, and the next save enciphers without asking.
    h.Runner().Then(EnterNewPassPhrase("pw", "pw"));
    QVERIFY(h.Trigger("ChangePassword1"));
    QVERIFY(box->isChecked());
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(h.Runner().Done());
    QCOMPARE(nv::testing::StreamBytes(Path("plain.nvd").toStdString(), "ENCRYPTED"),
             nv::testing::Txt("TRUE"));

    // New: unticked.
    QVERIFY(h.Trigger("mnuNew"));
    QVERIFY(!box->isChecked());
  }

  void changePasswordInsistsOnTwoEqualNonEmptyTexts() {
    TMainWindowHarness h;
    h.Runner().Then([&h](QDialog& dialog) {
      auto* form = qobject_cast<TfrmChangePassword*>(&dialog);
      h.Runner().ThenAnswer(QMessageBox::Ok);
      form->btnOK->click();  // both empty
      h.Runner().ThenAnswer(QMessageBox::Ok);
      form->ctlPassword1->setText("abc");
      form->btnOK->click();  // second empty: a mismatch
      if (!form->ctlPassword1->text().isEmpty() || form->result() == QDialog::Accepted) return -1;
      form->chkHide->setChecked(false);
      if (form->ctlPassword2->echoMode() != QLineEdit::Normal) return -1;
      return int(QDialog::Rejected);
    });
    QVERIFY(h.Trigger("ChangePassword1"));
    QCOMPARE(
        h.Runner().Messages(),
        (QStringList{"Please enter a password.\nClick Cancel to exit without setting a password.",
                     "Your two passwords don't match.\nPlease retype them."}));
    QVERIFY(!h.Control<QCheckBox>("chkEncrypt")->isChecked());
  }

  void closeQueryHasThreeAnswers() {
    {  // Cancel keeps the window open.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Cancel);
      QVERIFY(!h.Window().close());
      QCOMPARE(h.Runner().Messages(), QStringList{"Save your changes before exiting?"});
    }
    {  // No closes without saving.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::No);
      QVERIFY(h.Window().close());
      QVERIFY(QDir(fDir).isEmpty());
    }
    {  // Yes saves, then closes.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(ChooseFile(Path("closing.nvd")));
      QVERIFY(h.Window().close());
      QVERIFY(QFileInfo::exists(Path("closing.nvd")));
    }
    {  // Yes, then cancelling the Save dialog: nothing was saved, so the window stays open.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(Cancel());
      QVERIFY(!h.Window().close());
      QVERIFY(h.Runner().Done());
      QVERIFY(h.Window().Modified());
      QCOMPARE(h.Window().Tree().Count(), 1);
    }
  }

  void closingAsksAboutAnEditMadeWithTheDeleteKeyAlone() {
    MakeFile(Path("doc.nvd"));
    TMainWindowHarness h;
    h.Window().Commands().OpenDocument(Path("doc.nvd"));
    TDocNode* item = h.Window().Tree().Child(0)->Child(0);
    h.Window().Tree().Select(item);
    auto* memo = h.Control<QTextEdit>("Memo1");
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(memo, Qt::Key_Delete);
    QVERIFY(!h.Window().Modified());  // the Delete key alone does not mark the document
    h.Runner().ThenAnswer(QMessageBox::Cancel);
    QVERIFY(!h.Window().close());
    QCOMPARE(h.Runner().Messages(), QStringList{"Save your changes before exiting?"});
    QVERIFY(h.Window().Modified());
    QVERIFY(item->Page()->Text().find("x") == std::string::npos);
  }

  void aSaveThatFailsPartWayKeepsTheOldFileAndTheChanges() {
    MakeFile(Path("doc.nvd"));
    const std::string before = Slurp(Path("doc.nvd"));
    TMainWindowHarness h;
    h.Window().Commands().OpenDocument(Path("doc.nvd"));
    h.Window().Tree().AddItemNode("new", h.Window().Tree().Child(0),
                                  std::make_unique<TPage>(std::vector<std::string>{"more"}));
    h.Window().SetModified(true);
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    for (int64_t k : {0, 700, 1600}) {
      cfb::TScopedByteStoreFactory faulty(std::make_shared<cfb::TFaultyFileFactory>(
          std::make_shared<cfb::TPosixFileFactory>(), cfb::TFaultPlan{0, k}));
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(h.Window().Modified());
      QCOMPARE(Slurp(Path("doc.nvd")), before);
      QVERIFY(h.Runner().Messages().last().startsWith("The document could not be saved to"));
      QCOMPARE(QDir(fDir).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.nvd"});
    }
    QVERIFY(h.Runner().Unexpected().isEmpty());
  }

  // A save that fails must not leave a new key or an unticked box behind: the next File > Save
  // would write the document under a pass phrase meant for the copy, or in the clear.
  void aFailedSaveKeepsTheEncryptionOfTheDocument_data() {
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("cancelNewPassPhrase");
    QTest::newRow("Save As, new pass phrase") << true << false;
    QTest::newRow("Save As, new pass phrase cancelled") << true << true;
    QTest::newRow("Save, flag not stored") << false << false;
  }
  void aFailedSaveKeepsTheEncryptionOfTheDocument() {
    QFETCH(bool, saveAs);
    QFETCH(bool, cancelNewPassPhrase);
    MakeFile(Path("secret.nvd"), "Old");
    TMainWindowHarness h;
    h.Runner().Then(EnterPassPhrase("Old"));
    h.Window().Commands().OpenDocument(Path("secret.nvd"));
    QCOMPARE(h.Window().Tree().Count(), 1);
    h.Window().SetModified(true);
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    {
      // Every write fails, as on a full disk: the flag itself cannot be stored.
      cfb::TScopedByteStoreFactory faulty(std::make_shared<cfb::TFaultyFileFactory>(
          std::make_shared<cfb::TPosixFileFactory>(), cfb::TFaultPlan{1, -1}));
      if (saveAs) {
        h.Runner().Then(ChooseFile(Path("copy.nvd")));
        h.Runner().Then(cancelNewPassPhrase ? Cancel() : EnterNewPassPhrase("New", "New"));
        QVERIFY(h.Trigger("mnuSaveAs"));
      } else {
        QVERIFY(h.Trigger("mnuSave"));
      }
      QVERIFY(h.Runner().Done());
      QVERIFY(h.Runner().Messages().last().startsWith("The document could not be saved to"));
    }
    QVERIFY(h.Window().Modified());
    QCOMPARE(h.Window().FileName(), Path("secret.nvd"));
    QVERIFY(Encrypted(h));

    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(!h.Window().Modified());
    QCOMPARE(nv::testing::StreamBytes(Path("secret.nvd").toStdString(), "ENCRYPTED"),
             nv::testing::Txt("TRUE"));
    TMainWindowHarness reader;
    reader.Runner().Then(EnterPassPhrase("Old"));
    reader.Window().Commands().OpenDocument(Path("secret.nvd"));
    QVERIFY(reader.Runner().Messages().isEmpty());
    QCOMPARE(reader.Window().Tree().Count(), 1);
  }

  void aReadOnlyDocumentIsStillRead() {
    MakeFile(Path("readonly.nvd"));
    cfb::TScopedByteStoreFactory readOnly(
        std::make_shared<cfb::TReadOnlyFileFactory>(std::make_shared<cfb::TPosixFileFactory>()));
    TMainWindowHarness h;
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("readonly.nvd"));
    QCOMPARE(h.Runner().Messages(), QStringList{"Unable to open Doc file."});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().FileName(), Path("readonly.nvd"));
  }

  void textTypedInThePaneAndSavedAtOnceIsInTheFile_data() {
    QTest::addColumn<bool>("otherWindowActive");
    QTest::newRow("window active") << false;
    // The pane stays the window's active control while another window has the focus.
    QTest::newRow("other window active") << true;
  }
  void textTypedInThePaneAndSavedAtOnceIsInTheFile() {
    QFETCH(bool, otherWindowActive);
    TMainWindowHarness h;
    TDocNode* p = h.Window().Tree().AddProjectNode("P");
    TDocNode* item = h.Window().Tree().AddItemNode("I", p, std::make_unique<TPage>());
    h.Window().Tree().Select(item);
    auto* memo = h.Control<QTextEdit>("Memo1");
    QVERIFY(memo->isVisible());
    memo->setFocus();
    QTest::keyClicks(memo, "typed just now");
    QWidget other;
    if (otherWindowActive) {
      other.show();
      QApplication::setActiveWindow(&other);
      QVERIFY(!memo->hasFocus());
    }
    h.Runner().Then(ChooseFile(Path("typed.nvd")));
    QVERIFY(h.Trigger("btnSave"));
    QVERIFY(!h.Window().Modified());

    TMainWindowHarness reader;
    reader.Window().Commands().OpenDocument(Path("typed.nvd"));
    const TPage* page = reader.Window().Tree().Child(0)->Child(0)->Page();
    QVERIFY(page);
    QVERIFY(page->Text().find("{\\rtf1") == 0);
    QVERIFY(page->Text().find("typed just now") != std::string::npos);
  }

  void aDamagedDocumentOpensUnnamedSoThatNoSaveReplacesIt() {
    // PROJECTS counts two projects; only the first is there.
    using nv::testing::I32;
    using nv::testing::Txt;
    QVERIFY(nv::testing::TRawDoc()
                .Stream("ENCRYPTED", Txt("FALSE"))
                .Stream("PROJECTS", I32(2) + Txt("A") + Txt("B"))
                .Storage("PROJECT0")
                .Stream("PROJECT0/DATA", Txt("A") + I32(0))
                .Save(Path("damaged.nvd").toStdString()));
    TMainWindowHarness h;
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("damaged.nvd"));
    const std::string before = Slurp(Path("damaged.nvd"));  // with its new summary stream
    QCOMPARE(h.Window().Tree().Count(), 1);
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(h.Runner().Messages().last().startsWith(Path("damaged.nvd") + " is damaged"));
    h.Runner().Then(Cancel());  // Save asks for a name instead of replacing the file
    h.Window().SetModified(true);
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(Slurp(Path("damaged.nvd")), before);
  }

  void theCommandLineOpensTheDocument() {
    MakeFile(Path("cmd.nvd"));
    TMainWindowHarness h({"norvane", "  " + Path("cmd.nvd") + "\t"});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().StatusPanelText(0), QStringLiteral("cmd.nvd - Norvane"));
  }
};

QTEST_MAIN(TDocumentCommandsTest)
#include "TDocumentCommands_test.moc"
