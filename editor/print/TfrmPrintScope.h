// Asks what to print or export: the selected item's page, the selected node with the nodes
// below it, or the whole document.
#pragma once

#include <QDialog>

class QRadioButton;

namespace nv {

class TDocNode;

enum class TPrintScope { Page, Subtree, Document };

class TfrmPrintScope final : public QDialog {
  Q_OBJECT

 public:
  // `selected` may be none (only the whole document is offered) or a project (no page of its
  // own). `preferred` is chosen where it is offered, else the nearest that is.
  TfrmPrintScope(QWidget* owner, const QString& caption, const TDocNode* selected,
                 TPrintScope preferred);

  TPrintScope Scope() const;

 private:
  QRadioButton* optPage;
  QRadioButton* optSubtree;
  QRadioButton* optDocument;
};

}  // namespace nv
