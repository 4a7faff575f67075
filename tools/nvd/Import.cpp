/*
 * Walks a folder tree and adds a project or item to the document tree for what it finds. Run
 * resolves the root and makes two passes over its entries, first the files and then the folders;
 * AddChildren recurses below each folder, List reads and sorts one folder, and AddFile loads one
 * file into a page. A failing step stores its reason in fError and returns false up to Run, which
 * hands the reason to the caller. The tree may then be partly filled.
 */
#include "tools/nvd/Import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/io/TDocIoContext.h"
#include "platform/fs/FileSystem.h"
#include "tools/nvd/NvdDocument.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

// A stored text holds at most INT32_MAX bytes, and the page's text form adds CR LF.
constexpr uint64_t kMaxPageBytes = INT32_MAX - 2;

// One directory entry as List found it; `file` stays empty for a folder.
struct TEntry {
  std::string name;
  bool folder = false;
  std::string file;  // the file to read: the entry itself, or a link's target inside the folder
};

// Holds what one import shares: the root as given and as resolved, the tree being filled and the
// first error. The tree, the warnings and the file system are references, so they must outlive it.
class TImporter {
 public:
  TImporter(std::string root, TDocTree& tree, std::ostream& warnings, fs::TFileSystem& files)
      : fRoot(std::move(root)), fTree(tree), fWarnings(warnings), fFiles(files) {}

  bool Run(std::string& error);

 private:
  bool List(const std::string& folder, std::vector<TEntry>& entries);
  bool AddChildren(const std::string& folder, TDocNode* parent, int level);
  bool AddFile(const TEntry& entry, const std::string& path, TDocNode* parent);
  bool Fail(std::string text) {
    fError = std::move(text);
    return false;
  }
  // True for the folder itself and everything below it.
  bool Inside(const std::string& canonical) const {
    if (canonical == fCanonicalRoot) return true;
    // The character after the prefix must be a slash: with the root "/a/b", "/a/b/c" is inside and
    // "/a/bc" is not. A root of "/" ends in that slash already.
    return canonical.size() > fCanonicalRoot.size() &&
           canonical.compare(0, fCanonicalRoot.size(), fCanonicalRoot) == 0 &&
           (fCanonicalRoot.back() == '/' || canonical[fCanonicalRoot.size()] == '/');
  }

  std::string fRoot;
  std::string fCanonicalRoot;
  TDocTree& fTree;
  std::ostream& fWarnings;
  fs::TFileSystem& fFiles;  // reads the pages
  std::string fError;
};

