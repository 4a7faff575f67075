// Find in Document in the window, on a document opened from its file with its pages not yet
// read, plain and encrypted: the keys open the panel, the hits fill the list, Enter on a hit
// selects its item in a collapsed tree and the match in the pane, and the document stays named
// and unmodified.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include "app/TDocumentCommands.h"
#include "app/testing/PassPhraseSteps.h"
#include "app/testing/TMainWindowHarness.h"
#include "document/gui/TDocTreeModel.h"

using namespace nv;
using nv::testing::ChooseFile;
using nv::testing::EnterNewPassPhrase;
using nv::testing::EnterPassPhrase;
using nv::testing::TMainWindowHarness;

namespace {

std::unique_ptr<TPage> Page(const char* text) {
  return std::make_unique<TPage>(std::vector<std::string>{text});
}

// Work / Plans / Deep holds the treasure, half of it bold, in its second paragraph; saved to
// `path`, encrypted under `passPhrase` if given.
void MakeFile(const QString& path, const QString& passPhrase) {
  TMainWindowHarness h;
  TDocTree& tree = h.Window().Tree();
  TDocNode* work = tree.AddProjectNode("Work");
  TDocNode* plans = tree.AddItemNode("Plans", work, Page("nothing here"));
  tree.AddItemNode("Deep", plans, Page("{\\rtf1\\ansi first\\par the tr{\\b ea}sure\\par}"));
  TDocNode* home = tree.AddProjectNode("Home");
  tree.AddItemNode("Garden", home, Page("{\\rtf1 a treasure chest}"));
  h.Window().SetModified(true);
  if (!passPhrase.isEmpty()) {
    h.Runner().Then(EnterNewPassPhrase(passPhrase, passPhrase));
    QVERIFY(h.Trigger("ChangePassword1"));
  }
  h.Runner().Then(ChooseFile(path));
  QVERIFY(h.Trigger("mnuSave"));
}

TDocNode* Child(TDocTree& tree, TDocNode* parent, int i) { return tree.ChildAt(parent, i); }

}  // namespace

class FindInDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void findsInPagesNotYetReadAndSelectsTheItemAndTheMatch_data() {
    QTest::addColumn<QString>("passPhrase");
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted") << QStringLiteral("s3cret phrase");
  }

  void findsInPagesNotYetReadAndSelectsTheItemAndTheMatch() {
    QFETCH(QString, passPhrase);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.nvd"));
    MakeFile(path, passPhrase);

    TMainWindowHarness h;
    if (!passPhrase.isEmpty()) h.Runner().Then(EnterPassPhrase(passPhrase));
    h.Window().Commands().OpenDocument(path);
    QVERIFY(h.Runner().Done());
    TDocTree& tree = h.Window().Tree();
    QCOMPARE(tree.Count(), 2);
    TDocNode* plans = Child(tree, Child(tree, nullptr, 0), 0);
    TDocNode* deep = Child(tree, plans, 0);
    TDocNode* garden = Child(tree, Child(tree, nullptr, 1), 0);
    QVERIFY(deep->Page()->Store() != nullptr);  // still in the file
    QVERIFY(garden->Page()->Store() != nullptr);
    auto* view = h.Control<QTreeView>("TV1");
    tree.Select(Child(tree, nullptr, 1));
    view->collapseAll();
    view->setFocus(Qt::OtherFocusReason);

    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto* pattern = h.Control<QLineEdit>("edtFindInDocument");
    QVERIFY(pattern->hasFocus());
    QTest::keyClicks(pattern, "TREASURE");
    QTest::keyClick(pattern, Qt::Key_Return);
    auto* status = h.Control<QLabel>("lblFindStatus");
    QTRY_COMPARE(status->text(), QStringLiteral("2 found in 5 items"));
    auto* list = h.Control<QListView>("lstFindResults");
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()->index(0, 0).data().toString(),
             QStringLiteral("the treasure\nWork / Plans / Deep"));
    QCOMPARE(list->model()->index(1, 0).data().toString(),
             QStringLiteral("a treasure chest\nHome / Garden"));

    QTest::keyClick(pattern, Qt::Key_Down);
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(tree.Selected(), deep);
    auto* model = qobject_cast<TDocTreeModel*>(view->model());
    QVERIFY(view->isExpanded(model->IndexOf(plans)));
    QVERIFY(view->visualRect(view->currentIndex()).isValid());
    auto* memo = h.Control<QTextEdit>("Memo1");
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("treasure"));
    QCOMPARE(memo->textCursor().selectionStart(), 10);

    // A click on the other hit goes there.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(tree.Selected(), garden);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("treasure"));
    QCOMPARE(memo->textCursor().selectionStart(), 2);

    // Only under the selected item.
    tree.Select(Child(tree, nullptr, 1));
    h.Control<QCheckBox>("chkUnderSelected")->setChecked(true);
    QTest::keyClick(pattern, Qt::Key_Return);
    QTRY_COMPARE(status->text(), QStringLiteral("1 found in 2 items"));
    QCOMPARE(list->model()->index(0, 0).data().toString(),
             QStringLiteral("a treasure chest\nHome / Garden"));

    QVERIFY(!h.Window().Modified());
    QCOMPARE(h.Window().FileName(), path);
  }
};

QTEST_MAIN(FindInDocumentTest)
#include "FindInDocument_test.moc"
