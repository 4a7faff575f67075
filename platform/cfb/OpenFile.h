// One open compound file: the layers (sector I/O, FAT, directory, mini stream) joined, the data
// of streams read, written and resized, and the whole file checked at open and written at commit.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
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
  // Loads and checks the tables and the directory of the file whose header is `header`.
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

  // Forgets the chain of a stream that is not open, so that a file read or written one stream
  // after another keeps none of their chains: it is listed again when the stream is opened
  // again. In a file open for writing only the chain of a stream in the mini stream is dropped.
  void DropChain(TEntry* e);

  HRESULT ReadData(TEntry* e, uint64_t pos, void* buffer, size_t count);
  // Where bytes [pos, pos + count) of `e` lie in the file (TFileRuns::Find). It changes nothing,
  // not even what is listed of `e`'s chain, so that in a file open for reading it may run on
  // several threads at once while the file is not used otherwise.
  HRESULT FindRuns(const TEntry* e, uint64_t pos, size_t count, TFileRuns& runs);
  HRESULT WriteData(TEntry* e, uint64_t pos, const void* buffer, size_t count);
  // Sets a stream's size, moving its bytes across the mini-stream cutoff; with `zeroFill` the
  // bytes added are written as zeros.
  HRESULT Resize(TEntry* e, uint64_t size, bool zeroFill);
  HRESULT WriteZeros(TEntry* e, uint64_t from, uint64_t to);

  // Writes the directory, mini FAT, FAT, DIFAT and header, then makes the file durable.
  HRESULT Commit();

 private:
  // Lists the chain of stream `e` as far as its first `units` sectors (all of them by default);
  // a chain of mini sectors is listed whole. Until then Chain(e) holds a prefix of it.
  std::vector<uint32_t>& Chain(const TEntry* e) { return fChains[e]; }
  void LoadChain(TEntry* e, uint64_t units = UINT64_MAX);
  bool ResizeChain(TEntry* e, std::vector<uint32_t>& chain, uint64_t count, bool mini);
  HRESULT CheckChains(const std::vector<TEntry*>& streams, std::vector<uint8_t>& owned,
                      std::vector<uint8_t>& miniOwned);
  void Normalise(const std::vector<TEntry*>& streams, const std::vector<uint8_t>& owned,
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
  uint16_t fMajor = kMajorVersion3;
  bool fDirty = false;
  bool fAbandoned = false;
};

}  // namespace nv::cfb
