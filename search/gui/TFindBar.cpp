/*
 * Finds and replaces text in the page shown in the pane. Refresh is the centre: it searches the
 * whole document anew, fills fMatches in order of position and sets the buttons, the highlights
 * and the count from it. Commands work out the current match from the pane's selection; fCurrent
 * serves the highlights and the count. Moving to a match goes through Select. fChanging keeps the
 * bar's own edits from starting a Refresh halfway.
 */
#include "search/gui/TFindBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace nv::search {

namespace {

// Highlighting a page of very many matches would cost more than it shows.
constexpr size_t kMostHighlights = 5000;

QTextCursor Covering(QTextDocument* document, const TPaneMatch& m) {
  QTextCursor cursor(document);
  cursor.setPosition(m.position);
  cursor.setPosition(m.position + m.length, QTextCursor::KeepAnchor);
  return cursor;
}

// The format of the character at `position`.
QTextCharFormat FormatAt(QTextDocument* document, int position) {
  QTextCursor cursor(document);
  // charFormat describes the character before the cursor, hence the + 1. There must be a character
  // at `position`, as there is at the start of a match.
  cursor.setPosition(position + 1);
  return cursor.charFormat();
}

}  // namespace

TFindBar::TFindBar(QTextEdit& memo, QWidget* parent) : QToolBar(parent), fMemo(memo) {
  setObjectName(QStringLiteral("FindBar"));
  setWindowTitle(QStringLiteral("Find"));
  setMovable(false);
  setFloatable(false);
  hide();

  fPattern = new QLineEdit;
  fPattern->setObjectName(QStringLiteral("edtFind"));
  fPattern->setPlaceholderText(QStringLiteral("Find in the page"));
  fPattern->setClearButtonEnabled(true);
  fPattern->setMinimumWidth(160);
  fPattern->setMaximumWidth(260);
  addWidget(fPattern);
  QAction* previous = addAction(style()->standardIcon(QStyle::SP_ArrowUp),
                                QStringLiteral("Previous"), this, &TFindBar::FindPrevious);
  previous->setObjectName(QStringLiteral("btnFindPrevious"));
  previous->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
  QAction* next = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Next"),
                            this, &TFindBar::FindNext);
  next->setObjectName(QStringLiteral("btnFindNext"));
  next->setToolTip(QStringLiteral("Next match (F3)"));
  fMatchCase = new QCheckBox(QStringLiteral("Match case"));
  fMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
  addWidget(fMatchCase);
  fWholeWord = new QCheckBox(QStringLiteral("Whole words"));
  fWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
  addWidget(fWholeWord);
  fCount = new QLabel;
  fCount->setObjectName(QStringLiteral("lblFindCount"));
  fCount->setMinimumWidth(90);
  addWidget(fCount);
  addSeparator();
  fReplacement = new QLineEdit;
  fReplacement->setObjectName(QStringLiteral("edtReplace"));
  fReplacement->setPlaceholderText(QStringLiteral("Replace with"));
  fReplacement->setMinimumWidth(120);
  fReplacement->setMaximumWidth(220);
  addWidget(fReplacement);
  fReplace = addAction(QStringLiteral("Replace"), this, &TFindBar::ReplaceCurrent);
  fReplace->setObjectName(QStringLiteral("btnReplace"));
  fReplaceAll = addAction(QStringLiteral("Replace All"), this, [this] { ReplaceAll(); });
  fReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
  QAction* close = addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                             QStringLiteral("Close"), this, &TFindBar::Close);
  close->setObjectName(QStringLiteral("btnCloseFind"));
  close->setToolTip(QStringLiteral("Close (Escape)"));

  connect(fPattern, &QLineEdit::textChanged, this, [this] {
    Refresh();
    // Typing searches on from where the current match starts.
    const int from = fMemo.textCursor().selectionStart();
    // The start of the selection counts and not its end, so a match that still fits stays: with
    // "no" selected at 10, typing "t" tries 10 again for "not".
    for (size_t i = 0; i < fMatches.size(); ++i) {
      if (fMatches[i].position >= from) return Select(static_cast<int>(i));
    }
    if (!fMatches.empty()) Select(0);
  });
  connect(fPattern, &QLineEdit::returnPressed, this, &TFindBar::FindNext);
  connect(fReplacement, &QLineEdit::returnPressed, this, &TFindBar::ReplaceCurrent);
  auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Return), fPattern);
  back->setContext(Qt::WidgetShortcut);
  connect(back, &QShortcut::activated, this, &TFindBar::FindPrevious);
  for (QCheckBox* option : {fMatchCase, fWholeWord})
    connect(option, &QCheckBox::toggled, this, &TFindBar::Refresh);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &TFindBar::Close);
  auto* escapeInPane = new QShortcut(QKeySequence(Qt::Key_Escape), &fMemo);
  // This shortcut sits on the pane, as the one above works only with the focus inside the bar.
  escapeInPane->setContext(Qt::WidgetShortcut);
  connect(escapeInPane, &QShortcut::activated, this, [this] {
    if (isVisible()) Close();
  });
  // A page shown or edited in the pane is searched again.
  connect(fMemo.document(), &QTextDocument::contentsChanged, this, [this] {
    // Extra selections are not part of the document's contents, so the highlighting done by
    // Refresh does not set this off again.
    if (isVisible() && !fChanging) Refresh();
  });
}

