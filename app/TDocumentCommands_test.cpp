#include "app/TDocumentCommands.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "app/gui/THelpWindow.h"
#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/io/DocIoTestSupport.h"
#include "document/save/Backups.h"
#include "platform/cfb/ByteStore.h"
#include "platform/testing/TTempFolder.h"
#include "platform/widgets/StartFolder.h"
#include "storage/summary/TSummaryInformation.h"

using namespace nv;
using nv::testing::Cancel;
using nv::testing::ChooseFile;
using nv::testing::EnterNewPassPhrase;
using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;
using nv::testing::TScriptedRunner;
namespace stdfs = std::filesystem;

namespace {

// Notes every path opened through the engine's factory, for reading and for writing.
class TWriteOpens final : public cfb::TByteStoreFactory {
 public:
  explicit TWriteOpens(std::shared_ptr<cfb::TByteStoreFactory> inner) : fInner(std::move(inner)) {}
  HRESULT Open(const std::string& path, cfb::TStoreMode mode, bool exclusive,
               std::shared_ptr<cfb::TByteStore>* out) override {
    const bool reading = mode == cfb::TStoreMode::Peek || mode == cfb::TStoreMode::OpenRead;
    (reading ? read : written).insert(path);
    return fInner->Open(path, mode, exclusive, out);
  }
  std::set<std::string> read, written;

 private:
  std::shared_ptr<cfb::TByteStoreFactory> fInner;
};

std::string Slurp(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TDocumentCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::optional<nv::testing::TTempFolder> fTemp;
  QString fDir;
  QString Path(const char* name) const { return fDir + "/" + name; }

  // "bare.nvd": one empty project "A" and no summary information, as other programs write.
  bool WriteBareDocument() const {
    using nv::testing::I32;
    using nv::testing::Txt;
    return nv::testing::TRawDoc()
        .Stream("ENCRYPTED", Txt("FALSE"))
        .Stream("PROJECTS", I32(1) + Txt("A"))
        .Storage("PROJECT0")
        .Stream("PROJECT0/DATA", Txt("A") + I32(0))
        .Save(Path("bare.nvd").toStdString());
  }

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
  // Removed by its bytes: QDir cannot remove the names that are not UTF-8 that some tests make.
  void init() {
    fTemp.emplace("nv-commands");
    fDir = QString::fromStdString(fTemp->Path());
  }
  void cleanup() { fTemp.reset(); }

  // Open and Save As start beside the document, and Save As offers its name.
  void fileDialogsStartBesideTheDocument() {
    TMainWindowHarness h;
    AddContent(h.Window());
    const QString path = fDir + "/work.nvd";
    h.Runner().Then(ChooseFile(path));
    QVERIFY(h.Trigger("mnuSave"));
    QString folder, offered;
    auto look = [&](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      folder = files ? files->directory().absolutePath() : QString();
      offered = files ? files->selectedFiles().value(0) : QString();
      return int(QDialog::Rejected);
    };
    h.Runner().Then(look);
    QVERIFY(h.Trigger("mnuSaveAs"));
    QCOMPARE(folder, fDir);
    QCOMPARE(offered, path);
    h.Runner().Then(look);
    QVERIFY(h.Trigger("mnuOpen"));
    QCOMPARE(folder, fDir);
  }

  // Beside the document, else in the folder chosen in the options, else in the documents folder.
  void theStartFolderFallsBackInTurn() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expectedLast = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const QString gone = fDir + "/gone";
    struct Case {
      QString document, chosen, expected;
    };
    const Case cases[] = {
        {fDir + "/notes.nvd", QDir::tempPath(), fDir},
        {gone + "/notes.nvd", QDir::tempPath(), QDir::tempPath()},
        {QString(), fDir, fDir},
        {QString(), gone, expectedLast},
        {QString(), QString(), expectedLast},
    };
    for (const Case& c : cases) QCOMPARE(StartFolder(c.document, c.chosen), c.expected);
  }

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

