// The directory of a compound file in memory: one entry per storage and stream, each storage's
// children kept in the format's name order. It is read and checked whole at open (its shape
// here, the chains by the layers below) and written whole, as balanced red-black trees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/NameOrder.h"

namespace nv::cfb {

struct TEntry {
  std::u16string name;
  uint8_t type = kTypeStream;
  CLSID clsid;
  uint32_t stateBits = 0;
  FILETIME created = 0;
  FILETIME modified = 0;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
  TEntry* parent = nullptr;
  std::vector<TEntry*> children;  // storages: in the format's name order
  std::vector<uint32_t> chain;  // regular sectors, or mini sectors for a stream in the mini stream
  bool chainLoaded = false;
  bool open = false;
  uint32_t openBelow = 0;  // open elements in this subtree, this one included
  // Filled while the directory is laid out.
  uint32_t id = 0, left = kNoStream, right = kNoStream, child = kNoStream;
  uint8_t color = kBlack;

  bool IsStorage() const { return type == kTypeStorage || type == kTypeRoot; }
  // True when a stream of `size` bytes lives in the mini stream.
  bool InMiniStream(uint64_t size) const { return type == kTypeStream && size < kMiniStreamCutoff; }
};

class TDirectory {
 public:
  TEntry* Root() { return fRoot; }

  // A new file: the root entry alone.
  void InitNew();
  // Builds the tree from the raw entries `dir` of a file of version `major`: the root first,
  // every entry reached once, only storages and streams below it, names unique in their storage.
  // Otherwise STG_E_DOCFILECORRUPT. `streams` gets every stream entry; storages get no data.
  HRESULT Parse(const uint8_t* dir, size_t size, uint16_t major, std::vector<TEntry*>& streams);

  TEntry* Find(TEntry* storage, const std::u16string& name);
  TEntry* AddChild(TEntry* storage, const std::u16string& name, uint8_t type);
  // `entry` and every entry below it, `entry` first.
  std::vector<TEntry*> Subtree(TEntry* entry);
  // Unlinks `entry` and forgets it with its subtree.
  void Remove(TEntry* entry);
  void Rename(TEntry* entry, const std::u16string& name);
  void MarkOpen(TEntry* entry, bool open);

  // Numbers the entries storage by storage and lays out each storage's children as a balanced
  // red-black tree. Returns the number of entries.
  size_t Layout();
  // Writes the entries as laid out into `out`, whose size is a multiple of the entry size and
  // at least Layout()'s count of entries; the rest is marked unused.
  void Encode(std::vector<uint8_t>& out) const;

  static STATSTG StatOf(const TEntry* e, uint32_t flags);

 private:
  TEntry* NewEntry();
  void Forget(TEntry* e);
  static void Link(TEntry* storage, TEntry* e);
  static void Unlink(TEntry* e);
  static bool OrderChildren(TEntry* storage);
  void Reset();
  static uint32_t BuildTree(const std::vector<TEntry*>& kids, size_t lo, size_t hi, unsigned depth,
                            unsigned fullLevels);

  // Entries live in chunks that grow with the directory, so that a large one costs few
  // allocations; forgotten entries are reused.
  std::vector<std::unique_ptr<TEntry[]>> fChunks;
  size_t fChunkUsed = 0, fChunkSize = 0;
  std::vector<TEntry*> fFree;
  std::vector<TEntry*> fOrder;  // the entries by id, after Layout
  TEntry* fRoot = nullptr;
};

}  // namespace nv::cfb
