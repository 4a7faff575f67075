#include "tools/nvd/Check.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cipher/SecureWipe.h"
#include "document/crypt/PassPhraseCheck.h"
#include "document/io/TDocIoContext.h"
#include "document/io/TDocReader.h"
#include "platform/cfb/CompoundFile.h"
#include "storage/summary/TSummaryInformation.h"
#include "tools/nvd/NvdText.h"

namespace nv::nvd {

namespace {

bool SameName(const std::u16string& name, std::string_view ascii) {
  if (name.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != static_cast<char16_t>(ascii[i])) return false;
  }
  return true;
}

// A bounded cursor over the values of a stream.
class TValues {
 public:
  explicit TValues(const std::string& bytes) : fBytes(bytes) {}
  bool Integer(int32_t& value) {
    if (fBytes.size() - fAt < 4) return false;
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(fBytes[fAt + i]);
    value = static_cast<int32_t>(u);
    fAt += 4;
    return true;
  }
  bool Text(std::string& text) {
    int32_t size = 0;
    if (!Integer(size) || size < 0 || fBytes.size() - fAt < static_cast<size_t>(size)) return false;
    text = fBytes.substr(fAt, static_cast<size_t>(size));
    fAt += static_cast<size_t>(size);
    return true;
  }
  size_t Left() const { return fBytes.size() - fAt; }

 private:
  const std::string& fBytes;
  size_t fAt = 0;
};

// Walks every storage and stream of the file: reads each stream to its end and notes the
// elements that the document layout does not have. Missing elements and unreadable values
// are the reader's to report.
class TStructureCheck {
 public:
  explicit TStructureCheck(std::vector<TDocProblem>& problems) : fProblems(problems) {}

  void Root(const StoragePtr& root);

  std::optional<std::string> encryptedText;  // the ENCRYPTED text, when readable
  bool encryptedMalformed = false;
  std::optional<std::string> passwordText;
  bool passwordMalformed = false;
  bool hasPassword = false;
  bool hasSummary = false;
  bool summaryReadable = false;
  bool projectsStream = false;
  std::optional<int32_t> projectCount;
  std::vector<std::string> projectCaptions;  // from PROJECTS, when they are all there

 private:
  void Problem(const std::string& where, std::string text) {
    fProblems.push_back({where, std::move(text)});
  }
  bool ReadAll(const StoragePtr& parent, const STATSTG& element, const std::string& where,
               std::string& bytes);
  void Node(const StoragePtr& storage, const std::string& where, int level);
  void Unexpected(const std::string& where, const STATSTG& element);
  static std::string Child(const std::string& where, const std::u16string& name) {
    return where.empty() ? Utf16ToUtf8(name) : where + "/" + Utf16ToUtf8(name);
  }

