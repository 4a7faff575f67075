// Controls of fixed-layout dialogs, placed at their design positions and named as designed.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nv {

// A dialog with a fixed border: `caption`, a client area of `size`, and only a close button.
void MakeFixedDialog(QDialog& dialog, const QString& caption, QSize size);

// A label or check box at `place`, grown to the right and down where its text needs more room
// in the platform's font.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect place);
QLineEdit* NewEdit(QWidget* parent, const char* name, QRect place);
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, QRect place,
                       bool checked);
QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, QRect place);

}  // namespace nv
