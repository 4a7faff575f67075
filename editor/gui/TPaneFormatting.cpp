/*
 * Connects a rich-text pane with its tool bars, Edit menu and pop-up menu in both directions. User
 * commands pass through the router to a handler, which changes the pane's text or formats; the
 * tool bar handlers then report the change through `Changed`. In the other direction, caret,
 * selection and text signals run `Memo1SelectionChange`, which copies the formats at the caret
 * into the tools. `fUpdatingToolbar` is set during that copy so that the tools' own signals do not
 * come back as user commands. Undo and redo are shared between the pane and a tree, and `TakeStep`
 * chooses between them.
 */
#include "editor/gui/TPaneFormatting.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "editor/gui/RichTextDocument.h"
#include "editor/gui/TfrmFont.h"
#include "platform/text/QtText.h"
#include "platform/widgets/CommandKeys.h"

namespace nv {
namespace {

// The least left margin of a bulleted paragraph: a margin of 4 becomes 10, one of 25 stays.
constexpr double kBulletIndentPoints = 10;

// The alignment each alignment button carries as its number.
Qt::Alignment AlignmentOf(int number) {
  // A button without a number reads as 0 and, like an unknown number, means left.
  switch (number) {
    case 1:
      return Qt::AlignRight;
    case 2:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

// False for no list and for numbered lists, so the bullet button stays up in a numbered paragraph.
bool IsBullet(const QTextList* list) {
  if (!list) return false;
  const QTextListFormat::Style style = list->format().style();
  return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
         style == QTextListFormat::ListSquare;
}

// Tests single bits because an alignment can also carry vertical flags. Justified text has neither
// the right nor the centre bit and so shows as left.
QAction* AlignmentButton(const TPaneToolBars& tools, Qt::Alignment alignment) {
  if (alignment & Qt::AlignRight) return tools.btnRight;
  if (alignment & Qt::AlignHCenter) return tools.btnCentre;
  return tools.btnLeft;
}

}  // namespace

// The pane is this object's parent and deletes it. The base is built from `parts.Memo1` before
// `parts` is moved into the member.
TPaneFormatting::TPaneFormatting(TFormattingParts parts, const TCommandRouter& router)
    : QObject(&parts.Memo1), fParts(std::move(parts)) {
  setObjectName(QStringLiteral("PaneFormatting"));
  QTextEdit& memo = fParts.Memo1;
  ConnectToolBars(router);

  // The undo, cut, copy, paste and select-all actions are dereferenced below, so they must exist;
  // redo and the two tree actions may be null.
  const TEditMenuActions& edit = fParts.edit;
  router.Route(edit.mnuUndo, [this] { mnuUndoClick(); });
  if (edit.mnuRedo) router.Route(edit.mnuRedo, [this] { mnuRedoClick(); });
  router.Route(edit.mnuCut, [this] { mnuCutClick(); });
  router.Route(edit.mnuCopy, [this] { mnuCopyClick(); });
  router.Route(edit.mnuPaste, [this] { mnuPasteClick(); });
  router.Route(edit.mnuSelectAll, [this] { SelectAllClick(); });
  router.Route(edit.mnuFont, [this] { mnuFontClick(); });
  // The pane takes the standard keys itself while it has the focus; the menu shows them. Undo
  // is the window's: elsewhere it takes back the last step of the tree.
  using K = QKeySequence;
  const TPaneToolBars& tools = fParts.tools;
  SetCommandKeys(*edit.mnuUndo, StandardKeys(K::Undo), {tools.btnUndo});
  if (edit.mnuRedo) SetCommandKeys(*edit.mnuRedo, StandardKeys(K::Redo));
  // The key of the Font dialog in word processors.
  if (edit.mnuFont) SetCommandKeys(*edit.mnuFont, {K(Qt::CTRL | Qt::Key_D)});
  // The third entry is the tool button that shares the command's key; Select All has none.
  for (auto [action, key, button] : {std::tuple{edit.mnuCut, K::Cut, tools.btnCut},
                                     {edit.mnuCopy, K::Copy, tools.btnCopy},
                                     {edit.mnuPaste, K::Paste, tools.btnPaste},
                                     {edit.mnuSelectAll, K::SelectAll, nullptr}}) {
    if (button) {
      SetCommandKeys(*action, StandardKeys(key), {button});
    } else {
      SetCommandKeys(*action, StandardKeys(key));
    }
    BindKeysTo(*action, memo);
  }
  // The Undo and Redo items also stand for the tree's steps, so a tree action being switched on or
  // off can change whether they have anything to do.
  for (QAction* tree : {edit.mnuUndoTree, edit.mnuRedoTree})
    if (tree) connect(tree, &QAction::changed, this, &TPaneFormatting::UpdateUndo);
  connect(&memo, &QTextEdit::undoAvailable, this, &TPaneFormatting::UpdateUndo);
  connect(&memo, &QTextEdit::redoAvailable, this, &TPaneFormatting::UpdateUndo);

  CreatePopup(router);

  // Three signals are needed: the caret can move without a selection, and a text or format change
  // can alter the tools' state or the line count while the caret stays put.
  connect(&memo, &QTextEdit::cursorPositionChanged, this, &TPaneFormatting::Memo1SelectionChange);
  connect(&memo, &QTextEdit::selectionChanged, this, &TPaneFormatting::Memo1SelectionChange);
  connect(&memo, &QTextEdit::textChanged, this, &TPaneFormatting::Memo1SelectionChange);
  // Another program can change the clipboard too, so Paste follows the clipboard and not just this
  // pane's copies.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TPaneFormatting::UpdatePasteState);
}

// The font and size connections keep a reference to `router`, which must therefore outlive this
// object.
void TPaneFormatting::ConnectToolBars(const TCommandRouter& router) {
  const TPaneToolBars& tools = fParts.tools;
  for (QAction* button : {tools.btnBold, tools.btnItalic, tools.btnUnderline})
    router.Route(button, [this, button] { btnStyleClick(*button); });
  for (QAction* button : {tools.btnLeft, tools.btnCentre, tools.btnRight})
    router.Route(button, [this, button] { btnAlignClick(*button); });
  router.Route(tools.btnBullet, [this] { btnBulletClick(); });
  router.Route(tools.btnCut, [this] { btnCutClick(); });
  router.Route(tools.btnCopy, [this] { btnCopyClick(); });
  router.Route(tools.btnPaste, [this] { btnPasteClick(); });
  router.Route(tools.btnUndo, [this] { btnUndoClick(); });

  // A name chosen from the list, or typed and confirmed with Enter.
  connect(tools.cmbFont, &QComboBox::activated, this,
          [this, &router] { router.Run([this] { cmbFontChange(); }); });
  // A typed name that no installed family has is left with Enter or the focus: the box shows
  // the selection's face again, so that it names no face the text does not have.
  connect(tools.cmbFont->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    // The match ignores case, so a typed "arial" counts as the installed "Arial" and is left
    // alone.
    const QComboBox& box = *fParts.tools.cmbFont;
    if (box.findText(box.currentText(), Qt::MatchFixedString) < 0) Memo1SelectionChange();
  });
  // Every change of the size box's text: typing, clearing, or its arrows.
  auto* sizeText = tools.ctlFontSize->findChild<QLineEdit*>();
  // Setting the size from code changes this text as well; `ctlFontSizeChange` drops those calls
  // through `Ignored`.
  connect(sizeText, &QLineEdit::textChanged, this, [this, &router](const QString& text) {
    router.Run([this, &text] { ctlFontSizeChange(text); });
  });
}

void TPaneFormatting::CreatePopup(const TCommandRouter& router) {
  QTextEdit& memo = fParts.Memo1;
  // Our own pop-up menu instead of the pane's built-in one.
  fPopup = new QMenu(&memo);
  fPopup->setObjectName(QStringLiteral("EDPopup"));
  // Each call appends to the menu, so the order of calls below is the order of the items.
  const auto item = [this](const char* name, const QString& text) {
    auto* action = fPopup->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  using K = QKeySequence;
  // `slot` points at the member of `fPopupItems` that receives the new action, so that
  // `EDPopupPopup` can find it later.
  struct TClipboardItem {
    QAction** slot;
    const char* name;
    QString text;
    K::StandardKey key;
    void (TPaneFormatting::*handler)();
  };
  TPopupItems& items = fPopupItems;
  for (const TClipboardItem& c : {TClipboardItem{&items.cut, "mnuPopupCut", QStringLiteral("&Cut"),
                                                 K::Cut, &TPaneFormatting::btnCutClick},
                                  {&items.copy, "mnuPopupCopy", QStringLiteral("Co&py"), K::Copy,
                                   &TPaneFormatting::btnCopyClick},
                                  {&items.paste, "mnuPopupPaste", QStringLiteral("Pa&ste"),
                                   K::Paste, &TPaneFormatting::btnPasteClick}}) {
    QAction* action = *c.slot = item(c.name, c.text);
    // Shown beside the item; the pane itself acts on the keys.
    SetCommandKeys(*action, StandardKeys(c.key));
    // With a wider context this key would clash with the Edit menu's action for the same key, and
    // Qt triggers neither of two ambiguous shortcuts.
    action->setShortcutContext(Qt::WidgetShortcut);
    router.Route(action, [this, handler = c.handler] { (this->*handler)(); });
  }
  fPopup->addSeparator();
  items.timeStamp = item("mnuPopupTimeStamp", QStringLiteral("&Time Stamp"));
  fPopup->addSeparator();
  // The style keys act on the pane like their buttons; the buttons' hints name them.
  const TPaneToolBars& tools = fParts.tools;
  // A style item triggers its tool button instead of calling a handler, because `btnStyleClick`
  // reads the new state from the button. The pair is kept in `fPopupItems.styles` so the item can
  // copy the button's state when the menu opens.
  for (auto [styleItem, name, text, key, button] :
       {std::tuple{&items.styles[0], "mnuPopupBold", QStringLiteral("&Bold"), K::Bold,
                   tools.btnBold},
        {&items.styles[1], "mnuPopupItalic", QStringLiteral("&Italic"), K::Italic, tools.btnItalic},
        {&items.styles[2], "mnuPopupUnderline", QStringLiteral("&Underline"), K::Underline,
         tools.btnUnderline}}) {
    QAction* action = item(name, text);
    QAction* style = button;
    *styleItem = {action, style};
    action->setCheckable(true);
    SetCommandKeys(*action, StandardKeys(key), {style});
    BindKeysTo(*action, memo);
    // The items' enabled state is refreshed only when the menu opens, while the key can arrive at
    // other times, so the button's present state is asked here.
    connect(action, &QAction::triggered, style, [style] {
      if (style->isEnabled()) style->trigger();
    });
  }
  fPopup->addSeparator();
  QAction* selectAll = item("mnuPopupSelectAll", QStringLiteral("Select &All"));
  SetCommandKeys(*selectAll, StandardKeys(K::SelectAll));
  selectAll->setShortcutContext(Qt::WidgetShortcut);
  router.Route(selectAll, [this] { SelectAllClick(); });

  connect(fPopup, &QMenu::aboutToShow, this, &TPaneFormatting::EDPopupPopup);
  memo.setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports the position in viewport coordinates, so it is the viewport that maps it
  // to the screen.
  connect(&memo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { fPopup->popup(fParts.Memo1.viewport()->mapToGlobal(at)); });
}

// Runs just before the menu appears, so the states need no upkeep while it is closed. Copy works
// in a read-only pane; the other items handled here also need an editable one.
void TPaneFormatting::EDPopupPopup() {
  const QTextEdit& memo = fParts.Memo1;
  const bool editable = !memo.isReadOnly();
  const bool selected = memo.textCursor().hasSelection();
  const TPopupItems& items = fPopupItems;
  items.cut->setEnabled(editable && selected);
  items.copy->setEnabled(selected);
  items.paste->setEnabled(editable && memo.canPaste());
  items.timeStamp->setEnabled(editable && fParts.tools.btnDateStamp->isEnabled());
  for (auto [item, button] : items.styles) {
    item->setEnabled(editable && button->isEnabled());
    // `setChecked` does not emit `triggered`, so copying the state here does not press the button.
    item->setChecked(button->isChecked());
  }
}

// ---- Attributes -----------------------------------------------------------------------

QTextCharFormat TPaneFormatting::CurrentAttributes() const {
  return fParts.Memo1.currentCharFormat();
}

// Only properties set in `format` are merged, so callers pass a format holding nothing but the
// change.
void TPaneFormatting::SetCurrentAttributes(const QTextCharFormat& format) {
  // On a selection the change reaches every selected character; at the caret, the text typed
  // next.
  fParts.Memo1.mergeCurrentCharFormat(format);
}

// True while `Memo1SelectionChange` is writing to the tools, whose signals are then no user
// action, and for a read-only pane.
bool TPaneFormatting::Ignored() const { return fUpdatingToolbar || fParts.Memo1.isReadOnly(); }

// Called after the pane has been altered; the modified mark is set before the page is committed.
void TPaneFormatting::Changed() {
  fParts.markModified();
  fParts.commitPage();
}

void TPaneFormatting::btnStyleClick(QAction& button) {
  if (Ignored()) return;
  // A checkable action flips before it reports the click, so this is already the state the user
  // wants.
  const bool on = button.isChecked();
  // Only the clicked flag changes: the others stay as each selected character has them.
  QTextCharFormat style;
  const TPaneToolBars& tools = fParts.tools;
  if (&button == tools.btnBold) {
    style.setFontWeight(on ? QFont::Bold : QFont::Normal);
  } else if (&button == tools.btnItalic) {
    style.setFontItalic(on);
  } else {
    style.setFontUnderline(on);
  }
  SetCurrentAttributes(style);
  Changed();
}

void TPaneFormatting::btnAlignClick(QAction& button) {
  if (Ignored()) return;
  fParts.Memo1.setAlignment(AlignmentOf(button.data().toInt()));
  Changed();
}

// Works on whole paragraphs, from the one holding the selection's start to the one holding its
// end, both included; without a selection that is the caret's paragraph. Switching on puts
// paragraphs without a list into one new shared list and leaves existing lists, numbered ones too,
// as they are. Switching off takes paragraphs out of any list and clears their left margin and
// indent.
void TPaneFormatting::btnBulletClick() {
  if (Ignored()) return;
  QTextCursor cursor = fParts.Memo1.textCursor();
  const bool on = fParts.tools.btnBullet->isChecked();
  QTextDocument& doc = *fParts.Memo1.document();
  const QTextBlock last = doc.findBlock(cursor.selectionEnd());
  // Groups the changes to all paragraphs into a single undo step.
  cursor.beginEditBlock();
  QTextList* list = nullptr;
  for (QTextBlock block = doc.findBlock(cursor.selectionStart()); block.isValid();
       block = block.next()) {
    QTextCursor at(block);
    QTextBlockFormat paragraph = block.blockFormat();
    if (on) {
      paragraph.setLeftMargin(std::max(paragraph.leftMargin(), kBulletIndentPoints));
      // The margin must be set before the paragraph joins a list: membership is part of the block
      // format, and writing this earlier copy afterwards would take the paragraph out again.
      at.setBlockFormat(paragraph);
      if (!block.textList()) {
        // The first paragraph without a list creates one; later ones join it.
        if (list) {
          list->add(block);
        } else {
          QTextListFormat bullets;
          bullets.setStyle(QTextListFormat::ListDisc);
          bullets.setIndent(0);  // the paragraph's margin holds the indent
          list = at.createList(bullets);
        }
      }
    } else {
      if (QTextList* own = block.textList()) own->remove(block);
      // Read again because `remove` rewrote the block's format: it dropped the list membership and
      // added the list's indent. Writing the older copy would put the paragraph back into the
      // list.
      paragraph = block.blockFormat();
      paragraph.setLeftMargin(0);
      paragraph.setIndent(0);
      at.setBlockFormat(paragraph);
    }
    // Tested after the work, so that the last paragraph is changed too.
    if (block == last) break;
  }
  cursor.endEditBlock();
  Changed();
}

void TPaneFormatting::cmbFontChange() {
  if (Ignored()) return;
  QComboBox& box = *fParts.tools.cmbFont;
  // Matches without regard to case, and the list's own spelling is applied: "arial" typed sets
  // "Arial".
  const int index = box.findText(box.currentText(), Qt::MatchFixedString);
  if (index < 0) {
    // A name that is no installed family: nothing changes, the box shows the caret's font.
    Memo1SelectionChange();
    return;
  }
  QTextCharFormat face;
  face.setFontFamilies({box.itemText(index)});
  SetCurrentAttributes(face);
  Changed();
}

// Runs on every edit of the text, so half-typed values arrive too. "12" and " 12 " set 12 points;
// an empty box or "12.5" is no whole number and brings up the message; "0" is dropped silently.
void TPaneFormatting::ctlFontSizeChange(const QString& text) {
  if (Ignored()) return;
  bool whole = false;
  const int points = text.trimmed().toInt(&whole);
  if (!whole) {
    fParts.dialogs.Messages().Show(
        TMsgKind::Error,
        text::ToAnsi(QStringLiteral("'%1' is not a valid integer value").arg(text)),
        TMsgButtons::Ok);
    return;
  }
  if (points < 1) return;  // the box keeps no size below one point
  QTextCharFormat size;
  size.setFontPointSize(points);
  SetCurrentAttributes(size);
  Changed();
}

// Applies only the differences between the dialog's state before and after the user worked in it,
// so a selection of mixed formats keeps whatever was not touched.
void TPaneFormatting::mnuFontClick() {
  QTextEdit& memo = fParts.Memo1;
  const QTextCharFormat shown = memo.currentCharFormat();
  TfrmFont dialog(&fParts.dialogs.Owner());
  // Attributes the text does not set itself are filled in from the document's default font, so the
  // dialog shows what the user sees.
  dialog.SetFont(shown.font().resolve(memo.document()->defaultFont()));
  const QBrush ink = shown.foreground();
  // An invalid colour stands for text with no colour of its own.
  dialog.SetColour(ink.style() == Qt::NoBrush ? QColor() : ink.color());
  // As the dialog shows it: a face that is not installed shows as the one that stands in.
  const QFont before = dialog.SelectedFont();
  const QColor beforeColour = dialog.SelectedColour();
  if (fParts.dialogs.RunPlaced(dialog) != QDialog::Accepted) return;
  // What the user changed reaches every selected character; the rest stays as each has it.
  const QFont after = dialog.SelectedFont();
  QTextCharFormat chosen;
  if (after.family() != before.family()) chosen.setFontFamilies({after.family()});
  // Going from 10 to 12 points with nothing else changed leaves `chosen` with a size alone, and
  // each selected character keeps its face, weight and colour.
  if (after.pointSizeF() != before.pointSizeF()) chosen.setFontPointSize(after.pointSizeF());
  if (after.bold() != before.bold())
    chosen.setFontWeight(after.bold() ? QFont::Bold : QFont::Normal);
  if (after.italic() != before.italic()) chosen.setFontItalic(after.italic());
  if (after.underline() != before.underline()) chosen.setFontUnderline(after.underline());
  if (after.strikeOut() != before.strikeOut()) chosen.setFontStrikeOut(after.strikeOut());
  const QColor colour = dialog.SelectedColour();
  // For no colour an empty brush is set explicitly; a merge skips unset properties, so the old
  // colour would otherwise remain.
  if (colour != beforeColour) chosen.setForeground(colour.isValid() ? QBrush(colour) : QBrush());
  SetCurrentAttributes(chosen);
}

// ---- Undo and clipboard --------------------------------------------------------

void TPaneFormatting::btnUndoClick() { fParts.Memo1.undo(); }

// A hidden pane counts as having no step, so undo does not change text the user cannot see.
bool TPaneFormatting::PaneCan(TStep step) const {
  const QTextDocument& page = *fParts.Memo1.document();
  return fParts.Memo1.isVisible() &&
         (step == TStep::Undo ? page.isUndoAvailable() : page.isRedoAvailable());
}

// A missing tree action counts as having no step.
bool TPaneFormatting::TreeCan(TStep step) const {
  const QAction* tree = step == TStep::Undo ? fParts.edit.mnuUndoTree : fParts.edit.mnuRedoTree;
  return tree && tree->isEnabled();
}

void TPaneFormatting::TakeStep(TStep step) {
  // The pane's own step while it has the focus, else the tree's; either one where the other
  // has nothing to take.
  const bool paneActive = fParts.dialogs.Owner().focusWidget() == &fParts.Memo1;
  // With steps on both sides and the focus outside the pane, this test fails and the tree's action
  // is triggered. With nothing to take in the tree, the pane steps back even without the focus.
  // With no step on either side nothing happens.
  if (PaneCan(step) && (paneActive || !TreeCan(step))) {
    step == TStep::Undo ? fParts.Memo1.undo() : fParts.Memo1.redo();
  } else if (TreeCan(step)) {
    (step == TStep::Undo ? fParts.edit.mnuUndoTree : fParts.edit.mnuRedoTree)->trigger();
  }
}

void TPaneFormatting::mnuUndoClick() { TakeStep(TStep::Undo); }

void TPaneFormatting::mnuRedoClick() { TakeStep(TStep::Redo); }

// An item is enabled exactly when `TakeStep` would find a step. No signal connected here reports
// the pane being shown or hidden, so `UpdateActions` has to run after that.
void TPaneFormatting::UpdateUndo() {
  const TEditMenuActions& edit = fParts.edit;
  if (edit.mnuUndo) edit.mnuUndo->setEnabled(PaneCan(TStep::Undo) || TreeCan(TStep::Undo));
  if (edit.mnuRedo) edit.mnuRedo->setEnabled(PaneCan(TStep::Redo) || TreeCan(TStep::Redo));
}

void TPaneFormatting::SelectAllClick() { fParts.Memo1.selectAll(); }

void TPaneFormatting::PasteClipboard() {
  if (fParts.Memo1.isReadOnly()) return;
  fParts.Memo1.paste();
  // Scrolls to the caret, which a long paste can leave outside the view.
  fParts.Memo1.ensureCursorVisible();
}

void TPaneFormatting::btnCutClick() {
  fParts.Memo1.cut();
  Changed();
}

void TPaneFormatting::btnCopyClick() { fParts.Memo1.copy(); }

void TPaneFormatting::btnPasteClick() {
  PasteClipboard();
  Changed();
}

void TPaneFormatting::mnuCutClick() { fParts.Memo1.cut(); }

void TPaneFormatting::mnuCopyClick() { fParts.Memo1.copy(); }

void TPaneFormatting::mnuPasteClick() { PasteClipboard(); }

// While the pane is hidden this changes nothing; `UpdateActions` switches the menu's Paste off in
// that case. `btnCut` is read as the sign that the pane tools are on, so its state must be set
// before this runs.
void TPaneFormatting::UpdatePasteState() {
  QTextEdit& memo = fParts.Memo1;
  if (!memo.isVisible()) return;
  const bool can = memo.canPaste();
  const TPaneToolBars& tools = fParts.tools;
  // The button is a pane tool as well: off while the pane tools are off.
  tools.btnPaste->setEnabled(can && tools.btnCut->isEnabled());
  if (fParts.edit.mnuPaste) fParts.edit.mnuPaste->setEnabled(can);
}

void TPaneFormatting::UpdateActions() {
  // The Edit menu acts on the pane only while the user sees what it changes.
  const bool shown = fParts.Memo1.isVisible();
  const TEditMenuActions& edit = fParts.edit;
  for (QAction* action : {edit.mnuCut, edit.mnuCopy, edit.mnuSelectAll, edit.mnuFont})
    if (action) action->setEnabled(shown);
  UpdateUndo();
  // Done here because `UpdatePasteState` returns early for a hidden pane and would leave the item
  // as it was.
  if (!shown && edit.mnuPaste) edit.mnuPaste->setEnabled(false);
  UpdatePasteState();
  UpdateCaretStatus();
}

// ---- Following the caret --------------------------------------------------------------

void TPaneFormatting::Memo1SelectionChange() {
  // Setting the size box below changes its text, which calls `ctlFontSizeChange`. Without the
  // flag, text of 10.5 points would show as 11 and be rewritten at 11 just because the caret
  // passed over it. The rollback restores the earlier value, so a nested call does not clear the
  // flag too soon.
  QScopedValueRollback updating(fUpdatingToolbar, true);
  QTextEdit& memo = fParts.Memo1;
  const QTextCharFormat format = memo.currentCharFormat();
  const QFont font = format.font().resolve(memo.document()->defaultFont());
  const TPaneToolBars& tools = fParts.tools;
  tools.btnBold->setChecked(font.bold());
  tools.btnItalic->setChecked(font.italic());
  tools.btnUnderline->setChecked(font.underline());
  const QTextCursor cursor = memo.textCursor();
  tools.btnBullet->setChecked(IsBullet(cursor.currentList()));
  // A font sized in pixels reports -1 points; the floor of 1 keeps the box at a valid size.
  tools.ctlFontSize->setValue(std::max(1, static_cast<int>(std::lround(font.pointSizeF()))));
  QComboBox& box = *tools.cmbFont;
  // A face that is not installed has no entry, but its name is still shown. The text is set after
  // the index because choosing an index replaces the text.
  const int index = box.findText(font.family(), Qt::MatchFixedString);
  if (index >= 0) box.setCurrentIndex(index);
  box.setEditText(font.family());
  AlignmentButton(tools, cursor.blockFormat().alignment())->setChecked(true);
  UpdateCaretStatus();
}

// Shows the line and column of the selection's start, counting lines as wrapped on screen. If two
// earlier paragraphs take 3 and 1 lines and the position is on the second line of the third,
// `line` is 3 + 1 + 1 = 5 and is shown as 6.
void TPaneFormatting::UpdateCaretStatus() {
  const QTextEdit& memo = fParts.Memo1;
  if (!memo.isVisible()) {
    fParts.caretStatus.clear();
    return;
  }
  const int start = memo.textCursor().selectionStart();
  const QTextDocument& doc = *memo.document();
  const QTextBlock block = doc.findBlock(start);
  int line = 0;
  // A paragraph not yet laid out reports no lines and is counted as one.
  for (QTextBlock before = doc.begin(); before.isValid() && before != block; before = before.next())
    line += std::max(1, before.layout()->lineCount());
  int lineStart = block.position();
  if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
    // Held at 0 or above because it is used as an index into the layout's lines below.
    const int inBlock =
        std::max(0, layout->lineForTextPosition(start - block.position()).lineNumber());
    line += inBlock;
    lineStart += layout->lineAt(inBlock).textStart();
  }
  fParts.caretStatus.setText(
      QString::asprintf("Line: %3d   Col: %3d", line + 1, start - lineStart + 1));
}

void TPaneFormatting::FillFontList() {
  QStringList families = QFontDatabase::families();
  families.removeDuplicates();
  // Ignoring case keeps names in dictionary order; a plain comparison would put "Zapf" before
  // "arial".
  std::sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  QComboBox& box = *fParts.tools.cmbFont;
  // Refilling changes the box's text but does not emit `activated`, so `cmbFontChange` does not
  // run; the selection's face shows again at the next `Memo1SelectionChange`.
  box.clear();
  box.addItems(families);
}

}  // namespace nv
