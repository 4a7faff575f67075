/*
 * Implements the stream and storage objects that callers hold on an open compound file. Each
 * object shares ownership of the TOpenFile and points at one entry of its directory, so sizes,
 * names and times are common to the file, while the access mode and a stream's position belong to
 * the object. Calls that read or change data check the mode first and then work through the file.
 * Constructors mark the entry open and destructors undo it; opening, replacing, renaming and
 * destroying rely on those marks. Further objects are reached from the root storage, by creating
 * or opening children.
 */
#include "platform/cfb/Elements.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/cfb/Modes.h"

namespace nv::cfb {

namespace {

class TStreamImpl final : public IStream {
 public:
  TStreamImpl(std::shared_ptr<TOpenFile> file, TEntry* entry, uint32_t mode)
      : fFile(std::move(file)), fEntry(entry), fMode(mode) {
    fFile->Directory().MarkOpen(fEntry, true);
  }
  // The body runs before fFile is released, so the directory and the entry still exist while the
  // mark is removed and the chain is let go.
  ~TStreamImpl() override {
    fFile->Directory().MarkOpen(fEntry, false);
    fFile->DropChain(fEntry);
  }

  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    if (read) *read = 0;
    if (!CanRead(fMode)) return STG_E_ACCESSDENIED;
    if (count > 0 && !buffer) return STG_E_INVALIDPOINTER;
    const uint64_t size = fEntry->size;
    // With size 10, position 8 and count 5, two bytes are read. At or past the end n is 0 and the
    // call succeeds; testing that first keeps `size - fPos` from wrapping.
    const uint32_t n =
        fPos >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(count, size - fPos));
    if (n > 0) {
      const HRESULT hr = fFile->ReadData(fEntry, fPos, buffer, n);
      if (Failed(hr)) return hr;
    }
    fPos += n;
    if (read) *read = n;
    return S_OK;
  }

  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override {
    if (written) *written = 0;
    if (!CanWrite(fMode) || !fFile->Writable()) return STG_E_ACCESSDENIED;
    // An empty write returns before the growth below, so it does not lengthen the stream even when
    // the position is past its end.
    if (count == 0) return S_OK;
    if (!buffer) return STG_E_INVALIDPOINTER;
    const uint64_t end = fPos + count;
    const uint64_t old = fEntry->size;
    // The stream grows before data is written. With size 10, position 15 and count 5 it is resized
    // to 20, bytes 10 to 14 are zeroed and the data goes to 15 to 19. Only the gap needs zeros, as
    // the data covers the rest.
    if (end > old) {
      HRESULT hr = fFile->Resize(fEntry, end, false);
      if (Failed(hr)) return hr;
      if (fPos > old) {
        hr = fFile->WriteZeros(fEntry, old, fPos);
        if (Failed(hr)) return hr;
      }
    }
    const HRESULT hr = fFile->WriteData(fEntry, fPos, buffer, count);
    if (Failed(hr)) return hr;
    fFile->Touch();
    fPos = end;
    if (written) *written = count;
    return S_OK;
  }

  HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(fPos);
        break;
      case STREAM_SEEK_END:
        base = static_cast<int64_t>(fEntry->size);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both tests avoid signed overflow: the sum is formed only for a negative move, and a positive
    // one is compared with the room left. From base 10, a move of -10 gives 0 and -11 is refused.
    // A position past the end is allowed; Read then gives nothing and Write fills the gap.
    if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base)) {
      return STG_E_INVALIDFUNCTION;
    }
    fPos = static_cast<uint64_t>(base + move);
    if (newPosition) *newPosition = fPos;
    return S_OK;
  }

  // The position is left alone, so after shrinking it may lie past the new end, which Read and
  // Write both handle.
  HRESULT SetSize(uint64_t newSize) override {
    if (!CanWrite(fMode) || !fFile->Writable()) return STG_E_ACCESSDENIED;
    return fFile->Resize(fEntry, newSize, true);
  }

  HRESULT Stat(STATSTG* stat, uint32_t flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = fFile->Directory().StatOf(fEntry, flags);
    // The mode belongs to this object, not to the entry, so StatOf cannot supply it.
    stat->mode = fMode;
    return S_OK;
  }

  // Commits the whole file, not just this stream, and ignores the flags.
  HRESULT Commit(uint32_t) override { return fFile->Commit(); }

  HRESULT FindRuns(uint64_t pos, size_t count, TFileRuns& runs) const {
    if (!CanRead(fMode)) return STG_E_ACCESSDENIED;
    return fFile->FindRuns(fEntry, pos, count, runs);
  }

 private:
  std::shared_ptr<TOpenFile> fFile;
  TEntry* fEntry;
  uint32_t fMode;
  uint64_t fPos = 0;
};

