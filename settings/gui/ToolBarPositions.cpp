/*
 * Turns the layout of the tool bars in two main windows into stored text values and back. Save
 * reads the widgets through PositionOf and writes the result bar by bar; Load starts from the same
 * PositionOf, lays the stored values over it and hands the whole batch to Apply, which floats or
 * docks the bars. Both directions share kDocks for the dock names and three dynamic properties on
 * the bar for its floating geometry. Create a TToolBarDocks after the pane's bars, because its
 * constructor restricts the ones it finds at that moment.
 */
#include "settings/gui/ToolBarPositions.h"

#include <QMainWindow>
#include <QToolBar>
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "settings/gui/SettingsIo.h"
#include "settings/store/TRegistryStore.h"

namespace nv {
namespace {

struct TDock {
  const char* name;
  bool pane;  // in the page pane's window, else in the main window
  Qt::ToolBarArea area;
};

// The pane has no entry for its right area, in step with the constructor, which takes that area
// away from the pane's bars. PositionOf leaves dockedTo empty for an area without an entry.
constexpr TDock kDocks[] = {
    {"Dock971", false, Qt::TopToolBarArea},  {"Dock972", false, Qt::BottomToolBarArea},
    {"Dock973", false, Qt::LeftToolBarArea}, {"Dock974", false, Qt::RightToolBarArea},
    {"Dock975", true, Qt::TopToolBarArea},   {"Dock976", true, Qt::BottomToolBarArea},
    {"Dock977", true, Qt::LeftToolBarArea}};

// Floating geometry kept on the bar while it is docked, as the tool bar keeps it.
constexpr const char* kFloatLeft = "nvFloatLeft";
constexpr const char* kFloatTop = "nvFloatTop";
// Holds a width, not a coordinate: PositionOf fills it from bar.width() and Apply passes it to
// resize().
constexpr const char* kFloatRightX = "nvFloatRightX";

// Decides which coordinate tells the lines apart: in a top or bottom area lines are stacked along
// y and bars follow each other along x, in a side area the other way round.
bool Horizontal(Qt::ToolBarArea area) {
  return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
}

// Decimal digits, or "0x" and hexadecimal ones.
std::optional<int> ReadNumber(const std::string& text) {
  std::string_view digits = text;
  int base = 10;
  // "0x1F" loses its prefix and gives 31. A bare "0x" is too short for this branch, stays decimal
  // and fails below, as parsing stops at the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  int value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // The whole text must be one number that fits an int: "12px" stops early and "0xFFFFFFFF" is out
  // of range, so both give nullopt. A leading minus is accepted, as window coordinates can be
  // negative.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

TToolBarDocks::TToolBarDocks(QMainWindow& main, QMainWindow& pane) : fMain(main), fPane(pane) {
  for (QToolBar* bar : pane.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    bar->setAllowedAreas(bar->allowedAreas() & ~Qt::RightToolBarArea);
  }
}

TToolBarPosition TToolBarDocks::PositionOf(const QToolBar& bar) const {
  TToolBarPosition p;
  // isHidden() looks at the bar's own state, so a bar in a window that is not on screen yet still
  // counts as visible; isVisible() would say no.
  p.visible = !bar.isHidden();
  p.floatLeft = bar.property(kFloatLeft).toInt();
  p.floatTop = bar.property(kFloatTop).toInt();
  p.floatRightX = bar.property(kFloatRightX).toInt();
  if (bar.isFloating()) {
    p.dockedTo = QStringLiteral("+");
    p.floatLeft = bar.x();
    p.floatTop = bar.y();
    p.floatRightX = bar.width();
    return p;
  }
  auto* window = qobject_cast<QMainWindow*>(bar.parentWidget());
  // dockedTo stays empty here, which makes Apply leave the bar where it is and set just its
  // visibility and floating geometry.
  if (!window || !bar.isMovable()) return p;
  const Qt::ToolBarArea area = window->toolBarArea(&bar);
  for (const TDock& dock : kDocks) {
    if ((dock.pane ? &fPane : &fMain) == window && dock.area == area) {
      p.dockedTo = QString::fromLatin1(dock.name);
    }
  }
  // Lines of the area, counted from its top (or left) side.
  const bool horizontal = Horizontal(area);
  // The distinct y (or x) values of the area's bars, in ascending order, are its lines: bars at y
  // 0, 0 and 26 give {0, 26}, and the bar at 26 gets row 1. The bar itself is among them, so the
  // find below succeeds.
  std::set<int> lines;
  for (QToolBar* other : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    if (!other->isFloating() && window->toolBarArea(other) == area) {
      lines.insert(horizontal ? other->y() : other->x());
    }
  }
  const int line = horizontal ? bar.y() : bar.x();
  p.dockRow = static_cast<int>(std::distance(lines.begin(), lines.find(line)));
  p.dockPos = horizontal ? bar.x() : bar.y();
  return p;
}

void TToolBarDocks::Apply(
    const std::vector<std::pair<QToolBar*, TToolBarPosition>>& positions) const {
  // Docked bars, by window and area, in the order of their rows and positions.
  std::map<std::pair<QMainWindow*, Qt::ToolBarArea>,
           std::vector<std::pair<QToolBar*, TToolBarPosition>>>
      docked;
  // Floating bars are placed at once; docked ones are collected first, because their order depends
  // on the other bars of the same area.
  for (const auto& [bar, p] : positions) {
    bar->setProperty(kFloatLeft, p.floatLeft);
    bar->setProperty(kFloatTop, p.floatTop);
    bar->setProperty(kFloatRightX, p.floatRightX);
    auto* window = qobject_cast<QMainWindow*>(bar->parentWidget());
    if (p.dockedTo == QLatin1String("+")) {
      bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
      bar->move(p.floatLeft, p.floatTop);
      bar->resize(p.floatRightX > 0 ? p.floatRightX : bar->sizeHint().width(),
                  bar->sizeHint().height());
    } else if (window) {
      for (const TDock& dock : kDocks) {
        const bool allowed = bar->isMovable() && bar->isAreaAllowed(dock.area);
        if (p.dockedTo == QLatin1String(dock.name) && (dock.pane ? &fPane : &fMain) == window &&
            allowed) {
          docked[{window, dock.area}].emplace_back(bar, p);
        }
      }
    }
    // Has to follow setWindowFlags(), which hides the widget.
    bar->setVisible(p.visible);
  }
  for (auto& [where, bars] : docked) {
    std::stable_sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) {
      return std::pair(a.second.dockRow, a.second.dockPos) <
             std::pair(b.second.dockRow, b.second.dockPos);
    });
    auto [window, area] = where;
    for (size_t i = 0; i < bars.size(); ++i) {
      QToolBar* bar = bars[i].first;
      if (bar->isFloating()) bar->setWindowFlags(Qt::Widget);
      window->removeToolBarBreak(bar);
      // A bar is added after those already in the area, so walking the sorted list rebuilds the
      // order. dockPos serves for sorting alone; the pixel offset itself is not restored.
      window->addToolBar(area, bar);
      // Rows count by difference, not by value: rows 0, 0 and 2 give a single break, before the
      // third bar.
      if (i > 0 && bars[i].second.dockRow != bars[i - 1].second.dockRow) {
        window->insertToolBarBreak(bar);
      }
      bar->setVisible(bars[i].second.visible);
    }
  }
}

void TToolBarDocks::Load(const TRegistryStore& store, const std::vector<QToolBar*>& bars) const {
  std::vector<std::pair<QToolBar*, TToolBarPosition>> positions;
  for (QToolBar* bar : bars) {
    const std::string key =
        std::string(settings_keys::kToolbars) + '\\' + bar->objectName().toStdString();
    auto text = [&](const char* name) { return store.ReadString(key, name).value_or(""); };
    if (text("Rev") != "2") continue;
    TToolBarPosition p = PositionOf(*bar);
    auto number = [&](const char* name, int& field) {
      if (const auto value = ReadNumber(text(name))) field = *value;
    };
    int visible = p.visible ? 1 : 0;
    number("Visible", visible);
    p.visible = visible != 0;
    // Unlike the numbers, the dock does not fall back on the position in force when its value is
    // absent.
    p.dockedTo = TextFromStore(text("DockedTo"));
    number("DockRow", p.dockRow);
    number("DockPos", p.dockPos);
    number("FloatLeft", p.floatLeft);
    number("FloatTop", p.floatTop);
    number("FloatRightX", p.floatRightX);
    positions.emplace_back(bar, p);
  }
  // One call for the whole batch, so that bars sharing an area are sorted against each other.
  Apply(positions);
}

bool TToolBarDocks::Save(TRegistryStore& store, const std::vector<QToolBar*>& bars,
                         std::string* failed) const {
  for (QToolBar* bar : bars) {
    const std::string key =
        std::string(settings_keys::kToolbars) + '\\' + bar->objectName().toStdString();
    const TToolBarPosition p = PositionOf(*bar);
    const std::pair<const char*, std::string> values[] = {
        {"Rev", "2"},
        {"Visible", p.visible ? "1" : "0"},
        {"DockedTo", TextToStore(p.dockedTo)},
        {"DockRow", std::to_string(p.dockRow)},
        {"DockPos", std::to_string(p.dockPos)},
        {"FloatLeft", std::to_string(p.floatLeft)},
        {"FloatTop", std::to_string(p.floatTop)},
        {"FloatRightX", std::to_string(p.floatRightX)}};
    for (const auto& [name, value] : values) {
      // Stops at the first failure; values written before it stay in the store. `failed` must not
      // be null, and it gets the value's name without the bar's.
      if (!store.WriteString(key, name, value)) {
        *failed = name;
        return false;
      }
    }
  }
  return true;
}

}  // namespace nv
