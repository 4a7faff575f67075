// The Document Properties dialog: edits five values of the document's summary information.
#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nv {

class TSummaryInformation;

class TfrmDocProperties final : public QDialog {
  Q_OBJECT

 public:
  // Filled from `summary`; OK copies the fields back and calls `onModified`.
  TfrmDocProperties(QWidget* owner, TSummaryInformation& summary, std::function<void()> onModified);

  QLineEdit* ctlTitle;
  QLineEdit* ctlAuthor;
  QLineEdit* ctlSubject;
  QLineEdit* ctlKeywords;
  QPlainTextEdit* Memo1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void FormCreate();
  void btnOKClick();

  TSummaryInformation& fSummary;
  std::function<void()> fOnModified;
};

}  // namespace nv