// A storage finds children by name in the shared directory and gives each child object its own
// share of the file, so a child may outlive the storage object it came from.
class TStorageImpl final : public IStorage {
 public:
  TStorageImpl(std::shared_ptr<TOpenFile> file, TEntry* entry, uint32_t mode)
      : fFile(std::move(file)), fEntry(entry), fMode(mode) {
    fFile->Directory().MarkOpen(fEntry, true);
  }
  ~TStorageImpl() override { fFile->Directory().MarkOpen(fEntry, false); }

  HRESULT CreateStream(const std::u16string& name, uint32_t mode, StreamPtr* out) override {
    return Element<TStreamImpl>(name, mode, kTypeStream, true, out);
  }

  HRESULT OpenStream(const std::u16string& name, uint32_t mode, StreamPtr* out) override {
    return Element<TStreamImpl>(name, mode, kTypeStream, false, out);
  }

  HRESULT CreateStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) override {
    return Element<TStorageImpl>(name, mode, kTypeStorage, true, out);
  }

  HRESULT OpenStorage(const std::u16string& name, uint32_t mode, StoragePtr* out) override {
    return Element<TStorageImpl>(name, mode, kTypeStorage, false, out);
  }

  HRESULT DestroyElement(const std::u16string& name) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    TEntry* e = fFile->Directory().Find(fEntry, name);
    if (!e) return STG_E_FILENOTFOUND;
    // openBelow counts the whole subtree, so one open stream deep inside a storage blocks its
    // removal. Open objects hold plain pointers to their entries, which must not be forgotten
    // under them.
    if (e->openBelow > 0) return STG_E_ACCESSDENIED;
    fFile->Destroy(e);
    return S_OK;
  }

  HRESULT RenameElement(const std::u16string& oldName, const std::u16string& newName) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    if (!IsValidName(newName)) return STG_E_INVALIDNAME;
    TEntry* e = fFile->Directory().Find(fEntry, oldName);
    if (!e) return STG_E_FILENOTFOUND;
    TEntry* other = fFile->Directory().Find(fEntry, newName);
    // Lookups ignore case, so renaming "Data" to "DATA" finds the entry itself; that is no clash
    // and goes ahead.
    if (other && other != e) return STG_E_FILEALREADYEXISTS;
    if (e->openBelow > 0) return STG_E_ACCESSDENIED;
    fFile->Rename(e, newName);
    return S_OK;
  }

  HRESULT EnumElements(std::vector<STATSTG>* out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    out->clear();
    const TDirectory& directory = fFile->Directory();
    out->reserve(directory.Children(fEntry).size());
    for (const TEntry* child : directory.Children(fEntry)) {
      out->push_back(directory.StatOf(child, STATFLAG_DEFAULT));
    }
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, uint32_t flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = fFile->Directory().StatOf(fEntry, flags);
    stat->mode = fMode;
    return S_OK;
  }

  HRESULT SetClass(const CLSID& clsid) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    fEntry->clsid = clsid;
    fFile->Touch();
    return S_OK;
  }

  HRESULT SetStateBits(uint32_t bits, uint32_t mask) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // Only bits set in the mask change. From 0x0F, bits 0xF0 with mask 0x3C keep 0x03, take 0x30
    // and give 0x33.
    fEntry->stateBits = (fEntry->stateBits & ~mask) | (bits & mask);
    fFile->Touch();
    return S_OK;
  }

  HRESULT SetElementTimes(const std::u16string& name, FILETIME created, FILETIME,
                          FILETIME modified) override {
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // An empty name means this storage itself. A time of zero leaves the stored one unchanged, and
    // the access time is ignored, since an entry has no field for it.
    TEntry* e = name.empty() ? fEntry : fFile->Directory().Find(fEntry, name);
    if (!e) return STG_E_FILENOTFOUND;
    if (created) e->created = created;
    if (modified) e->modified = modified;
    fFile->Touch();
    return S_OK;
  }

  HRESULT Commit(uint32_t) override { return fFile->Commit(); }
  HRESULT CheckEveryChain() const { return fFile->CheckEveryChain(); }

  HRESULT FindRuns(std::span<const std::u16string> path, uint64_t pos, size_t count,
                   TFileRuns& runs) const {
    if (!CanRead(fMode)) return STG_E_ACCESSDENIED;
    if (path.empty()) return STG_E_FILENOTFOUND;
    TEntry* e = fEntry;
    // Every step but the last must be a storage and the last a stream: for {"A", "x"}, A is
    // checked as a storage before x is looked up in it. No object is made and no entry marked
    // open, so a stream already open elsewhere can be asked about too.
    for (size_t i = 0; i < path.size(); ++i) {
      e = fFile->Directory().Find(e, path[i]);
      const bool stream = i + 1 == path.size();
      if (!e || (stream ? e->type != kTypeStream : !e->IsStorage())) return STG_E_FILENOTFOUND;
    }
    return fFile->FindRuns(e, pos, count, runs);
  }

 private:
  // Both must allow it: a storage opened for reading stays read-only in a writable file.
  bool Modifiable() const { return CanWrite(fMode) && fFile->Writable(); }

  // Creates or opens a child element and hands out an object of type T for it.
  template <class T, class Ptr>
  HRESULT Element(const std::u16string& name, uint32_t mode, uint8_t type, bool create, Ptr* out) {
    if (!out) return STG_E_INVALIDPOINTER;
    // Done before the lookup: if `out` held the last reference to the same element, releasing it
    // clears the open mark that would otherwise refuse the new open.
    out->reset();
    TEntry* e = nullptr;
    const HRESULT hr =
        create ? CreateElement(name, mode, type, &e) : OpenElement(name, mode, type, &e);
    if (Failed(hr)) return hr;
    return Make<T>(e, mode, out);
  }

  template <class T, class Ptr>
  HRESULT Make(TEntry* e, uint32_t mode, Ptr* out) {
    // STGM_CREATE concerns the creating call only, so it is dropped from the mode the object keeps
    // and reports. Running out of memory becomes an HRESULT, as callers expect from this
    // interface.
    try {
      *out = std::make_shared<T>(fFile, e, mode & ~STGM_CREATE);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT CreateElement(const std::u16string& name, uint32_t mode, uint8_t type, TEntry** out) {
    HRESULT hr = CheckMode(mode, true);
    if (Failed(hr)) return hr;
    if (!IsValidName(name)) return STG_E_INVALIDNAME;
    if (!Modifiable()) return STG_E_ACCESSDENIED;
    // With STGM_CREATE an existing element of either type is replaced, a storage together with
    // everything below it, unless something in it is open.
    if (TEntry* old = fFile->Directory().Find(fEntry, name)) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      if (old->openBelow > 0) return STG_E_ACCESSDENIED;
      fFile->Destroy(old);
    }
    *out = fFile->AddChild(fEntry, name, type);
    return S_OK;
  }

  HRESULT OpenElement(const std::u16string& name, uint32_t mode, uint8_t type, TEntry** out) {
    HRESULT hr = CheckMode(mode, true);
    if (Failed(hr)) return hr;
    if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
    TEntry* e = fFile->Directory().Find(fEntry, name);
    // An element of the other kind counts as not found, so opening a storage by a stream's name
    // gives the same error as a missing name.
    if (!e || (type == kTypeStream) != (e->type == kTypeStream)) return STG_E_FILENOTFOUND;
    // An entry has at most one object at a time; a second open is refused whatever its mode.
    if (e->open) return STG_E_ACCESSDENIED;
    if (CanWrite(mode) && !Modifiable()) return STG_E_ACCESSDENIED;
    *out = e;
    return S_OK;
  }

  // Sharing the file keeps the directory alive, and entries do not move while it is open, so the
  // plain pointer stays valid.
  std::shared_ptr<TOpenFile> fFile;
  TEntry* fEntry;
  uint32_t fMode;
};

}  // namespace

