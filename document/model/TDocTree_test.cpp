/*
 * Tests the tree through its public methods, and the page's text and stored forms. The fixture
 * attaches an observer that records captions and a handler that counts modified calls, so a test
 * can check both the resulting shape and what was reported on the way. Most tree tests build a
 * small tree, make one kind of change and compare captions in tree order. The last test builds a
 * very deep chain to exercise the walks and both ways of freeing nodes.
 */
#include "document/model/TDocTree.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// With an empty list this still makes a page, one without lines, which the deletion rule counts;
// only a null pointer means no page.
std::unique_ptr<TPage> PageOf(std::vector<std::string> lines) {
  return std::make_unique<TPage>(std::move(lines));
}

std::vector<std::string> Captions(const std::vector<TDocNode*>& nodes) {
  std::vector<std::string> out;
  for (auto* n : nodes) out.push_back(n->Caption());
  return out;
}

// The sign of the result is what TCompare asks for, so captions sort by plain byte order.
int ByBytes(const std::string& a, const std::string& b) { return a.compare(b); }

// Copies captions instead of keeping node pointers, since the nodes may be freed before a test
// looks. Callbacks that are not overridden stay empty.
class RecordingObserver : public TDocTreeObserver {
 public:
  void NodeLeaving(TDocNode* node) override { leaving.push_back(node->Caption()); }
  void SelectionChanged(TDocNode* node) override {
    selections.push_back(node ? node->Caption() : "<none>");
  }
  std::vector<std::string> leaving;
  std::vector<std::string> selections;
};

class DocTreeTest : public testing::Test {
 protected:
  DocTreeTest() {
    // The handler captures this fixture. Members are destroyed in reverse order, so the tree goes
    // last, after the counter and the observer; that works because its destructor calls neither.
    tree.SetModifiedHandler([this] { ++modifiedCalls; });
    tree.AddObserver(&observer);
  }
  TDocTree tree;
  RecordingObserver observer;
  int modifiedCalls = 0;
};

TEST(TPage, TextFormEndsEveryLineWithCrLf) {
  EXPECT_EQ(TPage().Text(), "");
  EXPECT_EQ(TPage({"x"}).Text(), "x\r\n");
  // The explicit lengths keep the embedded zero byte, at which a plain literal would be cut. The
  // ten bytes are 3 for the first line, 2 for the empty one and 5 for the last.
  EXPECT_EQ(TPage({"a", "", std::string("b\0c", 3)}).Text(), std::string("a\r\n\r\nb\0c\r\n", 10));
}

TEST(TPage, ReadStringGainsOneMoreCrLf) {
  TPage page;
  page.Add("x\r\n");  // as the reader adds a stored text form
  EXPECT_EQ(page.Text(), "x\r\n\r\n");
  // Replaces all lines by a single one, whatever the page held before.
  page.SetText("{\\rtf1 y}");
  EXPECT_EQ(page.Count(), 1);
  EXPECT_EQ(page.Text(), "{\\rtf1 y}\r\n");
}

// A page read from the file is stored again as it was read, until it is changed.
TEST(TPage, KeepsItsStoredStringsUntilChanged) {
  using Strings = std::vector<std::string>;
  EXPECT_EQ(TPage({"x"}).StoredStrings(), Strings{"x\r\n"});
  // A page without lines is stored as one empty string, not as no strings.
  EXPECT_EQ(TPage().StoredStrings(), Strings{""});
  const Strings stored{"x\r\n", "", "no line end"};
  TPage page = TPage::FromStored(stored);
  EXPECT_TRUE(page.AsStored());
  EXPECT_EQ(page.StoredStrings(), stored);
  // Text adds a line end to each string even if it has one already: the first gives two, the empty
  // string gives the third, and the last string gains its own.
  EXPECT_EQ(page.Text(), "x\r\n\r\n\r\nno line end\r\n");
  void (*const changes[])(TPage&) = {[](TPage& p) { p.Add("y"); },
                                     [](TPage& p) { p.SetText("{\\rtf1 y}"); },
                                     [](TPage& p) { p.Clear(); }};
  for (const auto change : changes) {
    // A fresh page for each change, so that every change is shown to end the stored form by
    // itself.
    TPage changed = TPage::FromStored(stored);
    change(changed);
    EXPECT_FALSE(changed.AsStored());
    EXPECT_EQ(changed.StoredStrings(), Strings{changed.Text()});
  }
}

TEST_F(DocTreeTest, AddProjectNodeSetsProjectImagesAndSelectsIt) {
  TDocNode* a = tree.AddProjectNode("A");
  TDocNode* b = tree.AddProjectNode("B");
  EXPECT_TRUE(b->IsProject());
  EXPECT_EQ(b->ImageIndex(), imgProject);
  EXPECT_EQ(b->SelectedIndex(), imgProjectOpen);
  EXPECT_EQ(b->Page(), nullptr);
  EXPECT_EQ(tree.Selected(), b);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  // Clearing the selection first, then selecting the new project.
  EXPECT_EQ(observer.selections, (std::vector<std::string>{"A", "<none>", "B"}));
}

