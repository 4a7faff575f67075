// The directory, the mini stream and the storage and stream objects of the engine, over the
// sector layer (TSectorFile). The directory lives in memory between open and commit: it is read
// and checked whole at open, and written whole, as balanced red-black trees, at commit.
#include "platform/cfb/CompoundFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <new>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/Endian.h"
#include "platform/cfb/NameOrder.h"
#include "platform/cfb/SectorFile.h"

namespace nv {

namespace cfb {

namespace {

// Divides nanoseconds by 100 to get FILETIME ticks, then shifts the epoch from 1970 to 1601. One
// second past 1970 is 10,000,000 ticks, so it gives 116444736010000000.
FILETIME Now() {
  using namespace std::chrono;
  const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<FILETIME>(since1970 / 100) + 116444736000000000ull;
}

constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;  // a version 3 size field is 32 bits

// Splits the mode into an access field (low two bits) and a share field (bits 4 to 6) and rejects
// each bit outside these and STGM_CREATE. A share field of 0 passes for a root storage, but an
// element inside a file must ask for STGM_SHARE_EXCLUSIVE.
HRESULT CheckMode(uint32_t mode, bool element) {
  const uint32_t access = mode & 3;
  const uint32_t share = mode & 0x70;
  if (access == 3) return STG_E_INVALIDFLAG;
  if (share > STGM_SHARE_DENY_NONE) return STG_E_INVALIDFLAG;
  constexpr uint32_t known = 3 | 0x70 | STGM_CREATE;
  if ((mode & ~known) != 0) return STG_E_INVALIDFLAG;  // transacted, convert, priority, ...
  if (element && share != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  return S_OK;
}

// Access is a small number and not a set of flags: STGM_READ is 0, so testing it as a bit would
// never match. Hence the comparisons of the whole field here and in CanRead.
bool CanWrite(uint32_t mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }
bool CanRead(uint32_t mode) { return (mode & 3) == STGM_READ || (mode & 3) == STGM_READWRITE; }

}  // namespace

// One directory entry in memory. TCompoundFile::fEntries owns it; parent and children are plain
// pointers, so an entry must leave its parent's map before it is freed. The name is stored both
// here and as the key in that map, and the two must change together.
struct TEntry {
  std::u16string name;
  uint8_t type = kTypeStream;
  CLSID clsid;
  uint32_t stateBits = 0;
  FILETIME created = 0;
  FILETIME modified = 0;
  // Mirrors chain[0], or kEndOfChain for an empty chain, once the chain is loaded; before that it
  // is the place where LoadChain starts.
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
  TEntry* parent = nullptr;
  std::map<std::u16string, TEntry*, TNameLess> children;
  std::vector<uint32_t> chain;  // regular sectors, or mini sectors for a stream in the mini stream
  // False just for mini streams read from a file, whose chain is fetched at first use; new
  // entries, storages, the root and regular streams have it set early.
  bool chainLoaded = false;
  bool open = false;
  uint32_t openBelow = 0;  // open elements in this subtree, this one included
  size_t slot = 0;         // index in TCompoundFile::fEntries
  // Filled while the directory is written.
  uint32_t id = 0, left = kNoStream, right = kNoStream, child = kNoStream;
  uint8_t color = kBlack;

  bool IsStorage() const { return type == kTypeStorage || type == kTypeRoot; }
};

// Holds the whole state of one open file: the sector layer, the entry tree and the mini sector
// tables. The storage and stream objects share it through a shared_ptr, so it lives until the last
// of them is gone, and its destructor then commits what is still unsaved.
class TCompoundFile {
 public:
  TCompoundFile(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable)
      : fSectors(std::move(store), shift, writable) {}
  ~TCompoundFile();

  HRESULT InitNew();
  HRESULT Load(const uint8_t* header, uint64_t storeSize);

  TEntry* Root() { return fRoot; }
  bool Writable() const { return fSectors.Writable(); }
  HRESULT Commit();
  // After a failed open: the file is never written.
  void Abandon() { fAbandoned = true; }

  TEntry* Find(TEntry* storage, const std::u16string& name) {
    auto it = storage->children.find(name);
    return it == storage->children.end() ? nullptr : it->second;
  }
  TEntry* AddChild(TEntry* storage, const std::u16string& name, uint8_t type);
  void Destroy(TEntry* entry);
  void Rename(TEntry* entry, const std::u16string& name);
  void MarkOpen(TEntry* entry, bool open);
  void Touch() { fDirty = true; }

  HRESULT ReadData(TEntry* e, uint64_t pos, void* buffer, size_t count);
  HRESULT WriteData(TEntry* e, uint64_t pos, const void* buffer, size_t count);
  HRESULT Resize(TEntry* e, uint64_t size, bool zeroFill);
  HRESULT WriteZeros(TEntry* e, uint64_t from, uint64_t to);

  static STATSTG StatOf(const TEntry* e, uint32_t flags);

 private:
  // The size is a parameter of its own so that Resize can ask about the old and the new size of
  // one entry. The root is never mini, because its chain is the mini stream itself and lies in
  // regular sectors; an empty stream counts as mini with an empty chain.
  bool IsMini(const TEntry* e, uint64_t size) const {
    return e->type == kTypeStream && size < kMiniStreamCutoff;
  }
  // Rounds up to whole units: 513 bytes in units of 512 need 2, and 0 bytes need 0.
  static uint64_t Units(uint64_t size, uint32_t unit) { return (size + unit - 1) / unit; }
  void LoadChain(TEntry* e);
  std::vector<uint32_t> MiniChainOf(uint32_t start, uint64_t count) const;
  HRESULT WalkMini(uint32_t start, uint64_t count, std::vector<uint8_t>& owned) const;
  bool ResizeMiniChain(std::vector<uint32_t>& chain, uint64_t count);
  uint32_t AllocateMini();
  bool ResizeAny(TEntry* e, std::vector<uint32_t>& chain, uint64_t count, bool mini);
  template <class Io>
  HRESULT MapChain(const std::vector<uint32_t>& chain, uint32_t shift, uint64_t pos, size_t count,
                   Io&& io);
  HRESULT RegularIo(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buffer, size_t count,
                    bool write);
  HRESULT DataIo(TEntry* e, uint64_t pos, uint8_t* buffer, size_t count, bool write);
  TEntry* NewEntry();
  void RemoveEntry(TEntry* e);
  HRESULT ParseDirectory(const std::vector<uint8_t>& dir, std::vector<uint8_t>& owned,
                         std::vector<uint8_t>& miniOwned, std::vector<TEntry*>& streams);
  uint32_t BuildTree(const std::vector<TEntry*>& kids, size_t lo, size_t hi, unsigned depth,
                     unsigned fullLevels);

