// Test helpers for the document writer and reader: a context over an in-memory file system,
// stream values as bytes, a builder of raw compound files, and a dump of a tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocIoContext.h"
#include "document/model/TDocTree.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/msgbox/TScriptedMessageBox.h"

namespace nv::testing {

// `prefix` followed by `n` in decimal.
inline std::string Numbered(std::string_view prefix, int64_t n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

// A stored integer.
inline std::string I32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
          static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}
// A stored text.
inline std::string Txt(std::string_view s) {
  return I32(static_cast<int32_t>(s.size())) + std::string(s);
}

// The DATA stream of an item: caption, child count, page-string count and the page strings.
inline std::string Item(std::string_view caption, int32_t children,
                        const std::vector<std::string>& pages) {
  std::string bytes = Txt(caption) + I32(children) + I32(static_cast<int32_t>(pages.size()));
  for (const std::string& p : pages) bytes += Txt(p);
  return bytes;
}

// Splits "A/B/C" into its names.
inline std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// Builds a compound file element by element, in the order given, for files that our writer
// would never make.
class TRawDoc {
 public:
  TRawDoc& Storage(const std::string& path) {
    fElements.push_back({path, false, {}});
    return *this;
  }
  TRawDoc& Stream(const std::string& path, std::string bytes) {
    fElements.push_back({path, true, std::move(bytes)});
    return *this;
  }
  // Creates `file` (through the installed byte-store factory); false on any engine failure.
  bool Save(const std::string& file) const {
    StoragePtr root;
    if (Failed(StgCreateDocfile(file, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &root))) {
      return false;
    }
    std::map<std::string, StoragePtr> storages{{"", root}};
    for (const Element& e : fElements) {
      const size_t slash = e.path.rfind('/');
      const std::string parentPath = slash == std::string::npos ? "" : e.path.substr(0, slash);
      const std::string name = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
      const StoragePtr parent = StorageAt(storages, e.stream ? parentPath : e.path);
      if (!parent) return false;
      if (e.stream) {
        StreamPtr stream;
        if (Failed(parent->CreateStream(Utf8ToUtf16(name), kCreate, &stream))) return false;
        uint32_t written = 0;
        if (Failed(
                stream->Write(e.bytes.data(), static_cast<uint32_t>(e.bytes.size()), &written)) ||
            written != e.bytes.size()) {
          return false;
        }
      }
    }
    return Succeeded(root->Commit(STGC_DEFAULT));
  }

 private:
  static constexpr uint32_t kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;

  // The storage at `path`, created with the storages above it where they do not exist yet.
  static StoragePtr StorageAt(std::map<std::string, StoragePtr>& storages,
                              const std::string& path) {
    if (auto found = storages.find(path); found != storages.end()) return found->second;
    const size_t slash = path.rfind('/');
    const StoragePtr parent =
        StorageAt(storages, slash == std::string::npos ? "" : path.substr(0, slash));
    StoragePtr created;
    if (!parent || Failed(parent->CreateStorage(
                       Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1)),
                       kCreate, &created))) {
      return nullptr;
    }
    storages.emplace(path, created);
    return created;
  }

  struct Element {
    std::string path;
    bool stream;
    std::string bytes;
  };
  std::vector<Element> fElements;
};

// Opens the element at `path` ("" for the root) of `file` for reading.
inline StoragePtr OpenStoragePath(const StoragePtr& root, const std::string& path) {
  if (path.empty()) return root;
  StoragePtr at = root;
  for (const std::string& name : SplitPath(path)) {
    StoragePtr next;
    if (Failed(at->OpenStorage(Utf8ToUtf16(name), STGM_SHARE_EXCLUSIVE | STGM_READ, &next))) {
      return nullptr;
    }
    at = next;
  }
  return at;
}

