// The directory of a compound file in memory: one entry per storage and stream, each storage's
// children kept in the format's name order. It is read and checked whole at open (its shape
// here, the chains by the layers below) and written whole, as balanced red-black trees.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/NameOrder.h"

namespace nv::cfb {

// One storage or stream. An entry stays where it is while the file is open: the elements
// handed out hold it. Its name and its children live in lists the directory shares, and the
// chain of a stream in use with the open file, so that an entry costs no allocation of its own.
struct TEntry {
  TEntry* parent = nullptr;
  uint64_t size = 0;
  FILETIME created = 0;
  FILETIME modified = 0;
  CLSID clsid;
  uint32_t start = kEndOfChain;
  uint32_t stateBits = 0;
  uint32_t openBelow = 0;  // open elements in this subtree, this one included
  uint32_t nameAt = 0;     // in the directory's names
  // Storages: the children, in the format's name order, at kidsAt of the directory's child list,
  // with room for kidsRoom before the next storage's.
  uint32_t kidsAt = 0, kidsCount = 0, kidsRoom = 0;
  uint8_t nameLength = 0;
  uint8_t type = kTypeStream;
  bool chainLoaded = false;  // the open file holds the whole chain
  bool open = false;

  bool IsStorage() const { return type == kTypeStorage || type == kTypeRoot; }
  // True when a stream of `size` bytes lives in the mini stream.
  bool InMiniStream(uint64_t size) const { return type == kTypeStream && size < kMiniStreamCutoff; }
};

class TDirectory {
 public:
  TDirectory() = default;
  TDirectory(const TDirectory&) = delete;
  TDirectory& operator=(const TDirectory&) = delete;
  ~TDirectory();

  TEntry* Root() { return fRoot; }

  // A new file: the root entry alone.
  void InitNew();
  // Reads `count` bytes of raw entries from byte `at` of the directory into `out`.
  using TReadEntries = std::function<HRESULT(size_t at, uint8_t* out, size_t count)>;
  // Builds the tree from the `size` bytes of raw entries that `read` gives, of a file of version
  // `major`: the root first, every entry reached once, only storages and streams below it, names
  // unique in their storage. Otherwise STG_E_DOCFILECORRUPT, or the failure of `read`. `streams`
  // gets every stream entry; storages get no data. Entries are read a piece at a time, never
  // all at once.
  HRESULT Parse(size_t size, const TReadEntries& read, uint16_t major,
                std::vector<TEntry*>& streams);

  std::u16string_view Name(const TEntry* e) const {
    return {fNames.data() + e->nameAt, e->nameLength};
  }
  // The children of a storage, in the format's name order.
  std::span<TEntry* const> Children(const TEntry* storage) const {
    return {fKids.data() + storage->kidsAt, storage->kidsCount};
  }
  TEntry* Find(const TEntry* storage, std::u16string_view name) const;
  // REQUIRES: `name` is none of this directory's names (they may move).
  TEntry* AddChild(TEntry* storage, std::u16string_view name, uint8_t type);
  // `entry` and every entry below it, `entry` first.
  std::vector<TEntry*> Subtree(TEntry* entry) const;
  // Unlinks `entry` and forgets it with its subtree.
  void Remove(TEntry* entry);
  // REQUIRES: as for AddChild.
  void Rename(TEntry* entry, std::u16string_view name);
  void MarkOpen(TEntry* entry, bool open);

  // Numbers the entries storage by storage and lays out each storage's children as a balanced
  // red-black tree. Returns the number of entries.
  size_t Layout();
  // Writes the entries as laid out from id `first` on into `out`, whose size is a multiple of
  // the entry size; ids beyond Layout()'s count of entries are marked unused.
  void Encode(size_t first, std::vector<uint8_t>& out) const;

  STATSTG StatOf(const TEntry* e, uint32_t flags) const;

 private:
  // An entry's place in the file as laid out: its id is its index in fOrder.
  struct TLaidOut {
    const TEntry* entry;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint8_t color = kBlack;
  };

  // Room for entries: a parsed directory's in one chunk, entries added later in chunks that
  // double up to a limit.
  struct TChunk {
    std::unique_ptr<TEntry[]> entries;
    size_t size = 0;
  };

  // The memory a directory grows into: entries, names, child list and layout. The largest one
  // let go is kept for the next directory (see Directory.cpp).
  struct TMemory {
    std::vector<TChunk> chunks;
    std::u16string names;
    std::vector<TEntry*> kids;
    std::vector<TLaidOut> order;

    size_t Bytes() const;
    void Clear();
  };
  static TMemory& Spare();
  static TMemory TakeSpare();
  static void KeepSpare(TMemory memory);

  // The sibling and child links of a raw entry, kept only while the tree is built.
  struct TLinks {
    uint32_t left, right, child;
  };

  // The two steps of Parse: the raw entries into `entries`, then each storage's children.
  HRESULT ReadEntries(size_t count, const TReadEntries& read, bool v3, TEntry* entries,
                      std::vector<TLinks>& links);
  HRESULT LinkChildren(TEntry* entries, const std::vector<TLinks>& links,
                       std::vector<TEntry*>& streams);
  TEntry* NewEntry();
  void Forget(TEntry* e);
  void SetName(TEntry* e, std::u16string_view name);
  void ReadName(TEntry* e, const uint8_t* raw);
  // Where `name` is, or would go, among the children of `storage`.
  size_t Position(const TEntry* storage, std::u16string_view name) const;
  void Link(TEntry* storage, TEntry* e);
  void Unlink(TEntry* e);
  bool OrderChildren(TEntry* storage);
  // Lets the directory's memory go, to the spare.
  void Reset();
  TMemory ReleaseMemory();
  void TakeSpareRoom();
  uint32_t BuildTree(size_t first, size_t lo, size_t hi, unsigned depth, unsigned fullLevels);
  void EncodeEntry(const TLaidOut& laid, uint8_t* p) const;

  // Entries live in chunks, so that a large directory costs few allocations; forgotten entries
  // are reused. fChunks[fChunksUsed - 1] is the chunk being filled, the chunks after it are
  // spare room taken over with the memory of an earlier directory.
  std::vector<TChunk> fChunks;
  size_t fChunksUsed = 0;
  size_t fChunkUsed = 0;  // entries taken from the chunk being filled
  bool fSpareTaken = false;
  std::vector<TEntry*> fFree;
  size_t fLive = 0;       // entries made and not forgotten (a parsed directory counts every id)
  std::u16string fNames;  // every entry's name, one after another
  std::vector<TEntry*> fKids;    // every storage's children, storage by storage
  std::vector<TLaidOut> fOrder;  // the entries by id, after Layout
  // The position of the child last found in a few storages, for Find.
  struct THint {
    const TEntry* storage = nullptr;
    size_t at = 0;
  };
  mutable std::array<THint, 16> fHints;
  TEntry* fRoot = nullptr;
};

}  // namespace nv::cfb
