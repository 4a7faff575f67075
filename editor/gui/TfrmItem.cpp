#include "editor/gui/TfrmItem.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/gui/TfrmProject.h"
#include "platform/widgets/DialogControls.h"

namespace nv {

TfrmItem::TfrmItem(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmItem"));
  MakeFixedDialog(*this, QStringLiteral("Add New Item"), QSize(259, 101));

  QLayout* buttons = NewOkCancelRow(*this, btnOK, btnCancel);
  auto* label = new QLabel(QStringLiteral("Item Title"));
  ctlItem = new QLineEdit;
  ctlItem->setObjectName(QStringLiteral("ctlItem"));
  ctlItem->setFixedWidth(225);
  label->setBuddy(ctlItem);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->addWidget(label);
  layout->addWidget(ctlItem);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // The buttons come first in the tab order; FormShow puts the focus in the field.
  setTabOrder(btnOK, btnCancel);
  setTabOrder(btnCancel, ctlItem);
}

QString TfrmItem::Title() const { return ctlItem->text(); }

void TfrmItem::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(*this);
  FormShow();
}

bool TfrmItem::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TfrmItem::FormShow() { ctlItem->setFocus(); }

// Only the first activation starts the field empty: coming back to the dialog from another
// window keeps what was typed.
void TfrmItem::FormActivate() {
  if (fActivated) return;
  fActivated = true;
  ctlItem->clear();
}

}  // namespace nv
