/*
 * Builds a fixed-size dialog of three radio buttons, enables those that fit the selected node and
 * checks the preferred one or a fallback. The constructor does the setup; Scope reads the buttons
 * themselves, so it can be asked after the dialog has closed but not after it is destroyed.
 */
#include "editor/print/TfrmPrintScope.h"

#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/model/TDocNode.h"
#include "platform/text/QtText.h"

namespace nv {

TfrmPrintScope::TfrmPrintScope(QWidget* owner, const QString& caption, const TDocNode* selected,
                               TPrintScope preferred)
    : QDialog(owner) {
  setObjectName(QStringLiteral("frmPrintScope"));
  setWindowTitle(caption);
  // CustomizeWindowHint switches off the default title bar buttons, leaving just those named here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  const QString name = selected ? text::FromAnsi(selected->Caption()) : QString();
  optPage = new QRadioButton(QStringLiteral("The &page \u201C%1\u201D").arg(name));
  optPage->setObjectName(QStringLiteral("optPage"));
  optSubtree = new QRadioButton(QStringLiteral("\u201C%1\u201D and the &items below it").arg(name));
  optSubtree->setObjectName(QStringLiteral("optSubtree"));
  optDocument = new QRadioButton(QStringLiteral("The whole &document"));
  optDocument->setObjectName(QStringLiteral("optDocument"));
  const bool hasPage = selected && !selected->IsProject();
  optPage->setEnabled(hasPage);
  optSubtree->setEnabled(selected != nullptr);
  // The order of these two tests matters. With nothing selected, Page becomes Subtree here and
  // Document on the next line; the other way round, the disabled Subtree button would end up
  // checked.
  if (preferred == TPrintScope::Page && !hasPage) preferred = TPrintScope::Subtree;
  if (preferred == TPrintScope::Subtree && !selected) preferred = TPrintScope::Document;
  (preferred == TPrintScope::Page      ? optPage
   : preferred == TPrintScope::Subtree ? optSubtree
                                       : optDocument)
      ->setChecked(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // Adding the buttons to the dialog's layout makes the dialog their parent, which deletes them
  // and, as they share it, keeps them mutually exclusive.
  for (QRadioButton* option : {optPage, optSubtree, optDocument}) layout->addWidget(option);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TPrintScope TfrmPrintScope::Scope() const {
  if (optPage->isChecked()) return TPrintScope::Page;
  if (optSubtree->isChecked()) return TPrintScope::Subtree;
  return TPrintScope::Document;
}

}  // namespace nv
