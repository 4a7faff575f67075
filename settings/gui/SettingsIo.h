// Loading and storing the settings of a run in the registry store: every value with its
// default, the read units and the order of writing.
#pragma once

#include <QString>
#include <stdexcept>

#include "settings/gui/TViewSettings.h"

namespace nv {

class TRegistryStore;

namespace settings_keys {
inline constexpr const char* kMain = "SOFTWARE\\Tarrowby\\Norvane";
inline constexpr const char* kRecent = "SOFTWARE\\Tarrowby\\Norvane\\Recent";
inline constexpr const char* kFiles = "SOFTWARE\\Tarrowby\\Norvane\\Recent\\Files";
inline constexpr const char* kToolbars = "SOFTWARE\\Tarrowby\\Norvane\\Toolbars";
}  // namespace settings_keys

// A value that could not be written: "Failed to set data for '<value name>'".
class TSettingsWriteError : public std::runtime_error {
 public:
  explicit TSettingsWriteError(const std::string& name)
      : std::runtime_error("Failed to set data for '" + name + "'") {}
};

// Where the main window stands when the settings are stored (its actual placement, not the
// fields that were read at start).
struct TWindowPlacement {
  int left = 0, top = 0, width = 0, height = 0, treeWidth = 0;
};

// Reads every value into `settings`; a value that cannot be read takes its default, a unit
// that fails anywhere gives each of its fields the default. Creates the main, Recent and
// Toolbars keys where they are missing.
void LoadSettings(TRegistryStore& store, TViewSettings& settings);

// Writes every value of the main and Recent keys, in order, with the window's actual
// placement. Throws TSettingsWriteError at the first value that cannot be written; the values
// before it are written.
void SaveSettings(TRegistryStore& store, const TViewSettings& settings,
                  const TWindowPlacement& placement);

// Texts of the store and QString: paths as the system's bytes, other texts by the text rule
// (UTF-8 is written).
QString PathFromStore(const std::string& bytes);
std::string PathToStore(const QString& path);
QString TextFromStore(const std::string& bytes);
std::string TextToStore(const QString& text);

}  // namespace nv
