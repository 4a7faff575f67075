// The two tool bars above the page pane: "Memo Toolbar" (RTFTBar) and "Memo Format Bar"
// (MemoFormatBar), with the sixteen pane tools and btnUndo. Each control carries its
// object name and hint; the formatting, clipboard, print and import/export subsystems are
// handed the controls themselves and connect the commands behind them.
#pragma once

#include <QObject>
#include <array>

class QAction;
class QComboBox;
class QMainWindow;
class QSpinBox;
class QToolBar;

namespace nv {

struct TPaneToolBars {
  // "Memo Toolbar", left to right
  QAction* btnOpenMemo = nullptr;
  QAction* btnMemoSave = nullptr;
  QAction* btnPrint = nullptr;
  QAction* btnUndo = nullptr;
  QAction* btnLeft = nullptr;
  QAction* btnCentre = nullptr;
  QAction* btnRight = nullptr;
  QAction* btnBold = nullptr;
  QAction* btnItalic = nullptr;
  QAction* btnUnderline = nullptr;
  QAction* btnBullet = nullptr;
  QAction* btnDateStamp = nullptr;
  // "Memo Format Bar", left to right
  QComboBox* cmbFont = nullptr;
  QSpinBox* ctlFontSize = nullptr;
  QAction* btnCut = nullptr;
  QAction* btnCopy = nullptr;
  QAction* btnPaste = nullptr;
  QToolBar* RTFTBar = nullptr;
  QToolBar* MemoFormatBar = nullptr;

  // The sixteen pane tools, every control above but btnUndo, in their enabling order.
  std::array<QObject*, 16> Tools() const;
};

// Adds both tool bars to `host`, the first above the second.
TPaneToolBars CreatePaneToolBars(QMainWindow& host);

}  // namespace nv
