// The one file that holds the settings, and the only place that touches it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nv {

class TSettingsFile {
 public:
  virtual ~TSettingsFile() = default;
  // The file's bytes, or none when there is no file. Sets `error` (and returns none) when
  // the file exists but cannot be read.
  virtual std::optional<std::string> Read(std::string* error) = 0;
  // Puts `bytes` in place of the file so that a crash leaves either the old or the new file
  // whole. False, with `error` set, when it could not; the old file is then unchanged.
  virtual bool Replace(std::string_view bytes, std::string* error) = 0;
  // Keeps `bytes` beside the file, for a file that is about to be rewritten without the
  // parts that could not be read.
  virtual void KeepDamaged(std::string_view bytes) = 0;
  // Names the file in messages.
  virtual std::string Name() const = 0;
};

// The file at a path of the system, replaced through a temporary file beside it.
class TPosixSettingsFile final : public TSettingsFile {
 public:
  explicit TPosixSettingsFile(std::string path) : fPath(std::move(path)) {}
  std::optional<std::string> Read(std::string* error) override;
  bool Replace(std::string_view bytes, std::string* error) override;
  void KeepDamaged(std::string_view bytes) override;
  std::string Name() const override { return fPath; }

  // Files larger than this are not read as settings.
  static constexpr size_t kMaxSize = 4 << 20;

 private:
  std::string fPath;
};

// $XDG_CONFIG_HOME/Tarrowby/Norvane.conf, where a missing or relative $XDG_CONFIG_HOME
// stands for ~/.config.
std::string DefaultSettingsPath();

}  // namespace nv
