#include "editor/gui/TPaneBinding.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include "editor/gui/RichTextDocument.h"

namespace nv {
namespace {

const QString kHideText = QStringLiteral("&Hide Text");
const QString kShowText = QStringLiteral("&Show Text");
const QString kMemoHidden = QStringLiteral("Memo Hidden");

void SetEnabled(QObject* tool, bool enabled) {
  if (auto* action = qobject_cast<QAction*>(tool)) {
    action->setEnabled(enabled);
  } else if (auto* widget = qobject_cast<QWidget*>(tool)) {
    widget->setEnabled(enabled);
  }
}

// Focus that moves between the window's own controls; not a dialog, another window, a
// pop-up menu or the menu bar taking it for a while.
bool WithinWindow(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
         reason != Qt::MenuBarFocusReason;
}

}  // namespace

TPaneBinding::TPaneBinding(TPaneParts parts, const TCommandRouter& router)
    : QObject(&parts.window), fParts(std::move(parts)) {
  setObjectName(QStringLiteral("PaneBinding"));
  fParts.mnuHideText->setCheckable(true);
  fParts.mnuHideText->setChecked(false);
  router.RouteChecked(fParts.mnuHideText, [this](bool checked) { mnuHideTextClick(checked); });
  router.Route(fParts.mnuToggleMemo, [this] { mnuToggleMemoClick(); });
  connect(&fParts.TVPopup, &QMenu::aboutToShow, this, &TPaneBinding::TVPopupPopup);

  fParts.Memo1.installEventFilter(this);
  fParts.Memo1.viewport()->installEventFilter(this);
  connect(&fParts.Memo1, &QTextEdit::textChanged, this, &TPaneBinding::Memo1Change);
  fParts.tree.AddObserver(this);
  DisablePaneTools();
}

TPaneBinding::~TPaneBinding() { fParts.tree.RemoveObserver(this); }

TPage* TPaneBinding::CurrentPage() const { return fCurrentPage; }

bool TPaneBinding::PaneIsActive() const { return fParts.window.focusWidget() == &fParts.Memo1; }

// ---- Commit and fill ------------------------------------------------------------------

void TPaneBinding::CommitPage() {
  TPage* page = fCurrentPage;
  if (!page) return;
  page->SetText(editor::DocumentToRtf(*fParts.Memo1.document()));
  fCurrentPage = nullptr;
  fEdited = false;
}

void TPaneBinding::TakeInPendingText() {
  if (MustCommit()) CommitPage();
}

void TPaneBinding::Unbind() { fCurrentPage = nullptr; }

void TPaneBinding::Reset() {
  DisablePaneTools();
  fParts.Memo1.clear();
  fParts.Memo1.hide();
}

bool TPaneBinding::MustCommit() const { return fEdited; }

void TPaneBinding::ShowPage(TPage* page) {
  if (MustCommit()) CommitPage();
  if (page) {
    FillPane(*page);
  } else {
    // An item without a page: nothing to show and nowhere to keep what is typed.
    EmptyPane();
    fParts.Memo1.setReadOnly(true);
  }
}

void TPaneBinding::FillPane(TPage& page) {
  QTextEdit* memo = &fParts.Memo1;
  memo->setReadOnly(false);
  fFilling = true;
  fShownPage = &page;
  editor::FillDocumentFromPage(*memo->document(), page.Text());
  // The fill is the pane's change: bind, and show that nothing can be undone.
  Memo1Change();
  fFilling = false;
  fEdited = false;
}

void TPaneBinding::EmptyPane() {
  QTextEdit* memo = &fParts.Memo1;
  fFilling = true;
  fShownPage = nullptr;
  memo->clear();
  memo->document()->clearUndoRedoStacks();
  Memo1Change();
  fFilling = false;
  fEdited = false;
  fCurrentPage = nullptr;
}

void TPaneBinding::MakeIdle() {
  EmptyPane();
  fParts.Memo1.setEnabled(false);
  fParts.Memo1.setVisible(false);
  DisablePaneTools();
}

void TPaneBinding::UpdatePane() {
  if (fParts.TV1.isHidden()) return;
  TDocNode* node = fParts.tree.Selected();
  if (!node) return;
  if (!node->IsProject()) {
    if (fParts.fMemoHidden) return;
    fParts.Memo1.setEnabled(true);
    fParts.Memo1.setVisible(true);
    EnablePaneTools();
    ShowPage(node->Page());
  } else {
    if (MustCommit()) CommitPage();
    MakeIdle();
  }
}

void TPaneBinding::PaneAfterDelete() {
  EmptyPane();
  if (fParts.tree.Selected()) {
    UpdatePane();
  } else {
    MakeIdle();
  }
}

// ---- Pane tools -----------------------------------------------------------------------

void TPaneBinding::SetPaneToolsEnabled(bool enabled) {
  fToolsEnabled = enabled;
  if (fParts.actionsChanged) fParts.actionsChanged();
}

void TPaneBinding::UpdateActions() {
  for (QObject* tool : fParts.tools.Tools()) SetEnabled(tool, fToolsEnabled);
  const bool undo = fParts.Memo1.document()->isUndoAvailable();
  fParts.tools.btnUndo->setEnabled(undo);
  if (fParts.mnuUndo) fParts.mnuUndo->setEnabled(undo);
}

void TPaneBinding::EnablePaneTools() { SetPaneToolsEnabled(true); }

void TPaneBinding::DisablePaneTools() { SetPaneToolsEnabled(false); }

// ---- Events ---------------------------------------------------------------------------

void TPaneBinding::SelectionChanged(TDocNode* selected) { TV1Change(selected); }

void TPaneBinding::NodeLeaving(TDocNode* node) {
  if (!node->Page()) return;
  if (node->Page() == fCurrentPage) fCurrentPage = nullptr;
  if (node->Page() == fShownPage) fShownPage = nullptr;
}

void TPaneBinding::TV1Change(TDocNode*) { UpdatePane(); }

void TPaneBinding::Memo1Enter() { fCurrentPage = fShownPage; }

void TPaneBinding::Memo1Change() {
  if (fParts.actionsChanged) fParts.actionsChanged();
  fCurrentPage = fShownPage;
  // Every change of a shown page's text that the binding did not make itself is an edit,
  // whatever made it: typing, the Delete key, the pop-up menu's Paste, Delete or Undo, a drop.
  if (!fFilling && !fComposing && fShownPage && !fParts.Memo1.isReadOnly()) {
    fEdited = true;
    fParts.markModified();
  }
}

void TPaneBinding::Memo1Exit() { TakeInPendingText(); }

void TPaneBinding::Memo1KeyPress() { fParts.markModified(); }

bool TPaneBinding::ProducesCharacter(const QKeyEvent& event) {
  const int key = event.key();
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return true;
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Menu:
    case Qt::Key_Pause:
    case Qt::Key_Print:
    case Qt::Key_SysReq:
    case Qt::Key_Clear:
      return false;
    default:
      break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return false;
  if (event.modifiers() & Qt::ControlModifier) {
    // Ctrl with a letter or one of @ [ \ ] ^ _ is a control character.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_At ||
        (key >= Qt::Key_BracketLeft && key <= Qt::Key_Underscore))
      return true;
  }
  return !event.text().isEmpty();
}

