// Reading a small file whole and replacing a file crash-safely: the only place where the
// settings subsystem calls the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nv {

// The file's bytes, or none: without `error` when there is no file, with `error` when it
// cannot be read or holds more than `maxSize` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxSize,
                                         std::string* error);

// Writes `bytes` into a temporary file beside `path`, flushes it to disk and renames it over
// `path`, creating the missing folders (readable by the user only). A crash leaves either the
// old or the new file whole; on failure the old file is unchanged and `error` says why.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace nv
