// The backups a save keeps of the file it replaces: beside the document, named after it and
// the time (UTC) it was replaced, "notes.nvd" -> "notes.backup-2026-12-22T06-30-00.123Z.nvd".
// The names sort by time, keep the document's extension (so a file manager opens them with the
// program) and hold no character that a file system or sync tool refuses; a save adds one name
// and removes the oldest, so no other backup is renamed. In a folder of the user's choice the
// name also carries a short key of the document's folder, so that documents of one name from
// different folders keep apart: "notes.3f9a12c0.backup-2026-12-22T06-30-00.123Z.nvd".
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"

namespace nv {

constexpr int kDefaultBackupCount = 5;

struct TBackup {
  std::string path;
  // When the document was replaced, from the name (milliseconds since 1970, UTC).
  int64_t replacedMs = 0;
  uint64_t size = 0;
};

// Each call takes `folder`, the folder of the user's choice for backups (a relative one is
// taken in the document's folder); empty: beside the document. A document reached through a
// symbolic link has the backups of the file it names.

// The backup name of `document` for a replacement at `when`.
std::string BackupName(const std::string& document, std::chrono::system_clock::time_point when,
                       const std::string& folder = {});
// True when `entry` (a name in the folder of the document named `documentName`) is one of its
// backups; `*replacedMs` is the time in its name.
bool IsBackupName(const std::string& entry, const std::string& documentName, int64_t* replacedMs);

// The backups of `document`, newest first.
std::vector<TBackup> ListBackups(fs::TFileSystem& files, const std::string& document,
                                 const std::string& folder = {});

// Keeps the file at `document` as its newest backup without copying it where it can: a second
// name (a hard link) where the file system has them, so the document keeps its name
// throughout; else a rename (`*renamed`); a copy only into a folder on another file system,
// made complete under a temporary name before it takes its own.
// `*backup` is its name. 0 or an errno value.
int KeepBackup(fs::TFileSystem& files, const std::string& document, std::string* backup,
               bool* renamed, const std::string& folder = {});
// Removes the oldest backups beyond `keep`.
void PruneBackups(fs::TFileSystem& files, const std::string& document, int keep,
                  const std::string& folder = {});

}  // namespace nv
