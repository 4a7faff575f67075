// The Add New Item dialog: asks for the title of a new item.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace nv {

class TfrmItem final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmItem(QWidget* owner);

  // The title as typed (may be empty or blank).
  QString Title() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void FormShow();
  void FormActivate();

  QPushButton* btnOK;
  QPushButton* btnCancel;
  QLineEdit* ctlItem;
  bool fActivated = false;
};

}  // namespace nv
