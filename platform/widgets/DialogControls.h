// Controls of fixed-layout dialogs, placed at their design positions and named as designed.
#pragma once

#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nv {

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect place);
QLineEdit* NewEdit(QWidget* parent, const char* name, QRect place);
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, QRect place, bool checked);
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, QRect place);

}  // namespace nv
