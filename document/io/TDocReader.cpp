#include "document/io/TDocReader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "document/io/TProblemTee.h"
#include "document/io/TStorageGuard.h"

namespace nv {

namespace {

std::string TooDeepText() {
  return "The document holds items nested deeper than " + std::to_string(kMaxNodeLevel) +
         " levels; they were not read.";
}

std::string NodeName(int index) { return "NODE" + std::to_string(index); }

std::string Range(const char* prefix, int32_t from, int32_t to) {
  std::string first = prefix + std::to_string(from);
  return from == to ? first : first + " to " + prefix + std::to_string(to);
}

}  // namespace

TDocReader::TDocReader(TDocIoContext& context)
    : fContext(context),
      fTee(std::make_unique<TProblemTee>(
          context.messages, [this] { return JoinPath(fPath); }, context.problems)) {}

TDocReader::~TDocReader() = default;

void TDocReader::Problem(std::string text) {
  fDamaged = true;
  if (fContext.problems) fContext.problems->push_back({JoinPath(fPath), std::move(text)});
}

void TDocReader::ReportTooDeep() {
  fDamaged = true;
  if (fTooDeepReported) return;
  fTooDeepReported = true;
  fTee->Show(TMsgKind::Error, TooDeepText(), TMsgButtons::Ok);
}

TLoadResult TDocReader::LoadResources(const std::string& path) {
  fDamaged = false;
  fTooDeepReported = false;
  fPath.clear();
  fTee->ForgetShown();
  const int messagesBefore = fTee->Count();
  fStorage = std::make_unique<TStructuredStorage>(*fTee);
  TStorageGuard guard(fStorage);

  if (!fStorage->IsStorageFile(path)) {
    Problem("the file cannot be examined: " + SysErrorMessage(fStorage->LastResult));
    return TLoadResult::NotLoaded;
  }
  TDocTree& tree = fContext.TV1;
  tree.ClearTree();

  const bool opened = fStorage->OpenDocFile(path, TStructuredStorage::ModeOpenRead);
  if (!opened) {
    Problem("the file cannot be opened as a document: " + SysErrorMessage(fStorage->LastResult));
  } else {
    StreamPtr projects;
    // No PROJECTS stream: the document has no nodes.
    if (fStorage->OpenStream(fStorage->RootStorage, "PROJECTS",
                             TStructuredStorage::ModeOpenElementRead, projects)) {
      int32_t count = 0;
      bool read;
      {
        TPathScope scope(fPath, "PROJECTS");
        read = fStorage->ReadInteger(projects, count);
        if (!read) Problem("the project count cannot be read");
      }
      fContext.PBar1.SetMax(read ? count : 0);
      fStorage->CloseStream(projects);
      if (read) {
        ReadProjects(count);
        fContext.PBar1.SetPosition(0);
      }
    } else {
      NoteOrphanProjects();
    }
  }

  if (tree.Count() > 0) tree.Select(tree.Child(0));
  if (!opened) return TLoadResult::NotLoaded;
  return fDamaged || fTee->Count() != messagesBefore ? TLoadResult::Damaged : TLoadResult::Loaded;
}

// Tries the PROJECT storages that exist with an index below `count`, in index order: the same
// as trying every index, without the cost of a count that the file does not hold.
void TDocReader::ReadProjects(int32_t count) {
  if (count < 0) {
    TPathScope scope(fPath, "PROJECTS");
    Problem("the project count is negative (" + std::to_string(count) + ")");
    return;
  }
  std::vector<STATSTG> elements;
  if (Failed(fStorage->RootStorage->EnumElements(&elements))) {
    Problem("the projects cannot be listed");
    return;
  }
  std::vector<int32_t> present;
  for (const STATSTG& element : elements) {
    if (element.type != STGTY_STORAGE) continue;
    const int32_t index = IndexedName(element.name, "PROJECT");
    if (index >= 0 && index < count) present.push_back(index);
    if (index >= count) {
      TPathScope scope(fPath, Utf16ToUtf8(element.name));
      Problem("the storage lies beyond the project count (" + std::to_string(count) + ")");
    }
  }
  std::sort(present.begin(), present.end());

  int32_t expected = 0;
  for (int32_t index : present) {
    if (index > expected) Problem(Range("PROJECT", expected, index - 1) + " missing");
    ReadProject("PROJECT" + std::to_string(index));
    fContext.PBar1.SetPosition(index + 1);
    expected = index + 1;
  }
  if (expected < count) Problem(Range("PROJECT", expected, count - 1) + " missing");
}

// Without PROJECTS the tree is empty; PROJECT storages then hold what is not shown.
void TDocReader::NoteOrphanProjects() {
  std::vector<STATSTG> elements;
  if (Failed(fStorage->RootStorage->EnumElements(&elements))) return;
  for (const STATSTG& element : elements) {
    if (element.type == STGTY_STORAGE && IndexedName(element.name, "PROJECT") >= 0) {
      TPathScope scope(fPath, Utf16ToUtf8(element.name));
      Problem("the storage is not read: the PROJECTS stream is missing");
    }
  }
}

bool TDocReader::ReadProject(const std::string& name) {
  TPathScope scope(fPath, name);
  StoragePtr storage;
  if (!fStorage->OpenStorage(name, TStructuredStorage::ModeOpenElementRead, fStorage->RootStorage,
                             storage)) {
    Problem("the storage cannot be opened: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }

  bool result = false;
  std::string caption;
  int32_t children = 0;
  {
    TPathScope data(fPath, "DATA");
    StreamPtr stream;
    if (fStorage->OpenStream(storage, "DATA", TStructuredStorage::ModeOpenElementRead, stream)) {
      result = fStorage->ReadString(stream, caption);
      if (result && fContext.encryption.chkEncrypt) {
        caption = DecryptString(fContext.fBlowfish, fContext.encryption, *fTee, caption);
      }
      if (result) result = fStorage->ReadInteger(stream, children);
      if (result) {
        CheckFullyRead(stream);
      } else {
        Problem("the caption or the child count cannot be read");
      }
      fStorage->CloseStream(stream);
    } else {
      Problem("the stream cannot be opened: " + SysErrorMessage(fStorage->LastResult));
    }
  }

  if (result) {
    TDocNode* project = fContext.TV1.AddProjectNode(std::move(caption));
    if (children < 0) Problem("the child count is negative (" + std::to_string(children) + ")");
    for (int32_t i = 0; i < children; ++i) {
      result = ReadNodeAt(project, storage, i, 1);
      if (!result) break;
    }
  }
  fStorage->CloseStorage(storage);
  return result;
}

bool TDocReader::ReadNode(TDocNode* parentNode, const StoragePtr& parentStorage, int index) {
  return ReadNodeAt(parentNode, parentStorage, index, parentNode->Level() + 1);
}

// Kept small: this frame is repeated once per level of nesting.
bool TDocReader::ReadNodeAt(TDocNode* parentNode, const StoragePtr& parentStorage, int index,
                            int level) {
  TPathScope scope(fPath, NodeName(index));
  StoragePtr storage;
  if (!fStorage->OpenStorage(fPath.back(), TStructuredStorage::ModeOpenElementRead, parentStorage,
                             storage)) {
    Problem("the storage cannot be opened: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }
  TDocNode* node = nullptr;
  int32_t children = 0;
  bool result = ReadNodeData(parentNode, storage, node, children);
  if (node && children > 0) {
    if (level >= kMaxNodeLevel) {
      ReportTooDeep();  // the node stays, without its children; its siblings are still read
    } else {
      for (int32_t i = 0; i < children; ++i) {
        result = ReadNodeAt(node, storage, i, level + 1);
        if (!result) break;
      }
    }
  }
  fStorage->CloseStorage(storage);
  return result;
}

[[gnu::noinline]] bool TDocReader::ReadNodeData(TDocNode* parentNode, const StoragePtr& storage,
                                                TDocNode*& node, int32_t& children) {
  TPathScope scope(fPath, "DATA");
  StreamPtr stream;
  if (!fStorage->OpenStream(storage, "DATA", TStructuredStorage::ModeOpenElementRead, stream)) {
    Problem("the stream cannot be opened: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }
  std::string caption;  // item captions are stored in the clear
  int32_t strings = 0;
  bool result = fStorage->ReadString(stream, caption);
  if (result) result = fStorage->ReadInteger(stream, children);
  if (result) result = fStorage->ReadInteger(stream, strings);
  if (!result) {
    Problem("the caption or a count cannot be read");
  } else {
    if (children < 0) Problem("the child count is negative (" + std::to_string(children) + ")");
    std::unique_ptr<TPage> page;
    if (strings >= 1) {
      page = std::make_unique<TPage>();
      int32_t failed = 0;
      const int32_t tries = PageStringBound(stream, strings);
      for (int32_t i = 0; i < tries; ++i) {
        std::string text;
        result = fStorage->ReadString(stream, text);
        if (!result) {
          ++failed;
          continue;
        }
        if (fContext.encryption.chkEncrypt) {
          text = DecryptString(fContext.fBlowfish, fContext.encryption, *fTee, text);
        }
        page->Add(std::move(text));
      }
      failed += strings - tries;
      if (failed > 0) {
        Problem(std::to_string(failed) + " of " + std::to_string(strings) +
                " page strings cannot be read");
      }
    } else if (strings < 0) {
      Problem("the page-string count is negative (" + std::to_string(strings) + ")");
    }
    node = fContext.TV1.AddItemNode(std::move(caption), parentNode, std::move(page));
    if (result) CheckFullyRead(stream);
  }
  fStorage->CloseStream(stream);
  return result;
}

// How many of `count` page-string reads can do anything. Every read takes at least 4 bytes
// unless it meets the end of the stream, and every read after that fails the same way, so
// reading stops there with the same tree and the same result.
int32_t TDocReader::PageStringBound(const StreamPtr& stream, int32_t count) {
  if (count <= 1) return count;
  uint64_t position = 0;
  STATSTG stat;
  if (Failed(stream->Seek(0, STREAM_SEEK_CUR, &position)) ||
      Failed(stream->Stat(&stat, STATFLAG_NONAME))) {
    return 1;  // reading a stream that cannot say its size ends at the first read
  }
  const uint64_t left = stat.size > position ? stat.size - position : 0;
  const uint64_t bound = left / 4 + 1;
  return bound < static_cast<uint64_t>(count) ? static_cast<int32_t>(bound) : count;
}

void TDocReader::CheckFullyRead(const StreamPtr& stream) {
  uint64_t position = 0;
  STATSTG stat;
  if (Failed(stream->Seek(0, STREAM_SEEK_CUR, &position)) ||
      Failed(stream->Stat(&stat, STATFLAG_NONAME))) {
    return;
  }
  if (stat.size > position) {
    Problem(std::to_string(stat.size - position) + " bytes left over after the values");
  }
}

int32_t IndexedName(const std::u16string& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 10) return -1;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<char16_t>(prefix[i])) return -1;
  }
  const size_t first = prefix.size();
  if (name[first] == u'0' && name.size() > first + 1) return -1;
  int64_t value = 0;
  for (size_t i = first; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return -1;
    value = value * 10 + (name[i] - u'0');
  }
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

TLoadResult LoadResources(TDocIoContext& context, const std::string& path) {
  return TDocReader(context).LoadResources(path);
}

}  // namespace nv
