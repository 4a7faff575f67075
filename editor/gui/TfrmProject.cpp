/*
 * Builds a small dialog of fixed size that asks for one title, and defines the button row and the
 * centring that the item dialog shares with it.
 */
#include "editor/gui/TfrmProject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/widgets/DialogControls.h"

namespace nv {

TfrmProject::TfrmProject(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmProject"));
  MakeFixedDialog(*this, QStringLiteral("New Project"), QSize(247, 112));

  auto* label = new QLabel(QStringLiteral("Project Title"));
  ctlProject = new QLineEdit;
  ctlProject->setObjectName(QStringLiteral("ctlProject"));
  ctlProject->setFixedWidth(216);
  label->setBuddy(ctlProject);
  QLayout* buttons = NewOkCancelRow(*this, btnOK, btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(15, 12, 15, 12);
  layout->addWidget(label);
  layout->addWidget(ctlProject);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Set after the layouts have made the field and buttons children of the dialog, since
  // setTabOrder links widgets of one window.
  setTabOrder(ctlProject, btnOK);
  setTabOrder(btnOK, btnCancel);
  ctlProject->setFocus();
}

QString TfrmProject::Title() const { return ctlProject->text(); }

void TfrmProject::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(*this);
}

// Neither the row nor the buttons have a parent on return; they get one when the caller adds the
// row to the dialog's layout.
QLayout* NewOkCancelRow(QDialog& dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

void CentreOnScreen(QWidget& dialog) {
  const QScreen* screen = dialog.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame counts, since move() places the frame and not the inner area.
  const QSize own = dialog.frameGeometry().size();
  // On a screen area that starts at 1920 and is 1000 wide, a dialog 300 wide goes to 1920 + 350 =
  // 2270.
  dialog.move(area.left() + (area.width() - own.width()) / 2,
              area.top() + (area.height() - own.height()) / 2);
}

}  // namespace nv
