// The version resource of a program file and the component that reads its string table.
//
// The program's own resource is a table compiled into it from the project version; the
// three calls below stand in for the platform's: a file other than the running program has
// no version resource.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nv {

// A version resource: its values by lookup path ("\StringFileInfo\080904e4\FileVersion").
using TVersionData = std::map<std::string, std::string>;

// Size of the version resource of `fileName` in bytes, 0 when it has none.
int32_t GetFileVersionInfoSize(const std::string& fileName);
// Reads the version resource of `fileName`; false when it cannot be read.
bool GetFileVersionInfo(const std::string& fileName, TVersionData& data);
// The value at `path` in `data`; false when it is not there.
bool VerQueryValue(const TVersionData& data, const std::string& path, std::string& value);

// The full path of the running program file.
std::string ProgramFileName();

class TVersionInfo {
 public:
  // Language 0809 (English, United Kingdom), code page 04E4 (Windows-1252).
  static constexpr uint32_t kTranslation = 0x080904E4;

  const std::string& FileName() const { return fFileName; }
  // Loads the version resource of `fileName` when it differs from the one held. Throws
  // std::runtime_error "Cannot retrieve Version Information for <file>" when it cannot be read.
  void SetFileName(const std::string& fileName);

  // The string `name` of the string table kTranslation, or empty.
  std::string GetVersionString(const std::string& name) const;
  // GetVersionString of the standard name of `key`: 1 CompanyName, 2 FileDescription,
  // 3 FileVersion, 4 InternalName, 5 LegalCopyright, 6 OriginalFileName, 7 ProductName,
  // 8 ProductVersion; empty for any other key.
  std::string GetKeyString(int key) const;

 private:
  std::string fFileName;
  std::unique_ptr<TVersionData> fData;
  int32_t fDataSize = 0;
};

}  // namespace nv
