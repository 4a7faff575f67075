#include "document/io/TStoredPages.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "document/io/TProblemTee.h"
#include "document/layout/DocLayout.h"
#include "document/layout/StreamBytes.h"
#include "platform/cfb/FileRuns.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {

namespace {

constexpr uint32_t kElementRead = TStructuredStorage::ModeOpenElementRead;

// Keeps the messages of a deciphering as problems of the page, for the damage handler.
class TPageMessages final : public TMessageBox {
 public:
  TPageMessages(std::function<std::string()> where, std::vector<TDocProblem>& problems,
                std::vector<std::pair<TMsgKind, std::string>>* shown)
      : fWhere(std::move(where)), fProblems(problems), fShown(shown) {}
  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons) override {
    fProblems.push_back({fWhere(), text});
    if (fShown) fShown->emplace_back(kind, text);
    return TMsgResult::Ok;
  }

 private:
  std::function<std::string()> fWhere;
  std::vector<TDocProblem>& fProblems;
  std::vector<std::pair<TMsgKind, std::string>>* fShown;
};

// The file lock is held for a microsecond or two at a time, by each thread of a pool in turn: a
// thread that finds it taken tries again for a while before it sleeps, as putting a thread to
// sleep and waking it costs more than the wait.
std::unique_lock<std::mutex> LockBriefly(std::mutex& mutex) {
  constexpr int kTries = 200;
  for (int i = 0; i < kTries; ++i) {
    if (mutex.try_lock()) return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }
  return std::unique_lock<std::mutex>(mutex);
}

}  // namespace

TStoredPages::TStoredPages(StoragePtr root, const TEncryptionState& encryption, bool keyless)
    : fRoot(std::move(root)), fEncryption(encryption), fKeyless(keyless) {}

uint32_t TStoredPages::AddPlace(uint32_t parent, int32_t index) {
  fPlaces.push_back({parent, index});
  return static_cast<uint32_t>(fPlaces.size() - 1);
}

uint32_t TStoredPages::Add(uint32_t place, uint64_t start, uint64_t bytes, int32_t strings,
                           bool damaged) {
  fSlots.push_back({start, bytes, place, strings, damaged});
  return static_cast<uint32_t>(fSlots.size() - 1);
}

std::string TStoredPages::PlaceName(const TPlace& place) {
  return place.parent == kTop ? layout::ProjectName(place.index) : layout::NodeName(place.index);
}

std::string TStoredPages::Where(const TSlot& slot) const {
  std::vector<std::string> names{layout::kData};
  for (uint32_t p = slot.place; p != kTop; p = fPlaces[p].parent) {
    names.push_back(PlaceName(fPlaces[p]));
  }
  std::reverse(names.begin(), names.end());
  return JoinPath(names);
}

void TStoredPages::PathOf(const TSlot& slot, std::vector<std::u16string>& names) const {
  static const std::u16string kDataName = Utf8ToUtf16(layout::kData);
  names.assign(1, kDataName);
  for (uint32_t p = slot.place; p != kTop; p = fPlaces[p].parent) {
    names.push_back(Utf8ToUtf16(PlaceName(fPlaces[p])));
  }
  std::reverse(names.begin(), names.end());
}

// Opens the storages from the top down to the page's node, keeping those the last page read
// shares with it, then the node's DATA stream.
HRESULT TStoredPages::OpenData(const TSlot& slot, StreamPtr& stream) {
  fPlacesDown.clear();
  for (uint32_t p = slot.place; p != kTop; p = fPlaces[p].parent) fPlacesDown.push_back(p);
  std::reverse(fPlacesDown.begin(), fPlacesDown.end());
  size_t shared = 0;
  while (shared < fOpen.size() && shared < fPlacesDown.size() &&
         fOpen[shared].first == fPlacesDown[shared]) {
    ++shared;
  }
  fOpen.resize(shared);
  for (size_t i = shared; i < fPlacesDown.size(); ++i) {
    const std::string name = PlaceName(fPlaces[fPlacesDown[i]]);
    IStorage& parent = i == 0 ? *fRoot : *fOpen[i - 1].second;
    StoragePtr storage;
    if (const HRESULT hr = parent.OpenStorage(Utf8ToUtf16(name), kElementRead, &storage);
        Failed(hr)) {
      return hr;
    }
    fOpen.emplace_back(fPlacesDown[i], std::move(storage));
  }
  static const std::u16string kDataName = Utf8ToUtf16(layout::kData);
  IStorage& node = fOpen.empty() ? *fRoot : *fOpen.back().second;
  return node.OpenStream(kDataName, kElementRead, &stream);
}

void TStoredPages::CloseStorages() {
  const std::lock_guard<std::mutex> lock(fFileLock);
  fOpen.clear();
}

bool TStoredPages::SameCipher(const TEncryptionState& encryption) const {
  if (fKeyless || encryption.chkEncrypt != fEncryption.chkEncrypt) return false;
  return !encryption.chkEncrypt || encryption.fPassword == fEncryption.fPassword;
}

// The bytes of the page's strings, as stored, into `bytes`. The engine serves one thread at a
// time: where the bytes lie is found under the lock, by the names down to the page's stream,
// without opening anything; the bytes are then read straight from the file outside it, side by
// side with other pages. A file open for writing, whose bytes may still be in the engine's
// cache, is read through the engine under the lock. A failure leaves in `bytes` what was read
// before it.
TStoredPages::TPageBytes TStoredPages::ReadBytes(const TSlot& slot, std::string& bytes) {
  bytes.clear();
  thread_local std::vector<std::u16string> path;
  PathOf(slot, path);
  cfb::TFileRuns runs;
  {
    const std::unique_lock<std::mutex> lock = LockBriefly(fFileLock);
    const HRESULT hr = runs.Find(*fRoot, path, slot.start, static_cast<size_t>(slot.bytes));
    if (hr == STG_E_UNIMPLEMENTEDFUNCTION) return ReadThroughEngine(slot, bytes);
    // Any other failure is of the stream's chain, found as a read of its bytes finds it.
    if (Failed(hr)) return {hr != STG_E_FILENOTFOUND, hr};
  }
  bytes.resize(runs.Size());
  size_t got = 0;
  const HRESULT hr = runs.Read(bytes.data(), &got);
  bytes.resize(got);
  return {true, hr};
}

