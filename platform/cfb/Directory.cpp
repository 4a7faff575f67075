#include "platform/cfb/Directory.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {

FILETIME Now() {
  using namespace std::chrono;
  const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<FILETIME>(since1970 / 100) + 116444736000000000ull;
}

// The fields of a raw entry that every type shares, but the name.
void Fill(TEntry* e, const uint8_t* p, bool v3) {
  std::memcpy(e->clsid.bytes, p + dirent::kClsid, 16);
  e->stateBits = Get32(p + dirent::kStateBits);
  e->created = Get64(p + dirent::kCreated);
  e->modified = Get64(p + dirent::kModified);
  e->start = Get32(p + dirent::kStart);
  const uint64_t size = Get64(p + dirent::kSize);
  e->size = v3 ? size & 0xFFFFFFFFull : size;  // a version 3 size is 32 bits
}

}  // namespace

void TDirectory::EncodeEntry(const TLaidOut& laid, uint8_t* p) const {
  const TEntry* e = laid.entry;
  const std::u16string_view name = Name(e);
  for (size_t c = 0; c < name.size(); ++c) Put16(p + dirent::kName + 2 * c, name[c]);
  Put16(p + dirent::kNameLength, static_cast<uint16_t>((name.size() + 1) * 2));
  p[dirent::kType] = e->type;
  p[dirent::kColor] = laid.color;
  Put32(p + dirent::kLeft, laid.left);
  Put32(p + dirent::kRight, laid.right);
  Put32(p + dirent::kChild, e->IsStorage() ? laid.child : kNoStream);
  std::memcpy(p + dirent::kClsid, e->clsid.bytes, 16);
  Put32(p + dirent::kStateBits, e->stateBits);
  Put64(p + dirent::kCreated, e->type == kTypeStream ? 0 : e->created);
  Put64(p + dirent::kModified, e->type == kTypeStream ? 0 : e->modified);
  if (e->type == kTypeStorage) {
    Put32(p + dirent::kStart, 0);
    Put64(p + dirent::kSize, 0);
  } else {
    Put32(p + dirent::kStart, e->size == 0 ? kEndOfChain : e->start);
    Put64(p + dirent::kSize, e->size);
  }
}

TEntry* TDirectory::NewEntry() {
  ++fLive;
  if (!fFree.empty()) {
    TEntry* e = fFree.back();
    fFree.pop_back();
    return e;
  }
  if (fChunksUsed == 0 || fChunkUsed == fChunks[fChunksUsed - 1].size) {
    if (fChunksUsed == fChunks.size() && fChunksUsed > 0 && !fSpareTaken) TakeSpareRoom();
    if (fChunksUsed == fChunks.size()) {
      const size_t last = fChunksUsed == 0 ? 0 : fChunks[fChunksUsed - 1].size;
      const size_t size = std::min<size_t>(std::max<size_t>(16, 2 * last), 4096);
      fChunks.push_back({std::make_unique<TEntry[]>(size), size});
    }
    ++fChunksUsed;
    fChunkUsed = 0;
  }
  TEntry* e = &fChunks[fChunksUsed - 1].entries[fChunkUsed++];
  *e = TEntry{};  // the room may be an earlier directory's
  return e;
}

// The name's room and the children's span are left behind: a directory that changes grows by
// what it changed, and is freed whole with the file.
void TDirectory::Forget(TEntry* e) {
  *e = TEntry{};
  fFree.push_back(e);
  --fLive;
}

// A name no longer than the one it replaces takes its room.
void TDirectory::SetName(TEntry* e, std::u16string_view name) {
  if (name.size() > e->nameLength) {
    e->nameAt = static_cast<uint32_t>(fNames.size());
    fNames.append(name);
  } else {
    std::copy(name.begin(), name.end(), fNames.begin() + e->nameAt);
  }
  e->nameLength = static_cast<uint8_t>(name.size());
}

// A storage whose span is full moves it to the end of the list with twice the room.
void TDirectory::Link(TEntry* storage, TEntry* e) {
  if (storage->kidsCount == storage->kidsRoom) {
    const uint32_t room = std::max<uint32_t>(1, 2 * storage->kidsRoom);
    if (storage->kidsAt + storage->kidsRoom == fKids.size()) {
      fKids.resize(storage->kidsAt + size_t{room}, nullptr);
    } else {
      const size_t at = fKids.size();
      fKids.resize(at + room, nullptr);
      std::copy_n(fKids.begin() + storage->kidsAt, storage->kidsCount, fKids.begin() + at);
      storage->kidsAt = static_cast<uint32_t>(at);
    }
    storage->kidsRoom = room;
  }
  const auto kids = fKids.begin() + storage->kidsAt;
  const auto it = kids + static_cast<std::ptrdiff_t>(Position(storage, Name(e)));
  std::copy_backward(it, kids + storage->kidsCount, kids + storage->kidsCount + 1);
  *it = e;
  ++storage->kidsCount;
  e->parent = storage;
}

