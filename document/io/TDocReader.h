// Rebuilds the document tree from a document file: the project count from PROJECTS, then each
// project storage with its items, depth first, deciphering when the document is encrypted.
//
// Damaged files are read as far as they go and never cost more than what they hold: only the
// PROJECT storages that exist are tried, a node's children are read until the first one that
// cannot be read, and page strings until the end of their stream, whatever the counts say.
// Items below kMaxNodeLevel are left out with a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/io/TDocIoContext.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

class TProblemTee;

enum class TLoadResult {
  Loaded,     // the file was read and nothing was wrong with it
  Damaged,    // the file was read, but something was wrong: parts of the tree missing or
              // unreadable, or stored data that the tree does not reach (saving would drop it)
  NotLoaded,  // the file could not be examined or opened as a compound file
};

class TDocReader {
 public:
  explicit TDocReader(TDocIoContext& context);
  ~TDocReader();
  TDocReader(const TDocReader&) = delete;
  TDocReader& operator=(const TDocReader&) = delete;

  // Replaces the tree by the one stored in `path` and selects the first project. When the
  // file cannot be examined the tree stays as it was; otherwise it is cleared first, so a file
  // that is not a compound file, or has no PROJECTS stream, gives an empty tree. Giving the
  // tree the input focus is the caller's.
  TLoadResult LoadResources(const std::string& path);

  // Reads storage `name` of the open file's root as a project with its subtree.
  // REQUIRES: a file is open (within LoadResources).
  bool ReadProject(const std::string& name);

  // Reads storage "NODE<index>" of `parentStorage` as an item under `parentNode`.
  bool ReadNode(TDocNode* parentNode, const StoragePtr& parentStorage, int index);

 private:
  bool ReadNodeAt(TDocNode* parentNode, const StoragePtr& parentStorage, int index, int level);
  bool ReadNodeData(TDocNode* parentNode, const StoragePtr& storage, TDocNode*& node,
                    int32_t& children);
  void ReadProjects(int32_t count);
  void NoteOrphanProjects();
  int32_t PageStringBound(const StreamPtr& stream, int32_t count);
  void CheckFullyRead(const StreamPtr& stream);
  void Problem(std::string text);
  void ReportTooDeep();

  TDocIoContext& fContext;
  std::unique_ptr<TProblemTee> fTee;
  std::unique_ptr<TStructuredStorage> fStorage;
  // Names from the root down to the element being read, for the problem list.
  std::vector<std::string> fPath;
  bool fDamaged = false;
  bool fTooDeepReported = false;
};

// The index n of an element named `prefix` followed by n in decimal without leading zeros,
// letters in any case as the format compares names; -1 for any other name.
int32_t IndexedName(const std::u16string& name, std::string_view prefix);

// The main window's call: TDocReader(context).LoadResources(path).
TLoadResult LoadResources(TDocIoContext& context, const std::string& path);

}  // namespace nv
