// The pages of a document left in its file at open, read when first needed. It holds the file
// open (the root with its lock) for as long as any page or owner needs it, and the key the
// pages are deciphered under.
//
// A page is known by where its node is (a project by its index, an item by its index below its
// parent's place) and where its strings lie in the node's DATA stream; the page's element path is
// put together only for a problem. In a file open for reading, where the bytes lie is found by
// the names down to the stream, without opening it. In one open for writing the stream is opened
// and read through the engine; reads in a row then keep the storages of the last page read
// open, so that the next page opens only what differs, and a single Read, and the end of a batch
// (TakeKeptDamage, ReportKeptDamage), close them.
//
// The reader made sure at open that each page's strings lie within their stream as counted, so
// a read here costs what the page holds and finds damage only where the bytes cannot be read
// or deciphered: such a page gives what could be read and the damage handler is told.
//
// Pages may be read on several threads at once through ReadKeepingDamage: where a page's bytes
// lie in the file is found by one at a time; reading them and deciphering them go on side by
// side, each with a cipher of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocIoContext.h"
#include "document/model/TPage.h"
#include "platform/cfb/CompoundFile.h"

namespace nv {

class TStoredPages final : public TPageStore {
 public:
  // Pages of the file whose root is `root`, deciphered under `encryption` when it is ticked;
  // `keyless`: an encrypted file read without its key, whose pages stay enciphered.
  TStoredPages(StoragePtr root, const TEncryptionState& encryption, bool keyless);

  // Called with the problems of each page that proves damaged when read.
  using TDamageHandler = std::function<void(const std::vector<TDocProblem>&)>;
  void SetDamageHandler(TDamageHandler handler) { fOnDamage = std::move(handler); }

  // The place of a project (`parent` kTop) or of an item below the place `parent`, by its index
  // among its siblings in the file.
  static constexpr uint32_t kTop = UINT32_MAX;
  uint32_t AddPlace(uint32_t parent, int32_t index);
  // Adds the page whose `strings` strings start at `start` in the DATA stream of the node at
  // `place`, `bytes` before the stream's end; `damaged`: the reader already found them cut
  // short, so a read that finds the same is no news. Returns the page's slot.
  uint32_t Add(uint32_t place, uint64_t start, uint64_t bytes, int32_t strings, bool damaged);

  std::vector<std::string> Read(uint32_t slot) override;
  std::vector<std::string> ReadKeepingDamage(uint32_t slot) override;
  void ReportKeptDamage() override;
  // The damage that ReadKeepingDamage found and kept, in slot order, taken from the store
  // (nothing of it is reported): for an owner that reports it as its own. `messages` are
  // those of the deciphering, which are among the problems too.
  struct TKeptDamage {
    uint32_t slot;
    std::vector<TDocProblem> problems;
    std::vector<std::pair<TMsgKind, std::string>> messages;
  };
  std::vector<TKeptDamage> TakeKeptDamage();
  size_t StoredBytes(uint32_t slot) override;

  // True when a writer under `encryption` stores the pages' strings as this file holds them,
  // so that they can be copied without deciphering.
  bool SameCipher(const TEncryptionState& encryption) const;
  // The strings of page `slot` as the file holds them (enciphered in an encrypted file).
  // False, with the damage told, when they cannot all be read.
  // REQUIRES: !DamagedAtOpen(slot).
  bool ReadStored(uint32_t slot, std::vector<std::string>& strings);

  // The reader found the page's strings cut short or missing.
  bool DamagedAtOpen(uint32_t slot) const { return fSlots[slot].damaged; }
  // Number of reads so far that found damage the reader had not found.
  int DamagedReads() const { return fDamagedReads; }

 private:
  struct TPlace {
    uint32_t parent;
    int32_t index;
  };
  struct TSlot {
    uint64_t start;
    uint64_t bytes;
    uint32_t place;
    int32_t strings;
    bool damaged;
  };
  static std::string PlaceName(const TPlace& place);
  // The element path of the page's stream, for problems.
  std::string Where(const TSlot& slot) const;
  // The names of the storages down to the page's stream, then its own.
  void PathOf(const TSlot& slot, std::vector<std::u16string>& names) const;
  // REQUIRES: fFileLock is held.
  HRESULT OpenData(const TSlot& slot, StreamPtr& stream);
  void CloseStorages();
  struct TPageBytes {
    bool statted;  // the stream's size was known
    HRESULT hr;
  };
  TPageBytes ReadBytes(const TSlot& slot, std::string& bytes);
  TPageBytes ReadThroughEngine(const TSlot& slot, std::string& bytes);
  void ReadStrings(const TSlot& slot, std::vector<std::string>& strings,
                   std::vector<TDocProblem>& problems);
  void Decipher(const TSlot& slot, std::vector<std::string>& strings,
                std::vector<TDocProblem>& problems, TKeptDamage* kept = nullptr);
  void Report(const std::vector<TDocProblem>& problems);

  StoragePtr fRoot;
  TEncryptionState fEncryption;
  bool fKeyless;
  std::vector<TPlace> fPlaces;
  std::vector<TSlot> fSlots;
  // Under fFileLock: the storages of the last page read, the top first, with their places.
  std::vector<std::pair<uint32_t, StoragePtr>> fOpen;
  std::vector<uint32_t> fPlacesDown;  // the places of the page being opened, the top first
  TDamageHandler fOnDamage;
  int fDamagedReads = 0;
  std::mutex fFileLock;  // held while the file is read
  // Ciphers not in use, each keyed once; a reader takes one or makes one.
  std::mutex fCipherLock;
  std::vector<std::unique_ptr<TBlowfish>> fIdleCiphers;
  std::mutex fKeptLock;
  std::vector<TKeptDamage> fKeptDamage;
};

}  // namespace nv
