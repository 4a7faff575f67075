#include "document/io/TDocReader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "document/io/TProblemTee.h"
#include "document/layout/DocLayout.h"
#include "document/layout/StreamBytes.h"
#include "platform/threads/TWorkerPool.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

namespace {

constexpr uint32_t kElementRead = TStructuredStorage::ModeOpenElementRead;

std::string TooDeepText() {
  return "The document holds items nested deeper than " + std::to_string(kMaxNodeLevel) +
         " levels; they were not read.";
}

// Sets the place of the node being read, for the pages left in the file, for the length of a
// scope.
class TPlaceScope {
 public:
  TPlaceScope(uint32_t& place, uint32_t now) : fPlace(place), fBefore(place) { fPlace = now; }
  ~TPlaceScope() { fPlace = fBefore; }
  TPlaceScope(const TPlaceScope&) = delete;
  TPlaceScope& operator=(const TPlaceScope&) = delete;

 private:
  uint32_t& fPlace;
  uint32_t fBefore;
};

std::string Range(int32_t from, int32_t to) {
  std::string first = layout::ProjectName(from);
  return from == to ? first : first + " to " + layout::ProjectName(to);
}

// A name of the layout, which is ASCII, as the engine takes it, widened into `out`.
const std::u16string& EngineName(const std::string& name, std::u16string& out) {
  out.assign(name.begin(), name.end());
  return out;
}

bool IsKnownRootStream(const std::u16string& name) {
  return layout::SameName(name, layout::kEncrypted) || layout::SameName(name, layout::kPassword) ||
         layout::SameName(name, layout::kProjects) || name == layout::kSummaryStream;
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
  fPath.clear();
  TStructuredStorage probe(*fTee);
  if (!probe.IsStorageFile(path)) {
    Problem("the file cannot be examined: " + SysErrorMessage(probe.LastResult));
    return TLoadResult::NotLoaded;
  }
  fContext.TV1.ClearTree();
  StoragePtr root;
  const HRESULT opened = StgOpenStorage(path, TStructuredStorage::ModeOpenRead, &root);
  if (Failed(opened)) {
    Problem("the file cannot be opened as a document: " + SysErrorMessage(opened));
    return TLoadResult::NotLoaded;
  }
  return ReadTree(root);
}

TLoadResult TDocReader::ReadTree(const StoragePtr& root) {
  fDamaged = false;
  fTooDeepReported = false;
  fStopped = false;
  fPath.clear();
  fTee->ForgetShown();
  const int messagesBefore = fTee->Count();
  fRoot = root;
  // Deciphering is the cost of reading an encrypted page: such pages are left in the file
  // during the walk and read together after it.
  const bool checked = fContext.deferPages && fContext.checkedPageBytes;
  const bool deciphered = fContext.encryption.chkEncrypt && !fContext.keyless;
  fReadPagesAtEnd = deciphered && (!fContext.deferPages || checked);
  fCheckPagesInWalk = checked && !fReadPagesAtEnd;
  fPageReads.clear();
  fPages = fContext.deferPages || fReadPagesAtEnd
               ? std::make_shared<TStoredPages>(root, fContext.encryption, fContext.keyless)
               : nullptr;
  TDocTree& tree = fContext.TV1;
  tree.ClearTree();

  {
    TDocTree::TBulkInsert bulk(tree);
    std::vector<STATSTG> elements;
    if (const HRESULT hr = fRoot->EnumElements(&elements); Failed(hr)) {
      Problem("the elements of the file cannot be listed: " + SysErrorMessage(hr));
    } else {
      ReadRoot(elements);
    }
    if (fContext.checkedPageBytes) CheckEveryChain();
    fRoot.reset();
    if (tree.Count() > 0) tree.Select(tree.Child(0));
  }
  if (fReadPagesAtEnd) ReadPagesSideBySide();
  if (fStopped) return TLoadResult::Stopped;
  return fDamaged || fTee->Count() != messagesBefore ? TLoadResult::Damaged : TLoadResult::Loaded;
}

void TDocReader::CheckEveryChain() {
  const HRESULT hr = nv::CheckEveryChain(*fRoot);
  if (Failed(hr) && hr != STG_E_UNIMPLEMENTEDFUNCTION) {
    Problem("the sectors of a stream cannot be read: " + SysErrorMessage(hr));
  }
}

void TDocReader::ReadRoot(const std::vector<STATSTG>& elements) {
  const auto projects = std::find_if(elements.begin(), elements.end(), [](const STATSTG& e) {
    return e.type == STGTY_STREAM && layout::SameName(e.name, layout::kProjects);
  });
  for (const STATSTG& e : elements) {
    if (e.type == STGTY_STREAM ? IsKnownRootStream(e.name)
                               : layout::IndexedName(e.name, layout::kProjectPrefix) >= 0) {
      continue;
    }
    NoteUnknown(e);
  }
  // No PROJECTS stream: the document has no nodes, and PROJECT storages hold what is not shown.
  if (projects == elements.end()) {
    for (const STATSTG& e : elements) {
      if (e.type == STGTY_STORAGE && layout::IndexedName(e.name, layout::kProjectPrefix) >= 0) {
        TPathScope scope(fPath, Utf16ToUtf8(e.name));
        Problem("the storage is not read: the PROJECTS stream is missing");
      }
    }
    return;
  }

  std::string bytes;
  int32_t count = 0;
  std::vector<std::string> captions;
  bool read;
  {
    TPathScope scope(fPath, layout::kProjects);
    ReadStream(fRoot, layout::kProjects, bytes);
    TValueCursor values(bytes);
    read = values.Integer(count) == TValueCursor::TRead::Ok;
    if (!read) Problem("the project count cannot be read");
    std::string caption;
    // Every caption takes at least four bytes, whatever the count says.
    for (int32_t i = 0; read && i < count && values.Text(caption) == TValueCursor::TRead::Ok; ++i) {
      captions.push_back(std::move(caption));
    }
    if (read && count >= 0 && captions.size() < static_cast<size_t>(count)) {
      Problem("holds " + std::to_string(captions.size()) + " of the " + std::to_string(count) +
              " project captions it counts");
      captions.clear();
    } else if (read && !values.AtEnd()) {
      Problem(std::to_string(values.Left()) + " bytes left over after the captions");
    }
  }
  fContext.PBar1.SetMax(read ? count : 0);
  if (!read) return;
  std::vector<TProjectRead> projectsRead;
  ReadProjects(count, elements, projectsRead);
  fContext.PBar1.SetPosition(0);
  if (!captions.empty()) CompareProjectCaptions(captions, projectsRead);
}

// Tries the PROJECT storages that exist with an index below `count`, in index order: the same
// as trying every index, without the cost of a count that the file does not hold.
void TDocReader::ReadProjects(int32_t count, const std::vector<STATSTG>& elements,
                              std::vector<TProjectRead>& read) {
  if (count < 0) {
    TPathScope scope(fPath, layout::kProjects);
    Problem("the project count is negative (" + std::to_string(count) + ")");
  }
  std::vector<int32_t> present;
  for (const STATSTG& element : elements) {
    if (element.type != STGTY_STORAGE) continue;
    const int32_t index = layout::IndexedName(element.name, layout::kProjectPrefix);
    if (index < 0) continue;
    if (index < count) {
      present.push_back(index);
    } else {
      TPathScope scope(fPath, Utf16ToUtf8(element.name));
      Problem("the storage lies beyond the project count (" + std::to_string(count) + ")");
    }
  }
  std::sort(present.begin(), present.end());

  int32_t expected = 0;
  for (int32_t index : present) {
    if (fStopped) return;
    if (index > expected) Problem(Range(expected, index - 1) + " missing");
    ReadProject(index, read);
    fContext.PBar1.SetPosition(index + 1);
    expected = index + 1;
  }
  if (expected < count) Problem(Range(expected, count - 1) + " missing");
}

// PROJECTS repeats the project captions, which are never read back from it; they should agree
// with the projects' own. Not compared when the captions stay enciphered.
void TDocReader::CompareProjectCaptions(const std::vector<std::string>& captions,
                                        const std::vector<TProjectRead>& read) {
  if (fContext.keyless) return;
  TPathScope scope(fPath, layout::kProjects);
  for (const TProjectRead& project : read) {
    const std::string& clear = captions[static_cast<size_t>(project.index)];
    if (clear != project.node->Caption()) {
      Problem("caption " + std::to_string(project.index) + " " + Quoted(clear) + " differs from " +
              layout::ProjectName(project.index) + "'s " + Quoted(project.node->Caption()));
    }
  }
}

bool TDocReader::ReadProject(int32_t index, std::vector<TProjectRead>& read) {
  const std::string name = layout::ProjectName(index);
  TPathScope scope(fPath, name);
  TPlaceScope place(fPlace, fPages ? fPages->AddPlace(TStoredPages::kTop, index) : 0);
  StoragePtr storage;
  if (const HRESULT hr = fRoot->OpenStorage(EngineName(name, fEngineName), kElementRead, &storage);
      Failed(hr)) {
    Problem("the storage cannot be opened: " + SysErrorMessage(hr));
    return false;
  }

  bool result = false;
  std::string caption;
  int32_t children = 0;
  {
    TPathScope data(fPath, layout::kData);
    std::string bytes;
    if (ReadStream(storage, layout::kData, bytes)) {
      TValueCursor values(bytes);
      result = TextRead(values.Text(caption));
      if (result) caption = Decipher(std::move(caption));
      if (result) result = values.Integer(children) == TValueCursor::TRead::Ok;
      if (result) {
        CheckFullyRead(values.AtEnd(), values.Left());
      } else {
        Problem("the caption or the child count cannot be read");
      }
    }
  }

  if (result) {
    TDocNode* project = fContext.TV1.AddProjectNode(std::move(caption));
    read.push_back({index, project});
    if (children < 0) Problem("the child count is negative (" + std::to_string(children) + ")");
    for (int32_t i = 0; i < children; ++i) {
      result = ReadNodeAt(project, storage, i, 1);
      if (!result) break;
    }
    NoteUnreached(storage, children);
  }
  return result;
}

// Kept small: this frame is repeated once per level of nesting.
bool TDocReader::ReadNodeAt(TDocNode* parentNode, const StoragePtr& parentStorage, int index,
                            int level) {
  if (fStopped || !fContext.PBar1.KeepGoing()) {
    fStopped = true;
    return false;
  }
  TPathScope scope(fPath, layout::NodeName(index));
  TPlaceScope place(fPlace, fPages ? fPages->AddPlace(fPlace, index) : 0);
  StoragePtr storage;
  if (const HRESULT hr =
          parentStorage->OpenStorage(EngineName(fPath.back(), fEngineName), kElementRead, &storage);
      Failed(hr)) {
    Problem("the storage cannot be opened: " + SysErrorMessage(hr));
    return false;
  }
  TDocNode* node = nullptr;
  int32_t children = 0;
  bool result = ReadNodeData(parentNode, storage, node, children);
  if (!node) return result;
  if (children > 0 && level >= kMaxNodeLevel) {
    ReportTooDeep();  // the node stays, without its children; its siblings are still read
    return result;
  }
  for (int32_t i = 0; i < children; ++i) {
    result = ReadNodeAt(node, storage, i, level + 1);
    if (!result) break;
  }
  NoteUnreached(storage, children);
  return result;
}

[[gnu::noinline]] bool TDocReader::ReadNodeData(TDocNode* parentNode, const StoragePtr& storage,
                                                TDocNode*& node, int32_t& children) {
  TPathScope scope(fPath, layout::kData);
  static const std::u16string kDataName = Utf8ToUtf16(layout::kData);
  StreamPtr stream;
  STATSTG stat;
  HRESULT hr = storage->OpenStream(kDataName, kElementRead, &stream);
  if (Succeeded(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr)) {
    Problem("the stream cannot be opened: " + SysErrorMessage(hr));
    return false;
  }
  // The values are read where they lie: a page left in the file is stepped over.
  TStreamCursor values(*stream, stat.size);
  std::string caption;  // item captions are stored in the clear
  int32_t strings = 0;
  bool result = TextRead(values.Text(caption));
  if (result) result = values.Integer(children) == TValueCursor::TRead::Ok;
  if (result) result = values.Integer(strings) == TValueCursor::TRead::Ok;
  if (!result) {
    NoteReadFailure(values.Source().Error());
    Problem("the caption or a count cannot be read");
    return false;
  }
  if (children < 0) Problem("the child count is negative (" + std::to_string(children) + ")");
  std::unique_ptr<TPage> page;
  if (strings >= 1) {
    ReadPage(values, strings, page, result);
  } else if (strings < 0) {
    Problem("the page-string count is negative (" + std::to_string(strings) + ")");
  }
  node = fContext.TV1.AddItemNode(std::move(caption), parentNode, std::move(page));
  NoteReadFailure(values.Source().Error());
  if (result) CheckFullyRead(values.AtEnd(), values.Left());
  return result;
}

// Reads `strings` page strings; `result` is that of the last read. A failed read adds nothing
// and the reading goes on, but once the stream is at its end every further read would fail
// the same way, so they are counted without being made. When pages are deferred, each string
// is only stepped over (its count checked against the stream) and the page is left in the file.
void TDocReader::ReadPage(TStreamCursor& values, int32_t strings, std::unique_ptr<TPage>& page,
                          bool& result) {
  const size_t start = values.Position();
  const size_t bytes = values.Left();
  const size_t problemsBefore = fContext.problems ? fContext.problems->size() : 0;
  std::vector<std::string> texts;
  int32_t failed = 0;
  for (int32_t i = 0; i < strings; ++i) {
    if (values.AtEnd()) {
      failed += strings - i;
      result = false;
      break;
    }
    if (fCheckPagesInWalk) {
      result = TextRead(values.Text(fCheckedString));
      if (result) *fContext.checkedPageBytes += fCheckedString.size();
    } else if (fPages) {
      size_t offset = 0;
      size_t size = 0;
      result = TextRead(values.SkipText(offset, size));
    } else {
      std::string text;
      result = TextRead(values.Text(text));
      if (result) texts.push_back(Decipher(std::move(text)));
    }
    if (!result) ++failed;
  }
  if (failed > 0) {
    Problem(std::to_string(failed) + " of " + std::to_string(strings) +
            " page strings cannot be read");
  }
  if (fPages) {
    const uint32_t slot = fPages->Add(fPlace, start, bytes, strings, failed > 0);
    page = std::make_unique<TPage>(TPage::Deferred(fPages, slot));
    if (fReadPagesAtEnd) fPageReads.push_back({page.get(), problemsBefore});
  } else {
    page = std::make_unique<TPage>(TPage::FromStored(std::move(texts)));
  }
}

// The pages left in the file by the walk, read on a pool: the file one page at a time, the
// deciphering side by side. The deciphering's messages are shown here, on this thread. Pages
// that are only checked are counted and stay in the file.
void TDocReader::ReadPagesSideBySide() {
  if (!fStopped && !fPageReads.empty()) {
    TWorkerPool pool;
    if (uint64_t* checked = fContext.checkedPageBytes) {
      std::atomic<uint64_t> bytes{0};
      pool.ForEach(fPageReads.size(), [this, &bytes](size_t i) {
        uint64_t sum = 0;
        for (const std::string& s : fPages->ReadKeepingDamage(fPageReads[i].page->Slot())) {
          sum += s.size();
        }
        bytes.fetch_add(sum, std::memory_order_relaxed);
      });
      *checked += bytes.load();
    } else {
      pool.ForEach(fPageReads.size(),
                   [this](size_t i) { fPageReads[i].page->ReadKeepingDamage(); });
    }
  }
  const std::vector<TStoredPages::TKeptDamage> kept = fPages->TakeKeptDamage();
  if (!fContext.deferPages) fPages.reset();
  if (!kept.empty()) fDamaged = true;
  for (const TStoredPages::TKeptDamage& page : kept) {
    for (const auto& [kind, text] : page.messages) fTee->Pass(kind, text, TMsgButtons::Ok);
  }
  if (fContext.problems && !kept.empty()) {
    std::vector<TDocProblem>& problems = *fContext.problems;
    std::vector<TDocProblem> merged;
    merged.reserve(problems.size() + kept.size());
    size_t taken = 0;
    for (const TStoredPages::TKeptDamage& page : kept) {
      const size_t before = fPageReads[page.slot].problemsBefore;
      merged.insert(merged.end(), std::make_move_iterator(problems.begin() + taken),
                    std::make_move_iterator(problems.begin() + before));
      taken = before;
      merged.insert(merged.end(), page.problems.begin(), page.problems.end());
    }
    merged.insert(merged.end(), std::make_move_iterator(problems.begin() + taken),
                  std::make_move_iterator(problems.end()));
    problems = std::move(merged);
  }
  fPageReads.clear();
}

void TDocReader::NoteReadFailure(HRESULT hr) {
  if (Failed(hr)) Problem("the stream cannot be read to its end: " + SysErrorMessage(hr));
}

// The whole stream `name` of `parent`; false, with a problem noted, when it cannot be opened.
// A stream that cannot be read to its end gives what could be read.
bool TDocReader::ReadStream(const StoragePtr& parent, const char* name, std::string& bytes) {
  const HRESULT hr = layout::ReadWholeStream(parent, name, bytes);
  if (hr == STG_E_FILENOTFOUND || (Failed(hr) && bytes.empty())) {
    Problem("the stream cannot be opened: " + SysErrorMessage(hr));
    return false;
  }
  if (Failed(hr)) Problem("the stream cannot be read to its end: " + SysErrorMessage(hr));
  return true;
}

// A text read as the storage wrapper reads it: one cut short says so.
bool TDocReader::TextRead(TValueRead read) {
  if (read == TValueRead::Short) {
    fTee->Show(TMsgKind::Error, "Not all data read from stream.", TMsgButtons::Ok);
  }
  return read == TValueRead::Ok;
}

std::string TDocReader::Decipher(std::string text) {
  if (!fContext.encryption.chkEncrypt) return text;
  return DecryptString(fContext.fBlowfish, fContext.encryption, *fTee, text);
}

// Elements of a node's storage that the tree does not reach: anything but its DATA stream and
// its NODE storages below the child count.
void TDocReader::NoteUnreached(const StoragePtr& storage, int32_t children) {
  std::vector<STATSTG>& elements = fElements;
  if (Failed(storage->EnumElements(&elements))) {
    Problem("the elements cannot be listed");
    return;
  }
  for (const STATSTG& e : elements) {
    const int32_t index = layout::IndexedName(e.name, layout::kNodePrefix);
    const bool reached = e.type == STGTY_STREAM ? layout::SameName(e.name, layout::kData)
                                                : index >= 0 && index < children;
    if (!reached) NoteUnknown(e);
  }
}

void TDocReader::NoteUnknown(const STATSTG& element) {
  TPathScope scope(fPath, Utf16ToUtf8(element.name));
  Problem(std::string("a ") + (element.type == STGTY_STREAM ? "stream" : "storage") +
          " that the document layout does not have");
}

void TDocReader::CheckFullyRead(bool atEnd, size_t left) {
  if (!atEnd) Problem(std::to_string(left) + " bytes left over after the values");
}

TLoadResult LoadResources(TDocIoContext& context, const std::string& path) {
  return TDocReader(context).LoadResources(path);
}

}  // namespace nv
