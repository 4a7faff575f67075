#include "platform/cfb/Directory.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {

FILETIME Now() {
  using namespace std::chrono;
  const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<FILETIME>(since1970 / 100) + 116444736000000000ull;
}

// The fields of a raw entry that every type shares.
void Fill(TEntry* e, const uint8_t* p, bool v3) {
  const uint16_t bytes = std::min<uint16_t>(Get16(p + dirent::kNameLength), 64);
  std::u16string name;
  for (uint16_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t c = Get16(p + dirent::kName + i);
    if (c == 0) break;
    name.push_back(c);
  }
  e->name = std::move(name);
  std::memcpy(e->clsid.bytes, p + dirent::kClsid, 16);
  e->stateBits = Get32(p + dirent::kStateBits);
  e->created = Get64(p + dirent::kCreated);
  e->modified = Get64(p + dirent::kModified);
  e->start = Get32(p + dirent::kStart);
  const uint64_t size = Get64(p + dirent::kSize);
  e->size = v3 ? size & 0xFFFFFFFFull : size;  // a version 3 size is 32 bits
}

void EncodeEntry(const TEntry* e, uint8_t* p) {
  for (size_t c = 0; c < e->name.size(); ++c) Put16(p + dirent::kName + 2 * c, e->name[c]);
  Put16(p + dirent::kNameLength, static_cast<uint16_t>((e->name.size() + 1) * 2));
  p[dirent::kType] = e->type;
  p[dirent::kColor] = e->color;
  Put32(p + dirent::kLeft, e->left);
  Put32(p + dirent::kRight, e->right);
  Put32(p + dirent::kChild, e->IsStorage() ? e->child : kNoStream);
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

}  // namespace

TEntry* TDirectory::NewEntry() {
  if (!fFree.empty()) {
    TEntry* e = fFree.back();
    fFree.pop_back();
    return e;
  }
  if (fChunkUsed == fChunkSize) {
    fChunkSize = std::min<size_t>(std::max<size_t>(16, 2 * fChunkSize), 4096);
    fChunks.push_back(std::make_unique<TEntry[]>(fChunkSize));
    fChunkUsed = 0;
  }
  return &fChunks.back()[fChunkUsed++];
}

void TDirectory::Forget(TEntry* e) {
  *e = TEntry{};
  fFree.push_back(e);
}

namespace {
bool NameBefore(const TEntry* e, const std::u16string& name) {
  return CompareNames(e->name, name) < 0;
}
}  // namespace

void TDirectory::Link(TEntry* storage, TEntry* e) {
  auto& kids = storage->children;
  kids.insert(std::lower_bound(kids.begin(), kids.end(), e->name, NameBefore), e);
  e->parent = storage;
}

void TDirectory::Unlink(TEntry* e) {
  auto& kids = e->parent->children;
  kids.erase(std::find(kids.begin(), kids.end(), e));
}

void TDirectory::InitNew() {
  Reset();
  fRoot = NewEntry();
  fRoot->name = u"Root Entry";
  fRoot->type = kTypeRoot;
  fRoot->chainLoaded = true;
}

void TDirectory::Reset() {
  fChunks.clear();
  fChunkUsed = fChunkSize = 0;
  fFree.clear();
  fOrder.clear();
}

