/*
 * Names the temporary files that belong to a document, recognises them again and clears those
 * whose process has ended. TemporaryName and IsTemporaryName must agree on the format, since
 * RemoveStaleTemporaries deletes whatever the second accepts and no live process owns. The rest
 * makes tokens, absolute paths and the one shared system object.
 */
#include "platform/fs/FileSystem.h"

#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/fs/PosixFileSystem.h"

namespace nv::fs {
namespace {

constexpr size_t kTokenLength = 8;
constexpr char kTokenAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 19) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsToken(const std::string& s) {
  if (s.size() != kTokenLength) return false;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

TFileSystem& SystemFileSystem() {
  static TPosixFileSystem system;
  return system;
}

std::string TemporaryName(const std::string& target, int64_t pid, const std::string& token) {
  return FolderOfPath(target) + "/." + NameOfPath(target) + "." + std::to_string(pid) + "." +
         token + ".tmp";
}

bool IsTemporaryName(const std::string& entry, const std::string& documentName, int64_t* pid) {
  const std::string prefix = "." + documentName + ".";
  const std::string suffix = ".tmp";
  // The length test demands something between prefix and suffix and keeps the two from sharing a
  // dot: ".notes.nvd.tmp" has 14 characters against 11 + 4, so it is refused here.
  if (entry.size() <= prefix.size() + suffix.size() ||
      entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string middle =
      entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
  const size_t dot = middle.find('.');
  if (dot == std::string::npos) return false;
  const std::string digits = middle.substr(0, dot);
  if (!AllDigits(digits) || !IsToken(middle.substr(dot + 1))) return false;
  *pid = std::stoll(digits);
  return true;
}

void RemoveStaleTemporaries(TFileSystem& files, const std::string& target) {
  const std::string folder = FolderOfPath(target);
  std::vector<std::string> names;
  if (files.List(folder, &names) != 0) return;
  for (const std::string& entry : names) {
    int64_t pid = 0;
    if (IsTemporaryName(entry, NameOfPath(target), &pid) && !files.ProcessAlive(pid))
      files.Remove(PathInFolder(folder, entry));
  }
}

std::string RandomToken() {
  static std::mt19937_64 generator{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing NUL: 37 - 2 = 35 is the index of '9'.
  std::uniform_int_distribution<size_t> pick(0, sizeof kTokenAlphabet - 2);
  std::string token;
  for (size_t i = 0; i < kTokenLength; ++i) token += kTokenAlphabet[pick(generator)];
  return token;
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string folder(4096, '\0');
  while (!::getcwd(folder.data(), folder.size())) {
    // Only a buffer that is too small is worth another try; it doubles from 4096 and gives up once
    // past 1 MiB.
    if (errno != ERANGE || folder.size() > (1u << 20)) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return PathInFolder(folder, path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
}

}  // namespace nv::fs