TEST_F(DocTreeTest, AddItemNodeKeepsTheSelection) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* item = tree.AddItemNode("I", p, PageOf({"x"}));
  EXPECT_EQ(item->ImageIndex(), imgItem);
  EXPECT_EQ(item->SelectedIndex(), imgItemOpen);
  EXPECT_EQ(item->Parent(), p);
  EXPECT_FALSE(item->IsProject());
  EXPECT_EQ(tree.Selected(), p);
  // AppendNode passes 0 for both images, where AddItemNode would give the open folder.
  EXPECT_EQ(tree.AppendNode(item, "N", PageOf({}))->SelectedIndex(), 0);
}

TEST_F(DocTreeTest, TreeOrderVisitsDescendantsBeforeTheNextSibling) {
  TDocNode* p0 = tree.AddProjectNode("P0");
  TDocNode* a = tree.AddItemNode("a", p0, PageOf({}));
  tree.AddItemNode("a1", a, PageOf({}));
  // Added before "b" but two levels further down, so the expected order tells a depth-first walk
  // from a level-by-level one.
  tree.AddItemNode("a1b", a->Child(0), PageOf({}));
  tree.AddItemNode("b", p0, PageOf({}));
  tree.AddProjectNode("P1");
  EXPECT_EQ(Captions(tree.TreeOrder()),
            (std::vector<std::string>{"P0", "a", "a1", "a1b", "b", "P1"}));
  EXPECT_EQ(tree.TotalCount(), 6);
  // The ancestors of "a1b" are a1, a and P0.
  EXPECT_EQ(a->Child(0)->Child(0)->Level(), 3);
}

// The count is kept as the tree changes, not counted: it must follow every change of shape.
TEST_F(DocTreeTest, TotalCountFollowsEveryChangeOfShape) {
  auto expectCounted = [&](const char* step) {
    EXPECT_EQ(tree.TotalCount(), static_cast<int>(tree.TreeOrder().size())) << step;
  };
  TDocNode* p0 = tree.AddProjectNode("P0");
  TDocNode* a = tree.AddItemNode("a", p0, PageOf({}));
  tree.AddItemNode("a1", a, PageOf({}));
  tree.AppendNode(a, "a2", nullptr);
  TDocNode* p1 = tree.AddProjectNode("P1");
  expectCounted("added");
  TDetachedNode held = tree.Detach(a);
  expectCounted("detached");
  // Goes under another parent than before, so the total must regain all three nodes of the
  // subtree.
  tree.Attach(p1, 0, std::move(held));
  expectCounted("attached elsewhere");
  tree.Delete(p0);
  expectCounted("deleted");
  // P0 was empty by the time it was deleted, so P1, a, a1 and a2 remain.
  EXPECT_EQ(tree.TotalCount(), 4);
  tree.ClearTree();
  EXPECT_EQ(tree.TotalCount(), 0);
}

TEST_F(DocTreeTest, DeletionRuleMarksModifiedOnlyForNodesWithAPage) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* withPage = tree.AddItemNode("page", p, PageOf({"x"}));
  TDocNode* noPage = tree.AddItemNode("none", p, nullptr);
  // The node without a page goes first, so a wrong call would show as a count other than 0.
  tree.Delete(noPage);
  EXPECT_EQ(modifiedCalls, 0);
  tree.Delete(withPage);
  EXPECT_EQ(modifiedCalls, 1);
  tree.Delete(p);  // a project has no page
  EXPECT_EQ(modifiedCalls, 1);
  EXPECT_EQ(tree.Count(), 0);
}

TEST_F(DocTreeTest, DeleteRemovesTheSubtreeDeepestFirst) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("a", p, PageOf({"1"}));
  tree.AddItemNode("a1", a, PageOf({"2"}));
  tree.AddItemNode("a2", a, PageOf({"3"}));
  tree.Delete(p);
  // One call for each of the three pages; P has none and adds nothing.
  EXPECT_EQ(modifiedCalls, 3);
  // Siblings leave in list order, and a parent only after all its children.
  EXPECT_EQ(observer.leaving, (std::vector<std::string>{"a1", "a2", "a", "P"}));
}

