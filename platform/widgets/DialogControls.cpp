/*
 * Builds dialog controls at fixed rectangles, without a Qt layout. A control is created with its
 * parent, which owns it, then named and placed; labels and check boxes are then widened to fit
 * their text. The order matters, since the fitting starts from the geometry just set.
 */
#include "platform/widgets/DialogControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace nv {
namespace {

template <typename T>
T* Placed(T* control, const char* name, QRect place) {
  if (name) control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  return control;
}

// A text placed for the font of its design grows to the right and down where the platform's
// font needs more room, so that none of it is cut off.
template <typename T>
T* FittedToText(T* control) {
  // The hint depends on text and font, so the text must be set before. A place of 80 x 17 with a
  // hint of 95 x 15 becomes 95 x 17.
  const QSize needed = control->sizeHint();
  QRect place = control->geometry();
  place.setWidth(std::max(place.width(), needed.width()));
  place.setHeight(std::max(place.height(), needed.height()));
  control->setGeometry(place);
  return control;
}

}  // namespace

void MakeFixedDialog(QDialog& dialog, const QString& caption, QSize size) {
  dialog.setWindowTitle(caption);
  dialog.setFixedSize(size);
  // This replaces all the window's flags, and Qt hides a visible window when they change, so call
  // it before showing the dialog.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  return FittedToText(Placed(new QLabel(text, parent), name, place));
}

QLineEdit* NewEdit(QWidget* parent, const char* name, QRect place) {
  return Placed(new QLineEdit(parent), name, place);
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, QRect place,
                       bool checked) {
  auto* box = FittedToText(Placed(new QCheckBox(text, parent), name, place));
  box->setChecked(checked);
  return box;
}

// Not fitted to its text: a long caption does not widen the button.
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, QRect place) {
  return Placed(new QPushButton(text, parent), name, place);
}

}  // namespace nv
