#include "storage/gui/TfrmDocProperties.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/text/QtText.h"
#include "platform/widgets/DialogControls.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

QLabel* NewRightLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  QLabel* label = NewLabel(parent, name, text, place);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

TfrmDocProperties::TfrmDocProperties(QWidget* owner, TSummaryInformation& summary,
                                     std::function<void()> onModified)
    : QDialog(owner), fSummary(summary), fOnModified(std::move(onModified)) {
  setObjectName(QStringLiteral("frmDocProperties"));
  MakeFixedDialog(*this, QStringLiteral("Document Properties"), QSize(362, 275));

  // Labels sit left of their fields, right-aligned and vertically centred on them.
  NewRightLabel(this, "Label4", QStringLiteral("Title"), QRect(8, 8, 56, 21))
      ->setBuddy(ctlTitle = NewEdit(this, "ctlTitle", QRect(70, 8, 270, 21)));
  NewRightLabel(this, "Label1", QStringLiteral("Author"), QRect(8, 40, 56, 21))
      ->setBuddy(ctlAuthor = NewEdit(this, "ctlAuthor", QRect(70, 40, 270, 21)));
  NewRightLabel(this, "Label3", QStringLiteral("Subject"), QRect(8, 72, 56, 21))
      ->setBuddy(ctlSubject = NewEdit(this, "ctlSubject", QRect(70, 72, 270, 21)));
  NewRightLabel(this, "Label2", QStringLiteral("Keywords"), QRect(4, 104, 60, 21))
      ->setBuddy(ctlKeywords = NewEdit(this, "ctlKeywords", QRect(70, 104, 270, 21)));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(70, 138, 270, 89);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);
  auto* comments = NewRightLabel(this, "Label5", QStringLiteral("Comments"), QRect(4, 138, 60, 16));
  comments->setAlignment(Qt::AlignRight | Qt::AlignTop);
  comments->setBuddy(Memo1);

  btnOK = NewButton(this, "btnOK", QStringLiteral("OK"), QRect(91, 240, 75, 25));
  btnOK->setDefault(true);
  btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"), QRect(195, 240, 75, 25));
  connect(btnOK, &QPushButton::clicked, this, &TfrmDocProperties::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  FormCreate();
}

void TfrmDocProperties::FormCreate() {
  ctlTitle->setText(text::FromAnsi(fSummary.Title()));
  ctlAuthor->setText(text::FromAnsi(fSummary.Author()));
  ctlSubject->setText(text::FromAnsi(fSummary.Subject()));
  ctlKeywords->setText(text::FromAnsi(fSummary.KeyWords()));
  Memo1->setPlainText(
      text::FromAnsi(fSummary.Comments()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfrmDocProperties::btnOKClick() {
  fSummary.SetTitle(text::ToAnsi(ctlTitle->text()));
  fSummary.SetAuthor(text::ToAnsi(ctlAuthor->text()));
  fSummary.SetSubject(text::ToAnsi(ctlSubject->text()));
  fSummary.SetKeyWords(text::ToAnsi(ctlKeywords->text()));
  // The stored comments keep the system's line breaks.
  QString comments = Memo1->toPlainText();
  comments.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  fSummary.SetComments(text::ToAnsi(comments));
  if (fOnModified) fOnModified();
  accept();
}

}  // namespace nv
