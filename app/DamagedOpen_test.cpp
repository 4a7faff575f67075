// Opening damaged documents in the window, with no interaction beyond the pass phrase, never
// changes a file on disk.
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/TDocumentCommands.h"
#include "app/gui/TfrmPassword.h"
#include "app/testing/TMainWindowHarness.h"

using namespace nv;
using nv::testing::TMainWindowHarness;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

class TDamagedOpenTest : public QObject {
  Q_OBJECT

 private:
  QString fDir;

  // A small document saved by the window: two projects, three items, encrypted when asked.
  std::string MakeDocument(const QString& name, bool encrypted) {
    const QString path = fDir + "/" + name;
    TMainWindowHarness h;
    TDocTree& tree = h.Window().Tree();
    TDocNode* work = tree.AddProjectNode("Work");
    tree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"plan"}));
    TDocNode* notes = tree.AddItemNode(
        "Notes", work, std::make_unique<TPage>(std::vector<std::string>{"one", "two"}));
    tree.AddItemNode("Deep", notes, std::make_unique<TPage>(std::vector<std::string>{"deep"}));
    tree.AddProjectNode("Home");
    h.Window().SummaryInfo().SetTitle("Notes");
    if (encrypted) {
      h.Runner().Then([](QDialog& dialog) {
        for (auto* edit : dialog.findChildren<QLineEdit*>()) edit->setText("pw");
        dialog.findChild<QPushButton*>("btnOK")->click();
        return dialog.result();
      });
      h.Trigger("ChangePassword1");
    }
    h.Runner().Then([path](QDialog& dialog) {
      qobject_cast<QFileDialog*>(&dialog)->selectFile(path);
      return int(QDialog::Accepted);
    });
    h.Trigger("mnuSave");
    return Slurp(path.toStdString());
  }

 private slots:
  void init() {
    fDir = QDir::tempPath() + "/nv_damaged_" + QString::number(QCoreApplication::applicationPid());
    QDir(fDir).removeRecursively();
    QDir().mkpath(fDir);
  }
  void cleanup() { QDir(fDir).removeRecursively(); }

  void openingNeverChangesADamagedDocument() {
    const std::vector<std::string> originals = {MakeDocument("plain.nvd", false),
                                                MakeDocument("secret.nvd", true)};
    QVERIFY(!originals[0].empty() && !originals[1].empty());
    std::mt19937 random(20261222);
    TMainWindowHarness h;
    // The pass phrase is given whenever it is asked for; every message is answered OK.
    h.Runner().AnswerRemainingMessages(QMessageBox::Ok);
    h.Runner().AnswerRemainingDialogs([](QDialog& dialog) {
      auto* form = qobject_cast<TfrmPassword*>(&dialog);
      if (!form) return int(QDialog::Rejected);
      form->ctlPassword->setText("pw");
      form->btnOK->click();
      return form->result();
    });
    int changed = 0;
    int opened = 0;
    int named = 0;
    // NV_DAMAGED_COPIES asks for another number of copies, for a measurement.
    const int kCopies = qEnvironmentVariableIsSet("NV_DAMAGED_COPIES")
                            ? qEnvironmentVariableIntValue("NV_DAMAGED_COPIES")
                            : 1000;
    for (int copy = 0; copy < kCopies; ++copy) {
      std::string bytes = originals[copy % 2];
      // One to four bytes damaged, anywhere in the file.
      const int flips = 1 + int(random() % 4);
      for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] ^= char(1 + random() % 255);
      const std::string path = (fDir + "/damaged.nvd").toStdString();
      Spill(path, bytes);
      h.Window().Commands().OpenDocument(QFile::decodeName(QByteArray::fromStdString(path)));
      h.Window().SetModified(false);
      if (h.Window().Tree().Count() > 0) ++opened;
      if (!h.Window().FileName().isEmpty()) ++named;
      if (Slurp(path) != bytes) ++changed;
    }
    qInfo("%d damaged copies opened, %d with a tree, %d whole under their name, %d changed on disk",
          kCopies, opened, named, changed);
    QVERIFY(opened > kCopies / 2);  // most copies are read, so the reader and the open ran
    QCOMPARE(changed, 0);
    // Nothing was made beside them either.
    QCOMPARE(QDir(fDir).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"damaged.nvd", "plain.nvd", "secret.nvd"}));
  }
};

QTEST_MAIN(TDamagedOpenTest)
#include "DamagedOpen_test.moc"