  // The desktop's file choosers list each document saved, under Save and Save As alike.
  void eachSaveIsRecordedInTheDesktopsRecentlyUsedList() {
    const auto listed = [](const QString& path) {
      QFile list(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
      return list.open(QIODevice::ReadOnly) &&
             list.readAll().contains(QUrl::fromLocalFile(path).toEncoded());
    };
    TMainWindowHarness h;
    AddContent(h.Window());
    h.Runner().Then(ChooseFile(Path("listed-first.nvd")));
    QVERIFY(h.Trigger("mnuSave"));
    QVERIFY(listed(Path("listed-first.nvd")));
    h.Runner().Then(ChooseFile(Path("listed-second.nvd")));
    QVERIFY(h.Trigger("mnuSaveAs"));
    QVERIFY(listed(Path("listed-second.nvd")));
    // A save that is cancelled records nothing.
    h.Runner().Then([](QDialog&) { return int(QDialog::Rejected); });
    QVERIFY(h.Trigger("mnuSaveAs"));
    QVERIFY(!listed(Path("listed-third.nvd")));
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

  // New and Open ask as the close query does: Yes saves, No discards, Cancel goes back.
  void newAsksAboutUnsavedChanges() {
    {  // Cancel: back to the document, unchanged.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Cancel);
      QVERIFY(h.Trigger("btnNew"));
      QCOMPARE(h.Runner().Messages(), QStringList{"Save changes to the current document?"});
      QCOMPARE(h.Window().Tree().Count(), 1);
      QVERIFY(h.Window().Modified());
    }
    {  // Yes: saved under the chosen name, then cleared.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(ChooseFile(Path("kept.nvd")));
      QVERIFY(h.Trigger("mnuNew"));
      QCOMPARE(h.Window().Tree().Count(), 0);
      QVERIFY(h.Window().FileName().isEmpty());
      QVERIFY(!h.Control<QAction>("mnuDocumentProperties")->isEnabled());
      TMainWindowHarness reader;
      reader.Window().Commands().OpenDocument(Path("kept.nvd"));
      QCOMPARE(reader.Window().Tree().Count(), 1);
    }
    {  // Yes, then cancelling the Save dialog: back to the document, unchanged.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(Cancel());
      QVERIFY(h.Trigger("mnuNew"));
      QCOMPARE(h.Window().Tree().Count(), 1);
      QVERIFY(h.Window().Modified());
    }
    {  // No: discarded.
      TMainWindowHarness h;
      AddContent(h.Window());
      h.Runner().ThenAnswer(QMessageBox::No);
      QVERIFY(h.Trigger("mnuNew"));
      QCOMPARE(h.Window().Tree().Count(), 0);
      QVERIFY(!h.Window().Modified());
      QCOMPARE(h.Runner().Runs(), 1);  // no Save dialog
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
    {  // Yes, then cancelling the Save dialog: the Open is cancelled and the edits stay.
      TMainWindowHarness h;
      h.Window().Tree().AddProjectNode("Unsaved");
      h.Window().SetModified(true);
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(Cancel());
      h.Window().Commands().OpenDocument(Path("doc.nvd"));
      QVERIFY(h.Runner().Done());
      QCOMPARE(h.Window().Tree().Count(), 1);
      QCOMPARE(h.Window().Tree().Child(0)->Caption(), std::string("Unsaved"));
      QVERIFY(h.Window().Modified());
      QVERIFY(h.Window().FileName().isEmpty());
    }
    {  // Yes: saved, then the file opens.
      TMainWindowHarness h;
      h.Window().Tree().AddProjectNode("Unsaved");
      h.Window().SetModified(true);
      h.Runner().ThenAnswer(QMessageBox::Yes);
      h.Runner().Then(ChooseFile(Path("unsaved.nvd")));
      h.Window().Commands().OpenDocument(Path("doc.nvd"));
      QCOMPARE(h.Window().Tree().Child(0)->Caption(), std::string("P"));
      QVERIFY(!h.Window().Modified());
      QCOMPARE(h.Window().StatusPanelText(0), QStringLiteral("doc.nvd - Norvane"));
      TMainWindowHarness reader;
      reader.Window().Commands().OpenDocument(Path("unsaved.nvd"));
      QCOMPARE(reader.Window().Tree().Child(0)->Caption(), std::string("Unsaved"));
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
    // Shares the digest of "Secret" with "Secrét": only bytes below 128 count there. The right
    // pass phrase of a damaged document looks the same, so the document is read, but unnamed.
    QTest::newRow("same digest") << QString::fromUtf8("Secrèt") << false << 1 << true << false
                                 << QStringList{
                                        "The pass phrase matches the document's check "
                                        "value, but the project captions do not decipher"};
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
    QCOMPARE(h.Runner().Messages().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
      QVERIFY2(h.Runner().Messages()[i].startsWith(messages[i]), qPrintable(messages[i]));
    QCOMPARE(h.Window().Tree().Count(), projects);
    QCOMPARE(Encrypted(h), boxTicked);
    // A document that was not read, or read under a doubtful key, is unnamed, so no save can
    // replace the file with it.
    QCOMPARE(!h.Window().FileName().isEmpty(), named);
    if (named)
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
    QVERIFY(h.Trigger("mnuNew"));  // the document is no longer open there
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

  // The Delete key and the pane's pop-up menu edit the page like typing does: the document is
  // modified, and after another item is selected Exit still asks.
  void everyEditInThePaneMarksTheDocumentAndExitAsks_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("Delete key") << "Delete key";
    QTest::newRow("pop-up Paste") << "edit-paste";
    QTest::newRow("pop-up Delete") << "edit-delete";
    QTest::newRow("pop-up Undo") << "edit-undo";
  }
  void everyEditInThePaneMarksTheDocumentAndExitAsks() {
    QFETCH(QString, edit);
    MakeFile(Path("doc.nvd"));
    TMainWindowHarness h;
    h.Window().Commands().OpenDocument(Path("doc.nvd"));
    TDocNode* project = h.Window().Tree().Child(0);
    TDocNode* item = project->Child(0);
    h.Window().Tree().Select(item);
    auto* memo = h.Control<QTextEdit>("Memo1");
    memo->setFocus();
    memo->moveCursor(QTextCursor::Start);
    if (edit == "edit-undo") {
      QTest::keyClicks(memo, "u");
      h.Window().SetModified(false);
    }
    if (edit == "edit-delete")
      memo->moveCursor(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QApplication::clipboard()->setText("pasted");
    if (edit == "Delete key") {
      QTest::keyClick(memo, Qt::Key_Delete);
    } else {
      std::unique_ptr<QMenu> menu(memo->createStandardContextMenu());
      auto* action = menu->findChild<QAction*>(edit);
      QVERIFY(action && action->isEnabled());
      action->trigger();
    }
    QVERIFY(h.Window().Modified());
    h.Window().Tree().Select(project);
    h.Runner().ThenAnswer(QMessageBox::Cancel);
    QVERIFY(!h.Window().close());
    QCOMPARE(h.Runner().Messages(), QStringList{"Save your changes before exiting?"});
    QVERIFY(item->Page()->Text() != "x\r\n");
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
      const qsizetype shown = h.Runner().Messages().size();
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(h.Window().Modified());
      QCOMPARE(Slurp(Path("doc.nvd")), before);
      // One message, that the disk is full: none of the writers' warnings about damage.
      QCOMPARE(h.Runner().Messages().size(), shown + 1);
      const QString message = h.Runner().Messages().last();
      QVERIFY2(message.startsWith("The document could not be saved to " + Path("doc.nvd") +
                                  ": the disk is full;"),
               qPrintable(message));
      QVERIFY2(message.endsWith(" The file on disk was not changed."), qPrintable(message));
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
    QVERIFY(h.Trigger("mnuNew"));  // the document is no longer open there
    TMainWindowHarness reader;
    reader.Runner().Then(EnterPassPhrase("Old"));
    reader.Window().Commands().OpenDocument(Path("secret.nvd"));
    QVERIFY(reader.Runner().Messages().isEmpty());
    QCOMPARE(reader.Window().Tree().Count(), 1);
  }

  // Opening only reads: a document refused for writing opens without a message.
  void aReadOnlyDocumentIsStillRead() {
    MakeFile(Path("readonly.nvd"));
    cfb::TScopedByteStoreFactory readOnly(
        std::make_shared<cfb::TReadOnlyFileFactory>(std::make_shared<cfb::TPosixFileFactory>()));
    TMainWindowHarness h;
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("readonly.nvd"));
    QCOMPARE(h.Runner().Messages(), QStringList{});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().FileName(), Path("readonly.nvd"));
  }

  // A file without summary information, as other programs write them, is never opened for
  // writing, so a disk that fails every write changes nothing: its properties stay in memory
  // until the next save.
  void aFileWithoutSummaryIsNeverOpenedForWriting() {
    QVERIFY(WriteBareDocument());
    const std::string before = Slurp(Path("bare.nvd"));
    TMainWindowHarness h;
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    auto opens = std::make_shared<TWriteOpens>(std::make_shared<cfb::TFaultyFileFactory>(
        std::make_shared<cfb::TPosixFileFactory>(), cfb::TFaultPlan{1, 0}));
    {
      cfb::TScopedByteStoreFactory scope(opens);
      h.Window().Commands().OpenDocument(Path("bare.nvd"));
    }
    const std::string file = QFile::encodeName(Path("bare.nvd")).toStdString();
    QVERIFY(opens->read.contains(file));
    QVERIFY(!opens->written.contains(file));
    QCOMPARE(h.Runner().Messages(), QStringList{});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().FileName(), Path("bare.nvd"));
    QCOMPARE(Slurp(Path("bare.nvd")), before);
  }

  void textTypedInThePaneAndSavedAtOnceIsInTheFile_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("window active") << "";
    // The pane stays the window's active control while another window has the focus.
    QTest::newRow("other window active") << "other window";
    // No window manager: the window is never activated and no focus event is delivered while
    // the focus moves to the tree.
    QTest::newRow("no focus events") << "no focus events";
  }
  void textTypedInThePaneAndSavedAtOnceIsInTheFile() {
    QFETCH(QString, focus);
    TMainWindowHarness h;
    if (focus == "no focus events") QApplication::setActiveWindow(nullptr);
    TDocNode* p = h.Window().Tree().AddProjectNode("P");
    TDocNode* item = h.Window().Tree().AddItemNode("I", p, std::make_unique<TPage>());
    h.Window().Tree().Select(item);
    auto* memo = h.Control<QTextEdit>("Memo1");
    QVERIFY(memo->isVisible());
    memo->setFocus();
    QTest::keyClicks(memo, "typed just now");
    QWidget other;
    if (focus == "other window") {
      other.show();
      QApplication::setActiveWindow(&other);
      QVERIFY(!memo->hasFocus());
    }
    if (focus == "no focus events") {
      h.Control<QTreeView>("TV1")->setFocus();
      QCOMPARE(h.Window().focusWidget(), h.Control<QTreeView>("TV1"));
    }
    h.Runner().Then(ChooseFile(Path("typed.nvd")));
    QVERIFY(h.Trigger("btnSave"));
    QVERIFY(!h.Window().Modified());
    QVERIFY(h.Trigger("mnuNew"));  // the document is no longer open there

    TMainWindowHarness reader;
    reader.Window().Commands().OpenDocument(Path("typed.nvd"));
    const TPage* page = reader.Window().Tree().Child(0)->Child(0)->Page();
    QVERIFY(page);
    QVERIFY(page->Text().find("{\\rtf1") == 0);
    QVERIFY(page->Text().find("typed just now") != std::string::npos);
  }

  // A page the user did not change keeps its lines exactly, through selections, the pane's
  // focus and a save: nothing the pane does not carry is lost.
  void anUntouchedPageKeepsItsLines() {
    using nv::testing::I32;
    using nv::testing::Txt;
    const std::string page = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs16 kept\\par}";
    QVERIFY(
        nv::testing::TRawDoc()
            .Stream("ENCRYPTED", Txt("FALSE"))
            .Stream("PROJECTS", I32(1) + Txt("P"))
            .Storage("PROJECT0")
            .Stream("PROJECT0/DATA", Txt("P") + I32(2))
            .Storage("PROJECT0/NODE0")
            .Stream("PROJECT0/NODE0/DATA", Txt("I") + I32(0) + I32(1) + Txt(page + "\r\n"))
            .Storage("PROJECT0/NODE1")
            .Stream("PROJECT0/NODE1/DATA", Txt("J") + I32(0) + I32(1) + Txt("plain\r\nlines\r\n"))
            .Save(Path("kept.nvd").toStdString()));
    const std::string file = Path("kept.nvd").toStdString();
    const auto stored = std::vector{nv::testing::StreamBytes(file, "PROJECT0/NODE0/DATA"),
                                    nv::testing::StreamBytes(file, "PROJECT0/NODE1/DATA")};
    TMainWindowHarness h;
    h.Window().Commands().OpenDocument(Path("kept.nvd"));
    QCOMPARE(h.Window().Tree().TotalCount(), 3);
    TDocNode* project = h.Window().Tree().Child(0);
    const auto before =
        std::vector{project->Child(0)->Page()->Lines(), project->Child(1)->Page()->Lines()};
    auto* memo = h.Control<QTextEdit>("Memo1");
    for (int i : {0, 1, 0}) {
      h.Window().Tree().Select(project->Child(i));
      memo->setFocus(Qt::MouseFocusReason);
      h.Control<QTreeView>("TV1")->setFocus(Qt::MouseFocusReason);
    }
    memo->setFocus(Qt::MouseFocusReason);
    QVERIFY(!h.Window().Modified());
    h.Window().SetModified(true);  // something else changed
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(project->Child(0)->Page()->Lines(), before[0]);
    QCOMPARE(project->Child(1)->Page()->Lines(), before[1]);
    // And in the file, byte for byte.
    QCOMPARE(nv::testing::StreamBytes(file, "PROJECT0/NODE0/DATA"), stored[0]);
    QCOMPARE(nv::testing::StreamBytes(file, "PROJECT0/NODE1/DATA"), stored[1]);
  }

  // Properties belong to their document: New and a file without a summary start empty, and
  // Save As keeps the document's own.
  void documentPropertiesDoNotCarryOver() {
    QVERIFY(WriteBareDocument());
    const std::string bareBytes = Slurp(Path("bare.nvd"));
    TMainWindowHarness h;
    h.Window().SummaryInfo().SetTitle("previous title");
    h.Window().SummaryInfo().SetComments("previous comments");
    h.Window().Commands().OpenDocument(Path("bare.nvd"));
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().SummaryInfo().Title(), std::string());
    QCOMPARE(h.Window().SummaryInfo().Comments(), std::string());
    QCOMPARE(Slurp(Path("bare.nvd")), bareBytes);  // the open wrote nothing

    h.Window().SummaryInfo().SetTitle("own title");
    h.Runner().Then(ChooseFile(Path("copy.nvd")));
    QVERIFY(h.Trigger("mnuSaveAs"));
    TSummaryInformation copy;
    copy.LoadFromFile(Path("copy.nvd").toStdString());
    QCOMPARE(copy.Title(), std::string("own title"));

    h.Window().SetModified(false);
    QVERIFY(h.Trigger("mnuNew"));
    QCOMPARE(h.Window().SummaryInfo().Title(), std::string());
    h.Window().SetModified(true);
    h.Runner().Then(ChooseFile(Path("new.nvd")));
    QVERIFY(h.Trigger("mnuSave"));
    TSummaryInformation fresh;
    fresh.LoadFromFile(Path("new.nvd").toStdString());
    QCOMPARE(fresh.Title(), std::string());
  }