TEST_F(DocTreeTest, DeletingTheSelectionSelectsNextThenPreviousThenParent) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("a", p, PageOf({}));
  TDocNode* b = tree.AddItemNode("b", p, PageOf({}));
  TDocNode* c = tree.AddItemNode("c", p, PageOf({}));
  // The three deletions take the three branches in turn: a has a next sibling, c is last and falls
  // back to b, and b is alone and falls back to P.
  tree.Select(a);
  tree.Delete(a);
  EXPECT_EQ(tree.Selected(), b);
  tree.Select(c);
  tree.Delete(c);
  EXPECT_EQ(tree.Selected(), b);
  tree.Delete(b);
  EXPECT_EQ(tree.Selected(), p);
  EXPECT_EQ(p->Count(), 0);
}

TEST_F(DocTreeTest, DeletingAnAncestorOfTheSelectionMovesIt) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* q = tree.AddProjectNode("Q");
  TDocNode* deep = tree.AddItemNode("deep", tree.AddItemNode("a", p, PageOf({})), PageOf({}));
  tree.Select(deep);
  tree.Delete(p);
  // The new selection is the sibling of the removed node P, not a relative of the node that was
  // selected.
  EXPECT_EQ(tree.Selected(), q);
  // Q moved up from place 1 when P left.
  EXPECT_EQ(q->Index(), 0);
}

TEST_F(DocTreeTest, ClearTreeEmptiesEverythingAndTheSelection) {
  TDocNode* p = tree.AddProjectNode("P");
  tree.AddItemNode("a", p, PageOf({"x"}));
  tree.AddProjectNode("Q");
  tree.ClearTree();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.Selected(), nullptr);
  // Of the three nodes only "a" has a page.
  EXPECT_EQ(modifiedCalls, 1);
}

TEST_F(DocTreeTest, SortChildrenSortsOneListStably) {
  TDocNode* p = tree.AddProjectNode("P");
  for (const char* c : {"b", "a", "c", "a"}) tree.AddItemNode(c, p, PageOf({c}));
  // The first of the two equal captions; a stable sort must leave it ahead of the other.
  TDocNode* firstA = p->Child(1);
  // "z" and "y" are put under "b" in descending order, so sorting that list by mistake would show.
  tree.AddItemNode("z", p->Child(0), PageOf({}));
  tree.AddItemNode("y", p->Child(0), PageOf({}));
  tree.SortChildren(p, ByBytes);
  EXPECT_EQ(Captions({p->Child(0), p->Child(1), p->Child(2), p->Child(3)}),
            (std::vector<std::string>{"a", "a", "b", "c"}));
  // Compared by address, since the captions cannot tell the two nodes apart.
  EXPECT_EQ(p->Child(0), firstA);
  EXPECT_EQ(p->Child(2)->Child(0)->Caption(), "z");  // grandchildren untouched
  for (int i = 0; i < p->Count(); ++i) EXPECT_EQ(p->Child(i)->Index(), i);
}

TEST_F(DocTreeTest, SortAllSortsEveryLevel) {
  TDocNode* q = tree.AddProjectNode("Q");
  TDocNode* p = tree.AddProjectNode("P");
  tree.AddItemNode("y", q, PageOf({}));
  tree.AddItemNode("x", q, PageOf({}));
  TDocNode* b = tree.AddItemNode("b", p, PageOf({}));
  tree.AddItemNode("2", b, PageOf({}));
  tree.AddItemNode("1", b, PageOf({}));
  // Three lists start out of order, at the top level, under Q and under b, so sorting only one
  // level would fail.
  tree.SortAll(ByBytes);
  EXPECT_EQ(Captions(tree.TreeOrder()),
            (std::vector<std::string>{"P", "b", "1", "2", "Q", "x", "y"}));
}

TEST_F(DocTreeTest, TwoSiblingsWithTheSameCaptionStayTwoNodes) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("same", p, PageOf({"1"}));
  TDocNode* b = tree.AddItemNode("same", p, PageOf({"2"}));
  // Nodes are told apart by address; captions need not be unique among siblings.
  EXPECT_NE(a, b);
  EXPECT_EQ(tree.ChildAt(p, 1)->Page()->Text(), "2\r\n");
}

