// The two tool bars above the page pane: "Memo Toolbar" (RTFTBar) and "Memo Format Bar"
// (MemoFormatBar), with the sixteen pane tools and btnUndo. Each control carries its
// object name and hint; the commands behind them are connected by the formatting,
// clipboard and import/export subsystems.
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
  // The sixteen pane tools in their enabling order (QActions and QWidgets).
  std::array<QObject*, 16> tools{};
  QAction* btnUndo = nullptr;
  QComboBox* cmbFont = nullptr;
  QSpinBox* ctlFontSize = nullptr;
  QToolBar* RTFTBar = nullptr;
  QToolBar* MemoFormatBar = nullptr;
};

// Adds both tool bars to `host`, the first above the second.
TPaneToolBars CreatePaneToolBars(QMainWindow& host);

// Object names of the pane tools in their enabling order.
extern const std::array<const char*, 16> kPaneToolNames;

}  // namespace nv