  // What the next save writes changed: Exit must ask.
  void changePasswordAndTheEncryptBoxMarkTheDocumentModified() {
    TMainWindowHarness h;
    h.Runner().Then(Cancel());
    QVERIFY(h.Trigger("ChangePassword1"));
    QVERIFY(!h.Window().Modified());
    h.Runner().Then(EnterNewPassPhrase("pw", "pw"));
    QVERIFY(h.Trigger("ChangePassword1"));
    QVERIFY(h.Window().Modified());
    h.Window().SetModified(false);
    QTest::mouseClick(h.Control<QCheckBox>("chkEncrypt"), Qt::LeftButton);
    QVERIFY(!Encrypted(h));
    QVERIFY(h.Window().Modified());
    h.Window().SetModified(false);
    QVERIFY(h.Trigger("Encrypt1"));
    QVERIFY(Encrypted(h));
    QVERIFY(h.Window().Modified());
    h.Runner().ThenAnswer(QMessageBox::Cancel);
    QVERIFY(!h.Window().close());
    QCOMPARE(h.Runner().Messages(), QStringList{"Save your changes before exiting?"});
  }

  void theTitleNamesTheDocumentAndNewForgetsTheName() {
    MakeFile(Path("notes.nvd"));
    TMainWindowHarness h;
    QCOMPARE(h.Window().windowTitle(), QStringLiteral("Untitled[*] - Norvane"));
    h.Window().Commands().OpenDocument(Path("notes.nvd"));
    QCOMPARE(h.Window().windowTitle(), QStringLiteral("notes.nvd[*] - Norvane"));
    QVERIFY(!h.Window().isWindowModified());
    h.Window().SetModified(true);
    QVERIFY(h.Window().isWindowModified());
    h.Runner().ThenAnswer(QMessageBox::No);
    QVERIFY(h.Trigger("mnuNew"));
    QCOMPARE(h.Window().StatusPanelText(0), QString());
    QCOMPARE(h.Window().windowTitle(), QStringLiteral("Untitled[*] - Norvane"));
    QVERIFY(!h.Window().isWindowModified());
  }

