#include "platform/widgets/DialogControls.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nv {
namespace {

template <typename T>
T* Placed(T* control, const char* name, QRect place) {
  if (name) control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(place);
  return control;
}

}  // namespace

void MakeFixedDialog(QDialog& dialog, const QString& caption, QSize size) {
  dialog.setWindowTitle(caption);
  dialog.setFixedSize(size);
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  return Placed(new QLabel(text, parent), name, place);
}

QLineEdit* NewEdit(QWidget* parent, const char* name, QRect place) {
  return Placed(new QLineEdit(parent), name, place);
}

QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, QRect place,
                       bool checked) {
  auto* box = Placed(new QCheckBox(text, parent), name, place);
  box->setChecked(checked);
  return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, QRect place) {
  return Placed(new QPushButton(text, parent), name, place);
}

}  // namespace nv
