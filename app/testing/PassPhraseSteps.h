// Dialog steps that answer the pass-phrase dialog of an open and the new pass-phrase dialog.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "app/gui/TfrmChangePassword.h"
#include "app/gui/TfrmPassword.h"
#include "platform/widgets/testing/TScriptedRunner.h"

namespace nv::testing {

// Types `text` into the pass-phrase dialog and presses OK; any other dialog is rejected.
inline TScriptedRunner::Step EnterPassPhrase(const QString& text) {
  return [text](QDialog& dialog) {
    auto* form = qobject_cast<TfrmPassword*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->ctlPassword->setText(text);
    form->btnOK->click();
    return form->result();
  };
}

// Types `first` and `second` into the new pass-phrase dialog and presses OK; any other dialog
// is rejected.
inline TScriptedRunner::Step EnterNewPassPhrase(const QString& first, const QString& second) {
  return [first, second](QDialog& dialog) {
    auto* form = qobject_cast<TfrmChangePassword*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    form->ctlPassword1->setText(first);
    form->ctlPassword2->setText(second);
    form->btnOK->click();
    return form->result();
  };
}

}  // namespace nv::testing
