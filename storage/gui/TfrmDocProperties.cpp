/*
 * Builds the document properties form in code and moves five text values between it and the
 * summary object. The constructor measures the labels first, derives the field column and the
 * window width from them, then creates the controls, and last calls FormCreate to fill them.
 * Values change in the summary only through btnOKClick; Cancel closes by reject, so edits stay in
 * the controls. Text is converted from the summary's 8-bit strings on the way in and back on the
 * way out, with line breaks changed in both directions for the comments.
 */
#include "storage/gui/TfrmDocProperties.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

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

  // Labels sit left of their fields, right-aligned and vertically centred on them, in a
  // column as wide as the widest of them needs in the platform's font.
  constexpr int kFieldWidth = 270, kRowHeight = 21;
  auto* lblTitle = NewRightLabel(this, "Label4", QStringLiteral("Title"), {});
  auto* lblAuthor = NewRightLabel(this, "Label1", QStringLiteral("Author"), {});
  auto* lblSubject = NewRightLabel(this, "Label3", QStringLiteral("Subject"), {});
  auto* lblKeywords = NewRightLabel(this, "Label2", QStringLiteral("Keywords"), {});
  auto* lblComments = NewRightLabel(this, "Label5", QStringLiteral("Comments"), {});
  // The memo beside this label is 89 pixels high, so centring would put the label far below the
  // first line.
  lblComments->setAlignment(Qt::AlignRight | Qt::AlignTop);
  int labelWidth = 60;
  for (QLabel* label : {lblTitle, lblAuthor, lblSubject, lblKeywords, lblComments})
    labelWidth = std::max(labelWidth, label->sizeHint().width());
  // With the minimum label width of 60, fields start at 4 + 60 + 6 = 70 and the window is 70 + 270
  // + 22 = 362 wide.
  const int fieldLeft = 4 + labelWidth + 6;
  const int width = fieldLeft + kFieldWidth + 22;
  MakeFixedDialog(*this, QStringLiteral("Document Properties"), QSize(width, 275));

  // Each row holds the address of a member pointer, because the edits do not exist until the loop
  // creates them.
  const std::pair<QLabel*, QLineEdit**> rows[] = {{lblTitle, &ctlTitle},
                                                  {lblAuthor, &ctlAuthor},
                                                  {lblSubject, &ctlSubject},
                                                  {lblKeywords, &ctlKeywords}};
  const char* names[] = {"ctlTitle", "ctlAuthor", "ctlSubject", "ctlKeywords"};
  for (int row = 0; row < 4; ++row) {
    // Rows start at 8, 40, 72 and 104, which leaves the memo free to start at 138.
    const int top = 8 + row * 32;
    rows[row].first->setGeometry(4, top, labelWidth, kRowHeight);
    *rows[row].second = NewEdit(this, names[row], QRect(fieldLeft, top, kFieldWidth, kRowHeight));
    rows[row].first->setBuddy(*rows[row].second);
  }
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(fieldLeft, 138, kFieldWidth, 89);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves to the next control instead of typing a tab character into the comments.
  Memo1->setTabChangesFocus(true);
  lblComments->setGeometry(4, 138, labelWidth, std::max(16, lblComments->sizeHint().height()));
  lblComments->setBuddy(Memo1);

  // The buttons centred below, 29 pixels apart.
  const int buttonsLeft = (width - 179) / 2;
  btnOK = NewButton(this, "btnOK", QStringLiteral("OK"), QRect(buttonsLeft, 240, 75, 25));
  btnOK->setDefault(true);
  btnCancel =
      NewButton(this, "btnCancel", QStringLiteral("Cancel"), QRect(buttonsLeft + 104, 240, 75, 25));
  connect(btnOK, &QPushButton::clicked, this, &TfrmDocProperties::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Must come last: it writes to all five controls.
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
  // Called after every setter, so the callback sees the new values; an empty function is allowed.
  if (fOnModified) fOnModified();
  accept();
}

}  // namespace nv