void TDirectory::Unlink(TEntry* e) {
  TEntry* storage = e->parent;
  const auto kids = fKids.begin() + storage->kidsAt;
  const auto end = kids + storage->kidsCount;
  const auto it = std::find(kids, end, e);
  std::copy(it + 1, end, it);
  --storage->kidsCount;
}

void TDirectory::InitNew() {
  Reset();
  fRoot = NewEntry();
  SetName(fRoot, u"Root Entry");
  fRoot->type = kTypeRoot;
  fRoot->chainLoaded = true;
}

TDirectory::~TDirectory() { KeepSpare(ReleaseMemory()); }

void TDirectory::Reset() {
  KeepSpare(ReleaseMemory());
  fFree.clear();
  fLive = 0;
  fHints = {};
  fRoot = nullptr;
  fSpareTaken = false;
}

// A directory that outgrows its first chunk is likely a file being written, as large as the
// last one written: it grows into the spare's memory, its own entries' names and children
// moved there to the same places.
void TDirectory::TakeSpareRoom() {
  fSpareTaken = true;
  TMemory spare = TakeSpare();
  if (spare.Bytes() == 0) return;
  spare.names.append(fNames);
  spare.kids.insert(spare.kids.end(), fKids.begin(), fKids.end());
  spare.order.insert(spare.order.end(), fOrder.begin(), fOrder.end());
  fNames.swap(spare.names);
  fKids.swap(spare.kids);
  fOrder.swap(spare.order);
  for (TChunk& chunk : spare.chunks) fChunks.push_back(std::move(chunk));
}

TDirectory::TMemory TDirectory::ReleaseMemory() {
  TMemory memory{std::exchange(fChunks, {}), std::exchange(fNames, {}), std::exchange(fKids, {}),
                 std::exchange(fOrder, {})};
  memory.Clear();
  fChunksUsed = fChunkUsed = 0;
  return memory;
}

size_t TDirectory::TMemory::Bytes() const {
  size_t bytes = names.capacity() * sizeof(char16_t) + kids.capacity() * sizeof(void*) +
                 order.capacity() * sizeof(TLaidOut);
  for (const TChunk& chunk : chunks) bytes += chunk.size * sizeof(TEntry);
  return bytes;
}

void TDirectory::TMemory::Clear() {
  names.clear();
  kids.clear();
  order.clear();
}

