// Tools > Encryption in the window: Strong seals the document on save, a strong document opened
// stays strong, and a new pass phrase wraps the same key again.
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/TDocumentCommands.h"
#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/strong/StrongDocument.h"

using namespace nv;
using nv::testing::ChooseFile;
using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;
using nv::testing::TScriptedRunner;

namespace {

// Enters the same text in both fields of the change form and clicks its OK button. The form's own
// handler decides the result, so a form that refuses the text is not reported as accepted.
TScriptedRunner::Step EnterNewPassPhrase(const QString& text) {
  return [text](QDialog& dialog) {
    auto* form = qobject_cast<TfrmChangePassword*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->ctlPassword1->setText(text);
    form->ctlPassword2->setText(text);
    form->btnOK->click();
    return form->result();
  };
}

}  // namespace

// The main test passes one document through several windows, each in its own block. A window is
// gone before the next one opens the file, so whatever the later window knows has come from the
// file.
class StrongEncryptionTest : public QObject {
  Q_OBJECT

 private:
  QString fDir;
  QString Path(const char* name) const { return fDir + "/" + name; }

  // The data key of the strong document `path` under `passPhrase`; empty when it does not open.
  static QByteArray DataKey(const QString& path, const char* passPhrase) {
    // The header is read without the pass phrase, and the key is unlocked from it only if that
    // succeeded. Comparing the data keys of two files shows whether they share one, which their
    // pass phrases cannot tell.
    TStrongHeader header;
    std::optional<TStrongKey> key;
    if (ReadStrongHeader(path.toStdString(), header).kind != TStrongOpen::Loaded ||
        UnlockStrongKey(header, passPhrase, key).kind != TStrongOpen::Loaded) {
      return {};
    }
    // Copies the bytes, because `key` ends with this function.
    return QByteArray(reinterpret_cast<const char*>(key->DataKey().data()),
                      static_cast<qsizetype>(key->DataKey().size()));
  }

  // Opens `path` in a new window with `passPhrase`; the window's tree and choice tell the rest.
  static void Open(TMainWindowHarness& h, const QString& path, const QString& passPhrase) {
    // Queued before the call, since the pass phrase is asked while OpenDocument runs.
    h.Runner().Then(EnterPassPhrase(passPhrase));
    h.Window().Commands().OpenDocument(path);
  }

 private slots:
  void init() {
    // The process id keeps test runs that go on at the same time out of each other's files.
    fDir = QDir::tempPath() + "/nv_strong_" + QString::number(QCoreApplication::applicationPid());
    QDir(fDir).removeRecursively();
    QDir().mkpath(fDir);
  }
  void cleanup() { QDir(fDir).removeRecursively(); }

  void compatibleIsTheChoiceOfANewDocumentAndChoosingMarksItModified() {
    TMainWindowHarness h;
    QVERIFY(h.Control<QAction>("mnuEncryptionCompatible")->isChecked());
    QVERIFY(h.Trigger("mnuEncryptionStrong"));
    QVERIFY(h.Control<QAction>("mnuEncryptionStrong")->isChecked());
    QVERIFY(!h.Control<QAction>("mnuEncryptionCompatible")->isChecked());
    // SetStrongEncryption marks the document modified only when the choice differs from the
    // present one, as it does here. This is also why New asks about saving below.
    QVERIFY(h.Window().Modified());
    h.Runner().ThenAnswer(QMessageBox::No);  // Save changes? No
    QVERIFY(h.Trigger("mnuNew"));
    QVERIFY(h.Runner().Done());
    QVERIFY(h.Control<QAction>("mnuEncryptionCompatible")->isChecked());
  }

