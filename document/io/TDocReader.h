// Rebuilds the document tree from a document file: the project count from PROJECTS, then each
// project storage with its items, depth first, deciphering when the document is encrypted.
//
// Damaged files are read as far as they go and never cost more than what they hold: only the
// PROJECT storages that exist are tried, a node's children are read until the first one that
// cannot be read, and page strings until the end of their stream, whatever the counts say.
// Items below kMaxNodeLevel are left out with a message. Whatever the file holds that the tree
// does not reach (an element the layout does not have, a project beyond the count, PROJECTS
// captions that disagree with the projects) makes the read Damaged: saving it would drop it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/io/TDocIoContext.h"
#include "document/io/TStoredPages.h"
#include "document/layout/StreamBytes.h"
#include "document/layout/TValueCursor.h"
#include "platform/cfb/CompoundFile.h"

namespace nv {

class TProblemTee;

enum class TLoadResult {
  Loaded,     // the file was read and nothing was wrong with it
  Damaged,    // the file was read, but something was wrong: parts of the tree missing or
              // unreadable, or stored data that the tree does not reach (saving would drop it)
  NotLoaded,  // the file could not be examined or opened as a compound file
  Stopped,    // the progress sink asked the read to stop; the tree holds what was read so far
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

  // The same on a file that the caller opened for reading (`root` is its root storage).
  // Never NotLoaded. With context.deferPages the pages are left in the file, to be read from
  // Pages() when needed. Without it, the pages of an encrypted document are read once the
  // tree is, on a pool of threads that decipher them side by side; the problems they prove to
  // have stand in `context.problems` where a read in tree order would have put them. With
  // context.checkedPageBytes as well, every page is read through once, in the walk or on the
  // pool, and stays in the file. The tree's observers hear of the nodes read as one bulk insert.
  TLoadResult ReadTree(const StoragePtr& root);

  // The pages of the last ReadTree that were left in the file; none unless deferred.
  const std::shared_ptr<TStoredPages>& Pages() const { return fPages; }

 private:
  struct TProjectRead {
    int32_t index;
    const TDocNode* node;
  };
  void ReadRoot(const std::vector<STATSTG>& elements);
  void ReadProjects(int32_t count, const std::vector<STATSTG>& elements,
                    std::vector<TProjectRead>& read);
  void CompareProjectCaptions(const std::vector<std::string>& captions,
                              const std::vector<TProjectRead>& read);
  bool ReadProject(int32_t index, std::vector<TProjectRead>& read);
  bool ReadNodeAt(TDocNode* parentNode, const StoragePtr& parentStorage, int index, int level);
  bool ReadNodeData(TDocNode* parentNode, const StoragePtr& storage, TDocNode*& node,
                    int32_t& children);
  void ReadPage(TStreamCursor& values, int32_t strings, std::unique_ptr<TPage>& page, bool& result);
  void NoteReadFailure(HRESULT hr);
  bool ReadStream(const StoragePtr& parent, const char* name, std::string& bytes);
  bool TextRead(TValueRead read);
  std::string Decipher(std::string text);
  void NoteUnreached(const StoragePtr& storage, int32_t children);
  void NoteUnknown(const STATSTG& element);
  void CheckFullyRead(bool atEnd, size_t left);
  void Problem(std::string text);
  void ReportTooDeep();
  void ReadPagesSideBySide();
  // A check (context.checkedPageBytes) also walks the sectors of the file's streams that the
  // document does not read.
  void CheckEveryChain();

  TDocIoContext& fContext;
  std::unique_ptr<TProblemTee> fTee;
  StoragePtr fRoot;
  std::shared_ptr<TStoredPages> fPages;
  // Pages read before ReadTree returns (not deferred): by slot, the page and the number of
  // problems noted before its strings.
  bool fReadPagesAtEnd = false;
  // Pages checked as the walk reads them (context.checkedPageBytes), each string read into
  // fCheckedString in turn.
  bool fCheckPagesInWalk = false;
  std::string fCheckedString;
  struct TPageRead {
    const TPage* page;
    size_t problemsBefore;
  };
  std::vector<TPageRead> fPageReads;
  // Names from the root down to the element being read, for the problem list.
  std::vector<std::string> fPath;
  std::vector<STATSTG> fElements;  // NoteUnreached's, kept for its room
  std::u16string fEngineName;      // the name of the storage being opened, kept for its room
  // The place of the node being read among fPages' places.
  uint32_t fPlace = TStoredPages::kTop;
  bool fDamaged = false;
  bool fTooDeepReported = false;
  bool fStopped = false;
};

// The main window's call: TDocReader(context).LoadResources(path).
TLoadResult LoadResources(TDocIoContext& context, const std::string& path);

}  // namespace nv
