#include "document/io/TStoredPages.h"

#include <algorithm>
#include <utility>

#include "document/io/TProblemTee.h"
#include "document/layout/StreamBytes.h"
#include "platform/cfb/FileRuns.h"

namespace nv {

namespace {

// Keeps the messages of a deciphering as problems of the page, for the damage handler.
class TPageMessages final : public TMessageBox {
 public:
  TPageMessages(const std::string& where, std::vector<TDocProblem>& problems,
                std::vector<std::pair<TMsgKind, std::string>>* shown)
      : fWhere(where), fProblems(problems), fShown(shown) {}
  TMsgResult Show(TMsgKind kind, const std::string& text, TMsgButtons) override {
    fProblems.push_back({fWhere, text});
    if (fShown) fShown->emplace_back(kind, text);
    return TMsgResult::Ok;
  }

 private:
  const std::string& fWhere;
  std::vector<TDocProblem>& fProblems;
  std::vector<std::pair<TMsgKind, std::string>>* fShown;
};

}  // namespace

TStoredPages::TStoredPages(StoragePtr root, const TEncryptionState& encryption, bool keyless)
    : fRoot(std::move(root)), fEncryption(encryption), fKeyless(keyless) {}

uint32_t TStoredPages::Add(StreamPtr stream, uint64_t start, int32_t strings, std::string where,
                           bool damaged) {
  fSlots.push_back({std::move(stream), start, strings, damaged, std::move(where)});
  return static_cast<uint32_t>(fSlots.size() - 1);
}

bool TStoredPages::SameCipher(const TEncryptionState& encryption) const {
  if (fKeyless || encryption.chkEncrypt != fEncryption.chkEncrypt) return false;
  return !encryption.chkEncrypt || encryption.fPassword == fEncryption.fPassword;
}

// The bytes of the page's strings, as stored, into `bytes`. The file's engine serves one thread
// at a time, so where the bytes lie is found under the lock; they are then read outside it, side
// by side with other pages, unless the engine cannot say where they lie (a file open for
// writing). A failure leaves in `bytes` what was read before it.
TStoredPages::TPageBytes TStoredPages::ReadBytes(const TSlot& slot, std::string& bytes) {
  bytes.clear();
  cfb::TFileRuns runs;
  {
    const std::lock_guard<std::mutex> lock(fFileLock);
    STATSTG stat;
    const HRESULT hr = slot.stream->Stat(&stat, STATFLAG_NONAME);
    if (Failed(hr)) return {false, hr};
    const uint64_t start = std::min(slot.start, stat.size);
    const auto count = static_cast<size_t>(stat.size - start);
    if (runs.Find(*slot.stream, start, count) == STG_E_UNIMPLEMENTEDFUNCTION) {
      layout::TStreamSource source(*slot.stream, stat.size);
      bytes.resize(count);
      if (!source.Copy(static_cast<size_t>(start), bytes.data(), count)) bytes.clear();
      return {true, source.Error()};
    }
  }
  bytes.resize(runs.Size());
  size_t got = 0;
  const HRESULT hr = runs.Read(bytes.data(), &got);
  bytes.resize(got);
  return {true, hr};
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
    problems.push_back({slot.where, "the stream cannot be read: " + SysErrorMessage(read.hr)});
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
    problems.push_back({slot.where, "the page cannot be read: " + SysErrorMessage(read.hr)});
  } else if (failed > 0 && !slot.damaged) {
    problems.push_back({slot.where, std::to_string(failed) + " of " + std::to_string(slot.strings) +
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
  TPageMessages messages(slot.where, problems, kept ? &kept->messages : nullptr);
  for (std::string& text : strings) text = DecryptString(*cipher, fEncryption, messages, text);
  const std::lock_guard<std::mutex> lock(fCipherLock);
  fIdleCiphers.push_back(std::move(cipher));
}

std::vector<std::string> TStoredPages::Read(uint32_t slot) {
  std::vector<std::string> strings;
  std::vector<TDocProblem> problems;
  ReadStrings(fSlots[slot], strings, problems);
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

size_t TStoredPages::StoredBytes(uint32_t slot) {
  const TSlot& s = fSlots[slot];
  const std::lock_guard<std::mutex> lock(fFileLock);
  STATSTG stat;
  if (Failed(s.stream->Stat(&stat, STATFLAG_NONAME)) || stat.size < s.start) return 0;
  return static_cast<size_t>(stat.size - s.start);
}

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