// A document saved again builds a directory as large as the last one. Memory given back to the
// system between the two saves would come back one page fault at a time, so the largest
// directory's memory let go (up to a limit) is kept for the next. It is never freed: what the
// process ends with is left to the system.
namespace {

constexpr size_t kSpareLimit = size_t{64} << 20;

std::mutex& SpareLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

TDirectory::TMemory& TDirectory::Spare() {
  static auto* spare = new TMemory;  // NOLINT(cppcoreguidelines-owning-memory): never freed
  return *spare;
}

TDirectory::TMemory TDirectory::TakeSpare() {
  const std::lock_guard lock(SpareLock());
  return std::exchange(Spare(), TMemory{});
}

void TDirectory::KeepSpare(TMemory memory) {
  const size_t bytes = memory.Bytes();
  if (bytes == 0 || bytes > kSpareLimit) return;
  const std::lock_guard lock(SpareLock());
  if (bytes > Spare().Bytes()) std::swap(Spare(), memory);
}

// The raw entries are read a piece at a time, in id order, each into the entry of its id (the
// parsed directory's one chunk), and only their links are kept for the walk. Then each
// storage's tree of children is walked in order, so that the children of a well-formed file
// arrive in name order; every entry must be reached once at most.
HRESULT TDirectory::Parse(size_t size, const TReadEntries& read, uint16_t major,
                          std::vector<TEntry*>& streams) {
  Reset();
  const size_t count = size / kDirEntrySize;
  if (count == 0) return STG_E_DOCFILECORRUPT;
  // The parsed entries in one chunk.
  TEntry* entries =
      fChunks.emplace_back(TChunk{std::make_unique<TEntry[]>(count), count}).entries.get();
  fChunksUsed = 1;
  fChunkUsed = fLive = count;
  fKids.reserve(count);
  fNames.reserve(count * 6);
  std::vector<TLinks> links(count);
  if (const HRESULT hr = ReadEntries(count, read, major == kMajorVersion3, entries, links);
      Failed(hr)) {
    return hr;
  }
  fRoot = entries;
  if (fRoot->type != kTypeRoot) return STG_E_DOCFILECORRUPT;
  fRoot->size &= 0xFFFFFFFFull;  // the mini stream is far below 4 GB
  return LinkChildren(entries, links, streams);
}

HRESULT TDirectory::ReadEntries(size_t count, const TReadEntries& read, bool v3, TEntry* entries,
                                std::vector<TLinks>& links) {
  constexpr size_t kPiece = 512;  // entries read at once
  const auto piece = std::make_unique_for_overwrite<uint8_t[]>(kPiece * kDirEntrySize);
  for (size_t first = 0; first < count; first += kPiece) {
    const size_t n = std::min(kPiece, count - first);
    if (const HRESULT hr = read(first * kDirEntrySize, piece.get(), n * kDirEntrySize);
        Failed(hr)) {
      return hr;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = piece.get() + i * kDirEntrySize;
      TEntry* e = entries + first + i;
      e->type = p[dirent::kType];
      links[first + i] = {Get32(p + dirent::kLeft), Get32(p + dirent::kRight),
                          Get32(p + dirent::kChild)};
      if (e->type == kTypeUnused) continue;
      Fill(e, p, v3);
      ReadName(e, p);
    }
  }
  return S_OK;
}

// Walks each storage's tree in order from the root's, every id reached once.
HRESULT TDirectory::LinkChildren(TEntry* entries, const std::vector<TLinks>& links,
                                 std::vector<TEntry*>& streams) {
  const size_t count = links.size();
  std::vector<uint8_t> visited(count, 0);
  visited[0] = 1;
  std::vector<TEntry*> storages{fRoot};
  std::vector<uint32_t> trees{links[0].child};  // the child tree of each storage
  std::vector<uint32_t> path;
  auto descend = [&](uint32_t id) {  // pushes the left spine below `id`
    for (; id != kNoStream; id = links[id].left) {
      if (id >= count || visited[id]) return false;
      visited[id] = 1;
      path.push_back(id);
    }
    return true;
  };
  for (size_t i = 0; i < storages.size(); ++i) {
    TEntry* storage = storages[i];
    storage->kidsAt = static_cast<uint32_t>(fKids.size());
    if (!descend(trees[i])) return STG_E_DOCFILECORRUPT;
    while (!path.empty()) {
      const uint32_t id = path.back();
      path.pop_back();
      TEntry* e = entries + id;
      if (e->type != kTypeStorage && e->type != kTypeStream) return STG_E_DOCFILECORRUPT;
      if (e->nameLength == 0) return STG_E_DOCFILECORRUPT;
      e->parent = storage;
      fKids.push_back(e);
      if (e->type == kTypeStorage) {
        e->start = kEndOfChain;  // storages hold no data, whatever the entry says
        e->size = 0;
        e->chainLoaded = true;
        storages.push_back(e);
        trees.push_back(links[id].child);
      } else {
        streams.push_back(e);
      }
      if (!descend(links[id].right)) return STG_E_DOCFILECORRUPT;
    }
    storage->kidsCount = storage->kidsRoom = static_cast<uint32_t>(fKids.size() - storage->kidsAt);
    if (!OrderChildren(storage)) return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

// Up to the first NUL or the stated length.
void TDirectory::ReadName(TEntry* e, const uint8_t* p) {
  const uint16_t bytes = std::min<uint16_t>(Get16(p + dirent::kNameLength), 64);
  e->nameAt = static_cast<uint32_t>(fNames.size());
  uint16_t i = 0;
  for (; i + 1 < bytes; i += 2) {
    const char16_t c = Get16(p + dirent::kName + i);
    if (c == 0) break;
    fNames.push_back(c);
  }
  e->nameLength = static_cast<uint8_t>(i / 2);
}

// Puts the children of a file whose tree was not in order in name order. False when two of them
// have one name.
bool TDirectory::OrderChildren(TEntry* storage) {
  auto before = [&](const TEntry* a, const TEntry* b) {
    return CompareNames(Name(a), Name(b)) < 0;
  };
  auto notBefore = [&](const TEntry* a, const TEntry* b) { return !before(a, b); };
  const auto kids = fKids.begin() + storage->kidsAt;
  const auto end = kids + storage->kidsCount;
  if (std::adjacent_find(kids, end, notBefore) == end) return true;
  std::sort(kids, end, before);
  auto same = [&](const TEntry* a, const TEntry* b) { return CompareNames(Name(a), Name(b)) == 0; };
  return std::adjacent_find(kids, end, same) == end;
}

size_t TDirectory::Position(const TEntry* storage, std::u16string_view name) const {
  const std::span<TEntry* const> kids = Children(storage);
  // A file being written mostly gets its children in name order: after the last one.
  if (kids.empty() || CompareNames(Name(kids.back()), name) < 0) return kids.size();
  const auto before = [&](const TEntry* k, std::u16string_view n) {
    return CompareNames(Name(k), n) < 0;
  };
  return static_cast<size_t>(std::lower_bound(kids.begin(), kids.end(), name, before) -
                             kids.begin());
}

// Children are mostly opened in order: the child after the one last found in the storage is
// tried first. A hint that changes made stale only misses.
TEntry* TDirectory::Find(const TEntry* storage, std::u16string_view name) const {
  THint& hint = fHints[reinterpret_cast<uintptr_t>(storage) / sizeof(TEntry) % fHints.size()];
  auto at = [&](size_t i) -> TEntry* {
    if (i >= storage->kidsCount) return nullptr;
    TEntry* e = fKids[storage->kidsAt + i];
    if (CompareNames(Name(e), name) != 0) return nullptr;
    hint = {storage, i};
    return e;
  };
  if (hint.storage == storage) {
    if (TEntry* e = at(hint.at + 1)) return e;
    if (TEntry* e = at(hint.at)) return e;
  }
  return at(Position(storage, name));
}

TEntry* TDirectory::AddChild(TEntry* storage, std::u16string_view name, uint8_t type) {
  TEntry* e = NewEntry();
  SetName(e, name);
  e->type = type;
  e->chainLoaded = true;
  if (type == kTypeStorage) e->created = e->modified = Now();
  Link(storage, e);
  return e;
}

std::vector<TEntry*> TDirectory::Subtree(TEntry* entry) const {
  std::vector<TEntry*> out{entry};
  for (size_t i = 0; i < out.size(); ++i) {
    for (TEntry* child : Children(out[i])) out.push_back(child);
  }
  return out;
}

void TDirectory::Remove(TEntry* entry) {
  Unlink(entry);
  for (TEntry* e : Subtree(entry)) Forget(e);
}

void TDirectory::Rename(TEntry* entry, std::u16string_view name) {
  TEntry* parent = entry->parent;
  Unlink(entry);
  SetName(entry, name);
  Link(parent, entry);
}

void TDirectory::MarkOpen(TEntry* entry, bool open) {
  entry->open = open;
  for (TEntry* p = entry; p; p = p->parent) p->openBelow += open ? 1 : static_cast<uint32_t>(-1);
}

STATSTG TDirectory::StatOf(const TEntry* e, uint32_t flags) const {
  STATSTG s;
  if (!(flags & STATFLAG_NONAME)) s.name = Name(e);
  s.type = e->type == kTypeRoot      ? STGTY_ROOT
           : e->type == kTypeStorage ? STGTY_STORAGE
                                     : STGTY_STREAM;
  s.size = e->type == kTypeStream ? e->size : 0;
  s.created = e->created;
  s.modified = e->modified;
  s.clsid = e->clsid;
  s.stateBits = e->stateBits;
  return s;
}

// The children of a storage take the ids [first, first + count); returns the id at the top of
// [lo, hi) of them.
uint32_t TDirectory::BuildTree(size_t first, size_t lo, size_t hi, unsigned depth,
                               unsigned fullLevels) {
  if (lo >= hi) return kNoStream;
  const size_t mid = lo + (hi - lo) / 2;
  const uint32_t left = BuildTree(first, lo, mid, depth + 1, fullLevels);
  const uint32_t right = BuildTree(first, mid + 1, hi, depth + 1, fullLevels);
  TLaidOut& node = fOrder[first + mid];
  node.left = left;
  node.right = right;
  node.color = depth >= fullLevels ? kRed : kBlack;
  return static_cast<uint32_t>(first + mid);
}

size_t TDirectory::Layout() {
  // Each storage's children become a balanced tree whose bottom level, when not full, is red:
  // every path then has the same black count.
  fOrder.clear();
  fOrder.reserve(fLive);
  fOrder.push_back(TLaidOut{fRoot});
  for (size_t i = 0; i < fOrder.size(); ++i) {
    const TEntry* s = fOrder[i].entry;
    if (!s->IsStorage()) continue;
    const size_t first = fOrder.size();
    for (const TEntry* child : Children(s)) fOrder.push_back(TLaidOut{child});
    const size_t count = fOrder.size() - first;
    unsigned fullLevels = 0;
    while ((size_t{2} << fullLevels) - 1 <= count) ++fullLevels;
    fOrder[i].child = BuildTree(first, 0, count, 0, fullLevels);
  }
  return fOrder.size();
}

void TDirectory::Encode(size_t first, std::vector<uint8_t>& out) const {
  std::fill(out.begin(), out.end(), 0);
  for (size_t i = 0; i < out.size() / kDirEntrySize; ++i) {
    uint8_t* p = out.data() + i * kDirEntrySize;
    if (first + i < fOrder.size()) {
      EncodeEntry(fOrder[first + i], p);
    } else {
      Put32(p + dirent::kLeft, kNoStream);
      Put32(p + dirent::kRight, kNoStream);
      Put32(p + dirent::kChild, kNoStream);
    }
  }
}

}  // namespace nv::cfb
