// The window with unsaved changes killed with SIGKILL once its recovery copy is written, then
// started again: the copy is offered, the document opens with the changes, modified, under its
// name, and nothing was written to the document. The killed window runs in a process of its
// own: this test program started with "--window".
#include <QCheckBox>
#include <QProcess>
#include <QTextEdit>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/TDocumentCommands.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/gui/safety/TDocumentSafety.h"
#include "document/save/RecoveryCopy.h"
#include "document/save/testing/SaveTestSupport.h"

using namespace nv;
using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;

namespace {

constexpr char kTyped[] = "typed before the crash";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<TRecoveryCopy> Copies() {
  return TRecoveryCopies(fs::SystemFileSystem(), RecoveryFolder()).List();
}

// The process that is killed: opens `doc`, types into the item's page, and says "ready" once
// the recovery timer has written the copy; then waits.
int RunWindow(const std::string& doc, const QString& passPhrase) {
  TMainWindowHarness h;
  h.Window().Safety().SetRecoveryInterval(200);
  if (!passPhrase.isEmpty()) h.Runner().Then(EnterPassPhrase(passPhrase));
  h.Window().Commands().OpenPath(doc);
  if (h.Window().Tree().Count() != 1) return 2;
  h.Window().Tree().Select(h.Window().Tree().Child(0)->Child(0));
  auto* memo = h.Control<QTextEdit>("Memo1");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, kTyped);
  if (!h.Window().Modified()) return 3;
  for (int waited = 0; Copies().empty(); waited += 50) {
    if (waited > 20000) return 4;
    QTest::qWait(50);
  }
  std::cout << "ready" << std::endl;
  for (;;) QTest::qWait(1000);
}

}  // namespace

class RecoveryAfterKillTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { fHome = std::make_unique<nv::testing::TTestHome>(); }

  void changesSurviveAKill_data() {
    QTest::addColumn<QString>("passPhrase");
    QTest::newRow("plain") << "";
    QTest::newRow("encrypted") << "pass phrase";
  }
  void changesSurviveAKill() {
    QFETCH(QString, passPhrase);
    const std::string doc = fHome->Path(QStringLiteral("notes.nvd")).toStdString();
    nv::testing::WriteTestDocument(doc, "Project caption", passPhrase.toStdString());
    const std::string before = Slurp(doc);

    QProcess window;
    window.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--window"), QString::fromStdString(doc), passPhrase});
    QVERIFY(window.waitForStarted());
    while (!window.canReadLine() && window.state() == QProcess::Running)
      window.waitForReadyRead(30000);
    QCOMPARE(window.readLine().trimmed(), QByteArray("ready"));
    window.kill();  // SIGKILL: no clean exit, no question, nothing saved
    QVERIFY(window.waitForFinished());
    QCOMPARE(window.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Slurp(doc), before);

    const std::vector<TRecoveryCopy> copies = Copies();
    QCOMPARE(copies.size(), size_t{1});
    QCOMPARE(copies[0].document, doc);
    if (!passPhrase.isEmpty()) {
      // Sealed: neither the typed text nor a caption is in its bytes.
      const std::string bytes = Slurp(copies[0].path);
      for (const char* clear : {kTyped, "Project caption", "Item caption", "saved text"})
        QVERIFY2(bytes.find(clear) == std::string::npos, clear);
    }

    // Started again, as the program starts: the window, then the recovery offer.
    TMainWindowHarness next;
    next.Runner().ThenAnswer(QMessageBox::Yes);
    if (!passPhrase.isEmpty()) next.Runner().Then(EnterPassPhrase(passPhrase));
    next.Window().Commands().OfferRecovery();
    QVERIFY(next.Runner().Done());
    QVERIFY(next.Runner().Messages().first().contains("found unsaved changes to"));
    QCOMPARE(next.Window().FileName().toStdString(), doc);
    QVERIFY(next.Window().Modified());
    QCOMPARE(next.Control<QCheckBox>("chkEncrypt")->isChecked(), !passPhrase.isEmpty());
    const TPage* page = next.Window().Tree().Child(0)->Child(0)->Page();
    QVERIFY(page && page->Text().find(kTyped) != std::string::npos);
    QCOMPARE(Slurp(doc), before);  // nothing overwritten until the user saves

    QVERIFY(next.Trigger("mnuSave"));
    QVERIFY(!next.Window().Modified());
    QVERIFY(Copies().empty());
    QVERIFY(Slurp(doc) != before);
  }

 private:
  std::unique_ptr<nv::testing::TTestHome> fHome;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc >= 3 && std::string(argv[1]) == "--window")
    return RunWindow(argv[2], argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());
  RecoveryAfterKillTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "RecoveryAfterKill_test.moc"