  // A name that is not valid in the locale's encoding (Latin-1 bytes) is used as it is.
  void aDocumentNamedInLatin1BytesOpensAndSaves() {
    MakeFile(Path("plain.nvd"));
    const std::string name = QFile::encodeName(fDir).toStdString() + "/caf\xE9.nvd";
    stdfs::rename(Path("plain.nvd").toStdString(), name);
    {
      TMainWindowHarness h(std::vector<std::string>{"norvane", name});
      QCOMPARE(h.Window().Tree().Count(), 1);
      QCOMPARE(h.Window().StatusPanelText(0), QString::fromUtf8("caf\u00e9.nvd - Norvane"));
      h.Window().Tree().AddProjectNode("Second");
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(!h.Window().Modified());
      QVERIFY(h.Runner().Messages().isEmpty());
    }
    TMainWindowHarness reader(std::vector<std::string>{"norvane", name});
    QCOMPARE(reader.Window().Tree().Count(), 2);
    // The document and the backup of the file the save replaced, named after it byte for byte.
    int files = 0;
    for (const auto& entry : stdfs::directory_iterator(fDir.toStdString())) {
      int64_t ms = 0;
      QVERIFY(entry.path().string() == name ||
              IsBackupName(entry.path().filename().string(), "caf\xE9.nvd", &ms));
      ++files;
    }
    QCOMPARE(files, 2);
  }