// REQUIRES: fFileLock is held.
TStoredPages::TPageBytes TStoredPages::ReadThroughEngine(const TSlot& slot, std::string& bytes) {
  StreamPtr stream;
  STATSTG stat;
  HRESULT hr = OpenData(slot, stream);
  if (Succeeded(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr)) return {false, hr};
  const uint64_t start = std::min(slot.start, stat.size);
  const auto count = static_cast<size_t>(std::min(slot.bytes, stat.size - start));
  layout::TStreamSource source(*stream, stat.size);
  bytes.resize(count);
  if (!source.Copy(static_cast<size_t>(start), bytes.data(), count)) bytes.clear();
  return {true, source.Error()};
}

// The strings that can be read, as stored, into `strings`; damage that the reader had not found
// already goes into `problems`.
void TStoredPages::ReadStrings(const TSlot& slot, std::vector<std::string>& strings,
                               std::vector<TDocProblem>& problems) {
  // One buffer per thread, kept between pages unless a page made it large.
  thread_local std::string bytes;
  constexpr size_t kKeptBuffer = size_t{1} << 20;
  const TPageBytes read = ReadBytes(slot, bytes);
  if (!read.statted) {
    problems.push_back({Where(slot), "the stream cannot be read: " + SysErrorMessage(read.hr)});
    return;
  }
  TValueCursor values(bytes);
  int32_t failed = 0;
  // As the reader reads a page: at most one string per stored count, never past the end.
  for (int32_t i = 0; i < slot.strings && !values.AtEnd(); ++i) {
    std::string text;
    if (values.Text(text) == TValueRead::Ok) {
      strings.push_back(std::move(text));
    } else {
      ++failed;
    }
  }
  if (bytes.capacity() > kKeptBuffer) std::string().swap(bytes);
  if (Failed(read.hr)) {
    problems.push_back({Where(slot), "the page cannot be read: " + SysErrorMessage(read.hr)});
  } else if (failed > 0 && !slot.damaged) {
    problems.push_back({Where(slot), std::to_string(failed) + " of " +
                                         std::to_string(slot.strings) +
                                         " page strings cannot be read"});
  }
}

void TStoredPages::Decipher(const TSlot& slot, std::vector<std::string>& strings,
                            std::vector<TDocProblem>& problems, TKeptDamage* kept) {
  if (!fEncryption.chkEncrypt || fKeyless || strings.empty()) return;
  std::unique_ptr<TBlowfish> cipher;
  {
    const std::lock_guard<std::mutex> lock(fCipherLock);
    if (!fIdleCiphers.empty()) {
      cipher = std::move(fIdleCiphers.back());
      fIdleCiphers.pop_back();
    }
  }
  if (!cipher) cipher = std::make_unique<TBlowfish>();
  TPageMessages messages([&] { return Where(slot); }, problems, kept ? &kept->messages : nullptr);
  for (std::string& text : strings) text = DecryptString(*cipher, fEncryption, messages, text);
  const std::lock_guard<std::mutex> lock(fCipherLock);
  fIdleCiphers.push_back(std::move(cipher));
}

std::vector<std::string> TStoredPages::Read(uint32_t slot) {
  std::vector<std::string> strings;
  std::vector<TDocProblem> problems;
  ReadStrings(fSlots[slot], strings, problems);
  CloseStorages();
  Decipher(fSlots[slot], strings, problems);
  Report(problems);
  return strings;
}

std::vector<std::string> TStoredPages::ReadKeepingDamage(uint32_t slot) {
  std::vector<std::string> strings;
  TKeptDamage kept{slot, {}, {}};
  ReadStrings(fSlots[slot], strings, kept.problems);
  Decipher(fSlots[slot], strings, kept.problems, &kept);
  if (!kept.problems.empty()) {
    const std::lock_guard<std::mutex> lock(fKeptLock);
    fKeptDamage.push_back(std::move(kept));
  }
  return strings;
}

// In slot order, the order of the tree, whichever thread read a page first.
std::vector<TStoredPages::TKeptDamage> TStoredPages::TakeKeptDamage() {
  CloseStorages();
  std::vector<TKeptDamage> kept;
  {
    const std::lock_guard<std::mutex> lock(fKeptLock);
    kept.swap(fKeptDamage);
  }
  std::sort(kept.begin(), kept.end(),
            [](const TKeptDamage& a, const TKeptDamage& b) { return a.slot < b.slot; });
  return kept;
}

void TStoredPages::ReportKeptDamage() {
  for (const TKeptDamage& kept : TakeKeptDamage()) Report(kept.problems);
}

size_t TStoredPages::StoredBytes(uint32_t slot) { return static_cast<size_t>(fSlots[slot].bytes); }

bool TStoredPages::ReadStored(uint32_t slot, std::vector<std::string>& strings) {
  std::vector<TDocProblem> problems;
  strings.clear();
  ReadStrings(fSlots[slot], strings, problems);
  Report(problems);
  return problems.empty();
}

void TStoredPages::Report(const std::vector<TDocProblem>& problems) {
  if (problems.empty()) return;
  ++fDamagedReads;
  if (fOnDamage) fOnDamage(problems);
}

}  // namespace nv
