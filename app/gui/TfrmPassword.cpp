#include "app/gui/TfrmPassword.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/gui/SecretText.h"
#include "platform/text/QtText.h"

namespace nv {

TfrmPassword::TfrmPassword(QWidget* owner, std::function<void(int)> showHelp)
    : QDialog(owner), fShowHelp(std::move(showHelp)) {
  setObjectName(QStringLiteral("frmPassword"));
  setWindowTitle(QStringLiteral("Pass phrase"));
  setFixedSize(352, 124);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* label = new QLabel(QStringLiteral("Pass Phrase"), this);
  label->setGeometry(16, 16, 80, 16);
  ctlPassword = new QLineEdit(this);
  ctlPassword->setObjectName(QStringLiteral("ctlPassword"));
  ctlPassword->setGeometry(16, 34, 320, 22);
  label->setBuddy(ctlPassword);
  chkHide = new QCheckBox(QStringLiteral("Hide Typing"), this);
  chkHide->setObjectName(QStringLiteral("chkHide"));
  chkHide->setGeometry(16, 62, 160, 20);
  chkHide->setChecked(true);

  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setGeometry(100, 90, 75, 25);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(181, 90, 75, 25);
  btnHelp = new QPushButton(QStringLiteral("&Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setGeometry(262, 90, 75, 25);

  chkHideClick();
  connect(chkHide, &QCheckBox::toggled, this, &TfrmPassword::chkHideClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPassword::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fShowHelp) fShowHelp(kHelpContext);
  });
}

TfrmPassword::~TfrmPassword() { WipeSecret(fPassPhrase); }

void TfrmPassword::chkHideClick() {
  ctlPassword->setEchoMode(chkHide->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void TfrmPassword::btnOKClick() {
  fPassPhrase = text::ToAnsi(ctlPassword->text());
  accept();
}

void TfrmPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  ctlPassword->setFocus();
}

void TfrmPassword::hideEvent(QHideEvent* event) {
  ctlPassword->clear();
  QDialog::hideEvent(event);
}

}  // namespace nv