  // The help opened from the pass-phrase dialog can be read and scrolled while the dialog is
  // modal, and shows the dialog's topic.
  void passPhraseHelpIsUsableWhileTheDialogIsModal() {
    MakeFile(Path("secret.nvd"), "Secret");
    TMainWindowHarness h;
    bool checked = false;
    h.Runner().Then([&checked](QDialog& dialog) {
      auto* form = qobject_cast<TfrmPassword*>(&dialog);
      if (!form) return int(QDialog::Rejected);
      form->setWindowModality(Qt::ApplicationModal);
      form->show();
      if (!QTest::qWaitForWindowExposed(form)) return int(QDialog::Rejected);
      form->btnHelp->click();
      auto* help = form->findChild<THelpWindow*>();
      if (!help || !help->isVisible() || !QTest::qWaitForWindowExposed(help))
        return int(QDialog::Rejected);
      QScrollBar* bar = help->Browser().verticalScrollBar();
      const int atTopic = bar->value();
      // A click on the scroll bar's upper arrow, delivered as the window system delivers it.
      const QPoint arrow = bar->mapTo(help, QPoint(bar->width() / 2, 4));
      QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, arrow);
      checked = atTopic > 0 && bar->value() < atTopic;
      form->ctlPassword->setText("Secret");
      form->btnOK->click();
      return form->result();
    });
    h.Window().Commands().OpenDocument(Path("secret.nvd"));
    QVERIFY(checked);
    QCOMPARE(h.Window().Tree().Count(), 1);
  }

  void everyHelpContextHasItsTopic() {
    QFile file(qEnvironmentVariable("NV_SOURCE_DIR") + "/app/help/Norvane.html");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    for (int context : help::kContexts)
      QVERIFY2(html.contains(QStringLiteral("name=\"context-%1\"").arg(context)),
               qPrintable(QString::number(context)));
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
    const std::string before = Slurp(Path("damaged.nvd"));
    QCOMPARE(h.Window().Tree().Count(), 1);
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(h.Runner().Messages().last().startsWith(Path("damaged.nvd") + " is damaged"));
    h.Runner().Then(Cancel());  // Save asks for a name instead of replacing the file
    h.Window().SetModified(true);
    QVERIFY(h.Trigger("mnuSave"));
    QCOMPARE(Slurp(Path("damaged.nvd")), before);
  }

  // Pages are read when shown: one that proves damaged then leaves the document unnamed.
  void aPageThatProvesDamagedWhenShownUnnamesTheDocument() {
    using nv::testing::I32;
    using nv::testing::Item;
    using nv::testing::Txt;
    TEncryptionState key;
    key.chkEncrypt = true;
    key.fPassword = "pw";
    TBlowfish blowfish;
    TScriptedMessageBox quiet;
    QVERIFY(nv::testing::TRawDoc()
                .Stream("ENCRYPTED", Txt("TRUE"))
                .Stream("PASSWORD", Txt(DigestPassPhrase("pw")))
                .Stream("PROJECTS", I32(1) + Txt("A"))
                .Stream("PROJECT0/DATA", Txt(EncryptString(blowfish, key, quiet, "A")) + I32(1))
                .Stream("PROJECT0/NODE0/DATA", Item("Broken", 0, {"no cipher text"}))
                .Save(Path("late.nvd").toStdString()));
    TMainWindowHarness h;
    h.Runner().Then(EnterPassPhrase("pw"));
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Window().Commands().OpenDocument(Path("late.nvd"));
    QCOMPARE(h.Window().FileName(), Path("late.nvd"));
    QVERIFY(h.Runner().Messages().isEmpty());

    h.Window().Tree().Select(h.Window().Tree().Child(0)->Child(0));
    QVERIFY(h.Window().FileName().isEmpty());
    QVERIFY(!h.Runner().Messages().isEmpty());
    QVERIFY(h.Runner().Messages().last().startsWith(Path("late.nvd") + " is damaged"));
  }

  void theCommandLineOpensTheDocument() {
    MakeFile(Path("cmd.nvd"));
    TMainWindowHarness h({"norvane", "  " + Path("cmd.nvd") + "\t"});
    QCOMPARE(h.Window().Tree().Count(), 1);
    QCOMPARE(h.Window().StatusPanelText(0), QStringLiteral("cmd.nvd - Norvane"));
  }

  // The document of the command line is read once the window is on screen, not in its show
  // event; the start (after which recovery copies are offered) finishes after the read.
  void theCommandLineIsReadOnceTheWindowIsOnScreen() {
    MakeFile(Path("cmd.nvd"));
    struct TExposedAtRead final : TDocTreeObserver {
      QWindow* window = nullptr;
      std::optional<bool> exposed;
      void TreeCleared() override {
        if (!exposed) exposed = window && window->isExposed();
      }
    } seen;
    TScriptedRunner runner;
    TfrmDocView window({"norvane", Path("cmd.nvd").toStdString()}, &runner);
    window.Tree().AddObserver(&seen);
    QSignalSpy started(&window, &TfrmDocView::StartFinished);

    window.show();
    seen.window = window.windowHandle();
    QCOMPARE(window.Tree().Count(), 0);
    QVERIFY(!window.Started());

    QVERIFY(started.wait(10 * TfrmDocView::kStartAnywayMs));
    QCOMPARE(seen.exposed, std::optional<bool>(true));
    QCOMPARE(window.Tree().Count(), 1);
    QCOMPARE(started.count(), 1);
    window.Tree().RemoveObserver(&seen);
  }
};

QTEST_MAIN(TDocumentCommandsTest)
#include "TDocumentCommands_test.moc"
