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

#include "app/TfrmDocView.h"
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

TPaneBinding::TPaneBinding(TfrmDocView& window)
    : QObject(&window),
      fWindow(window),
      fTools(CreatePaneToolBars(*window.fPaneHost)),
      mnuHideText(window.findChild<QAction*>(QStringLiteral("mnuHideText"))),
      mnuToggleMemo(window.findChild<QAction*>(QStringLiteral("mnuToggleMemo"))),
      mnuUndo(window.findChild<QAction*>(QStringLiteral("mnuUndo"))) {
  setObjectName(QStringLiteral("PaneBinding"));
  mnuHideText->setCheckable(true);
  mnuHideText->setChecked(false);
  connect(mnuHideText, &QAction::triggered, this, &TPaneBinding::mnuHideTextClick);
  connect(mnuToggleMemo, &QAction::triggered, this, &TPaneBinding::mnuToggleMemoClick);
  auto* popup = window.findChild<QMenu*>(QStringLiteral("TVPopup"));
  connect(popup, &QMenu::aboutToShow, this, &TPaneBinding::TVPopupPopup);

  window.Memo1->installEventFilter(this);
  window.Memo1->viewport()->installEventFilter(this);
  connect(window.Memo1, &QTextEdit::textChanged, this, &TPaneBinding::Memo1Change);
  window.fTree.AddObserver(this);
  DisablePaneTools();
}

TPaneBinding::~TPaneBinding() { fWindow.fTree.RemoveObserver(this); }

TPage* TPaneBinding::CurrentPage() const { return fWindow.fCurrentPage; }

bool TPaneBinding::PaneIsActive() const { return fWindow.focusWidget() == fWindow.Memo1; }

// ---- Commit and fill ------------------------------------------------------------------

void TPaneBinding::CommitPage() {
  TPage* page = fWindow.fCurrentPage;
  if (!page) return;
  page->SetText(editor::DocumentToRtf(*fWindow.Memo1->document()));
  fWindow.fCurrentPage = nullptr;
  fEdited = false;
}

bool TPaneBinding::MustCommit() const { return PaneIsActive() || fEdited; }

void TPaneBinding::ShowPage(TPage* page) {
  if (MustCommit()) CommitPage();
  if (page) {
    FillPane(*page);
  } else {
    // An item without a page: nothing to show and nowhere to keep what is typed.
    EmptyPane();
    fWindow.Memo1->setReadOnly(true);
  }
}

void TPaneBinding::FillPane(TPage& page) {
  QTextEdit* memo = fWindow.Memo1;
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
  QTextEdit* memo = fWindow.Memo1;
  fFilling = true;
  fShownPage = nullptr;
  memo->clear();
  memo->document()->clearUndoRedoStacks();
  Memo1Change();
  fFilling = false;
  fEdited = false;
  fWindow.fCurrentPage = nullptr;
}

void TPaneBinding::MakeIdle() {
  EmptyPane();
  fWindow.Memo1->setEnabled(false);
  fWindow.Memo1->setVisible(false);
  DisablePaneTools();
}

void TPaneBinding::UpdatePane() {
  if (fWindow.TV1->isHidden()) return;
  TDocNode* node = fWindow.fTree.Selected();
  if (!node) return;
  if (!node->IsProject()) {
    if (fWindow.fMemoHidden) return;
    fWindow.Memo1->setEnabled(true);
    fWindow.Memo1->setVisible(true);
    EnablePaneTools();
    ShowPage(node->Page());
  } else {
    if (MustCommit()) CommitPage();
    MakeIdle();
  }
}

void TPaneBinding::PaneAfterDelete() {
  EmptyPane();
  if (fWindow.fTree.Selected()) {
    UpdatePane();
  } else {
    MakeIdle();
  }
}

// ---- Pane tools -----------------------------------------------------------------------

void TPaneBinding::SetPaneToolsEnabled(bool enabled) {
  for (QObject* tool : fTools.tools) SetEnabled(tool, enabled);
}

void TPaneBinding::EnablePaneTools() { SetPaneToolsEnabled(true); }

void TPaneBinding::DisablePaneTools() { SetPaneToolsEnabled(false); }

// ---- Events ---------------------------------------------------------------------------

void TPaneBinding::SelectionChanged(TDocNode* selected) { TV1Change(selected); }

void TPaneBinding::NodeLeaving(TDocNode* node) {
  if (!node->Page()) return;
  if (node->Page() == fWindow.fCurrentPage) fWindow.fCurrentPage = nullptr;
  if (node->Page() == fShownPage) fShownPage = nullptr;
}

void TPaneBinding::TV1Change(TDocNode*) { UpdatePane(); }

void TPaneBinding::Memo1Enter() { fWindow.fCurrentPage = fShownPage; }

void TPaneBinding::Memo1Change() {
  fTools.btnUndo->setEnabled(fWindow.Memo1->document()->isUndoAvailable());
  if (mnuUndo) mnuUndo->setEnabled(fTools.btnUndo->isEnabled());
  fWindow.fCurrentPage = fShownPage;
  // An edit from the keyboard or the mouse while the pane holds the focus.
  if (!fFilling && PaneIsActive()) fEdited = true;
}

void TPaneBinding::Memo1Exit() { CommitPage(); }

void TPaneBinding::Memo1KeyPress() { fWindow.SetModified(true); }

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
  if (watched == fWindow.Memo1->viewport() && event->type() == QEvent::Drop && !fDropping &&
      !fWindow.Memo1->isReadOnly()) {
    // A drop edits the pane whichever control holds the focus: like a paste from the pop-up
    // menu it marks the document modified and reaches the page at once.
    fDropping = true;
    QCoreApplication::sendEvent(watched, event);  // the pane inserts the text
    fDropping = false;
    if (event->isAccepted()) {
      fWindow.SetModified(true);
      CommitPage();
    }
    return true;
  }
  if (watched == fWindow.Memo1) {
    switch (event->type()) {
      case QEvent::FocusIn:
        if (WithinWindow(static_cast<QFocusEvent*>(event)->reason())) Memo1Enter();
        break;
      case QEvent::FocusOut:
        if (WithinWindow(static_cast<QFocusEvent*>(event)->reason())) Memo1Exit();
        break;
      case QEvent::KeyPress:
        if (!fWindow.Memo1->isReadOnly() && ProducesCharacter(*static_cast<QKeyEvent*>(event)))
          Memo1KeyPress();
        break;
      case QEvent::InputMethod:
        // Characters composed by an input method come without key presses of their own.
        if (!fWindow.Memo1->isReadOnly() &&
            !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
          Memo1KeyPress();
        break;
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
    fWindow.Memo1->setVisible(false);
  } else {
    fWindow.Memo1->setVisible(true);
  }
}

void TPaneBinding::mnuToggleMemoClick() {
  if (!fWindow.fMemoHidden) {
    fWindow.fMemoHidden = true;
    if (MustCommit()) CommitPage();
    fWindow.Memo1->setVisible(false);
    mnuToggleMemo->setText(kShowText);
    fWindow.fStatusPanels[3]->setText(kMemoHidden);
    DisablePaneTools();
  } else {
    fWindow.fMemoHidden = false;
    const TDocNode* node = fWindow.fTree.Selected();
    if (node && !node->IsProject()) {
      fWindow.Memo1->setVisible(true);
      UpdatePane();
    }
    mnuToggleMemo->setText(kHideText);
    fWindow.fStatusPanels[3]->setText(QString());
  }
}

void TPaneBinding::TVPopupPopup() {
  if (fWindow.Memo1->isHidden()) mnuHideText->setText(QStringLiteral("Show Text"));
}

}  // namespace nv