// "a.tar.gz" becomes "a.tar"; ".profile" keeps its name, because its only dot stands at position
// 0.
std::string FileCaption(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool TImporter::Run(std::string& error) {
  std::error_code ec;
  // Inside compares resolved link targets with this path, so it must itself be free of links and
  // "..", and be set before the first call of List.
  const std::filesystem::path canonical = std::filesystem::canonical(fRoot, ec);
  if (ec) {
    error = OneLine(fRoot) + ": " + ec.message();
    return false;
  }
  fCanonicalRoot = canonical.string();
  struct stat st;
  if (stat(fCanonicalRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = OneLine(fRoot) + ": not a folder";
    return false;
  }

  std::vector<TEntry> entries;
  if (!List(fRoot, entries)) {
    error = fError;
    return false;
  }
  // The files directly in the folder first, under a project named after it.
  TDocNode* loose = nullptr;
  for (const TEntry& entry : entries) {
    if (entry.folder) continue;
    // The project is created at the first loose file, so a folder without any gives no empty
    // project.
    if (!loose) {
      std::string name = canonical.filename().string();
      // The root of the file system has no last component, so its project is named "/".
      if (name.empty()) name = "/";
      loose = fTree.AddProjectNode(ArgumentToAnsi(name));
    }
    if (!AddFile(entry, fs::PathInFolder(fRoot, entry.name), loose)) {
      error = fError;
      return false;
    }
  }
  for (const TEntry& entry : entries) {
    if (!entry.folder) continue;
    TDocNode* project = fTree.AddProjectNode(ArgumentToAnsi(entry.name));
    if (!AddChildren(fs::PathInFolder(fRoot, entry.name), project, 1)) {
      error = fError;
      return false;
    }
  }
  return true;
}

// The entries of `folder` that become nodes, in the byte order of their names.
bool TImporter::List(const std::string& folder, std::vector<TEntry>& entries) {
  // A folder listed as a folder is not followed should it have become a link since.
  const bool top = folder == fRoot;
  // The folder the user named may itself be a link; for those below it, O_NOFOLLOW makes the open
  // fail on a link.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
  DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    // Saved first, since close may change errno.
    const int error = errno;
    if (fd >= 0) close(fd);
    return Fail("cannot read the folder " + FileError(folder, error));
  }
  // Closes the stream and its descriptor when List returns, so AddChildren holds no folder open
  // while it recurses.
  std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // therefore cleared before each call, here and at the end of the loop.
  errno = 0;
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = fs::PathInFolder(folder, name);
    struct stat st;
    // lstat describes a link itself, where stat would describe its target and the link branch
    // would not be reached.
    if (lstat(path.c_str(), &st) != 0) return Fail("cannot examine " + FileError(path, errno));
    if (S_ISDIR(st.st_mode)) {
      entries.push_back({name, true, {}});
    } else if (S_ISREG(st.st_mode)) {
      entries.push_back({name, false, path});
    } else if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const std::string target = std::filesystem::canonical(path, ec).string();
      struct stat tst;
      if (ec || !Inside(target) || stat(target.c_str(), &tst) != 0) {
        fWarnings << "nvd: left out " << OneLine(path)
                  << ": a symbolic link that leads out of the folder or nowhere\n";
      } else if (S_ISREG(tst.st_mode)) {
        // The caption comes from the link's name, the bytes from the resolved target.
        entries.push_back({name, false, target});
      } else {
        // What it leads to is in the folder and is imported there.
        fWarnings << "nvd: left out " << OneLine(path)
                  << ": a symbolic link to a folder or special file\n";
      }
    } else {
      fWarnings << "nvd: left out " << OneLine(path) << ": not a regular file or folder\n";
    }
    errno = 0;
  }
  if (errno != 0) return Fail("cannot read the folder " + FileError(folder, errno));
  // readdir promises no order; sorting makes the same folder give the same tree.
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
  return true;
}

bool TImporter::AddChildren(const std::string& folder, TDocNode* parent, int level) {
  std::vector<TEntry> entries;
  if (!List(folder, entries)) return false;
  for (const TEntry& entry : entries) {
    const std::string path = fs::PathInFolder(folder, entry.name);
    // The level is tested for each entry, so an empty folder at the deepest level is still
    // accepted.
    if (level > kMaxNodeLevel) {
      return Fail(OneLine(path) + ": folders nested deeper than " + std::to_string(kMaxNodeLevel) +
                  " levels cannot be stored in a document");
    }
    if (!entry.folder) {
      if (!AddFile(entry, path, parent)) return false;
      continue;
    }
    // The folder becomes an item with an empty page, and its entries go in below it one level
    // deeper.
    TDocNode* item =
        fTree.AddItemNode(ArgumentToAnsi(entry.name), parent, std::make_unique<TPage>());
    if (!AddChildren(path, item, level + 1)) return false;
  }
  return true;
}

bool TImporter::AddFile(const TEntry& entry, const std::string& path, TDocNode* parent) {
  // No link is followed here: a link was resolved to its target inside the folder already.
  std::string bytes;
  const int error = fFiles.ReadFile(entry.file, kMaxPageBytes, &bytes);
  // EINVAL and EFBIG get their own wording; any other error is reported with the system's text.
  if (error == EINVAL) return Fail(OneLine(path) + ": changed while it was read");
  if (error == EFBIG) return Fail(OneLine(path) + ": too large for a page (at most 2 GiB)");
  if (error) return Fail("cannot read " + FileError(path, error));
  std::vector<std::string> lines;
  // The whole file goes in as a single element, unsplit, so its line ends are kept as they are.
  lines.push_back(std::move(bytes));
  fTree.AddItemNode(ArgumentToAnsi(FileCaption(entry.name)), parent,
                    std::make_unique<TPage>(std::move(lines)));
  return true;
}

}  // namespace

bool ImportFolder(const std::string& dir, TDocTree& tree, std::ostream& warnings,
                  std::string& error, fs::TFileSystem& files) {
  return TImporter(dir, tree, warnings, files).Run(error);
}

}  // namespace nv::nvd