  void strongSavesSealOpensKeepStrongAndANewPassPhraseRewraps() {
    const QString file = Path("strong.nvd");
    {
      TMainWindowHarness h;
      // The captions are unusual words, so finding either one in the raw file could hardly be
      // chance.
      TDocNode* p = h.Window().Tree().AddProjectNode("Quince");
      h.Window().Tree().AddItemNode("Marrowfield", p,
                                    std::make_unique<TPage>(std::vector<std::string>{"x"}));
      QVERIFY(h.Trigger("mnuEncryptionStrong"));
      // The pass phrase is set before the save, so SaveSteps finds one and does not ask. The
      // encrypt box must be ticked by then as well, or SaveSteps would wipe the pass phrase and
      // save without encryption.
      h.Runner().Then(EnterNewPassPhrase("first"));
      QVERIFY(h.Trigger("ChangePassword1"));
      // The document has no name yet, so Save asks for one. The later saves of the opened file do
      // not.
      h.Runner().Then(ChooseFile(file));
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(h.Runner().Done());
      QVERIFY(!h.Window().Modified());
    }
    QVERIFY(IsStrongDocument(file.toStdString()));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(!bytes.contains("Marrowfield"));
    QVERIFY(!bytes.contains("Quince"));

    {  // Opened: strong, and a save keeps it so under a new pass phrase.
      TMainWindowHarness h;
      Open(h, file, "first");
      // Only Quince is counted, not Marrowfield below it.
      QCOMPARE(h.Window().Tree().Count(), 1);
      QVERIFY(h.Control<QCheckBox>("chkEncrypt")->isChecked());
      QVERIFY(h.Control<QAction>("mnuEncryptionStrong")->isChecked());
      h.Runner().Then(EnterNewPassPhrase("second"));
      QVERIFY(h.Trigger("ChangePassword1"));
      // The key read at opening is still held, so StrongKeyForSave wraps that key under "second"
      // instead of creating another.
      QVERIFY(h.Trigger("mnuSave"));
      QVERIFY(h.Runner().Done());
    }
    QVERIFY(IsStrongDocument(file.toStdString()));
    {
      TMainWindowHarness h;
      h.Runner().Then(EnterPassPhrase("first"));
      // Open queues only the pass phrase, and the message appears during the same call, so both
      // answers are queued by hand here.
      h.Runner().ThenAnswer(QMessageBox::Ok);
      h.Window().Commands().OpenDocument(file);
      QCOMPARE(h.Window().Tree().Count(), 0);
      QCOMPARE(h.Runner().Messages(), QStringList{"Incorrect pass phrase entered."});
    }
    {
      TMainWindowHarness h;
      Open(h, file, "second");
      QCOMPARE(h.Window().Tree().Count(), 1);
      QCOMPARE(QString::fromStdString(h.Window().Tree().Child(0)->Child(0)->Caption()),
               QStringLiteral("Marrowfield"));
      // Save As seals the copy under a data key of its own.
      const QString copy = Path("copy.nvd");
      h.Runner().Then(ChooseFile(copy));
      // Save As asks for the file name first and then always for a new pass phrase, as the box is
      // ticked.
      h.Runner().Then(EnterNewPassPhrase("third"));
      QVERIFY(h.Trigger("mnuSaveAs"));
      QVERIFY(h.Runner().Done());
      const QByteArray copyKey = DataKey(copy, "third");
      // Checked first, because an empty key from a copy that does not open would also differ from
      // the original's key.
      QVERIFY(!copyKey.isEmpty());
      QVERIFY(copyKey != DataKey(file, "second"));
      // After Save As the window's document is the copy. Opening the original again makes the next
      // save go to strong.nvd.
      Open(h, file, "second");
      QVERIFY(h.Runner().Done());
      // Compatible from here on: the next save writes the legacy encryption.
      QVERIFY(h.Trigger("mnuEncryptionCompatible"));
      // The pass phrase "second" is still held, so no dialog comes up. With the strong choice off,
      // SaveSteps hands no strong key to the save.
      QVERIFY(h.Trigger("mnuSave"));
    }
    QVERIFY(!IsStrongDocument(file.toStdString()));
  }
};

QTEST_MAIN(StrongEncryptionTest)
#include "StrongEncryption_test.moc"
