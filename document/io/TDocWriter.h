// Writes the document tree into a document file: the PROJECTS stream, then one storage per
// project and per item, each with its DATA stream, depth first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/io/TDocIoContext.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

class TProblemTee;

class TDocWriter {
 public:
  explicit TDocWriter(TDocIoContext& context);
  ~TDocWriter();
  TDocWriter(const TDocWriter&) = delete;
  TDocWriter& operator=(const TDocWriter&) = delete;

  // Writes the tree into the existing compound file `path` (created just before by
  // StoreEncryptionFlag) and makes it durable. An empty tree leaves the file untouched.
  // Returns true only when the whole tree reached the file: false when the file could not be
  // opened ("Error opening Storage File in Procedure SaveResources."), when any write failed
  // (a page write too), when items below kMaxNodeLevel had to be left out, or when the final
  // flush failed. The caller then keeps the document modified and says so; the Open dialog's
  // file name is the caller's to update after a complete save.
  // Calls context.clearCurrentPage once the file is open.
  bool SaveResources(const std::string& path);

  // Writes the top-level `node` as storage `name` in the root of the open file. The result
  // follows the layout's rule: that of the DATA writes, replaced by that of the children when
  // there are any; a false result stops the caller's walk.
  // REQUIRES: a file is open (within SaveResources, or after Open).
  bool WriteProject(const TDocNode& node, const std::string& name);

  // Writes the item `node` as storage "NODE<index>" in `parentStorage`, with its subtree.
  bool WriteNode(const TDocNode& node, const StoragePtr& parentStorage, int index);

  // Opens `path` for writing the tree, as SaveResources does (for callers that drive
  // WriteProject themselves). False, with nothing open, when the file cannot be opened.
  bool Open(const std::string& path);
  // Flushes and closes the file opened by Open; true when everything written reached the disk.
  bool Close();

  // False once anything since Open was not written as asked.
  bool Complete() const { return fComplete; }

 private:
  bool WriteNodeAt(const TDocNode& node, const StoragePtr& parentStorage, int index, int level);
  bool WriteNodeData(const TDocNode& node, const StoragePtr& storage, int storedChildren);
  bool WritePage(const TPage& page, const StreamPtr& stream);
  std::string Caption(const TDocNode& node);
  std::string PageString(const std::string& text);
  void Problem(std::string text);
  void ReportTooDeep();

  TDocIoContext& fContext;
  std::unique_ptr<TProblemTee> fTee;
  std::unique_ptr<TStructuredStorage> fStorage;
  // Names from the root down to the element being written, for the problem list.
  std::vector<std::string> fPath;
  bool fComplete = true;
  bool fTooDeepReported = false;
  // Nodes below the project being written that were written or left out as too deep.
  int fDescendantsPassed = 0;
};

// The main window's call: TDocWriter(context).SaveResources(path).
bool SaveResources(TDocIoContext& context, const std::string& path);

}  // namespace nv
