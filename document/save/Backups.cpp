#include "document/save/Backups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace nv {
namespace {

constexpr char kMark[] = ".backup-";

// "notes.nvd" -> {"notes", ".nvd"}; a leading dot does not start an extension.
std::pair<std::string, std::string> SplitExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

std::string Stamp(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d-%02d-%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms % 1000));
  return text;
}

bool ParseStamp(const std::string& text, int64_t* ms) {
  int y, mo, d, h, mi, s, milli;
  char z = 0;
  if (text.size() != 24 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d-%2d-%2d.%3d%c", &y, &mo, &d, &h, &mi, &s, &milli,
                  &z) != 8 ||
      z != 'Z' || Stamp(0).size() != text.size())
    return false;
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  *ms = static_cast<int64_t>(timegm(&utc)) * 1000 + milli;
  return Stamp(*ms) == text;
}

int64_t Milliseconds(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

std::string NameAt(const std::string& document, int64_t ms) {
  const auto [stem, extension] = SplitExtension(fs::NameOfPath(document));
  return fs::PathInFolder(fs::FolderOfPath(document), stem + kMark + Stamp(ms) + extension);
}

}  // namespace

std::string BackupName(const std::string& document, std::chrono::system_clock::time_point when) {
  return NameAt(document, Milliseconds(when));
}

bool IsBackupName(const std::string& entry, const std::string& documentName, int64_t* replacedMs) {
  const auto [stem, extension] = SplitExtension(documentName);
  const std::string prefix = stem + kMark;
  if (entry.size() != prefix.size() + Stamp(0).size() + extension.size()) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  return ParseStamp(entry.substr(prefix.size(), Stamp(0).size()), replacedMs);
}

std::vector<TBackup> ListBackups(fs::TFileSystem& files, const std::string& document) {
  const std::string folder = fs::FolderOfPath(document);
  const std::string name = fs::NameOfPath(document);
  std::vector<std::string> names;
  std::vector<TBackup> backups;
  if (files.List(folder, &names) != 0) return backups;
  for (const std::string& entry : names) {
    TBackup backup;
    if (!IsBackupName(entry, name, &backup.replacedMs)) continue;
    backup.path = fs::PathInFolder(folder, entry);
    fs::TFileInfo info;
    if (files.Stat(backup.path, &info) != 0 || info.kind != fs::TFileKind::File) continue;
    backup.size = info.size;
    backups.push_back(std::move(backup));
  }
  std::sort(backups.begin(), backups.end(),
            [](const TBackup& a, const TBackup& b) { return a.replacedMs > b.replacedMs; });
  return backups;
}

int KeepBackup(fs::TFileSystem& files, const std::string& document, std::string* backup,
               bool* renamed) {
  *renamed = false;
  int64_t ms = Milliseconds(std::chrono::system_clock::now());
  // Two saves within a millisecond, or a clock set back: the next free later name.
  for (const TBackup& newest : ListBackups(files, document))
    ms = std::max(ms, newest.replacedMs + 1);
  for (int attempt = 0; attempt < 100; ++attempt, ++ms) {
    const std::string name = NameAt(document, ms);
    *backup = name;
    int error = files.Link(document, name);
    if (error == EEXIST) continue;
    if (error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK ||
        error == ENOSYS) {
      fs::TFileInfo info;
      if (files.Stat(name, &info) == 0 && info.kind != fs::TFileKind::Missing) continue;
      error = files.Rename(document, name);
      *renamed = error == 0;
    }
    return error;
  }
  return EEXIST;
}

void PruneBackups(fs::TFileSystem& files, const std::string& document, int keep) {
  const std::vector<TBackup> backups = ListBackups(files, document);
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < backups.size(); ++i)
    files.Remove(backups[i].path);
}

}  // namespace nv
