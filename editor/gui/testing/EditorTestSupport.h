// Fixtures and drivers shared by the tree editing and page pane tests.
#pragma once

#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/testing/TScriptedRunner.h"
#include "document/gui/TDocTreeModel.h"
#include "editor/gui/RichTextDocument.h"

namespace nv::testing {

inline std::unique_ptr<TPage> PageOf(std::vector<std::string> lines) {
  return std::make_unique<TPage>(std::move(lines));
}

// What the pane shows for `page`.
inline QString ShownText(const TPage& page) {
  QTextDocument doc;
  editor::FillDocumentFromPage(doc, page.Text());
  return doc.toPlainText();
}

// Work (Plan "plan text", Notes "notes text"), Home (Garden "garden text"); expanded,
// unmodified, Home selected.
struct TSample {
  TDocNode* work;
  TDocNode* plan;
  TDocNode* notes;
  TDocNode* home;
  TDocNode* garden;
};

inline TSample BuildSample(TMainWindowHarness& h) {
  TDocTree& tree = h.Window().Tree();
  TSample s{};
  s.work = tree.AddProjectNode("Work");
  s.plan = tree.AddItemNode("Plan", s.work, PageOf({"plan text"}));
  s.notes = tree.AddItemNode("Notes", s.work, PageOf({"notes text"}));
  s.home = tree.AddProjectNode("Home");
  s.garden = tree.AddItemNode("Garden", s.home, PageOf({"garden text"}));
  h.Control<QTreeView>("TV1")->expandAll();
  h.Window().SetModified(false);
  return s;
}

inline TDocTreeModel& ModelOf(TMainWindowHarness& h) {
  return *qobject_cast<TDocTreeModel*>(h.Control<QTreeView>("TV1")->model());
}

inline QStringList Captions(TMainWindowHarness& h, const TDocNode* parent) {
  QStringList out;
  TDocTree& tree = h.Window().Tree();
  for (int i = 0; i < tree.ChildCount(parent); ++i)
    out << QString::fromStdString(tree.ChildAt(parent, i)->Caption());
  return out;
}

// A point on the node's caption, in the tree's viewport.
inline QPoint CaptionPoint(TMainWindowHarness& h, const TDocNode* node) {
  auto* tree = h.Control<QTreeView>("TV1");
  const QModelIndex index = ModelOf(h).IndexOf(node);
  const QRect row = tree->visualRect(index);
  return QPoint(row.left() + tree->sizeHintForIndex(index).width() - 6, row.center().y());
}

// Clicks the node's caption as the user would: the tree takes the focus, then selects.
inline void ClickNode(TMainWindowHarness& h, const TDocNode* node) {
  QTest::mouseClick(h.Control<QTreeView>("TV1")->viewport(), Qt::LeftButton, {},
                    CaptionPoint(h, node));
}

inline void FocusTree(TMainWindowHarness& h) {
  h.Control<QTreeView>("TV1")->setFocus(Qt::MouseFocusReason);
}

// A dialog step: types `title` into the field `field`, then closes the dialog with `result`.
inline TScriptedRunner::Step TitleStep(const char* field, const QString& title,
                                       int result = QDialog::Accepted) {
  return [field, title, result](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(field));
    if (!edit) return int(QDialog::Rejected);
    edit->setText(title);
    return result;
  };
}

}  // namespace nv::testing