  TSectorFile fSectors;
  std::vector<std::unique_ptr<TEntry>> fEntries;
  TEntry* fRoot = nullptr;
  // The directory and mini FAT chains belong to no entry; Commit resizes them to fit before it
  // writes.
  std::vector<uint32_t> fDirChain;
  std::vector<uint32_t> fMiniFatChain;
  std::vector<uint32_t> fMiniFat;
  // A stack of mini sector ids whose fMiniFat value is kFreeSect; AllocateMini takes from the
  // back.
  std::vector<uint32_t> fMiniFree;
  uint32_t fMiniCount = 0;  // mini sectors in the mini stream
  uint16_t fMajor = kMajorVersion3;
  bool fDirty = false;
  bool fAbandoned = false;
};

// ---- entries ----

TEntry* TCompoundFile::NewEntry() {
  auto entry = std::make_unique<TEntry>();
  entry->slot = fEntries.size();
  fEntries.push_back(std::move(entry));
  return fEntries.back().get();
}

// Fills the gap with the last entry in constant time, so the order of fEntries means nothing. The
// moved entry needs its slot corrected, or its own later removal would take out a different one.
// TEntry addresses stay the same, since the vector moves just the owning pointers.
void TCompoundFile::RemoveEntry(TEntry* e) {
  const size_t slot = e->slot;
  if (slot + 1 != fEntries.size()) {
    std::swap(fEntries[slot], fEntries.back());
    fEntries[slot]->slot = slot;
  }
  fEntries.pop_back();
}

TEntry* TCompoundFile::AddChild(TEntry* storage, const std::u16string& name, uint8_t type) {
  TEntry* e = NewEntry();
  e->name = name;
  e->type = type;
  e->parent = storage;
  // A new entry has an empty chain, which is already its complete one; without this flag LoadChain
  // would go looking for it in the tables.
  e->chainLoaded = true;
  if (type == kTypeStorage) e->created = e->modified = Now();
  storage->children.emplace(name, e);
  fDirty = true;
  return e;
}

// Detaches the entry from its parent, then frees the subtree with a work list instead of
// recursion, so deep nesting costs no call stack. Callers must make sure first that openBelow is
// 0, because open objects keep raw TEntry pointers.
void TCompoundFile::Destroy(TEntry* entry) {
  entry->parent->children.erase(entry->name);
  std::vector<TEntry*> pending{entry};
  while (!pending.empty()) {
    TEntry* e = pending.back();
    pending.pop_back();
    // The children are queued before RemoveEntry frees e, since the map that lists them goes with
    // it.
    for (auto& [name, child] : e->children) pending.push_back(child);
    if (e->type == kTypeStream) {
      // The chain has to be in memory for its units to be given back: a mini stream that was never
      // read has an empty vector here, and resizing that to 0 would release nothing.
      LoadChain(e);
      ResizeAny(e, e->chain, 0, IsMini(e, e->size));
    }
    RemoveEntry(e);
  }
  fDirty = true;
}

// The old key goes before the new one comes in. If the map's order treats both names as equal,
// emplace would otherwise find the key taken and do nothing.
void TCompoundFile::Rename(TEntry* entry, const std::u16string& name) {
  TEntry* parent = entry->parent;
  parent->children.erase(entry->name);
  entry->name = name;
  parent->children.emplace(name, entry);
  fDirty = true;
}

void TCompoundFile::MarkOpen(TEntry* entry, bool open) {
  entry->open = open;
  // Adds or subtracts one on the whole path up to the root, so that a storage knows of open
  // elements at any depth below it. Adding uint32_t(-1) wraps round and so subtracts 1.
  for (TEntry* p = entry; p; p = p->parent) p->openBelow += open ? 1 : static_cast<uint32_t>(-1);
}

STATSTG TCompoundFile::StatOf(const TEntry* e, uint32_t flags) {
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

// ---- chains ----

void TCompoundFile::LoadChain(TEntry* e) {
  if (e->chainLoaded) return;
  if (IsMini(e, e->size)) {
    e->chain = MiniChainOf(e->start, Units(e->size, kMiniSectorSize));
  } else {
    e->chain = fSectors.ChainOf(e->start, Units(e->size, fSectors.SectorSize()));
  }
  e->chainLoaded = true;
}

// Follows fMiniFat for count links, or fewer if a link leaves the table. ParseDirectory has
// already run WalkMini over the same links, so a chain that passed there comes out with its full
// length.
std::vector<uint32_t> TCompoundFile::MiniChainOf(uint32_t start, uint64_t count) const {
  std::vector<uint32_t> chain;
  chain.reserve(static_cast<size_t>(count));
  uint32_t id = start;
  for (uint64_t n = 0; n < count && id < fMiniFat.size(); ++n) {
    chain.push_back(id);
    id = fMiniFat[id];
  }
  return chain;
}

// Checks a mini chain without storing it. The owned map is shared by the streams of the file, so a
// mini sector claimed twice is reported as corruption; a loop is caught the same way, as its
// second visit finds the mark. The link after the last needed unit is not examined.
HRESULT TCompoundFile::WalkMini(uint32_t start, uint64_t count, std::vector<uint8_t>& owned) const {
  uint32_t id = start;
  const size_t limit = std::min<size_t>(owned.size(), fMiniFat.size());
  for (uint64_t n = 0; n < count; ++n) {
    if (id >= limit || owned[id]) return STG_E_DOCFILECORRUPT;
    owned[id] = 1;
    id = fMiniFat[id];
  }
  return S_OK;
}

// Takes a free mini sector if there is one, else appends one to the mini stream. The result is
// already marked as the end of a chain, and kFreeSect means that no room could be had.
uint32_t TCompoundFile::AllocateMini() {
  if (!fMiniFree.empty()) {
    const uint32_t id = fMiniFree.back();
    fMiniFree.pop_back();
    fMiniFat[id] = kEndOfChain;
    return id;
  }
  const uint32_t id = fMiniCount;
  // Counts the regular sectors the mini stream needs with this unit included. With 64-byte units
  // and 512-byte sectors, id 7 ends at byte 512 and still fits in 1 sector, while id 8 ends at 576
  // and needs 2.
  const uint64_t sectorsNeeded = Units((uint64_t{id} + 1) * kMiniSectorSize, fSectors.SectorSize());
  // Growing comes before any counter is changed, so a failure leaves fMiniCount, fMiniFat and the
  // root's size as they were.
  if (fRoot->chain.size() < sectorsNeeded && !fSectors.ResizeChain(fRoot->chain, sectorsNeeded)) {
    return kFreeSect;
  }
  // The first allocation in a file without a mini stream creates the root's chain, so its start
  // has to be taken over here.
  fRoot->start = fRoot->chain.empty() ? kEndOfChain : fRoot->chain[0];
  ++fMiniCount;
  if (fMiniFat.size() < fMiniCount) fMiniFat.resize(fMiniCount, kFreeSect);
  fRoot->size = uint64_t{fMiniCount} * kMiniSectorSize;
  fMiniFat[id] = kEndOfChain;
  return id;
}

// Shrinks from the tail or grows at the tail, keeping fMiniFat in step. Cutting {3, 4, 7} to one
// unit frees 7, then 4, and ends the chain at 3; the next allocation gets 4. Freed units stay in
// the mini stream, which never gets shorter.
bool TCompoundFile::ResizeMiniChain(std::vector<uint32_t>& chain, uint64_t count) {
  while (chain.size() > count) {
    fMiniFat[chain.back()] = kFreeSect;
    fMiniFree.push_back(chain.back());
    chain.pop_back();
  }
  // After a cut the new tail still points at a freed unit, so it is ended here. When the chain
  // grows instead, the loop below overwrites this mark with the next id.
  if (!chain.empty()) fMiniFat[chain.back()] = kEndOfChain;
  while (chain.size() < count) {
    const uint32_t id = AllocateMini();
    // The units gained so far stay in the chain on failure; Resize hands them back itself when it
    // was building a fresh chain.
    if (id == kFreeSect) return false;
    if (!chain.empty()) fMiniFat[chain.back()] = id;
    chain.push_back(id);
  }
  return true;
}

bool TCompoundFile::ResizeAny(TEntry* e, std::vector<uint32_t>& chain, uint64_t count, bool mini) {
  const bool ok = mini ? ResizeMiniChain(chain, count) : fSectors.ResizeChain(chain, count);
  // The entry's start follows just its own vector. Resize also passes a separate chain, and then
  // start must go on describing the old data until the switch.
  if (&chain == &e->chain) e->start = chain.empty() ? kEndOfChain : chain[0];
  fDirty = true;
  return ok;
}

// Calls io(offset, done, length) for each run of consecutive units of `chain` that covers
// [pos, pos + count); `offset` is counted in bytes from the start of unit 0.
template <class Io>
HRESULT TCompoundFile::MapChain(const std::vector<uint32_t>& chain, uint32_t shift, uint64_t pos,
                                size_t count, Io&& io) {
  const uint64_t unit = uint64_t{1} << shift;
  size_t done = 0;
  // For chain {5, 6, 9}, 512-byte units, position 500 and count 600: sectors 5 and 6 are
  // neighbours, so the first call covers 524 bytes at offset 3060. Position is then 1024, and the
  // second call covers the other 76 bytes at offset 4608.
  while (done < count) {
    const uint64_t index = pos >> shift;
    const uint64_t within = pos & (unit - 1);
    if (index >= chain.size()) return STG_E_DOCFILECORRUPT;
    uint64_t run = 1;
    // The run grows while the next id is the next number and the bytes gathered do not yet cover
    // the request; without that last test a short read from a long run would scan the whole run.
    while (index + run < chain.size() && chain[index + run] == chain[index] + run &&
           run * unit - within < count - done) {
      ++run;
    }
    const size_t length =
        static_cast<size_t>(std::min<uint64_t>(run * unit - within, count - done));
    const HRESULT hr = io((uint64_t{chain[index]} << shift) + within, done, length);
    if (Failed(hr)) return hr;
    pos += length;
    done += length;
  }
  return S_OK;
}

HRESULT TCompoundFile::RegularIo(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buffer,
                                 size_t count, bool write) {
  // Offsets from MapChain start at sector 0, which lies one full sector into the store, behind the
  // header.
  const uint64_t header = fSectors.SectorSize();
  return MapChain(chain, fSectors.Shift(), pos, count, [&](uint64_t offset, size_t done, size_t n) {
    return write ? fSectors.WriteBytes(header + offset, buffer + done, n)
                 : fSectors.ReadBytes(header + offset, buffer + done, n);
  });
}

// Reads or writes stream bytes, choosing the path by the current e->size, so size and chain must
// describe the same layout when this is called. The range must also lie within the chain, or
// MapChain reports corruption.
HRESULT TCompoundFile::DataIo(TEntry* e, uint64_t pos, uint8_t* buffer, size_t count, bool write) {
  LoadChain(e);
  if (!IsMini(e, e->size)) return RegularIo(e->chain, pos, buffer, count, write);
  // Mini streams are mapped twice: first to an offset in the mini stream, then through the root's
  // chain to the store. Mini sector 10 of 64 bytes starts at offset 640, which with 512-byte
  // sectors is byte 128 of the root chain's second sector.
  return MapChain(e->chain, kMiniSectorShift, pos, count,
                  [&](uint64_t offset, size_t done, size_t n) {
                    return RegularIo(fRoot->chain, offset, buffer + done, n, write);
                  });
}

HRESULT TCompoundFile::ReadData(TEntry* e, uint64_t pos, void* buffer, size_t count) {
  return DataIo(e, pos, static_cast<uint8_t*>(buffer), count, false);
}

HRESULT TCompoundFile::WriteData(TEntry* e, uint64_t pos, const void* buffer, size_t count) {
  // Dropping const is possible because the true flag makes RegularIo pass the pointer to
  // WriteBytes and not to ReadBytes.
  return DataIo(e, pos, static_cast<uint8_t*>(const_cast<void*>(buffer)), count, true);
}

// Writes from a shared block of 64 KB, so a large gap costs no large buffer. The range must
// already be covered by the entry's size and chain; an empty or reversed range does nothing.
HRESULT TCompoundFile::WriteZeros(TEntry* e, uint64_t from, uint64_t to) {
  static const std::vector<uint8_t> zeros(64 * 1024);
  while (from < to) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, zeros.size()));
    const HRESULT hr = WriteData(e, from, zeros.data(), n);
    if (Failed(hr)) return hr;
    from += n;
  }
  return S_OK;
}

// Changes the size and the chain together and keeps the bytes up to the smaller of both sizes.
// With zeroFill false the bytes gained are left as they are in the store, and the caller has to
// write them.
HRESULT TCompoundFile::Resize(TEntry* e, uint64_t size, bool zeroFill) {
  if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  LoadChain(e);
  const uint64_t old = e->size;
  if (size == old) return S_OK;
  const bool oldMini = IsMini(e, old);
  const bool newMini = IsMini(e, size);
  const uint32_t unit = newMini ? kMiniSectorSize : fSectors.SectorSize();
  if (oldMini == newMini) {
    // Within one kind of storage the bytes stay where they are, and units are added or removed at
    // the tail.
    if (!ResizeAny(e, e->chain, Units(size, unit), newMini)) return STG_E_MEDIUMFULL;
    e->size = size;
  } else {
    // Crossing the mini-stream cutoff moves the bytes that stay (fewer than 4096).
    std::vector<uint8_t> kept(static_cast<size_t>(std::min(old, size)));
    HRESULT hr = ReadData(e, 0, kept.data(), kept.size());
    if (Failed(hr)) return hr;
    // The new chain is built beside the old one, so if space runs out the stream still has its old
    // chain, start and size. Growing from 4000 to 5000 bytes takes 10 sectors of 512 before the 63
    // mini sectors are released.
    std::vector<uint32_t> fresh;
    if (!ResizeAny(e, fresh, Units(size, unit), newMini)) {
      ResizeAny(e, fresh, 0, newMini);
      return STG_E_MEDIUMFULL;
    }
    // Released as the old kind: the ids in e->chain are still numbers in the old table, and using
    // newMini here would free units of the wrong one.
    ResizeAny(e, e->chain, 0, oldMini);
    e->chain = std::move(fresh);
    e->start = e->chain.empty() ? kEndOfChain : e->chain[0];
    // Must be set before WriteData, because DataIo picks the mini or the regular path from e->size
    // and the chain is already the new one.
    e->size = size;
    hr = WriteData(e, 0, kept.data(), kept.size());
    if (Failed(hr)) return hr;
  }
  fDirty = true;
  if (zeroFill && size > old) return WriteZeros(e, old, size);
  return S_OK;
}

// ---- open ----

HRESULT TCompoundFile::InitNew() {
  fSectors.InitEmpty();
  fRoot = NewEntry();
  fRoot->name = u"Root Entry";
  fRoot->type = kTypeRoot;
  fRoot->chainLoaded = true;
  fDirty = true;
  return S_OK;
}

// Reads the structures in order of need: sector tables, directory bytes, mini FAT, then the
// entries, whose mini chains are checked against the mini FAT. The owned map passes through each
// walk and finally tells Reclaim which sectors are in use.
HRESULT TCompoundFile::Load(const uint8_t* header, uint64_t storeSize) {
  // ParseDirectory relies on this to know how wide the size field is. The parameter and the
  // namespace can both be called header, since a name before :: is looked up among namespaces and
  // types, not variables.
  fMajor = Get16(header + header::kMajorVersion);
  std::vector<uint8_t> owned;
  HRESULT hr = fSectors.Load(header, storeSize, owned);
  if (Failed(hr)) return hr;

  hr = fSectors.Walk(Get32(header + header::kDirStart), -1, owned, fDirChain);
  if (Failed(hr)) return hr;
  if (fDirChain.empty()) return STG_E_DOCFILECORRUPT;
  const uint32_t ss = fSectors.SectorSize();
  std::vector<uint8_t> dir(fDirChain.size() * size_t{ss});
  hr = RegularIo(fDirChain, 0, dir.data(), dir.size(), false);
  if (Failed(hr)) return hr;

  // The mini FAT: up to the count of the header, shorter if its chain ends first.
  const uint32_t numMiniFat = Get32(header + header::kNumMiniFatSectors);
  hr = fSectors.Walk(Get32(header + header::kMiniFatStart), numMiniFat, owned, fMiniFatChain, true);
  if (Failed(hr)) return hr;
  std::vector<uint8_t> miniFatBytes(fMiniFatChain.size() * size_t{ss});
  hr = RegularIo(fMiniFatChain, 0, miniFatBytes.data(), miniFatBytes.size(), false);
  if (Failed(hr)) return hr;
  fMiniFat.resize(miniFatBytes.size() / 4);
  for (size_t i = 0; i < fMiniFat.size(); ++i) fMiniFat[i] = Get32(miniFatBytes.data() + 4 * i);

  std::vector<uint8_t> miniOwned;
  std::vector<TEntry*> streams;
  hr = ParseDirectory(dir, owned, miniOwned, streams);
  if (Failed(hr)) return hr;

  if (Writable()) {
    // Normalise what real writers leave: free what no chain holds, end every chain at its size.
    for (TEntry* e : streams) LoadChain(e);
    LoadChain(fRoot);
    fSectors.Reclaim(owned);
    for (TEntry* e : streams) {
      if (!e->chain.empty() && !IsMini(e, e->size)) fSectors.EndChainAt(e->chain.back());
    }
    if (!fRoot->chain.empty()) fSectors.EndChainAt(fRoot->chain.back());
    for (TEntry* e : streams) {
      if (IsMini(e, e->size) && !e->chain.empty()) fMiniFat[e->chain.back()] = kEndOfChain;
    }
    // Brings the table to exactly one link per mini sector of the mini stream, as AllocateMini
    // expects; a table that was too short gets free entries.
    fMiniFat.resize(fMiniCount, kFreeSect);
    // Runs downwards so that the lowest free id ends up at the back of fMiniFree and is used
    // first: with 2 and 5 free, 5 is pushed, then 2.
    for (uint32_t m = fMiniCount; m-- > 0;) {
      if (!miniOwned[m]) {
        fMiniFat[m] = kFreeSect;
        fMiniFree.push_back(m);
      }
    }
    // Rounds the size to whole mini sectors, the form that AllocateMini keeps up when it appends.
    fRoot->size = uint64_t{fMiniCount} * kMiniSectorSize;
  }
  return S_OK;
}

// Builds the entry tree from the raw directory with an explicit stack, checking each chain on the
// way. Any structural fault ends the load with STG_E_DOCFILECORRUPT. Slots that the tree does not
// reach are ignored and are not carried over by the next Commit.
HRESULT TCompoundFile::ParseDirectory(const std::vector<uint8_t>& dir, std::vector<uint8_t>& owned,
                                      std::vector<uint8_t>& miniOwned,
                                      std::vector<TEntry*>& streams) {
  const size_t count = dir.size() / kDirEntrySize;
  const bool v3 = fMajor == kMajorVersion3;
  std::vector<uint8_t> visited(count, 0);
  // In version 3 files the upper half of the size field is masked off, so leftover bits there
  // cannot turn into a huge size.
  auto sizeOf = [&](const uint8_t* p) {
    const uint64_t size = Get64(p + dirent::kSize);
    return v3 ? size & 0xFFFFFFFFull : size;
  };
  auto fill = [&](TEntry* e, const uint8_t* p) -> HRESULT {
    const uint16_t bytes = std::min<uint16_t>(Get16(p + dirent::kNameLength), 64);
    std::u16string name;
    // The stored length is in bytes and counts the terminator: "Data" has 10, and the loop takes
    // four characters before it stops at the zero. The cap of 64 keeps the loop inside the name
    // field if the length is too big.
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
    e->size = sizeOf(p);
    return S_OK;
  };

  const uint8_t* rootBytes = dir.data();
  if (count == 0 || rootBytes[dirent::kType] != kTypeRoot) return STG_E_DOCFILECORRUPT;
  visited[0] = 1;
  fRoot = NewEntry();
  fill(fRoot, rootBytes);
  fRoot->type = kTypeRoot;
  fRoot->size = Get32(rootBytes + dirent::kSize);  // the mini stream is far below 4 GB
  const uint32_t ss = fSectors.SectorSize();
  // The root comes first because its chain is the mini stream: fMiniCount and miniOwned must exist
  // before a mini stream can be checked.
  HRESULT hr = fSectors.Walk(fRoot->start, static_cast<int64_t>(Units(fRoot->size, ss)), owned,
                             fRoot->chain);
  if (Failed(hr)) return hr;
  fRoot->chainLoaded = true;
  // Takes the smaller of what the root's size claims and what its sectors can hold, so an id below
  // fMiniCount lies inside the mini stream. A root of 1000 bytes gives 16 mini sectors of 64,
  // which fit in its 2 sectors of 512.
  fMiniCount = static_cast<uint32_t>(std::min<uint64_t>(
      Units(fRoot->size, kMiniSectorSize), fRoot->chain.size() * uint64_t{ss / kMiniSectorSize}));
  miniOwned.assign(fMiniCount, 0);

  struct Pending {
    uint32_t id;
    TEntry* parent;
  };
  std::vector<Pending> stack;
  const uint32_t rootChild = Get32(rootBytes + dirent::kChild);
  if (rootChild != kNoStream) stack.push_back({rootChild, fRoot});
  while (!stack.empty()) {
    const Pending at = stack.back();
    stack.pop_back();
    // Each slot may be reached once. This ends loops in the links, and since slot 0 is marked
    // beforehand, nothing can have the root as its child.
    if (at.id >= count || visited[at.id]) return STG_E_DOCFILECORRUPT;
    visited[at.id] = 1;
    const uint8_t* p = dir.data() + size_t{at.id} * kDirEntrySize;
    const uint8_t type = p[dirent::kType];
    if (type != kTypeStorage && type != kTypeStream) return STG_E_DOCFILECORRUPT;
    TEntry* e = NewEntry();
    fill(e, p);
    e->type = type;
    e->parent = at.parent;
    // Names must be unique within a storage under the order of the map; emplace reports a second
    // equal one by false.
    if (e->name.empty() || !at.parent->children.emplace(e->name, e).second)
      return STG_E_DOCFILECORRUPT;
    if (type == kTypeStorage) {
      e->start = kEndOfChain;  // storages hold no data, whatever the entry says
      e->size = 0;
      e->chainLoaded = true;
    } else if (IsMini(e, e->size)) {
      // Mini chains are just checked here, while regular ones are kept in the entry, as Walk
      // delivers the list anyway.
      hr = WalkMini(e->start, Units(e->size, kMiniSectorSize), miniOwned);
      if (Failed(hr)) return hr;
      streams.push_back(e);
    } else {
      std::vector<uint32_t> chain;
      hr = fSectors.Walk(e->start, static_cast<int64_t>(Units(e->size, ss)), owned, chain);
      if (Failed(hr)) return hr;
      e->chain = std::move(chain);
      e->chainLoaded = true;
      streams.push_back(e);
    }
    const uint32_t left = Get32(p + dirent::kLeft);
    const uint32_t right = Get32(p + dirent::kRight);
    const uint32_t child = Get32(p + dirent::kChild);
    // Left and right lead to siblings, which belong to the same parent, while child leads one
    // level down with e as the parent. The shape and colours of the stored tree are not kept: the
    // map sorts the names, and Commit builds new trees.
    if (left != kNoStream) stack.push_back({left, at.parent});
    if (right != kNoStream) stack.push_back({right, at.parent});
    if (type == kTypeStorage && child != kNoStream) stack.push_back({child, e});
  }
  return S_OK;
}

// ---- commit ----

uint32_t TCompoundFile::BuildTree(const std::vector<TEntry*>& kids, size_t lo, size_t hi,
                                  unsigned depth, unsigned fullLevels) {
  if (lo >= hi) return kNoStream;
  const size_t mid = lo + (hi - lo) / 2;
  TEntry* node = kids[mid];
  node->left = BuildTree(kids, lo, mid, depth + 1, fullLevels);
  node->right = BuildTree(kids, mid + 1, hi, depth + 1, fullLevels);
  node->color = depth >= fullLevels ? kRed : kBlack;
  return node->id;
}

// Writes the directory, mini FAT, sector tables and header if anything changed, then flushes.
// Stream data has already gone to the sector layer in WriteData. The chains are resized before
// anything is written, because that changes both the tables and the start sectors in the header.
HRESULT TCompoundFile::Commit() {
  if (!Writable()) return S_OK;
  if (fDirty) {
    // Number the entries storage by storage and make each storage's children a balanced tree
    // whose bottom level, when not full, is red: every path then has the same black count.
    std::vector<TEntry*> order{fRoot};
    fRoot->id = 0;
    fRoot->left = fRoot->right = kNoStream;
    fRoot->color = kBlack;
    std::vector<TEntry*> kids;
    // The list grows while it is walked, so it is indexed and not iterated. An entry's id is its
    // position in this list, and the root is 0, where ParseDirectory looks for it.
    for (size_t i = 0; i < order.size(); ++i) {
      TEntry* s = order[i];
      s->child = kNoStream;
      if (!s->IsStorage()) continue;
      kids.clear();
      for (auto& [name, child] : s->children) {
        child->id = static_cast<uint32_t>(order.size());
        order.push_back(child);
        kids.push_back(child);
      }
      // Counts the levels that are completely filled: one kid gives 1, three give 2, and four
      // still give 2 with one red node beneath.
      unsigned fullLevels = 0;
      while ((size_t{2} << fullLevels) - 1 <= kids.size()) ++fullLevels;
      s->child = BuildTree(kids, 0, kids.size(), 0, fullLevels);
    }
    const uint32_t ss = fSectors.SectorSize();
    const uint64_t dirSectors = Units(order.size() * uint64_t{kDirEntrySize}, ss);
    if (!fSectors.ResizeChain(fDirChain, dirSectors)) fSectors.NoteError(STG_E_MEDIUMFULL);
    const uint64_t miniFatSectors = Units(uint64_t{fMiniCount} * 4, ss);
    if (!fSectors.ResizeChain(fMiniFatChain, miniFatSectors)) fSectors.NoteError(STG_E_MEDIUMFULL);
    // Stops before the directory and tables are written if a chain could not be resized. fDirty
    // stays true, so the changes still count as unsaved.
    if (Failed(fSectors.FirstError())) return fSectors.FirstError();

    // The buffer covers whole sectors, so there can be spare slots: 5 entries of 128 bytes take 2
    // sectors of 512, which hold 8. Spare slots stay zero apart from their links, which must say
    // kNoStream because 0 is the id of the root.
    std::vector<uint8_t> dir(fDirChain.size() * size_t{ss}, 0);
    for (size_t i = 0; i < dir.size() / kDirEntrySize; ++i) {
      uint8_t* p = dir.data() + i * kDirEntrySize;
      Put32(p + dirent::kLeft, kNoStream);
      Put32(p + dirent::kRight, kNoStream);
      Put32(p + dirent::kChild, kNoStream);
    }
    for (TEntry* e : order) {
      uint8_t* p = dir.data() + size_t{e->id} * kDirEntrySize;
      for (size_t c = 0; c < e->name.size(); ++c) Put16(p + dirent::kName + 2 * c, e->name[c]);
      // The length is in bytes with the terminator, so "Root Entry" gives 22. The terminator
      // itself is already there, as the buffer starts out zeroed.
      Put16(p + dirent::kNameLength, static_cast<uint16_t>((e->name.size() + 1) * 2));
      p[dirent::kType] = e->type;
      p[dirent::kColor] = e->color;
      Put32(p + dirent::kLeft, e->left);
      Put32(p + dirent::kRight, e->right);
      Put32(p + dirent::kChild, e->IsStorage() ? e->child : kNoStream);
      std::memcpy(p + dirent::kClsid, e->clsid.bytes, 16);
      Put32(p + dirent::kStateBits, e->stateBits);
      // Streams are written without times, so times given to one through SetElementTimes last only
      // as long as the file is open.
      Put64(p + dirent::kCreated, e->type == kTypeStream ? 0 : e->created);
      Put64(p + dirent::kModified, e->type == kTypeStream ? 0 : e->modified);
      if (e->type == kTypeStorage) {
        Put32(p + dirent::kStart, 0);
        Put64(p + dirent::kSize, 0);
      } else {
        // The root passes here too: its start and size describe the mini stream.
        Put32(p + dirent::kStart, e->size == 0 ? kEndOfChain : e->start);
        Put64(p + dirent::kSize, e->size);
      }
    }
    RegularIo(fDirChain, 0, dir.data(), dir.size(), true);

    std::vector<uint8_t> miniFat(fMiniFatChain.size() * size_t{ss});
    for (size_t i = 0; i < miniFat.size() / 4; ++i) {
      // The table fills whole sectors, so the places after the last mini sector are marked free.
      Put32(miniFat.data() + 4 * i, i < fMiniCount ? fMiniFat[i] : kFreeSect);
    }
    RegularIo(fMiniFatChain, 0, miniFat.data(), miniFat.size(), true);

    // A full sector and not just the header fields, since sector 0 begins one sector size into the
    // store; the rest is zero.
    std::vector<uint8_t> header(ss, 0);
    std::memcpy(header.data(), kSignature, 8);
    Put16(header.data() + header::kMinorVersion, kMinorVersion);
    Put16(header.data() + header::kMajorVersion, fMajor);
    Put16(header.data() + header::kByteOrder, kByteOrder);
    Put16(header.data() + header::kSectorShift, fSectors.Shift());
    Put16(header.data() + header::kMiniSectorShift, kMiniSectorShift);
    Put32(header.data() + header::kNumDirSectors,
          fMajor == kMajorVersion3 ? 0 : static_cast<uint32_t>(fDirChain.size()));
    Put32(header.data() + header::kDirStart, fDirChain[0]);
    Put32(header.data() + header::kMiniCutoff, kMiniStreamCutoff);
    Put32(header.data() + header::kMiniFatStart,
          fMiniFatChain.empty() ? kEndOfChain : fMiniFatChain[0]);
    Put32(header.data() + header::kNumMiniFatSectors, static_cast<uint32_t>(fMiniFatChain.size()));
    // Comes after the last ResizeChain call, so the tables include the sectors of the directory
    // and the mini FAT themselves.
    fSectors.WriteTables(header.data());
    fSectors.WriteBytes(0, header.data(), header.size());
    // Fits the store to the end of the last sector in use: ids count from 0, so the offset of id
    // NumSectors() is one past it.
    const HRESULT hr = fSectors.Store().SetSize(fSectors.SectorOffset(fSectors.NumSectors()));
    fSectors.NoteError(hr);
    if (Failed(fSectors.FirstError())) return fSectors.FirstError();
    // Cleared just here, after the error check, so a failed write leaves the file marked as
    // changed.
    fDirty = false;
  }
  // Flushes even if nothing was dirty.
  const HRESULT hr = fSectors.Store().Flush();
  fSectors.NoteError(hr);
  return fSectors.FirstError();
}

// Saves changes when the last object lets go of the file. The result goes nowhere, so a caller who
// has to know whether the save worked must call Commit first.
TCompoundFile::~TCompoundFile() {
  if (Writable() && fDirty && !fAbandoned) Commit();
}

// ---- objects ----

namespace {

// A stream object: a position and a mode over an entry that the file owns. The raw entry pointer
// stays valid because the constructor raises openBelow up to the root, and elements with a count
// above 0 are refused by DestroyElement and CreateElement.
class TStreamImpl final : public IStream {
 public:
  TStreamImpl(std::shared_ptr<TCompoundFile> file, TEntry* entry, uint32_t mode)
      : fFile(std::move(file)), fEntry(entry), fMode(mode) {
    fFile->MarkOpen(fEntry, true);
  }
  ~TStreamImpl() override { fFile->MarkOpen(fEntry, false); }

  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (read) *read = 0;
    if (!CanRead(fMode)) return STG_E_ACCESSDENIED;
    if (count > 0 && !buffer) return STG_E_INVALIDPOINTER;
    const uint64_t size = fEntry->size;
    // Reading is cut at the end of the stream: at position 90 of 100 bytes a request for 20 yields
    // 10. At or past the end it yields 0 with S_OK, so callers must look at the count.
    const uint32_t n =
        fPos >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(count, size - fPos));
    if (n > 0) {
      const HRESULT hr = fFile->ReadData(fEntry, fPos, buffer, n);
      if (Failed(hr)) return hr;
    }
    fPos += n;
    if (read) *read = n;
    return S_OK;
  }

  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (written) *written = 0;
    if (!CanWrite(fMode) || !fFile->Writable()) return STG_E_ACCESSDENIED;
    if (count == 0) return S_OK;
    if (!buffer) return STG_E_INVALIDPOINTER;
    const uint64_t end = fPos + count;
    const uint64_t old = fEntry->size;
    // Writing past the end grows the stream first. With 100 bytes, position 150 and count 10 it
    // becomes 160 long, bytes 100 to 149 are zeroed, and the data follows. Resize is told not to
    // fill, as the last 10 would be written twice.
    if (end > old) {
      HRESULT hr = fFile->Resize(fEntry, end, false);
      if (Failed(hr)) return hr;
      if (fPos > old) {
        hr = fFile->WriteZeros(fEntry, old, fPos);
        if (Failed(hr)) return hr;
      }
    }
    const HRESULT hr = fFile->WriteData(fEntry, fPos, buffer, count);
    if (Failed(hr)) return hr;
    // Overwriting bytes inside the old size does not go through Resize, so the file has to be
    // marked as changed here.
    fFile->Touch();
    fPos = end;
    if (written) *written = count;
    return S_OK;
  }

  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(fPos);
        break;
      case STREAM_SEEK_END:
        base = static_cast<int64_t>(fEntry->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both sums are tested without overflow: base is never negative, so adding a negative move
    // cannot wrap, and the positive case compares against the room left. Positions past the end
    // are allowed; Write fills the gap.
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base)) {
      return STG_E_INVALIDFUNCTION;
    }
    fPos = static_cast<uint64_t>(base + move);
    if (newPosition) *newPosition = fPos;
    return S_OK;
  }

  HRESULT SetSize(uint64_t newSize) override {
    // The position stays where it is, even if the stream becomes shorter than that.
    if (!CanWrite(fMode) || !fFile->Writable()) return STG_E_ACCESSDENIED;
    return fFile->Resize(fEntry, newSize, true);
  }

  HRESULT Stat(STATSTG* stat, uint32_t flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = TCompoundFile::StatOf(fEntry, flags);
    stat->mode = fMode;
    return S_OK;
  }

  // Commits the whole file, not just this stream, since the directory and tables are shared.
  HRESULT Commit(uint32_t) override { return fFile->Commit(); }

 private:
  std::shared_ptr<TCompoundFile> fFile;
  TEntry* fEntry;
  uint32_t fMode;
  uint64_t fPos = 0;
};