HRESULT FindFileRuns(IStream& stream, uint64_t pos, size_t count, TFileRuns& runs) {
  // Casting the pointer gives null for another implementation of IStream, which is then reported
  // as unimplemented; casting the reference would throw.
  auto* ours = dynamic_cast<TStreamImpl*>(&stream);
  return ours ? ours->FindRuns(pos, count, runs) : STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT FindFileRuns(IStorage& storage, std::span<const std::u16string> path, uint64_t pos,
                     size_t count, TFileRuns& runs) {
  auto* ours = dynamic_cast<TStorageImpl*>(&storage);
  return ours ? ours->FindRuns(path, pos, count, runs) : STG_E_UNIMPLEMENTEDFUNCTION;
}

StoragePtr NewRootStorage(std::shared_ptr<TOpenFile> file, uint32_t mode) {
  // Fetched before `file` is moved into the new object, after which it could no longer be used.
  TEntry* root = file->Directory().Root();
  return std::make_shared<TStorageImpl>(std::move(file), root, mode);
}

}  // namespace nv::cfb

namespace nv {

HRESULT CheckEveryChain(IStorage& storage) {
  auto* ours = dynamic_cast<cfb::TStorageImpl*>(&storage);
  return ours ? ours->CheckEveryChain() : STG_E_UNIMPLEMENTEDFUNCTION;
}

}  // namespace nv
