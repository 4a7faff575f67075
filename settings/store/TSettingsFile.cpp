/*
 * Reads and replaces the settings file on disk through the PosixFile helpers, and works out its
 * default path.
 */
#include "settings/store/TSettingsFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "settings/store/PosixFile.h"

namespace nv {

std::optional<std::string> TPosixSettingsFile::Read(std::string* error) {
  return ReadWholeFile(fPath, kMaxSize, error);
}

bool TPosixSettingsFile::Replace(std::string_view bytes, std::string* error) {
  return MakePrivateFolders(fs::FolderOfPath(fPath), error) && ReplaceFile(fPath, bytes, error);
}

void TPosixSettingsFile::KeepDamaged(std::string_view bytes) {
  // Keeping the copy is best effort: a failure here is dropped and does not stop the caller's
  // rewrite.
  std::string ignored;
  ReplaceFile(fPath + ".damaged", bytes, &ignored);
}

std::string DefaultSettingsPath() {
  std::string base;
  // An empty variable fails the test for a leading slash too, so it falls back like a relative
  // one.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  return base + "/Tarrowby/Norvane.conf";
}

}  // namespace nv
