/*
 * Wraps a file system and its byte stores so that calls fail as a plan asks, or stop for good
 * after a set number of changes. Changing calls, whether made here or through the store, factory
 * and temporary-file wrappers, ask one shared counter before they reach the wrapped object; Stat,
 * List and store reads only ask whether it has stopped. The wrappers keep a plain reference to the
 * TFaultyFileSystem, so it must outlive every store and temporary file it handed out. A stop shows
 * as STG_E_REVERTED from stores and as EIO from errno calls.
 */
#include "platform/fs/FaultyFileSystem.h"

#include <cerrno>

namespace nv::fs {
namespace {

// A store that counts its changes as steps of the file system.
class TSteppedStore final : public cfb::TByteStore {
 public:
  TSteppedStore(std::shared_ptr<cfb::TByteStore> inner, TFaultyFileSystem& owner)
      : fInner(std::move(inner)), fOwner(owner) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t count, size_t* got) override {
    *got = 0;
    // Reading takes no step, so a test can read as often as it likes without bringing the stop
    // nearer.
    if (fOwner.Stopped()) return STG_E_REVERTED;
    return fInner->ReadAt(offset, buffer, count, got);
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, size_t count) override {
    if (!fOwner.Step()) return STG_E_REVERTED;
    return fInner->WriteAt(offset, buffer, count);
  }
  HRESULT GetSize(uint64_t* size) override {
    if (fOwner.Stopped()) return STG_E_REVERTED;
    return fInner->GetSize(size);
  }
  HRESULT SetSize(uint64_t size) override {
    if (!fOwner.Step()) return STG_E_REVERTED;
    return fInner->SetSize(size);
  }
  HRESULT Flush() override {
    if (!fOwner.Step()) return STG_E_REVERTED;
    return fInner->Flush();
  }

 private:
  std::shared_ptr<cfb::TByteStore> fInner;
  TFaultyFileSystem& fOwner;
};

class TSteppedFactory final : public cfb::TByteStoreFactory {
 public:
  TSteppedFactory(std::shared_ptr<cfb::TByteStoreFactory> inner, TFaultyFileSystem& owner)
      : fInner(std::move(inner)), fOwner(owner) {}
  HRESULT Open(const std::string& path, cfb::TStoreMode mode, bool exclusive,
               std::shared_ptr<cfb::TByteStore>* out) override {
    out->reset();
    const bool changes =
        mode == cfb::TStoreMode::Create || mode == cfb::TStoreMode::CreateOrReplace;
    // Only modes that may create or replace a file take a step, and they take it even when the
    // inner open then fails.
    if (changes ? !fOwner.Step() : fOwner.Stopped()) return STG_E_REVERTED;
    std::shared_ptr<cfb::TByteStore> inner;
    const HRESULT hr = fInner->Open(path, mode, exclusive, &inner);
    if (Failed(hr)) return hr;
    *out = std::make_shared<TSteppedStore>(std::move(inner), fOwner);
    return S_OK;
  }

 private:
  std::shared_ptr<cfb::TByteStoreFactory> fInner;
  TFaultyFileSystem& fOwner;
};

class TFaultyTemporaryFile final : public TTemporaryFile {
 public:
  TFaultyTemporaryFile(std::unique_ptr<TTemporaryFile> inner, TFaultyFileSystem& owner)
      : fInner(std::move(inner)), fOwner(owner) {}
  // The body runs before fInner is destroyed, so the release takes effect before the inner
  // destructor could remove the file.
  ~TFaultyTemporaryFile() override {
    // A machine that went down removes nothing.
    if (fOwner.Stopped()) fInner->Release();
  }
  const std::string& OpenName() const override { return fInner->OpenName(); }
  const std::string& RestingName() const override { return fInner->RestingName(); }
  bool Unnamed() const override { return fInner->Unnamed(); }
  int Flush() override {
    // A planned errno returns before Step, so it is not counted, and it still wins over EIO after
    // the stop.
    if (fOwner.Plan().failFileFlush) return fOwner.Plan().failFileFlush;
    return fOwner.Step() ? fInner->Flush() : EIO;
  }
  int Publish() override {
    if (fOwner.Plan().failPublish) return fOwner.Plan().failPublish;
    return fOwner.Step() ? fInner->Publish() : EIO;
  }
  void Release() override { fInner->Release(); }

 private:
  std::unique_ptr<TTemporaryFile> fInner;
  TFaultyFileSystem& fOwner;
};

}  // namespace

