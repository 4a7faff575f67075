/*
 * Shows the core's messages as Qt message boxes. Show translates the kind and the button set into
 * Qt's terms, runs the box through the runner, and translates the returned number back. Because
 * the runner stands between, a test can answer without a box on screen.
 */
#include "platform/widgets/TModalRunner.h"

#include "platform/text/QtText.h"

namespace nv {
namespace {

QMessageBox::Icon IconOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Warning:
      return QMessageBox::Warning;
    case TMsgKind::Confirmation:
      return QMessageBox::Question;
    case TMsgKind::Information:
      return QMessageBox::Information;
    case TMsgKind::Error:
      return QMessageBox::Critical;
  }
  // Reached only by a value outside the cases above. With no default in the switch, a compiler can
  // warn when a new kind lacks its case.
  return QMessageBox::NoIcon;
}

QString TitleOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Warning:
      return QStringLiteral("Warning");
    case TMsgKind::Confirmation:
      return QStringLiteral("Confirm");
    case TMsgKind::Information:
      return QStringLiteral("Information");
    case TMsgKind::Error:
      return QStringLiteral("Error");
  }
  return {};
}

QMessageBox::StandardButtons ButtonsOf(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::Ok:
      return QMessageBox::Ok;
    case TMsgButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Closing the box without a button counts as the box's cancelling answer.
TMsgResult ResultOf(int button, TMsgButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return TMsgResult::Ok;
    case QMessageBox::Yes:
      return TMsgResult::Yes;
    case QMessageBox::No:
      return TMsgResult::No;
    case QMessageBox::Cancel:
      return TMsgResult::Cancel;
    default:
      break;
  }
  // The number was none of the four buttons. A runner that returns QDialog::Rejected (0), for
  // example, gives No for a Yes/No box, Ok for an Ok box and Cancel for the others.
  switch (buttons) {
    case TMsgButtons::Ok:
      return TMsgResult::Ok;
    case TMsgButtons::YesNo:
      return TMsgResult::No;
    default:
      return TMsgResult::Cancel;
  }
}

}  // namespace

TMsgResult TQtMessageBox::Show(TMsgKind kind, const std::string& text, TMsgButtons buttons) {
  QString shown = text::FromAnsi(text);
  // Only pairs are replaced; a lone carriage return stays.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(IconOf(kind), TitleOf(kind), shown, ButtonsOf(buttons), fParent);
  return ResultOf(fRunner.Run(box), buttons);
}

}  // namespace nv