TTextMatcher TFindBar::Matcher() const {
  const QByteArray pattern = fPattern->text().toUtf8();
  return TTextMatcher(std::string_view(pattern.constData(), static_cast<size_t>(pattern.size())),
                      {fMatchCase->isChecked(), fWholeWord->isChecked()});
}

void TFindBar::Open() {
  const QTextCursor cursor = fMemo.textCursor();
  const QString selected = cursor.selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    fPattern->setText(selected);
  show();
  fPattern->setFocus(Qt::ShortcutFocusReason);
  fPattern->selectAll();
  // setText sets off a search only if the text differs, and Close has emptied the matches, so
  // reopening with the same pattern needs this.
  Refresh();
}

void TFindBar::OpenReplace() {
  Open();
  fReplacement->setFocus(Qt::ShortcutFocusReason);
  fReplacement->selectAll();
}

void TFindBar::Close() {
  hide();
  fMatches.clear();
  fMemo.setExtraSelections({});
  fMemo.setFocus(Qt::OtherFocusReason);
}

void TFindBar::Refresh() {
  fMatches = fPattern->text().isEmpty() ? std::vector<TPaneMatch>{}
                                        : FindInPane(*fMemo.document(), Matcher());
  const bool editable = fMemo.isEnabled() && !fMemo.isReadOnly();
  fReplace->setEnabled(editable && !fMatches.empty());
  fReplaceAll->setEnabled(editable && !fMatches.empty());
  // Needs the new matches, and comes before Highlight and ShowCount, which read it.
  fCurrent = CurrentIndex();
  Highlight();
  ShowCount();
}

int TFindBar::CurrentIndex() const {
  const QTextCursor cursor = fMemo.textCursor();
  const TPaneMatch selected{cursor.selectionStart(),
                            cursor.selectionEnd() - cursor.selectionStart()};
  // Only an exact fit counts. With matches of length 4 at 0, 5 and 12, a selection from 5 to 9
  // gives 1, while 5 to 7 or a bare cursor gives -1. The binary search relies on the matches being
  // in order of position.
  const auto it = std::lower_bound(
      fMatches.begin(), fMatches.end(), selected,
      [](const TPaneMatch& a, const TPaneMatch& b) { return a.position < b.position; });
  return it != fMatches.end() && *it == selected ? static_cast<int>(it - fMatches.begin()) : -1;
}

void TFindBar::Highlight() {
  QList<QTextEdit::ExtraSelection> selections;
  QTextCharFormat every;
  every.setBackground(QColor(255, 236, 130));
  QTextCharFormat current;
  current.setBackground(QColor(255, 160, 60));
  // Matches past the limit are still counted and can be selected; they only get no colour.
  for (size_t i = 0; i < fMatches.size() && i < kMostHighlights; ++i) {
    selections.append({Covering(fMemo.document(), fMatches[i]),
                       static_cast<int>(i) == fCurrent ? current : every});
  }
  fMemo.setExtraSelections(selections);
}

