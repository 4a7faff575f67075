#include "document/io/TDocWriter.h"

#include <string>
#include <utility>

#include "document/io/TProblemTee.h"
#include "document/io/TStorageGuard.h"
#include "document/io/TStoredPages.h"
#include "document/layout/DocLayout.h"

namespace nv {

namespace {

constexpr char kOpenError[] = "Error opening Storage File in Procedure SaveResources.";

std::string TooDeepText() {
  return "Items nested deeper than " + std::to_string(kMaxNodeLevel) +
         " levels cannot be saved; they were left out of the file.";
}

}  // namespace

TDocWriter::TDocWriter(TDocIoContext& context)
    : fContext(context),
      fTee(std::make_unique<TProblemTee>(
          context.messages, [this] { return JoinPath(fPath); }, context.problems)) {}

TDocWriter::~TDocWriter() = default;

void TDocWriter::Problem(std::string text) {
  fComplete = false;
  if (fContext.problems) fContext.problems->push_back({JoinPath(fPath), std::move(text)});
}

void TDocWriter::ReportTooDeep() {
  if (fTooDeepReported) {
    fComplete = false;
    return;
  }
  fTooDeepReported = true;
  fComplete = false;
  fTee->Show(TMsgKind::Error, TooDeepText(), TMsgButtons::Ok);
}

bool TDocWriter::Open(const std::string& path) {
  fComplete = true;
  fTooDeepReported = false;
  fPath.clear();
  fTee->ForgetShown();
  fStorage = std::make_unique<TStructuredStorage>(*fTee);
  if (!fStorage->OpenDocFile(path, TStructuredStorage::ModeOpenWrite)) {
    Problem("the file cannot be opened for writing: " + SysErrorMessage(fStorage->LastResult));
    fStorage.reset();
    return false;
  }
  return true;
}

bool TDocWriter::Close() {
  if (!fStorage) return false;
  const bool flushed = fStorage->Flush();
  if (!flushed) {
    Problem("the file could not be written to the disk: " + SysErrorMessage(fStorage->LastResult));
  }
  fStorage.reset();
  return flushed;
}

bool TDocWriter::SaveResources(const std::string& path) {
  TDocTree& tree = fContext.TV1;
  if (tree.Count() == 0) return true;  // nothing to store; the file is not touched

  if (!Open(path)) {
    fTee->Show(TMsgKind::Error, kOpenError, TMsgButtons::Ok);
    return false;
  }
  TStorageGuard guard(fStorage);
  if (fContext.clearCurrentPage) fContext.clearCurrentPage();

  const int total = tree.TotalCount();
  TProgress& bar = fContext.PBar1;

  bool ok;
  {
    TPathScope scope(fPath, layout::kProjects);
    StreamPtr projects;
    ok = fStorage->CreateStream(fStorage->RootStorage, layout::kProjects,
                                TStructuredStorage::ModeCreate, projects);
    if (ok) {
      // The projects are the tree's top level: counted without visiting the nodes.
      bar.SetMax(total);
      for (int i = 0; i < total; ++i) bar.SetPosition(i + 1);
      ok = fStorage->WriteInteger(projects, tree.Count());
      for (int i = 0; ok && i < tree.Count(); ++i) {
        ok = fStorage->WriteString(projects, tree.Child(i)->Caption());
      }
      fStorage->CloseStream(projects);
      if (!ok) Problem("the project list cannot be written");
    } else {
      Problem("the stream cannot be created: " + SysErrorMessage(fStorage->LastResult));
    }
  }
  bar.SetPosition(0);

  // The bar steps once per node in tree order: at each project, then over its descendants once
  // they are written, so that no node is visited again.
  for (int project = 0, i = 0; ok && project < tree.Count(); ++project) {
    bar.SetPosition(++i);
    fDescendantsPassed = 0;
    if (!WriteProject(*tree.Child(project), layout::ProjectName(project))) {
      fComplete = false;
      break;
    }
    for (int n = 0; n < fDescendantsPassed; ++n) bar.SetPosition(++i);
  }
  bar.SetPosition(0);

  Close();
  return fComplete;
}

std::string TDocWriter::Caption(const TDocNode& node) {
  if (!fContext.encryption.chkEncrypt) return node.Caption();
  std::string enciphered =
      EncryptString(fContext.fBlowfish, fContext.encryption, *fTee, node.Caption());
  // An enciphered text is never empty: empty means the cipher refused (and said so).
  if (enciphered.empty()) Problem("the caption cannot be enciphered");
  return enciphered;
}

std::string TDocWriter::PageString(const std::string& text) {
  if (!fContext.encryption.chkEncrypt) return text;
  std::string enciphered = EncryptString(fContext.fBlowfish, fContext.encryption, *fTee, text);
  if (enciphered.empty()) Problem("the page cannot be enciphered");
  return enciphered;
}

bool TDocWriter::WriteProject(const TDocNode& node, const std::string& name) {
  TPathScope scope(fPath, name);
  StoragePtr storage;
  if (!fStorage->CreateStorage(name, TStructuredStorage::ModeCreate, fStorage->RootStorage,
                               storage)) {
    Problem("the storage cannot be created: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }

  bool result = false;
  {
    TPathScope data(fPath, layout::kData);
    StreamPtr stream;
    if (fStorage->CreateStream(storage, layout::kData, TStructuredStorage::ModeCreate, stream)) {
      result = fStorage->WriteString(stream, Caption(node));
      if (result) result = fStorage->WriteInteger(stream, node.Count());
      fStorage->CloseStream(stream);
      if (!result) Problem("the caption or the child count cannot be written");
    } else {
      Problem("the stream cannot be created: " + SysErrorMessage(fStorage->LastResult));
    }
  }

  // The children are written even when DATA was not; their result then stands for the node's.
  for (int i = 0; i < node.Count(); ++i) {
    result = WriteNodeAt(*node.Child(i), storage, i, 1);
    if (!result) break;
  }
  fStorage->CloseStorage(storage);
  return result;
}

bool TDocWriter::WriteNode(const TDocNode& node, const StoragePtr& parentStorage, int index) {
  return WriteNodeAt(node, parentStorage, index, node.Level());
}

// Kept small: this frame is repeated once per level of nesting.
bool TDocWriter::WriteNodeAt(const TDocNode& node, const StoragePtr& parentStorage, int index,
                             int level) {
  TPathScope scope(fPath, layout::NodeName(index));
  StoragePtr storage;
  if (!fStorage->CreateStorage(fPath.back(), TStructuredStorage::ModeCreate, parentStorage,
                               storage)) {
    Problem("the storage cannot be created: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }
  // Below the deepest level the subtree is left out, and the node is stored without children
  // so that the file stays consistent for every reader.
  const bool cut = level >= kMaxNodeLevel && node.Count() > 0;
  ++fDescendantsPassed;
  if (cut) {
    ReportTooDeep();
    fDescendantsPassed += static_cast<int>(TDocTree::DescendantsInOrder(node).size());
  }
  bool result = WriteNodeData(node, storage, cut ? 0 : node.Count());
  if (!cut) {
    for (int i = 0; i < node.Count(); ++i) {
      result = WriteNodeAt(*node.Child(i), storage, i, level + 1);
      if (!result) break;
    }
  }
  fStorage->CloseStorage(storage);
  return result;
}

[[gnu::noinline]] bool TDocWriter::WriteNodeData(const TDocNode& node, const StoragePtr& storage,
                                                 int storedChildren) {
  TPathScope scope(fPath, layout::kData);
  StreamPtr stream;
  if (!fStorage->CreateStream(storage, layout::kData, TStructuredStorage::ModeCreate, stream)) {
    Problem("the stream cannot be created: " + SysErrorMessage(fStorage->LastResult));
    return false;
  }
  bool result = fStorage->WriteString(stream, node.Caption());  // item captions stay in the clear
  if (result) result = fStorage->WriteInteger(stream, storedChildren);
  if (result) {
    if (const TPage* page = node.Page()) {
      result = WritePage(*page, stream);
    } else {
      result = fStorage->WriteInteger(stream, 0);
    }
  }
  if (!result) Problem("the caption or a count cannot be written");
  fStorage->CloseStream(stream);
  return result;
}

// A page read and not changed since is stored as it was read; one never read is copied from
// its file as stored, without deciphering, when this file is enciphered under the same key.
bool TDocWriter::WritePage(const TPage& page, const StreamPtr& stream) {
  // A copy, not a reference: reading the page lets it go of its store.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<TPageStore> store = page.Store();
  auto* stored = dynamic_cast<TStoredPages*>(store.get());
  std::vector<std::string> strings;
  bool copied = false;
  if (stored && stored->SameCipher(fContext.encryption) && !stored->DamagedAtOpen(page.Slot())) {
    copied = stored->ReadStored(page.Slot(), strings);
    if (!copied) {
      Problem("the page cannot be read from the document file");
      return fStorage->WriteInteger(stream, 0);
    }
  } else {
    const int damagedBefore = stored ? stored->DamagedReads() : 0;
    strings = page.StoredStrings();
    if (stored && stored->DamagedReads() != damagedBefore) {
      Problem("the page cannot be read from the document file");
    }
  }
  const bool result = fStorage->WriteInteger(stream, static_cast<int32_t>(strings.size()));
  // A failed page write does not stop the walk, but the tree is then not complete.
  for (size_t i = 0; result && i < strings.size(); ++i) {
    if (!fStorage->WriteString(stream, copied ? strings[i] : PageString(strings[i]))) {
      Problem("the page cannot be written");
      break;
    }
  }
  return result;
}

bool SaveResources(TDocIoContext& context, const std::string& path) {
  return TDocWriter(context).SaveResources(path);
}

}  // namespace nv