TEST_F(DocTreeTest, DetachKeepsTheSubtreeAndItsPagesAndAttachPutsThemBack) {
  TDocNode* p = tree.AddProjectNode("P");
  TDocNode* a = tree.AddItemNode("a", p, PageOf({"1"}));
  TDocNode* a1 = tree.AddItemNode("a1", a, PageOf({"2"}));
  TDocNode* b = tree.AddItemNode("b", p, PageOf({"3"}));
  // Kept to show later that the same page object comes back, not a copy.
  TPage* page = a1->Page();
  // Selects a node inside the subtree, so that Detach has to move the selection.
  tree.Select(a1);

  TDetachedNode held = tree.Detach(a);
  EXPECT_EQ(modifiedCalls, 0);  // no deletion rule: the pages are kept
  EXPECT_EQ(observer.leaving, (std::vector<std::string>{"a1", "a"}));
  EXPECT_EQ(tree.Selected(), b);  // as after Delete
  EXPECT_EQ(b->Index(), 0);
  ASSERT_EQ(held.get(), a);
  EXPECT_EQ(a->Child(0)->Page(), page);

  EXPECT_EQ(tree.Attach(p, 0, std::move(held)), a);
  EXPECT_EQ(Captions(tree.TreeOrder()), (std::vector<std::string>{"P", "a", "a1", "b"}));
  EXPECT_EQ(a->Parent(), p);
  EXPECT_EQ(a->Index(), 0);
  EXPECT_EQ(b->Index(), 1);
  EXPECT_EQ(a1->Page(), page);
  EXPECT_EQ(page->Text(), "2\r\n");

  // A project goes back to the top level.
  TDocNode* q = tree.AddProjectNode("Q");
  // Q was at place 1 and is put back at 0, which pushes P to 1.
  tree.Attach(nullptr, 0, tree.Detach(q));
  EXPECT_TRUE(q->IsProject());
  EXPECT_EQ(tree.Child(0), q);
  EXPECT_EQ(p->Index(), 1);
}

TEST_F(DocTreeTest, MoveAmongSiblingsKeepsTheOthersInOrder) {
  struct TCase {
    int from;
    int to;
    std::vector<std::string> order;
  };
  // `to` is the place the node ends up at. The cases cover no move, moves to the front by one and
  // by several places, and moves to the back by one and by several.
  const TCase cases[] = {{0, 0, {"a", "b", "c", "d"}}, {1, 0, {"b", "a", "c", "d"}},
                         {3, 0, {"d", "a", "b", "c"}}, {0, 1, {"b", "a", "c", "d"}},
                         {0, 3, {"b", "c", "d", "a"}}, {2, 1, {"a", "c", "b", "d"}}};
  for (const TCase& c : cases) {
    // A new tree for each case, so that one move does not affect the next.
    TDocTree t;
    TDocNode* p = t.AddProjectNode("P");
    for (const char* caption : {"a", "b", "c", "d"}) t.AddItemNode(caption, p, PageOf({}));
    t.MoveAmongSiblings(p->Child(c.from), c.to);
    std::vector<std::string> order;
    for (int i = 0; i < p->Count(); ++i) {
      EXPECT_EQ(p->Child(i)->Index(), i);
      order.push_back(p->Child(i)->Caption());
    }
    EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
  }
}

TEST_F(DocTreeTest, RestoreOrderUndoesASortOfEveryLevel) {
  TDocNode* p = tree.AddProjectNode("P");
  tree.AddProjectNode("B");
  for (const char* caption : {"z", "x", "y"}) tree.AddItemNode(caption, p, PageOf({}));
  // Stays valid through the sorts and restores, which move owners and not nodes.
  TDocNode* z = p->Child(0);
  for (const char* caption : {"3", "1", "2"}) tree.AddItemNode(caption, z, PageOf({}));
  const std::vector<std::string> before = Captions(tree.TreeOrder());
  const TDocTree::TOrder order = tree.CaptureOrder();
  tree.SortAll(ByBytes);
  // Taken so that the sort can be put back too, as a redo would.
  const TDocTree::TOrder sorted = tree.CaptureOrder();
  ASSERT_NE(Captions(tree.TreeOrder()), before);

  tree.RestoreOrder(order);
  EXPECT_EQ(Captions(tree.TreeOrder()), before);
  tree.RestoreOrder(sorted);
  EXPECT_EQ(Captions(tree.TreeOrder()),
            (std::vector<std::string>{"B", "P", "x", "y", "z", "1", "2", "3"}));

  // A list that lost one of its nodes since is left as it is.
  tree.Delete(z->Child(0));
  tree.RestoreOrder(order);
  // The recorded list of z has three nodes and the present one two, so 2 and 3 keep their sorted
  // order. The top level and the children of P still match and return to the captured order.
  EXPECT_EQ(Captions(tree.TreeOrder()),
            (std::vector<std::string>{"P", "z", "2", "3", "x", "y", "B"}));
}

TEST(DocTreeDepth, DeepTreesAreWalkedAndFreedWithoutRecursion) {
  TDocTree tree;
  TDocNode* node = tree.AddProjectNode("P");
  // Each node goes under the one before it, giving a single chain. A walk or destructor that
  // recursed would need a stack frame for each level.
  for (int i = 0; i < 200000; ++i) node = tree.AddItemNode("n", node, nullptr);
  EXPECT_EQ(tree.TotalCount(), 200001);
  TDetachedNode held = tree.Detach(tree.Child(0)->Child(0));
  EXPECT_EQ(tree.TotalCount(), 1);
  // Frees the chain through TNodeDeleter; only P is left for ClearTree.
  held.reset();
  tree.ClearTree();
  EXPECT_EQ(tree.Count(), 0);
}

}  // namespace
}  // namespace nv
