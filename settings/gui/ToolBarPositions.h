// The stored positions of the tool bars: one key per tool bar, named after it, with seven
// text values (Rev, Visible, DockedTo, DockRow, DockPos, FloatLeft, FloatTop, FloatRightX).
//
// "DockedTo" names a tool bar area of the window that holds the bar: the main window's top,
// bottom, left and right areas are Dock971 to Dock974, the page pane's top, bottom and left
// areas Dock975 to Dock977 (its right area is not offered to its bars); "+" is a floating bar.
// "DockRow" is the bar's line within its area, "DockPos" its offset along the line in pixels.
#pragma once

#include <QString>
#include <vector>

class QMainWindow;
class QToolBar;

namespace nv {

class TRegistryStore;

struct TToolBarPosition {
  bool visible = true;
  QString dockedTo;  // a dock name, "+" or empty
  int dockRow = 0, dockPos = 0;
  int floatLeft = 0, floatTop = 0, floatRightX = 0;
  bool operator==(const TToolBarPosition&) const = default;
};

class TToolBarDocks {
 public:
  // `main` and `pane` hold the tool bars; the pane's bars are kept out of its right area.
  TToolBarDocks(QMainWindow& main, QMainWindow& pane);

  TToolBarPosition PositionOf(const QToolBar& bar) const;
  // Applies the positions to the bars, each docked in the dock it names when that dock
  // belongs to the bar's window; the bars of one area are laid out by row, then position.
  void Apply(const std::vector<std::pair<QToolBar*, TToolBarPosition>>& positions) const;

  // Reads the keys of `bars` (a key whose Rev is not 2 is skipped; an unreadable number
  // leaves the value in force) and applies them.
  void Load(const TRegistryStore& store, const std::vector<QToolBar*>& bars) const;
  // Writes the key of every bar. False when a value could not be written; `failed` names it.
  bool Save(TRegistryStore& store, const std::vector<QToolBar*>& bars, std::string* failed) const;

 private:
  QMainWindow& fMain;
  QMainWindow& fPane;
};

}  // namespace nv