// A storage object: checks modes, names and open state, then leaves the work to the shared
// TCompoundFile. Like a stream object it marks its entry open for its lifetime, which keeps the
// entry from being destroyed or renamed.
class TStorageImpl final : public IStorage {
 public:
  TStorageImpl(std::shared_ptr<TCompoundFile> file, TEntry* entry, uint32_t mode)
      : fFile(std::move(file)), fEntry(entry), fMode(mode) {
    fFile->MarkOpen(fEntry, true);
  }
  ~TStorageImpl() override { fFile->MarkOpen(fEntry, false); }

  HRESULT CreateStream(const std::u16string& name, uint32_t mode, StreamPtr* out) override {
    return Element<TStreamImpl>(name, mode, kTypeStream, true, out);
  }

  HRESULT OpenStream(const std::u16string& name, uint32_t mode, StreamPtr* out) override {
    return Element<TStreamImpl>(name, mode, kTypeStream, false, out);
  }

  HRESULT CreateStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) override {
    return Element<TStorageImpl>(name, mode, kTypeStorage, true, out);
  }

  HRESULT OpenStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) override {
    return Element<TStorageImpl>(name, mode, kTypeStorage, false, out);
  }

  HRESULT DestroyElement(const std::u16string& name) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    TEntry* e = fFile->Find(fEntry, name);
    if (!e) return STG_E_FILENOTFOUND;
    // Tests the whole subtree and not just e, because an open stream deep inside would be left
    // with a dangling pointer.
    if (e->openBelow > 0) return STG_E_ACCESSDENIED;
    fFile->Destroy(e);
    return S_OK;
  }

  HRESULT RenameElement(const std::u16string& oldName, const std::u16string& newName) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    if (!IsValidName(newName)) return STG_E_INVALIDNAME;
    TEntry* e = fFile->Find(fEntry, oldName);
    if (!e) return STG_E_FILENOTFOUND;
    TEntry* other = fFile->Find(fEntry, newName);
    // Finding e itself is allowed: it happens when the map's order takes both names as equal, and
    // lets the spelling of a name change.
    if (other && other != e) return STG_E_FILEALREADYEXISTS;
    if (e->openBelow > 0) return STG_E_ACCESSDENIED;
    fFile->Rename(e, newName);
    return S_OK;
  }

  HRESULT EnumElements(std::vector<STATSTG>* out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    out->clear();
    out->reserve(fEntry->children.size());
    // Lists direct children, in the order of the map.
    for (const auto& [name, child] : fEntry->children) {
      out->push_back(TCompoundFile::StatOf(child, STATFLAG_DEFAULT));
    }
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, uint32_t flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = TCompoundFile::StatOf(fEntry, flags);
    stat->mode = fMode;
    return S_OK;
  }

  HRESULT SetClass(const CLSID& clsid) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    fEntry->clsid = clsid;
    fFile->Touch();
    return S_OK;
  }

  HRESULT SetStateBits(uint32_t bits, uint32_t mask) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // Changes just the bits in the mask: 0xF0 with bits 0x0F and mask 0x03 becomes 0xF3.
    fEntry->stateBits = (fEntry->stateBits & ~mask) | (bits & mask);
    fFile->Touch();
    return S_OK;
  }

  HRESULT SetElementTimes(const std::u16string& name, FILETIME created, FILETIME,
                          FILETIME modified) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // An empty name means this storage itself. A time of 0 leaves the stored one alone, and the
    // access time is ignored.
    TEntry* e = name.empty() ? fEntry : fFile->Find(fEntry, name);
    if (!e) return STG_E_FILENOTFOUND;
    if (created) e->created = created;
    if (modified) e->modified = modified;
    fFile->Touch();
    return S_OK;
  }

  HRESULT Commit(uint32_t) override { return fFile->Commit(); }

 private:
  // Needs both a writable mode on this object and a writable file.
  bool Modifiable() const { return CanWrite(fMode) && fFile->Writable(); }

  // Creates or opens a child element and hands out an object of type T for it.
  template <class T, class Ptr>
  HRESULT Element(const std::u16string& name, uint32_t mode, uint8_t type, bool create, Ptr* out) {
    if (!out) return STG_E_INVALIDPOINTER;
    out->reset();
    TEntry* e = nullptr;
    const HRESULT hr =
        create ? CreateElement(name, mode, type, &e) : OpenElement(name, mode, type, &e);
    if (Failed(hr)) return hr;
    return Make<T>(e, mode, out);
  }

  template <class T, class Ptr>
  HRESULT Make(TEntry* e, uint32_t mode, Ptr* out) {
    try {
      *out = std::make_shared<T>(fFile, e, mode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT CreateElement(const std::u16string& name, uint32_t mode, uint8_t type, TEntry** out) {
    HRESULT hr = CheckMode(mode, true);
    if (Failed(hr)) return hr;
    if (!IsValidName(name)) return STG_E_INVALIDNAME;
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // With STGM_CREATE an element of the same name is replaced whatever its type, contents
    // included, unless it or something below it is open. The checks above run first, so a bad mode
    // or name destroys nothing.
    if (TEntry* old = fFile->Find(fEntry, name)) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      if (old->openBelow > 0) return STG_E_ACCESSDENIED;
      fFile->Destroy(old);
    }
    *out = fFile->AddChild(fEntry, name, type);
    return S_OK;
  }

  HRESULT OpenElement(const std::u16string& name, uint32_t mode, uint8_t type, TEntry** out) {
    HRESULT hr = CheckMode(mode, true);
    if (Failed(hr)) return hr;
    if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
    TEntry* e = fFile->Find(fEntry, name);
    // An element of the other kind counts as not found, so a storage cannot be opened as a stream.
    if (!e || (type == kTypeStream) != (e->type == kTypeStream)) return STG_E_FILENOTFOUND;
    // Tests e->open and not openBelow: a storage may be opened again after its object is gone,
    // even if a stream inside it is still in use.
    if (e->open) return STG_E_ACCESSDENIED;
    if (CanWrite(mode) && !Modifiable()) return STG_E_ACCESSDENIED;
    *out = e;
    return S_OK;
  }

  std::shared_ptr<TCompoundFile> fFile;
  TEntry* fEntry;
  uint32_t fMode;
};

// Returns S_FALSE, which is not a failure code, if the signature is absent or fewer than 8 bytes
// could be read. A short header with a good signature is padded with zeros, so no field is left
// uninitialised.
HRESULT ReadHeader(TByteStore& store, uint8_t* header, uint64_t* size) {
  HRESULT hr = store.GetSize(size);
  if (Failed(hr)) return hr;
  size_t got = 0;
  hr = store.ReadAt(0, header, kHeaderSize, &got);
  if (Failed(hr)) return hr;
  if (got < 8 || std::memcmp(header, kSignature, 8) != 0) return S_FALSE;
  if (got < kHeaderSize) std::memset(header + got, 0, kHeaderSize - got);
  return S_OK;
}

HRESULT OpenOnStore(std::shared_ptr<TByteStore> store, uint32_t mode, StoragePtr* out) {
  uint8_t header[kHeaderSize];
  uint64_t size = 0;
  HRESULT hr = ReadHeader(*store, header, &size);
  if (Failed(hr)) return hr;
  // Has to be tested separately, since Failed lets S_FALSE through.
  if (hr == S_FALSE) return STG_E_FILEALREADYEXISTS;
  if (size < kHeaderSize) return STG_E_INVALIDHEADER;
  const uint16_t major = Get16(header + header::kMajorVersion);
  const uint16_t shift = Get16(header + header::kSectorShift);
  // Sector shift and version must match as a pair, and the other values must equal the constants
  // this code works with, as the mini stream arithmetic is built on them.
  if (Get16(header + header::kByteOrder) != kByteOrder ||
      !((major == kMajorVersion3 && shift == kSectorShift3) ||
        (major == kMajorVersion4 && shift == kSectorShift4)) ||
      Get16(header + header::kMiniSectorShift) != kMiniSectorShift ||
      Get32(header + header::kMiniCutoff) != kMiniStreamCutoff) {
    return STG_E_INVALIDHEADER;
  }
  try {
    auto file = std::make_shared<TCompoundFile>(std::move(store), shift, CanWrite(mode));
    hr = file->Load(header, size);
    if (Failed(hr)) {
      file->Abandon();
      return hr;
    }
    *out = std::make_shared<TStorageImpl>(file, file->Root(), mode);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Empties the store and commits at once, so that it already holds a complete empty compound file
// when the caller gets the root storage.
HRESULT CreateOnStore(std::shared_ptr<TByteStore> store, uint32_t mode, StoragePtr* out) {
  try {
    HRESULT hr = store->SetSize(0);
    if (Failed(hr)) return hr;
    auto file = std::make_shared<TCompoundFile>(std::move(store), kSectorShift3, true);
    file->InitNew();
    hr = file->Commit();
    if (Failed(hr)) return hr;
    *out = std::make_shared<TStorageImpl>(file, file->Root(), mode & ~STGM_CREATE);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

}  // namespace cfb

// ---- entry points ----

namespace {

// A writer locks exclusively whatever share mode it names; a reader does so just when it asks to
// be exclusive or to deny reading.
bool LocksExclusively(uint32_t mode) {
  const uint32_t share = mode & 0x70;
  return cfb::CanWrite(mode) || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
}

}  // namespace

// Creating needs write access. Without STGM_CREATE the store is opened in Create mode, with it in
// CreateOrReplace. The result pointer is cleared first, so after a failure it is empty and holds
// no earlier object.
HRESULT StgCreateDocfile(const std::string& fileName, uint32_t mode, StoragePtr* out) {
  if (!out) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (!cfb::CanWrite(mode)) return STG_E_INVALIDFLAG;
  std::shared_ptr<cfb::TByteStore> store;
  hr = cfb::ByteStoreFactory()->Open(
      fileName, (mode & STGM_CREATE) ? cfb::TStoreMode::CreateOrReplace : cfb::TStoreMode::Create,
      true, &store);
  if (Failed(hr)) return hr;
  return cfb::CreateOnStore(std::move(store), mode, out);
}

HRESULT StgOpenStorage(const std::string& fileName, uint32_t mode, StoragePtr* out) {
  if (!out) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  std::shared_ptr<cfb::TByteStore> store;
  hr = cfb::ByteStoreFactory()->Open(
      fileName, cfb::CanWrite(mode) ? cfb::TStoreMode::OpenReadWrite : cfb::TStoreMode::OpenRead,
      LocksExclusively(mode), &store);
  if (Failed(hr)) return hr;
  return cfb::OpenOnStore(std::move(store), mode, out);
}

// Looks at the signature alone: S_OK if it matches, S_FALSE if not, a failure code if the file
// cannot be opened or read. S_OK does not promise that StgOpenStorage will succeed.
HRESULT StgIsStorageFile(const std::string& fileName) {
  std::shared_ptr<cfb::TByteStore> store;
  HRESULT hr = cfb::ByteStoreFactory()->Open(fileName, cfb::TStoreMode::Peek, false, &store);
  if (Failed(hr)) return hr;
  uint8_t header[cfb::kHeaderSize];
  uint64_t size = 0;
  return cfb::ReadHeader(*store, header, &size);
}

// The same steps as StgCreateDocfile on a store the caller supplies; what the store held before is
// dropped, with or without STGM_CREATE.
HRESULT StgCreateDocfileOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                                StoragePtr* out) {
  if (!out || !store) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (!cfb::CanWrite(mode)) return STG_E_INVALIDFLAG;
  return cfb::CreateOnStore(std::move(store), mode, out);
}

HRESULT StgOpenStorageOnStore(std::shared_ptr<cfb::TByteStore> store, uint32_t mode,
                              StoragePtr* out) {
  if (!out || !store) return STG_E_INVALIDPOINTER;
  out->reset();
  HRESULT hr = cfb::CheckMode(mode, false);
  if (Failed(hr)) return hr;
  if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
  return cfb::OpenOnStore(std::move(store), mode, out);
}

// ---- names ----

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    char32_t cp = s[i];
    size_t len = 1;
    if (cp >= 0x80) {
      // The lead byte sets the length. Continuation bytes, C0, C1 and values above F4 give 0;
      // starting at C2 also means that two-byte forms need no check for overlong encoding below.
      const size_t want = cp >= 0xF0 && cp <= 0xF4  ? 4
                          : cp >= 0xE0 && cp < 0xF0 ? 3
                          : cp >= 0xC2 && cp < 0xE0 ? 2
                                                    : 0;
      bool ok = want > 0 && i + want <= n;
      char32_t v = want == 4 ? cp & 0x07 : want == 3 ? cp & 0x0F : cp & 0x1F;
      for (size_t k = 1; ok && k < want; ++k) {
        ok = (s[i + k] & 0xC0) == 0x80;
        v = v << 6 | (s[i + k] & 0x3F);
      }
      // Rejects overlong three-byte forms and encoded surrogates: E0 80 80 would decode to 0, so
      // its three bytes are taken one by one instead.
      if (ok && want == 3 && (v < 0x800 || (v >= 0xD800 && v < 0xE000))) ok = false;
      if (ok && want == 4 && (v < 0x10000 || v > 0x10FFFF)) ok = false;
      if (ok) {
        cp = v;
        len = want;
      }  // otherwise the stray byte stands for itself
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves F600, whose upper part 3D gives D83D and
      // whose lower ten bits 200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Joins surrogate pairs and writes one to four bytes per character; U+20AC becomes E2 82 AC. A
// surrogate without its partner turns into U+FFFD, so the output is valid UTF-8 for any input, but
// such a name does not survive the way back.
std::string Utf16ToUtf8(const std::u16string& utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      // Skips the low half, which is already part of cp; otherwise the loop would meet it alone
      // and add a U+FFFD.
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace nv
