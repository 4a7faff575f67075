// One open compound file: the layers (sector I/O, FAT, directory, mini stream) joined, the data
// of streams read, written and resized, the file checked at open (a file open for reading: the
// chains of its large streams as they are read) and written at commit.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cfb/ByteStore.h"
#include "platform/cfb/Directory.h"
#include "platform/cfb/Fat.h"
#include "platform/cfb/FileRuns.h"
#include "platform/cfb/HResult.h"
#include "platform/cfb/MiniStream.h"
#include "platform/cfb/SectorIo.h"

namespace nv::cfb {

class TOpenFile {
 public:
  TOpenFile(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable);
  // Commits a writable file that changed since the last commit, unless the open failed.
  ~TOpenFile();
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;

  void InitNew();
  // Loads and checks the tables and the directory of the file whose header is `header`. In a
  // file open for reading the chains of streams outside the mini stream are checked as they are
  // read (LoadChain), not here.
  HRESULT Load(const uint8_t* header, uint64_t storeSize);
  // After a failed open: the file is never written.
  void Abandon() { fAbandoned = true; }

  bool Writable() const { return fIo.Writable(); }
  TDirectory& Directory() { return fDirectory; }
  void Touch() { fDirty = true; }

  TEntry* AddChild(TEntry* storage, const std::u16string& name, uint8_t type);
  // Removes `entry` with its subtree and frees their sectors.
  void Destroy(TEntry* entry);
  void Rename(TEntry* entry, const std::u16string& name);

  // Forgets the chain of a stream in the mini stream that is not open, so that a file read or
  // written one small stream after another keeps none of their chains: it is listed again when
  // the stream is opened again. The chain of a larger stream is kept, as far as it was listed.
  void DropChain(TEntry* e);

  HRESULT ReadData(TEntry* e, uint64_t pos, void* buffer, size_t count);
  // Where bytes [pos, pos + count) of `e` lie in the file (TFileRuns::Find). It walks `e`'s
  // chain as far as the range reaches, as a read does, but keeps no chain of mini sectors.
  HRESULT FindRuns(TEntry* e, uint64_t pos, size_t count, TFileRuns& runs);
  HRESULT WriteData(TEntry* e, uint64_t pos, const void* buffer, size_t count);
  // Sets a stream's size, moving its bytes across the mini-stream cutoff; with `zeroFill` the
  // bytes added are written as zeros.
  HRESULT Resize(TEntry* e, uint64_t size, bool zeroFill);
  HRESULT WriteZeros(TEntry* e, uint64_t from, uint64_t to);

  // Walks the chain of every stream not read whole yet (CheckEveryChain), but for those whose
  // fault a read has given already.
  HRESULT CheckEveryChain();

  // Writes the directory, mini FAT, FAT, DIFAT and header, then makes the file durable.
  HRESULT Commit();

 private:
  // Lists the chain of stream `e` as far as its first `units` sectors (all of them by default);
  // a chain of mini sectors is listed whole. Until then Chain(e) holds a prefix of it. In a file
  // open for reading the sectors listed are walked, checked and owned here; only there can this
  // fail, as Load would have failed for the same fault.
  std::vector<uint32_t>& Chain(const TEntry* e) { return fChains[e]; }
  HRESULT LoadChain(TEntry* e, uint64_t units = UINT64_MAX);
  bool ResizeChain(TEntry* e, std::vector<uint32_t>& chain, uint64_t count, bool mini);
  HRESULT CheckChains(const std::vector<TEntry*>& streams, TOwnedMap& owned,
                      std::vector<uint8_t>& miniOwned);
  void Normalise(const std::vector<TEntry*>& streams, const TOwnedMap& owned,
                 const std::vector<uint8_t>& miniOwned);
  HRESULT WriteDirectory();
  void WriteHeader(uint8_t* header);

  TSectorIo fIo;
  TFat fFat;
  TDirectory fDirectory;
  TMiniStream fMini;
  // The chains listed so far of the streams (regular sectors, or mini sectors for a stream in
  // the mini stream), kept apart from the directory: most entries have none at a time.
  std::unordered_map<const TEntry*, std::vector<uint32_t>> fChains;
  std::vector<uint32_t> fDirChain;
  // In a file open for reading, the sectors owned by the tables and by the chains walked so far.
  TOwnedMap fOwned;
  std::unordered_set<const TEntry*> fFaultyChains;  // whose walk failed
  uint16_t fMajor = kMajorVersion3;
  bool fDirty = false;
  bool fAbandoned = false;
};

}  // namespace nv::cfb