bool TPaneBinding::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fParts.Memo1.viewport() && event->type() == QEvent::Drop && !fDropping &&
      !fParts.Memo1.isReadOnly()) {
    // A drop edits the pane whichever control holds the focus: like a paste from the pop-up
    // menu it marks the document modified and reaches the page at once.
    fDropping = true;
    QCoreApplication::sendEvent(watched, event);  // the pane inserts the text
    fDropping = false;
    if (event->isAccepted()) {
      fParts.markModified();
      CommitPage();
    }
    return true;
  }
  if (watched == &fParts.Memo1) {
    switch (event->type()) {
      case QEvent::FocusIn:
        if (WithinWindow(static_cast<QFocusEvent*>(event)->reason())) Memo1Enter();
        break;
      case QEvent::FocusOut:
        if (WithinWindow(static_cast<QFocusEvent*>(event)->reason())) Memo1Exit();
        break;
      case QEvent::KeyPress:
        if (!fParts.Memo1.isReadOnly() && ProducesCharacter(*static_cast<QKeyEvent*>(event)))
          Memo1KeyPress();
        break;
      case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        // Characters composed by an input method come without key presses of their own.
        if (!fParts.Memo1.isReadOnly() && !input->commitString().isEmpty()) Memo1KeyPress();
        if (!fComposing && input->commitString().isEmpty() && input->replacementLength() == 0) {
          // Text still being composed is shown, not yet part of the page: no edit.
          fComposing = true;
          QCoreApplication::sendEvent(watched, event);
          fComposing = false;
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- Hide Text ------------------------------------------------------------------------

void TPaneBinding::mnuHideTextClick(bool checked) {
  // The action has already flipped its check mark.
  if (checked) {
    if (MustCommit()) CommitPage();
    fParts.Memo1.setVisible(false);
  } else {
    fParts.Memo1.setVisible(true);
  }
}

void TPaneBinding::mnuToggleMemoClick() {
  if (!fParts.fMemoHidden) {
    fParts.fMemoHidden = true;
    if (MustCommit()) CommitPage();
    fParts.Memo1.setVisible(false);
    fParts.mnuToggleMemo->setText(kShowText);
    fParts.memoStatus.setText(kMemoHidden);
    DisablePaneTools();
  } else {
    fParts.fMemoHidden = false;
    const TDocNode* node = fParts.tree.Selected();
    if (node && !node->IsProject()) {
      fParts.Memo1.setVisible(true);
      UpdatePane();
    }
    fParts.mnuToggleMemo->setText(kHideText);
    fParts.memoStatus.setText(QString());
  }
}

void TPaneBinding::TVPopupPopup() {
  if (fParts.Memo1.isHidden()) fParts.mnuHideText->setText(QStringLiteral("Show Text"));
}

}  // namespace nv
