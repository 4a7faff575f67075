/*
 * Checks the tree model through the core tree and, where selection matters, through a real
 * QTreeView. Each test gets a fresh tree, a model using the drawn folder icons, and a
 * QAbstractItemModelTester that checks the model's consistency as it changes. The tests alter the
 * tree directly and then compare what the model, its signals and the view report.
 */
#include "document/gui/TDocTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include "document/gui/NodeImages.h"

using namespace nv;

class TDocTreeModelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    fTree = std::make_unique<TDocTree>();
    fModel = std::make_unique<TDocTreeModel>(*fTree, DrawNodeImages());
    fTester = std::make_unique<QAbstractItemModelTester>(
        fModel.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  }
  // Torn down in reverse order: the tester watches the model, and the model's destructor
  // unregisters itself from the tree.
  void cleanup() {
    fTester.reset();
    fModel.reset();
    fTree.reset();
  }

  void mirrorsInsertsRemovesAndSorts() {
    TDocNode* p = fTree->AddProjectNode("P");
    TDocNode* q = fTree->AddProjectNode("Q");
    // Added as b then a, so that sorting has something to swap.
    TDocNode* b = fTree->AddItemNode("b", p, std::make_unique<TPage>());
    fTree->AddItemNode("a", p, std::make_unique<TPage>());
    fTree->AddItemNode("deep", b, std::make_unique<TPage>());
    QCOMPARE(fModel->rowCount(), 2);
    const QModelIndex pIndex = fModel->index(0, 0);
    QCOMPARE(fModel->rowCount(pIndex), 2);
    QCOMPARE(fModel->data(fModel->index(1, 0, pIndex), Qt::DisplayRole).toString(), QString("a"));

    // A persistent index has to follow its node through the sort, which exercises the reordering
    // pair of observer calls.
    QPersistentModelIndex bIndex(fModel->IndexOf(b));
    fTree->SortAll([](const std::string& x, const std::string& y) { return x.compare(y); });
    // The children of P go from b, a to a, b, so b moves from row 0 to row 1. P itself stays
    // first, so the plain pIndex is still usable.
    QCOMPARE(bIndex.row(), 1);
    QCOMPARE(fModel->NodeOf(bIndex), b);
    // The child moved along with its parent: row 1 under P is now b, and its first child is still
    // deep.
    QCOMPARE(fModel->NodeOf(fModel->index(0, 0, fModel->index(1, 0, pIndex)))->Caption(),
             std::string("deep"));

    fTree->Delete(p);
    QCOMPARE(fModel->rowCount(), 1);
    QCOMPARE(fModel->NodeOf(fModel->index(0, 0)), q);
  }

  void captionsUseTheTextRule() {
    fTree->AddProjectNode("caf\xE9");  // Windows-1252
    QCOMPARE(fModel->data(fModel->index(0, 0), Qt::DisplayRole).toString(),
             QString::fromUtf8("café"));
    // No edit handler is set, so setData writes to the tree itself. The two non-ASCII letters
    // become the single bytes FC and DF.
    QVERIFY(fModel->setData(fModel->index(0, 0), QString::fromUtf8("Grüße"), Qt::EditRole));
    QCOMPARE(fTree->Child(0)->Caption(), std::string("Gr\xFC\xDF"
                                                     "e"));
  }

  void viewAndCoreSelectionFollowEachOther() {
    QTreeView view;
    view.setModel(fModel.get());
    BindSelection(view, *fModel);
    TDocNode* p = fTree->AddProjectNode("P");
    // Nothing selected P explicitly: adding it changed the core selection, and the view followed.
    QCOMPARE(fModel->NodeOf(view.currentIndex()), p);
    TDocNode* a = fTree->AddItemNode("a", p, std::make_unique<TPage>());
    TDocNode* b = fTree->AddItemNode("b", p, std::make_unique<TPage>());
    // The other direction: moving the view's current item must select the node in the core.
    view.setCurrentIndex(fModel->IndexOf(a));
    QCOMPARE(fTree->Selected(), a);
    fTree->Delete(a);  // the core chooses the next sibling
    QCOMPARE(fTree->Selected(), b);
    // The view must end on the core's choice, not on whichever item Qt moved to while the row was
    // being removed.
    QCOMPARE(fModel->NodeOf(view.currentIndex()), b);
  }

  // A document being read reaches the view as one reset, and the selection follows it after.
  void aBulkInsertIsOneResetOfTheModel() {
    QTreeView view;
    view.setModel(fModel.get());
    BindSelection(view, *fModel);
    QSignalSpy inserted(fModel.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(fModel.get(), &QAbstractItemModel::modelReset);
    TDocNode* first = nullptr;
    {
      // The bulk insert lasts as long as this object, so the inner block decides when the reset is
      // completed.
      TDocTree::TBulkInsert bulk(*fTree);
      for (int p = 0; p < 3; ++p) {
        TDocNode* project = fTree->AddProjectNode("P" + std::to_string(p));
        if (!first) first = project;
        for (int i = 0; i < 100; ++i) {
          fTree->AddItemNode("i" + std::to_string(i), project, std::make_unique<TPage>());
        }
      }
      fTree->Select(first);
      // Still zero inside the block, after 303 nodes and a selection: modelReset is emitted only
      // when the bulk insert ends.
      QCOMPARE(reset.count(), 0);
    }
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(fModel->rowCount(), 3);
    QCOMPARE(fModel->rowCount(fModel->IndexOf(first)), 100);
    // The selection made during the bulk insert reaches the view after the reset.
    QCOMPARE(fModel->NodeOf(view.currentIndex()), first);
    fTree->AddProjectNode("after");  // one by one again
    QCOMPARE(inserted.count(), 1);
  }

  void iconsShowTheSelectedImageWhenSelected() {
    TDocNode* p = fTree->AddProjectNode("P");
    // Added through AppendNode to get a node whose selected picture is the plain item picture, in
    // contrast to the project node.
    TDocNode* plain = fTree->AppendNode(p, "n", std::make_unique<TPage>());
    const auto images = DrawNodeImages();
    const QIcon projectIcon = fModel->data(fModel->IndexOf(p), Qt::DecorationRole).value<QIcon>();
    const QIcon plainIcon = fModel->data(fModel->IndexOf(plain), Qt::DecorationRole).value<QIcon>();
    // Each picture as drawn at the screen's density, not one of another density scaled.
    const QSize size(16, 16);
    for (const qreal density : {1.0, 2.0}) {
      const auto picture = [&](const QIcon& icon, QIcon::Mode mode) {
        const QPixmap pixmap = icon.pixmap(size, density, mode);
        // A pixmap of another size becomes a null image, so a scaled or missing density cannot
        // pass as a match. At density 2 the pixmap must be 32 by 32.
        return pixmap.size() == size * density ? pixmap.toImage() : QImage();
      };
      const QImage open = picture(images[imgProjectOpen], QIcon::Normal);
      // Without this check, two null images would compare equal and the comparisons below would
      // prove nothing.
      QVERIFY(!open.isNull());
      QCOMPARE(picture(projectIcon, QIcon::Selected), open);
      QCOMPARE(picture(projectIcon, QIcon::Normal), picture(images[imgProject], QIcon::Normal));
      QCOMPARE(picture(plainIcon, QIcon::Selected), picture(images[imgItem], QIcon::Normal));
    }
  }

 private:
  std::unique_ptr<TDocTree> fTree;
  std::unique_ptr<TDocTreeModel> fModel;
  std::unique_ptr<QAbstractItemModelTester> fTester;
};

QTEST_MAIN(TDocTreeModelTest)
#include "TDocTreeModel_test.moc"
