#include "document/io/TStoredPages.h"

#include <utility>

#include "document/io/TProblemTee.h"
#include "document/layout/StreamBytes.h"

namespace nv {

namespace {

// Keeps the messages of a deciphering as problems of the page, for the damage handler.
class TPageMessages final : public TMessageBox {
 public:
  TPageMessages(const std::string& where, std::vector<TDocProblem>& problems)
      : fWhere(where), fProblems(problems) {}
  TMsgResult Show(TMsgKind, const std::string& text, TMsgButtons) override {
    fProblems.push_back({fWhere, text});
    return TMsgResult::Ok;
  }

 private:
  const std::string& fWhere;
  std::vector<TDocProblem>& fProblems;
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

// The strings that can be read, as stored, into `strings`; damage that the reader had not found
// already goes into `problems`.
void TStoredPages::ReadStrings(const TSlot& slot, std::vector<std::string>& strings,
                               std::vector<TDocProblem>& problems) {
  STATSTG stat;
  HRESULT hr = slot.stream->Stat(&stat, STATFLAG_NONAME);
  if (Failed(hr)) {
    problems.push_back({slot.where, "the stream cannot be read: " + SysErrorMessage(hr)});
    return;
  }
  TStreamCursor values(*slot.stream, stat.size);
  values.Seek(static_cast<size_t>(slot.start));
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
  if (Failed(values.Source().Error())) {
    problems.push_back(
        {slot.where, "the page cannot be read: " + SysErrorMessage(values.Source().Error())});
  } else if (failed > 0 && !slot.damaged) {
    problems.push_back({slot.where, std::to_string(failed) + " of " + std::to_string(slot.strings) +
                                        " page strings cannot be read"});
  }
}

std::vector<std::string> TStoredPages::Read(uint32_t slot) {
  const TSlot& s = fSlots[slot];
  std::vector<std::string> strings;
  std::vector<TDocProblem> problems;
  ReadStrings(s, strings, problems);
  if (fEncryption.chkEncrypt && !fKeyless) {
    TPageMessages messages(s.where, problems);
    for (std::string& text : strings) {
      text = DecryptString(fBlowfish, fEncryption, messages, text);
    }
  }
  Report(problems);
  return strings;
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