  std::vector<TDocProblem>& fProblems;
};

bool TStructureCheck::ReadAll(const StoragePtr& parent, const STATSTG& element,
                              const std::string& where, std::string& bytes) {
  StreamPtr stream;
  HRESULT hr = parent->OpenStream(element.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream);
  if (Failed(hr)) {
    Problem(where, "the stream cannot be opened: " + SysErrorMessage(hr));
    return false;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    hr = stream->Read(buffer, sizeof buffer, &got);
    if (Failed(hr)) {
      Problem(where, "the stream cannot be read to its end: " + SysErrorMessage(hr));
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (bytes.size() != element.size) {
    Problem(where, "the stream holds " + std::to_string(bytes.size()) + " of its " +
                       std::to_string(element.size) + " bytes");
    return false;
  }
  return true;
}

void TStructureCheck::Unexpected(const std::string& where, const STATSTG& element) {
  Problem(where, std::string("a ") + (element.type == STGTY_STREAM ? "stream" : "storage") +
                     " that the document layout does not have; the program ignores it");
}

void TStructureCheck::Root(const StoragePtr& root) {
  std::vector<STATSTG> elements;
  HRESULT hr = root->EnumElements(&elements);
  if (Failed(hr)) {
    Problem("", "the elements of the file cannot be listed: " + SysErrorMessage(hr));
    return;
  }
  // PROJECTS first: its count says which PROJECT storages belong to the document.
  for (const STATSTG& e : elements) {
    if (e.type != STGTY_STREAM || !SameName(e.name, "PROJECTS")) continue;
    projectsStream = true;
    std::string bytes;
    if (!ReadAll(root, e, "PROJECTS", bytes)) continue;
    TValues values(bytes);
    int32_t count = 0;
    if (!values.Integer(count)) continue;  // the reader reports it
    projectCount = count;
    std::vector<std::string> captions;
    std::string caption;
    for (int32_t i = 0; i < count && values.Text(caption); ++i) captions.push_back(caption);
    if (count >= 0 && captions.size() < static_cast<size_t>(count)) {
      Problem("PROJECTS", "holds " + std::to_string(captions.size()) + " of the " +
                              std::to_string(count) + " project captions it counts");
    } else if (values.Left() > 0) {
      Problem("PROJECTS", std::to_string(values.Left()) + " bytes left over after the captions");
      projectCaptions = std::move(captions);
    } else {
      projectCaptions = std::move(captions);
    }
  }
  for (const STATSTG& e : elements) {
    const std::string where = Child("", e.name);
    if (e.type == STGTY_STREAM) {
      std::string bytes;
      if (SameName(e.name, "PROJECTS")) continue;
      if (e.name == TSummaryInformation::StreamName) {
        hasSummary = true;
        if (!ReadAll(root, e, where, bytes)) continue;
        StreamPtr stream;
        TSummaryInformation summary;
        summaryReadable =
            Succeeded(root->OpenStream(e.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &stream)) &&
            summary.LoadFromStream(stream);
        if (!summaryReadable) Problem(where, "not a readable summary-information property set");
        continue;
      }
      const bool isFlag = SameName(e.name, "ENCRYPTED");
      const bool isPassword = SameName(e.name, "PASSWORD");
      if (!isFlag && !isPassword) {
        Unexpected(where, e);
        ReadAll(root, e, where, bytes);
        continue;
      }
      if (isPassword) hasPassword = true;
      if (!ReadAll(root, e, where, bytes)) {
        (isFlag ? encryptedMalformed : passwordMalformed) = true;
        continue;
      }
      TValues values(bytes);
      std::string text;
      if (!values.Text(text) || values.Left() > 0) {
        Problem(where, "does not hold exactly one stored text");
        (isFlag ? encryptedMalformed : passwordMalformed) = true;
      }
      if (values.Left() == 0 || !text.empty()) (isFlag ? encryptedText : passwordText) = text;
    } else {
      const int32_t index = IndexedName(e.name, "PROJECT");
      if (index >= 0 && !projectCount && !projectsStream) {
        projectsStream = true;  // said once
        Problem("PROJECTS",
                "missing, while the file holds project storages; the program shows "
                "no projects");
      }
      if (index < 0 || !projectCount || index >= *projectCount) {
        Unexpected(where, e);
        continue;
      }
      StoragePtr storage;
      hr = root->OpenStorage(e.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &storage);
      if (Failed(hr)) {
        Problem(where, "the storage cannot be opened: " + SysErrorMessage(hr));
        continue;
      }
      Node(storage, where, 0);
    }
  }
}

void TStructureCheck::Node(const StoragePtr& storage, const std::string& where, int level) {
  std::vector<STATSTG> elements;
  HRESULT hr = storage->EnumElements(&elements);
  if (Failed(hr)) {
    Problem(where, "the elements cannot be listed: " + SysErrorMessage(hr));
    return;
  }
  std::optional<int32_t> children;
  for (const STATSTG& e : elements) {
    if (e.type != STGTY_STREAM || !SameName(e.name, "DATA")) continue;
    std::string bytes;
    if (!ReadAll(storage, e, Child(where, e.name), bytes)) continue;
    TValues values(bytes);
    std::string caption;
    int32_t count = 0;
    if (values.Text(caption) && values.Integer(count)) children = count;
  }
  for (const STATSTG& e : elements) {
    const std::string at = Child(where, e.name);
    if (e.type == STGTY_STREAM) {
      if (SameName(e.name, "DATA")) continue;
      Unexpected(at, e);
      std::string bytes;
      ReadAll(storage, e, at, bytes);
      continue;
    }
    const int32_t index = IndexedName(e.name, "NODE");
    // Without a readable child count the reader reports the node; its storages are only read.
    if (index < 0 || (children && index >= *children)) Unexpected(at, e);
    if (level >= kMaxNodeLevel) continue;  // the reader reports the depth
    StoragePtr child;
    hr = storage->OpenStorage(e.name, STGM_SHARE_EXCLUSIVE | STGM_READ, &child);
    if (Failed(hr)) {
      Problem(at, "the storage cannot be opened: " + SysErrorMessage(hr));
      continue;
    }
    Node(child, at, level + 1);
  }
}

// A stored text quoted in a problem line, cut short when long.
std::string Quoted(const std::string& text) {
  constexpr size_t kShown = 40;
  return "\"" + (text.size() <= kShown ? text : text.substr(0, kShown) + "...") + "\"";
}

bool IsDigest(const std::string& text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void PrintProblemLines(TNvdIo& io, const std::vector<TDocProblem>& problems) {
  for (const TDocProblem& p : problems) {
    io.out << (p.where.empty() ? std::string("file") : OneLine(p.where)) << ": " << Flatten(p.text)
           << '\n';
  }
}

}  // namespace

int CheckDocument(const std::string& path, const TPassPhraseOptions& passPhrase, TNvdIo& io) {
  if (!IsDocumentPath(path, io)) return kExitFailed;
  std::vector<TDocProblem> problems;
  std::vector<std::string> notes;
  auto finish = [&](const std::string& counts) {
    PrintProblemLines(io, problems);
    for (const std::string& note : notes) io.out << "note: " << note << '\n';
    if (problems.empty()) {
      io.out << OneLine(path) << ": sound" << counts << '\n';
      return static_cast<int>(kExitOk);
    }
    io.out << OneLine(path) << ": damaged, " << problems.size()
           << (problems.size() == 1 ? " problem" : " problems") << '\n';
    return static_cast<int>(kExitFailed);
  };

  const HRESULT kind = StgIsStorageFile(path);
  if (kind == S_FALSE) {
    problems.push_back({"", "not a compound file, so not a document"});
    return finish("");
  }
  if (Failed(kind)) {
    PrintError(io, OneLine(path) + ": " + SysErrorMessage(kind));
    return kExitFailed;
  }

  TStructureCheck structure(problems);
  {
    StoragePtr root;
    const HRESULT hr = StgOpenStorage(path, STGM_SHARE_DENY_WRITE | STGM_READ, &root);
    if (Failed(hr)) {
      problems.push_back({"", "the compound-file structure is damaged: " + SysErrorMessage(hr)});
      return finish("");
    }
    structure.Root(root);
  }

  // The encryption flag and the pass-phrase check, as the program reads them.
  bool encrypted = false;
  if (!structure.encryptedText) {
    if (!structure.encryptedMalformed) {
      problems.push_back({"ENCRYPTED", "missing; the program reads the document as unencrypted"});
    }
  } else {
    std::string upper = *structure.encryptedText;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    encrypted = upper == "TRUE";
    if (!encrypted && upper != "FALSE") {
      problems.push_back({"ENCRYPTED", "holds " + Quoted(*structure.encryptedText) +
                                           ", neither TRUE nor FALSE; the program reads the "
                                           "document as unencrypted"});
    }
  }
  bool decipher = false;
  TEncryptionState encryption;
  TBlowfish blowfishForCheck;
  if (encrypted) {
    const bool digestValid = structure.passwordText && IsDigest(*structure.passwordText);
    if (!structure.hasPassword) {
      problems.push_back({"PASSWORD", "missing in an encrypted document; no pass phrase opens it"});
    } else if (!digestValid && !structure.passwordMalformed) {
      problems.push_back({"PASSWORD",
                          "does not hold a pass-phrase digest (32 hexadecimal "
                          "digits); no pass phrase opens the document"});
    }
    if (digestValid) {
      std::string entered;
      const std::string name = std::filesystem::path(path).filename().string();
      const int status = ObtainPassPhrase(passPhrase, "Pass phrase for " + OneLine(name) + ": ",
                                          false, io, entered);
      if (status != kExitOk) return status;
      encryption.fPassword.assign(entered);
      SecureWipe(entered);
      encryption.chkEncrypt = true;
      if (encryption.fPassword.empty() ||
          DigestPassPhrase(encryption.fPassword) != *structure.passwordText ||
          !PassPhraseDeciphers(path, encryption, blowfishForCheck)) {
        PrintError(io, "Incorrect pass phrase entered.");
        return kExitWrongPassPhrase;
      }
      decipher = true;
    } else {
      notes.push_back("the enciphered captions and pages were not deciphered");
    }
  } else if (structure.hasPassword) {
    problems.push_back({"PASSWORD", "present in a document that is not encrypted"});
  }
  encryption.chkEncrypt = decipher;

  TDocTree tree;
  TBlowfish blowfish;
  TQuietMessageBox quiet;
  TNoProgress progress;
  std::vector<TDocProblem> read;
  TDocIoContext context{tree, encryption, blowfish, quiet, progress, {}, &read};
  const TLoadResult result = LoadResources(context, path);
  problems.insert(problems.end(), read.begin(), read.end());

  // PROJECTS repeats the project captions, which the program never reads back; they should
  // agree with the projects' own.
  if (result == TLoadResult::Loaded && (decipher || !encrypted) && structure.projectCount &&
      structure.projectCaptions.size() == static_cast<size_t>(tree.Count())) {
    for (int i = 0; i < tree.Count(); ++i) {
      if (structure.projectCaptions[static_cast<size_t>(i)] != tree.Child(i)->Caption()) {
        problems.push_back(
            {"PROJECTS", "caption " + std::to_string(i) + " " +
                             Quoted(structure.projectCaptions[static_cast<size_t>(i)]) +
                             " differs from PROJECT" + std::to_string(i) + "'s " +
                             Quoted(tree.Child(i)->Caption())});
      }
    }
  }
  if (!structure.hasSummary) {
    notes.push_back("no summary information; the program adds it when it next opens the file");
  }

  int items = 0;
  uint64_t pageBytes = 0;
  for (const TDocNode* node : tree.TreeOrder()) {
    if (node->IsProject()) continue;
    ++items;
    if (node->Page()) {
      for (const std::string& line : node->Page()->Lines()) pageBytes += line.size();
    }
  }
  return finish(", " + std::to_string(tree.Count()) +
                (tree.Count() == 1 ? " project, " : " projects, ") + std::to_string(items) +
                (items == 1 ? " item, " : " items, ") + std::to_string(pageBytes) + " page bytes" +
                (encrypted && !decipher ? " (enciphered)" : ""));
}

}  // namespace nv::nvd
