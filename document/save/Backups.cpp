/*
 * Keeps earlier versions of a document under names that carry the time of replacement, and finds,
 * sorts and thins them by those names, without an index. NamingOf settles folder, prefix and
 * extension, NameAt puts a stamp between them and Matches takes it out again, so the writing and
 * the reading side have to change together. A save calls KeepBackup before the new file takes the
 * document's name and PruneBackups afterwards; both go through ListBackups, and pruning relies on
 * its newest-first order.
 */
#include "document/save/Backups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "document/save/PathKey.h"

namespace nv {
namespace {

constexpr char kMark[] = ".backup-";

// "notes.nvd" -> {"notes", ".nvd"}; a leading dot does not start an extension.
std::pair<std::string, std::string> SplitExtension(const std::string& name) {
  // The last dot counts: "a.tar.gz" gives {"a.tar", ".gz"}. For ".hidden" the dot is at 0, so the
  // whole name is the stem.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Fixed width, 24 characters for a four-digit year, so that text order is time order and Matches
// can cut the stamp out by length: 1797920200123 gives "2026-12-22T06-16-40.123Z".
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
  // Eight conversions are seven numbers and the closing letter. The scan alone is lax, since %2d
  // also takes a single digit or a sign.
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
  // Formatting the result again rejects what the scan let through: timegm turns month 13 into
  // January of the next year, so "2026-13-22..." comes back as a different text. `*ms` is already
  // written by then and means nothing when this returns false.
  return Stamp(*ms) == text;
}

int64_t Milliseconds(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// Where the backups of a document go and what their names hold around the stamp.
struct TNaming {
  std::string folder;
  std::string prefix;  // up to and with kMark
  std::string extension;
};

// A relative `chosen` folder is taken in the document's folder.
TNaming NamingOf(const std::string& document, const std::string& chosen) {
  const auto [stem, extension] = SplitExtension(fs::NameOfPath(document));
  const std::string home = fs::AbsolutePath(fs::FolderOfPath(document));
  // Beside the document no key is needed, since the folder itself tells documents of one name
  // apart. IsBackupName depends on this form.
  if (chosen.empty()) return {fs::FolderOfPath(document), stem + kMark, extension};
  const std::string folder = chosen[0] == '/' ? chosen : fs::PathInFolder(home, chosen);
  // The key is made from the folder and not from the document's name, which the stem and the
  // extension already hold.
  return {folder, stem + "." + PathKey(home) + kMark, extension};
}

// The name a copy's temporary file is made for, so that a save removes what a killed copy left.
std::string CopyTarget(const TNaming& naming) {
  // There is no stamp in this name, so it stays the same from one save to the next and a later
  // copy can find the leftovers of an earlier one.
  return fs::PathInFolder(naming.folder, naming.prefix + "copy" + naming.extension);
}

std::string NameAt(const TNaming& naming, int64_t ms) {
  return fs::PathInFolder(naming.folder, naming.prefix + Stamp(ms) + naming.extension);
}

bool Matches(const std::string& entry, const TNaming& naming, int64_t* replacedMs) {
  const std::string& prefix = naming.prefix;
  const std::string& extension = naming.extension;
  // Equal length comes first: it keeps the subtraction below from wrapping on a short entry, and
  // leaves exactly the stamp between prefix and extension.
  if (entry.size() != prefix.size() + Stamp(0).size() + extension.size()) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0 ||
      entry.compare(entry.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  return ParseStamp(entry.substr(prefix.size(), Stamp(0).size()), replacedMs);
}

// Errors that say a hard link cannot be had here, such as EXDEV for another file system or EMLINK
// for too many links. KeepBackup then tries a rename; other errors end it.
bool NoSecondNames(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK ||
         error == ENOSYS;
}

// Copies the file `from` to the new name `to` crash-safely, through a temporary file made for
// `base`: complete, or not there at all.
int CopyFile(fs::TFileSystem& files, const std::string& from, const std::string& to,
             const std::string& base) {
  fs::TFileInfo info;
  if (const int error = files.Stat(from, &info)) return error;
  fs::RemoveStaleTemporaries(files, base);
  std::unique_ptr<fs::TTemporaryFile> temp;
  if (const int error = files.CreateTemporary(base, &info, &temp)) return error;
  std::shared_ptr<cfb::TByteStore> in, out;
  if (Failed(files.OpenStore(from, cfb::TStoreMode::Peek, false, &in)) ||
      Failed(files.OpenStore(temp->OpenName(), cfb::TStoreMode::CreateOrReplace, true, &out)))
    return EIO;
  std::vector<uint8_t> buffer(1 << 20);
  // Reads until a read yields nothing: a file of 2.5 MiB takes blocks of 1, 1 and 0.5 MiB, then an
  // empty read ends the loop.
  for (uint64_t at = 0;;) {
    size_t got = 0;
    if (Failed(in->ReadAt(at, buffer.data(), buffer.size(), &got))) return EIO;
    if (got == 0) break;
    const HRESULT written = out->WriteAt(at, buffer.data(), got);
    if (written == STG_E_MEDIUMFULL) return ENOSPC;
    if (Failed(written)) return EIO;
    at += got;
  }
  out.reset();
  // The bytes reach the disk before the file gets a name, and the rename comes last, so `to` never
  // names a partial copy.
  if (const int error = temp->Flush()) return error;
  if (const int error = temp->Publish()) return error;
  if (const int error = files.Rename(temp->RestingName(), to)) return error;
  temp->Release();
  files.FlushFolder(fs::FolderOfPath(to));
  return 0;
}

}  // namespace

std::string BackupName(const std::string& document, std::chrono::system_clock::time_point when,
                       const std::string& folder) {
  return NameAt(NamingOf(document, folder), Milliseconds(when));
}

bool IsBackupName(const std::string& entry, const std::string& documentName, int64_t* replacedMs) {
  // A bare name is enough, because Matches does not look at the folder. Names with a folder key
  // are not recognised here.
  return Matches(entry, NamingOf(documentName, {}), replacedMs);
}

std::vector<TBackup> ListBackups(fs::TFileSystem& files, const std::string& document,
                                 const std::string& folder) {
  const TNaming naming = NamingOf(files.Resolve(document), folder);
  std::vector<std::string> names;
  std::vector<TBackup> backups;
  // A folder that cannot be listed, for instance because no backup was made yet, counts as one
  // without backups.
  if (files.List(naming.folder, &names) != 0) return backups;
  for (const std::string& entry : names) {
    TBackup backup;
    if (!Matches(entry, naming, &backup.replacedMs)) continue;
    backup.path = fs::PathInFolder(naming.folder, entry);
    fs::TFileInfo info;
    if (files.Stat(backup.path, &info) != 0 || info.kind != fs::TFileKind::File) continue;
    backup.size = info.size;
    backups.push_back(std::move(backup));
  }
  std::sort(backups.begin(), backups.end(),
            [](const TBackup& a, const TBackup& b) { return a.replacedMs > b.replacedMs; });
  return backups;
}

// `document` has to be resolved already: the new name is built from it as given, while ListBackups
// follows links itself. On success without `*renamed` the document still has its name; with it,
// nothing is left there until the caller puts a file in place.
int KeepBackup(fs::TFileSystem& files, const std::string& document, std::string* backup,
               bool* renamed, const std::string& folder) {
  *renamed = false;
  const TNaming naming = NamingOf(document, folder);
  if (!folder.empty()) {
    if (const int error = files.CreateFolder(naming.folder)) return error;
  }
  // With the clock at ...100 and the newest backup at ...123, the loop below raises this to
  // ...124, so the new backup sorts first and pruning does not take it for an old one.
  int64_t ms = Milliseconds(std::chrono::system_clock::now());
  // Two saves within a millisecond, or a clock set back: the next free later name.
  for (const TBackup& newest : ListBackups(files, document, folder))
    ms = std::max(ms, newest.replacedMs + 1);
  for (int attempt = 0; attempt < 100; ++attempt, ++ms) {
    const std::string name = NameAt(naming, ms);
    *backup = name;
    int error = files.Link(document, name);
    if (error == EEXIST) continue;
    if (NoSecondNames(error)) {
      fs::TFileInfo info;
      // A link fails on a taken name, but a rename would silently replace the backup that has it,
      // so the name is checked first.
      if (files.Stat(name, &info) == 0 && info.kind != fs::TFileKind::Missing) continue;
      error = files.Rename(document, name);
      *renamed = error == 0;
      // A folder on another file system: only a copy gets the file there.
      if (error == EXDEV) error = CopyFile(files, document, name, CopyTarget(naming));
    }
    return error;
  }
  return EEXIST;
}

void PruneBackups(fs::TFileSystem& files, const std::string& document, int keep,
                  const std::string& folder) {
  const std::vector<TBackup> backups = ListBackups(files, document, folder);
  // With keep 2 and five backups, indexes 2, 3 and 4 go; a negative `keep` counts as 0. A file
  // that could not be removed is listed again at the next save.
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < backups.size(); ++i)
    files.Remove(backups[i].path);
}

}  // namespace nv
