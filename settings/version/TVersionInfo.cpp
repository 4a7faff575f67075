/*
 * Answers version queries from the table compiled into the program, and only for the program's own
 * file. TVersionInfo loads a copy of that table when its file name is set, and its getters then
 * look strings up by a path built from the translation and the name. Until a load succeeds the
 * getters return empty strings.
 */
#include "settings/version/TVersionInfo.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "settings/version/VersionTable.h"

namespace nv {
namespace {

// Both paths are resolved through symbolic links, so a link to the program counts as the program.
// A file that does not exist fails to resolve and gives false.
bool IsThisProgram(const std::string& fileName) {
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return false;
  const auto file = std::filesystem::canonical(fileName, error);
  return !error && file == self;
}

int32_t SizeOf(const TVersionData& data) {
  int32_t size = 0;
  for (const auto& [path, value] : data)
    size += static_cast<int32_t>(path.size() + value.size() + 2);
  return size;
}

}  // namespace

std::string ProgramFileName() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

int32_t GetFileVersionInfoSize(const std::string& fileName) {
  return IsThisProgram(fileName) ? SizeOf(CompiledVersionTable()) : 0;
}

bool GetFileVersionInfo(const std::string& fileName, TVersionData& data) {
  if (!IsThisProgram(fileName)) return false;
  data = CompiledVersionTable();
  return true;
}

bool VerQueryValue(const TVersionData& data, const std::string& path, std::string& value) {
  const auto found = data.find(path);
  if (found == data.end()) return false;
  value = found->second;
  return true;
}

void TVersionInfo::SetFileName(const std::string& fileName) {
  if (fileName == fFileName) return;
  fFileName = fileName;
  // Dropped before the new load, so strings of the previous file cannot show up under the new
  // name.
  fData.reset();
  fDataSize = GetFileVersionInfoSize(fileName);
  // Having no version resource is not an error; the exception is kept for a resource that has a
  // size but cannot be read.
  if (fDataSize <= 0) return;
  auto data = std::make_unique<TVersionData>();
  if (!GetFileVersionInfo(fileName, *data)) {
    fDataSize = 0;
    throw std::runtime_error("Cannot retrieve Version Information for " + fileName);
  }
  fData = std::move(data);
}

std::string TVersionInfo::GetVersionString(const std::string& name) const {
  if (fDataSize <= 0 || !fData) return {};
  char table[16];
  // Gives 080904e4, in lower case. The map compares keys exactly, so the case must match the
  // table's. Eight digits and the terminator fit the buffer.
  std::snprintf(table, sizeof table, "%8.8x", kTranslation);
  std::string value;
  VerQueryValue(*fData, std::string("\\StringFileInfo\\") + table + "\\" + name, value);
  return value;
}

std::string TVersionInfo::GetKeyString(int key) const {
  static constexpr std::array<const char*, 8> kNames = {
      "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
      "LegalCopyright", "OriginalFileName", "ProductName", "ProductVersion"};
  // Keys count from 1 and the array from 0: key 3 reads kNames[2], FileVersion.
  if (key < 1 || key > static_cast<int>(kNames.size())) return {};
  return GetVersionString(kNames[key - 1]);
}

}  // namespace nv
