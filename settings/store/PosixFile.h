// Reading a small file whole and replacing a file crash-safely, through the file-system seam.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/FileSystem.h"

namespace nv {

// The file's bytes, or none: without `error` when there is no file, with `error` when it
// cannot be read or holds more than `maxSize` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxSize,
                                         std::string* error,
                                         fs::TFileSystem& files = fs::SystemFileSystem());

// Writes `bytes` into a new file beside `path` (readable by the user only, or with the
// permissions of the file it replaces), flushes it to disk and renames it over `path`. A crash
// leaves either the old or the new file whole; on failure the old file is unchanged and
// `error` says why.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error,
                 fs::TFileSystem& files = fs::SystemFileSystem());

// Creates `folder` of the system and the folders above it that are missing, readable by the
// user only (the seam has no call that makes a folder).
bool MakePrivateFolders(const std::string& folder, std::string* error);

}  // namespace nv