// Each storage's tree of children is walked in order, so that the children of a well-formed file
// arrive in name order; every entry must be reached once at most.
HRESULT TDirectory::Parse(const uint8_t* dir, size_t size, uint16_t major,
                          std::vector<TEntry*>& streams) {
  Reset();
  const size_t count = size / kDirEntrySize;
  const bool v3 = major == kMajorVersion3;
  auto at = [&](uint32_t id) { return dir + size_t{id} * kDirEntrySize; };
  if (count == 0 || at(0)[dirent::kType] != kTypeRoot) return STG_E_DOCFILECORRUPT;
  std::vector<uint8_t> visited(count, 0);
  visited[0] = 1;
  fRoot = NewEntry();
  Fill(fRoot, at(0), v3);
  fRoot->type = kTypeRoot;
  fRoot->size = Get32(at(0) + dirent::kSize);  // the mini stream is far below 4 GB

  std::vector<TEntry*> storages{fRoot};
  std::vector<uint32_t> trees{Get32(at(0) + dirent::kChild)};  // the child tree of each storage
  std::vector<uint32_t> path;
  auto descend = [&](uint32_t id) {  // pushes the left spine below `id`
    for (; id != kNoStream; id = Get32(at(id) + dirent::kLeft)) {
      if (id >= count || visited[id]) return false;
      visited[id] = 1;
      path.push_back(id);
    }
    return true;
  };
  for (size_t i = 0; i < storages.size(); ++i) {
    TEntry* storage = storages[i];
    if (!descend(trees[i])) return STG_E_DOCFILECORRUPT;
    while (!path.empty()) {
      const uint8_t* p = at(path.back());
      path.pop_back();
      const uint8_t type = p[dirent::kType];
      if (type != kTypeStorage && type != kTypeStream) return STG_E_DOCFILECORRUPT;
      TEntry* e = NewEntry();
      Fill(e, p, v3);
      if (e->name.empty()) return STG_E_DOCFILECORRUPT;
      e->type = type;
      e->parent = storage;
      storage->children.push_back(e);
      if (type == kTypeStorage) {
        e->start = kEndOfChain;  // storages hold no data, whatever the entry says
        e->size = 0;
        e->chainLoaded = true;
        storages.push_back(e);
        trees.push_back(Get32(p + dirent::kChild));
      } else {
        streams.push_back(e);
      }
      if (!descend(Get32(p + dirent::kRight))) return STG_E_DOCFILECORRUPT;
    }
    if (!OrderChildren(storage)) return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

// Puts the children of a file whose tree was not in order in name order. False when two of them
// have one name.
bool TDirectory::OrderChildren(TEntry* storage) {
  auto before = [](const TEntry* a, const TEntry* b) { return CompareNames(a->name, b->name) < 0; };
  auto notBefore = [&](const TEntry* a, const TEntry* b) { return !before(a, b); };
  auto& kids = storage->children;
  if (std::adjacent_find(kids.begin(), kids.end(), notBefore) == kids.end()) return true;
  std::sort(kids.begin(), kids.end(), before);
  auto same = [](const TEntry* a, const TEntry* b) { return CompareNames(a->name, b->name) == 0; };
  return std::adjacent_find(kids.begin(), kids.end(), same) == kids.end();
}

TEntry* TDirectory::Find(TEntry* storage, const std::u16string& name) {
  const auto& kids = storage->children;
  auto it = std::lower_bound(kids.begin(), kids.end(), name, NameBefore);
  return it != kids.end() && CompareNames((*it)->name, name) == 0 ? *it : nullptr;
}

TEntry* TDirectory::AddChild(TEntry* storage, const std::u16string& name, uint8_t type) {
  TEntry* e = NewEntry();
  e->name = name;
  e->type = type;
  e->chainLoaded = true;
  if (type == kTypeStorage) e->created = e->modified = Now();
  Link(storage, e);
  return e;
}

std::vector<TEntry*> TDirectory::Subtree(TEntry* entry) {
  std::vector<TEntry*> out{entry};
  for (size_t i = 0; i < out.size(); ++i) {
    for (TEntry* child : out[i]->children) out.push_back(child);
  }
  return out;
}

void TDirectory::Remove(TEntry* entry) {
  Unlink(entry);
  for (TEntry* e : Subtree(entry)) Forget(e);
}

void TDirectory::Rename(TEntry* entry, const std::u16string& name) {
  TEntry* parent = entry->parent;
  Unlink(entry);
  entry->name = name;
  Link(parent, entry);
}

void TDirectory::MarkOpen(TEntry* entry, bool open) {
  entry->open = open;
  for (TEntry* p = entry; p; p = p->parent) p->openBelow += open ? 1 : static_cast<uint32_t>(-1);
}

STATSTG TDirectory::StatOf(const TEntry* e, uint32_t flags) {
  STATSTG s;
  if (!(flags & STATFLAG_NONAME)) s.name = e->name;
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

uint32_t TDirectory::BuildTree(const std::vector<TEntry*>& kids, size_t lo, size_t hi,
                               unsigned depth, unsigned fullLevels) {
  if (lo >= hi) return kNoStream;
  const size_t mid = lo + (hi - lo) / 2;
  TEntry* node = kids[mid];
  node->left = BuildTree(kids, lo, mid, depth + 1, fullLevels);
  node->right = BuildTree(kids, mid + 1, hi, depth + 1, fullLevels);
  node->color = depth >= fullLevels ? kRed : kBlack;
  return node->id;
}

size_t TDirectory::Layout() {
  // Each storage's children become a balanced tree whose bottom level, when not full, is red:
  // every path then has the same black count.
  fOrder.assign(1, fRoot);
  fRoot->id = 0;
  fRoot->left = fRoot->right = kNoStream;
  fRoot->color = kBlack;
  std::vector<TEntry*> kids;
  for (size_t i = 0; i < fOrder.size(); ++i) {
    TEntry* s = fOrder[i];
    s->child = kNoStream;
    if (!s->IsStorage()) continue;
    kids.clear();
    for (TEntry* child : s->children) {
      child->id = static_cast<uint32_t>(fOrder.size());
      fOrder.push_back(child);
      kids.push_back(child);
    }
    unsigned fullLevels = 0;
    while ((size_t{2} << fullLevels) - 1 <= kids.size()) ++fullLevels;
    s->child = BuildTree(kids, 0, kids.size(), 0, fullLevels);
  }
  return fOrder.size();
}

void TDirectory::Encode(std::vector<uint8_t>& out) const {
  std::fill(out.begin(), out.end(), 0);
  for (size_t i = 0; i < out.size() / kDirEntrySize; ++i) {
    uint8_t* p = out.data() + i * kDirEntrySize;
    Put32(p + dirent::kLeft, kNoStream);
    Put32(p + dirent::kRight, kNoStream);
    Put32(p + dirent::kChild, kNoStream);
  }
  for (const TEntry* e : fOrder) EncodeEntry(e, out.data() + size_t{e->id} * kDirEntrySize);
}

}  // namespace nv::cfb