TFaultyFileSystem::TFaultyFileSystem(std::shared_ptr<TFileSystem> inner, TFsFaultPlan plan)
    : fInner(std::move(inner)), fPlan(std::move(plan)) {
  // The stepping factory is the outer layer, so a store write is counted before the plan's store
  // faults can act on it.
  fStores = std::make_shared<TSteppedFactory>(
      std::make_shared<cfb::TFaultyFileFactory>(fInner->Stores(), fPlan.stores), *this);
}

TFaultyFileSystem::~TFaultyFileSystem() = default;

// With stopAfterSteps 2, calls one and two return true; the third raises fSteps to 3, stops the
// file system and returns false. Later calls return at the top, so the count stays at 3 and onStop
// runs once. fStopped is set before onStop, so a callback that calls back in already finds the
// system stopped.
bool TFaultyFileSystem::Step() {
  if (fStopped) return false;
  ++fSteps;
  if (fPlan.stopAfterSteps > 0 && fSteps > fPlan.stopAfterSteps) {
    fStopped = true;
    if (fPlan.onStop) fPlan.onStop();
    return false;
  }
  return true;
}

// A planned errno costs no step; without one the change is counted, and EIO means the stop.
int TFaultyFileSystem::Change(int planned) {
  if (planned) return planned;
  return Step() ? 0 : EIO;
}

int TFaultyFileSystem::Stat(const std::string& path, TFileInfo* info) {
  if (fStopped) return EIO;
  return fInner->Stat(path, info);
}

int TFaultyFileSystem::CreateTemporary(const std::string& target, const TFileInfo* existing,
                                       std::unique_ptr<TTemporaryFile>* out) {
  out->reset();
  if (const int error = Change(fPlan.failTemporary)) return error;
  std::unique_ptr<TTemporaryFile> inner;
  const int error = fInner->CreateTemporary(target, existing, &inner);
  if (error) return error;
  *out = std::make_unique<TFaultyTemporaryFile>(std::move(inner), *this);
  return 0;
}

// The slash added to the prefix keeps sibling names apart: with otherDevice "/mnt", "/mnt/a" is
// inside but "/mntx/a" is not. Two paths on the same side give 0, even when both are inside.
int TFaultyFileSystem::AcrossDevices(const std::string& from, const std::string& to) const {
  if (fPlan.otherDevice.empty()) return 0;
  const std::string prefix = fPlan.otherDevice + "/";
  auto inside = [&](const std::string& path) {
    return path.compare(0, prefix.size(), prefix) == 0;
  };
  return inside(from) != inside(to) ? EXDEV : 0;
}

int TFaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  // Checked first because the two checks below could otherwise answer a stopped system with EXDEV
  // or the planned errno. A refusal across devices takes no step.
  if (fStopped) return EIO;
  if (const int error = AcrossDevices(from, to)) return error;
  if (const int error = Change(fPlan.failRename)) return error;
  return fInner->Rename(from, to);
}

int TFaultyFileSystem::Link(const std::string& existing, const std::string& name) {
  if (fStopped) return EIO;
  if (const int error = AcrossDevices(existing, name)) return error;
  if (const int error = Change(fPlan.failLink)) return error;
  return fInner->Link(existing, name);
}

int TFaultyFileSystem::Remove(const std::string& path) {
  if (const int error = Change(fPlan.failRemove)) return error;
  return fInner->Remove(path);
}

int TFaultyFileSystem::CreateFolder(const std::string& folder) {
  // The plan has no errno for this call, so 0 is passed, but it still counts as a step.
  if (const int error = Change(0)) return error;
  return fInner->CreateFolder(folder);
}

int TFaultyFileSystem::FlushFolder(const std::string& folder) {
  if (const int error = Change(fPlan.failFolderFlush)) return error;
  return fInner->FlushFolder(folder);
}

int TFaultyFileSystem::ReadFile(const std::string& path, uint64_t limit, std::string* bytes) {
  bytes->clear();
  if (fStopped) return EIO;
  // The path must equal the plan's key byte for byte; another spelling of the same file is read
  // normally.
  const auto planned = fPlan.failRead.find(path);
  if (planned != fPlan.failRead.end()) return planned->second;
  return fInner->ReadFile(path, limit, bytes);
}

int TFaultyFileSystem::List(const std::string& folder, std::vector<std::string>* names) {
  if (fStopped) return EIO;
  return fInner->List(folder, names);
}

}  // namespace nv::fs