// The bytes of the stream at `path` ("PROJECT0/DATA"); `found` tells whether it exists.
inline std::string StreamBytes(const std::string& file, const std::string& path,
                               bool* found = nullptr) {
  if (found) *found = false;
  StoragePtr root;
  if (Failed(StgOpenStorage(file, STGM_SHARE_DENY_WRITE | STGM_READ, &root))) return {};
  std::vector<std::string> names = SplitPath(path);
  std::string parentPath = path.substr(0, path.size() - names.back().size());
  if (!parentPath.empty()) parentPath.pop_back();
  StoragePtr parent = OpenStoragePath(root, parentPath);
  StreamPtr stream;
  if (!parent || Failed(parent->OpenStream(Utf8ToUtf16(names.back()),
                                           STGM_SHARE_EXCLUSIVE | STGM_READ, &stream))) {
    return {};
  }
  std::string bytes;
  char buffer[4096];
  uint32_t got = 0;
  while (Succeeded(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  if (found) *found = true;
  return bytes;
}

// The names of the elements directly in the storage at `path`, in the file's name order.
inline std::vector<std::string> ElementNames(const std::string& file, const std::string& path) {
  StoragePtr root;
  if (Failed(StgOpenStorage(file, STGM_SHARE_DENY_WRITE | STGM_READ, &root))) return {};
  StoragePtr at = OpenStoragePath(root, path);
  std::vector<STATSTG> elements;
  if (!at || Failed(at->EnumElements(&elements))) return {};
  std::vector<std::string> names;
  for (const STATSTG& e : elements) names.push_back(Utf16ToUtf8(e.name));
  return names;
}

// One line per node in tree order: its level, its caption and its page lines ("-": no page).
inline std::string Dump(const TDocTree& tree) {
  std::string out;
  for (const TDocNode* node : tree.TreeOrder()) {
    out += std::to_string(node->Level()) + " '" + node->Caption() + "'";
    if (const TPage* page = node->Page()) {
      out += " [";
      for (size_t i = 0; i < page->Lines().size(); ++i) {
        out += std::string(i ? "|" : "") + page->Lines()[i];
      }
      out += "]";
    } else {
      out += " -";
    }
    out += "\n";
  }
  return out;
}

// What a tree reads back as after a round trip: projects lose any page, and an item's page
// becomes one entry, its text form.
inline std::string DumpAfterRoundTrip(const TDocTree& tree) {
  std::string out;
  for (const TDocNode* node : tree.TreeOrder()) {
    out += std::to_string(node->Level()) + " '" + node->Caption() + "'";
    out +=
        !node->IsProject() && node->Page() ? std::string(" [") + node->Page()->Text() + "]" : " -";
    out += "\n";
  }
  return out;
}

// A tree, the encryption state, the cipher and the two recording seams, on a file system in
// memory that is installed for the fixture's lifetime.
struct TDocIoFixture {
  std::shared_ptr<cfb::TMemoryFileSystem> fs = std::make_shared<cfb::TMemoryFileSystem>();
  cfb::TScopedByteStoreFactory installed{fs};
  TDocTree tree;
  TEncryptionState encryption;
  TBlowfish blowfish;
  TScriptedMessageBox box;
  TRecordingProgress progress;
  int clearedCurrentPage = 0;
  TDocIoContext context{
      tree, encryption, blowfish, box, progress, [this] { ++clearedCurrentPage; }, nullptr};

  void Encrypt(std::string passPhrase) {
    encryption.chkEncrypt = true;
    encryption.fPassword = std::move(passPhrase);
  }
  std::string Enc(std::string_view text) { return EncryptString(blowfish, encryption, box, text); }
};

// Appends a chain of `depth` items under `parent`, each the only child of the one before;
// returns the deepest.
inline TDocNode* AddChain(TDocTree& tree, TDocNode* parent, int depth) {
  for (int i = 0; i < depth; ++i) {
    parent =
        tree.AddItemNode(Numbered("L", parent->Level() + 1), parent, std::make_unique<TPage>());
  }
  return parent;
}

// Levels below `node` along first children.
inline int ChainDepth(const TDocNode* node) {
  int depth = 0;
  while (node->Count() > 0) {
    node = node->Child(0);
    ++depth;
  }
  return depth;
}

}  // namespace nv::testing