void TFindBar::ShowCount() {
  if (fPattern->text().isEmpty()) {
    fCount->clear();
  } else if (fMatches.empty()) {
    fCount->setText(QStringLiteral("No matches"));
  } else if (fCurrent >= 0) {
    // fCurrent counts from 0: index 2 among 7 matches shows "3 of 7".
    fCount->setText(QStringLiteral("%1 of %2").arg(fCurrent + 1).arg(fMatches.size()));
  } else {
    fCount->setText(QStringLiteral("%1 matches").arg(fMatches.size()));
  }
}

// `index` must be valid for fMatches, which is not checked here; the callers make sure that there
// are matches. The highlights are all built anew to move the colour of the current one.
void TFindBar::Select(int index) {
  fMemo.setTextCursor(Covering(fMemo.document(), fMatches[static_cast<size_t>(index)]));
  fMemo.ensureCursorVisible();
  fCurrent = index;
  Highlight();
  ShowCount();
}

void TFindBar::FindNext() {
  if (!isVisible() || fPattern->text().isEmpty()) return Open();
  if (fMatches.empty()) return ShowCount();
  // Asked afresh, as the user may have moved the cursor since fCurrent was set.
  const int current = CurrentIndex();
  if (current >= 0) return Select((current + 1) % static_cast<int>(fMatches.size()));
  const int from = fMemo.textCursor().position();
  for (size_t i = 0; i < fMatches.size(); ++i) {
    if (fMatches[i].position >= from) return Select(static_cast<int>(i));
  }
  Select(0);
}

void TFindBar::FindPrevious() {
  if (!isVisible() || fPattern->text().isEmpty()) return Open();
  if (fMatches.empty()) return ShowCount();
  const int count = static_cast<int>(fMatches.size());
  const int current = CurrentIndex();
  // Adding the count keeps the value from going below zero: from the first of 7 matches, (0 + 7 -
  // 1) % 7 = 6.
  if (current >= 0) return Select((current + count - 1) % count);
  const int before = fMemo.textCursor().selectionStart();
  for (int i = count - 1; i >= 0; --i) {
    if (fMatches[static_cast<size_t>(i)].position < before) return Select(i);
  }
  Select(count - 1);
}

void TFindBar::ReplaceCurrent() {
  if (fMemo.isReadOnly() || !fMemo.isEnabled()) return;
  const int current = CurrentIndex();
  // With no match selected, the first press only goes to one, and the next press replaces it.
  if (current < 0) return FindNext();
  const TPaneMatch m = fMatches[static_cast<size_t>(current)];
  QTextDocument* document = fMemo.document();
  // insertText sets off contentsChanged, whose Refresh would replace the matches in mid-change;
  // one Refresh follows below.
  fChanging = true;
  QTextCursor cursor = Covering(document, m);
  cursor.insertText(fReplacement->text(), FormatAt(document, m.position));
  fChanging = false;
  // The end of the inserted text. Going on from here passes over it, so replacing "a" with "aa"
  // does not go straight to its own result.
  const int after = cursor.position();
  fMemo.setTextCursor(cursor);
  Refresh();
  for (size_t i = 0; i < fMatches.size(); ++i) {
    if (fMatches[i].position >= after) return Select(static_cast<int>(i));
  }
  if (!fMatches.empty()) Select(0);
}

int TFindBar::ReplaceAll() {
  if (fMemo.isReadOnly() || !fMemo.isEnabled()) return 0;
  // A hidden bar does not follow edits, so the matches are found again before their positions are
  // used.
  Refresh();
  const std::vector<TPaneMatch> matches = fMatches;
  if (matches.empty()) return 0;
  QTextDocument* document = fMemo.document();
  fChanging = true;
  QTextCursor edit(document);
  // The edit block makes the whole replacement one step of the pane's undo.
  edit.beginEditBlock();
  // From the end, so that the positions still to be replaced stay where they were.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    // With 4 characters replaced by 6 at both 0 and 10, starting at the front would push the
    // second match to 12.
    edit.setPosition(it->position);
    edit.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
    edit.insertText(fReplacement->text(), FormatAt(document, it->position));
  }
  edit.endEditBlock();
  // Reset only after endEditBlock, which is when the block's contentsChanged comes.
  fChanging = false;
  Refresh();
  fCount->setText(QStringLiteral("Replaced %1").arg(matches.size()));
  return static_cast<int>(matches.size());
}

}  // namespace nv::search
