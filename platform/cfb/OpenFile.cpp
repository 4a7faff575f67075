#include "platform/cfb/OpenFile.h"

#include <algorithm>
#include <cstring>

#include "platform/cfb/ChainIo.h"
#include "platform/cfb/Endian.h"

namespace nv::cfb {

namespace {

constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull;  // a version 3 size field is 32 bits

uint64_t Units(uint64_t size, uint32_t unit) { return (size + unit - 1) / unit; }

}  // namespace

TOpenFile::TOpenFile(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable)
    : fIo(std::move(store), shift, writable), fFat(fIo), fMini(fIo, fFat) {}

TOpenFile::~TOpenFile() {
  if (Writable() && fDirty && !fAbandoned) Commit();
}

void TOpenFile::InitNew() {
  fFat.InitEmpty();
  fDirectory.InitNew();
  fMini.InitNew(fDirectory.Root());
  fDirty = true;
}

HRESULT TOpenFile::Load(const uint8_t* header, uint64_t storeSize) {
  fMajor = Get16(header + header::kMajorVersion);
  TOwnedMap owned;
  HRESULT hr = fFat.Load(header, storeSize, owned, !Writable());
  if (Failed(hr)) return hr;

  hr = fFat.Walk(Get32(header + header::kDirStart), -1, owned, &fDirChain);
  if (Failed(hr)) return hr;
  if (fDirChain.empty()) return STG_E_DOCFILECORRUPT;
  hr = fMini.LoadTable(header, owned);
  if (Failed(hr)) return hr;

  std::vector<TEntry*> streams;
  hr = fDirectory.Parse(
      fDirChain.size() * size_t{fIo.SectorSize()},
      [&](size_t at, uint8_t* out, size_t count) {
        return ReadChainDirect(fIo, fDirChain, at, out, count);
      },
      fMajor, streams);
  if (Failed(hr)) return hr;
  std::vector<uint8_t> miniOwned;
  hr = CheckChains(streams, owned, miniOwned);
  if (Failed(hr)) return hr;
  if (Writable()) {
    Normalise(streams, owned, miniOwned);
  } else {
    fOwned = std::move(owned);
  }
  return S_OK;
}

// Walks the chain of the mini stream and of every stream in it, so that no sector or mini sector
// is used twice and none lies beyond the file. The chain of every other stream is walked here in
// a file open for writing; in one open for reading, as far as it is read (LoadChain), so that
// reading the start of a large stream walks a few of its sectors, not all. Those streams must
// still fit in the file together, so that no size in the directory is more than the file holds.
HRESULT TOpenFile::CheckChains(const std::vector<TEntry*>& streams, TOwnedMap& owned,
                               std::vector<uint8_t>& miniOwned) {
  const uint32_t ss = fIo.SectorSize();
  uint64_t unwalked = 0;  // sectors of the streams walked as they are read
  TEntry* root = fDirectory.Root();
  HRESULT hr = fFat.Walk(root->start, static_cast<int64_t>(Units(root->size, ss)), owned,
                         &fMini.Container());
  if (Failed(hr)) return hr;
  root->chainLoaded = true;
  fMini.Attach(root, miniOwned);
  for (TEntry* e : streams) {
    if (e->InMiniStream(e->size)) {
      hr = fMini.Walk(e->start, Units(e->size, kMiniSectorSize), miniOwned);
    } else if (Writable()) {
      hr = fFat.Walk(e->start, static_cast<int64_t>(Units(e->size, ss)), owned, nullptr);
    } else {
      unwalked += Units(e->size, ss);
    }
    if (Failed(hr)) return hr;
  }
  return fFat.CheckRoomFor(unwalked);
}

// What real writers leave, made sound for writing: what no chain holds is freed, and every chain
// ends at its size.
void TOpenFile::Normalise(const std::vector<TEntry*>& streams, const TOwnedMap& owned,
                          const std::vector<uint8_t>& miniOwned) {
  fFat.Reclaim(owned);
  fMini.Reclaim(miniOwned);
  for (TEntry* e : streams) {
    LoadChain(e);
    const std::vector<uint32_t>& chain = Chain(e);
    if (!chain.empty() && e->InMiniStream(e->size)) fMini.EndChainAt(chain.back());
    if (!chain.empty() && !e->InMiniStream(e->size)) fFat.EndChainAt(chain.back());
    DropChain(e);
  }
  const std::vector<uint32_t>& container = fMini.Container();
  if (!container.empty()) fFat.EndChainAt(container.back());
}

TEntry* TOpenFile::AddChild(TEntry* storage, const std::u16string& name, uint8_t type) {
  fDirty = true;
  return fDirectory.AddChild(storage, name, type);
}

void TOpenFile::Destroy(TEntry* entry) {
  for (TEntry* e : fDirectory.Subtree(entry)) {
    if (e->type != kTypeStream) continue;
    LoadChain(e);
    ResizeChain(e, Chain(e), 0, e->InMiniStream(e->size));
    fChains.erase(e);
  }
  fDirectory.Remove(entry);
  fDirty = true;
}

void TOpenFile::Rename(TEntry* entry, const std::u16string& name) {
  fDirectory.Rename(entry, name);
  fDirty = true;
}

HRESULT TOpenFile::LoadChain(TEntry* e, uint64_t units) {
  if (e->chainLoaded) return S_OK;
  if (e->InMiniStream(e->size)) {
    Chain(e) = fMini.ChainOf(e->start, Units(e->size, kMiniSectorSize));
    e->chainLoaded = true;
    return S_OK;
  }
  const uint64_t all = Units(e->size, fIo.SectorSize());
  if (Writable()) {
    fFat.ExtendChain(e->start, Chain(e), std::min(units, all));
  } else if (const HRESULT hr = fFat.WalkOn(e->start, Chain(e), std::min(units, all), fOwned);
             Failed(hr)) {
    fFaultyChains.insert(e);
    return hr;
  }
  e->chainLoaded = units >= all;
  return S_OK;
}

// The chain of a stream in the mini stream was checked at open and can be listed again from the
// mini FAT at any time. Another stream's is kept: in a file being written it is the stream's own,
// in one being read its sectors are owned as far as it was walked.
void TOpenFile::DropChain(TEntry* e) {
  if (e->open || !e->InMiniStream(e->size)) return;
  fChains.erase(e);
  e->chainLoaded = false;
}

bool TOpenFile::ResizeChain(TEntry* e, std::vector<uint32_t>& chain, uint64_t count, bool mini) {
  const bool ok = mini ? fMini.ResizeChain(chain, count) : fFat.ResizeChain(chain, count);
  const auto own = fChains.find(e);
  if (own != fChains.end() && &chain == &own->second) {
    e->start = chain.empty() ? kEndOfChain : chain[0];
  }
  fDirty = true;
  return ok;
}

HRESULT TOpenFile::ReadData(TEntry* e, uint64_t pos, void* buffer, size_t count) {
  if (const HRESULT hr = LoadChain(e, Units(pos + count, fIo.SectorSize())); Failed(hr)) return hr;
  if (e->InMiniStream(e->size)) return fMini.Read(Chain(e), pos, buffer, count);
  return ReadChain(fIo, Chain(e), pos, buffer, count);
}

HRESULT TOpenFile::FindRuns(TEntry* e, uint64_t pos, size_t count, TFileRuns& runs) {
  if (Writable()) return STG_E_UNIMPLEMENTEDFUNCTION;
  runs.Start(fIo.Store());
  count = pos >= e->size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, e->size - pos));
  const bool mini = e->InMiniStream(e->size);
  const uint32_t unit = mini ? kMiniSectorSize : fIo.SectorSize();
  // The chain as far as the range reaches. A chain of mini sectors not listed yet is listed
  // here and not kept, so that a stream read this way keeps none.
  static const std::vector<uint32_t> kNone;
  const std::vector<uint32_t>* chain = &kNone;
  std::vector<uint32_t> listed;
  if (!mini) {
    if (const HRESULT hr = LoadChain(e, Units(pos + count, unit)); Failed(hr)) return hr;
    chain = &Chain(e);
  } else if (e->chainLoaded) {
    chain = &Chain(e);
  } else {
    listed = fMini.ChainOf(e->start, Units(e->size, kMiniSectorSize));
    chain = &listed;
  }
  const uint64_t header = fIo.SectorSize();
  const auto add = [&](uint64_t offset, size_t, size_t n) {
    runs.Add(header + offset, n);
    return S_OK;
  };
  if (!mini) return MapChain(*chain, fIo.Shift(), pos, count, add);
  const std::vector<uint32_t>& container = fMini.Container();
  return MapChain(*chain, kMiniSectorShift, pos, count, [&](uint64_t offset, size_t, size_t n) {
    return MapChain(container, fIo.Shift(), offset, n, add);
  });
}

HRESULT TOpenFile::WriteData(TEntry* e, uint64_t pos, const void* buffer, size_t count) {
  if (const HRESULT hr = LoadChain(e); Failed(hr)) return hr;
  if (e->InMiniStream(e->size)) return fMini.Write(Chain(e), pos, buffer, count);
  return WriteChain(fIo, Chain(e), pos, buffer, count);
}

HRESULT TOpenFile::WriteZeros(TEntry* e, uint64_t from, uint64_t to) {
  static const std::vector<uint8_t> zeros(64 * 1024);
  while (from < to) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, zeros.size()));
    const HRESULT hr = WriteData(e, from, zeros.data(), n);
    if (Failed(hr)) return hr;
    from += n;
  }
  return S_OK;
}

HRESULT TOpenFile::Resize(TEntry* e, uint64_t size, bool zeroFill) {
  if (size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  if (const HRESULT hr = LoadChain(e); Failed(hr)) return hr;
  const uint64_t old = e->size;
  if (size == old) return S_OK;
  const bool oldMini = e->InMiniStream(old);
  const bool newMini = e->InMiniStream(size);
  const uint32_t unit = newMini ? kMiniSectorSize : fIo.SectorSize();
  if (oldMini == newMini) {
    if (!ResizeChain(e, Chain(e), Units(size, unit), newMini)) return STG_E_MEDIUMFULL;
    e->size = size;
  } else {
    // Crossing the mini-stream cutoff moves the bytes that stay (fewer than 4096).
    std::vector<uint8_t> kept(static_cast<size_t>(std::min(old, size)));
    HRESULT hr = ReadData(e, 0, kept.data(), kept.size());
    if (Failed(hr)) return hr;
    std::vector<uint32_t> fresh;
    if (!ResizeChain(e, fresh, Units(size, unit), newMini)) {
      ResizeChain(e, fresh, 0, newMini);
      return STG_E_MEDIUMFULL;
    }
    std::vector<uint32_t>& chain = Chain(e);
    ResizeChain(e, chain, 0, oldMini);
    chain = std::move(fresh);
    e->start = chain.empty() ? kEndOfChain : chain[0];
    e->size = size;
    hr = WriteData(e, 0, kept.data(), kept.size());
    if (Failed(hr)) return hr;
  }
  fDirty = true;
  if (zeroFill && size > old) return WriteZeros(e, old, size);
  return S_OK;
}

HRESULT TOpenFile::CheckEveryChain() {
  if (Writable()) return S_OK;
  for (TEntry* e : fDirectory.Subtree(fDirectory.Root())) {
    if (e->type != kTypeStream || e->InMiniStream(e->size) || fFaultyChains.count(e)) continue;
    if (const HRESULT hr = LoadChain(e); Failed(hr)) return hr;
  }
  return S_OK;
}

// Lays out and writes the directory; fails only when there is no room for it or for the mini FAT.
HRESULT TOpenFile::WriteDirectory() {
  const size_t entries = fDirectory.Layout();
  const uint32_t ss = fIo.SectorSize();
  if (!fFat.ResizeChain(fDirChain, Units(entries * uint64_t{kDirEntrySize}, ss)))
    fIo.NoteError(STG_E_MEDIUMFULL);
  if (!fMini.ReserveTable()) fIo.NoteError(STG_E_MEDIUMFULL);
  if (Failed(fIo.FirstError())) return fIo.FirstError();
  // A piece at a time; a failure is kept as the first error.
  const size_t size = fDirChain.size() * size_t{ss};
  std::vector<uint8_t> piece(std::min<size_t>(size, TSectorIo::kBlockSize));
  for (size_t at = 0; at < size; at += piece.size()) {
    piece.resize(std::min(piece.size(), size - at));  // the last piece ends with the chain
    fDirectory.Encode(at / kDirEntrySize, piece);
    WriteChain(fIo, fDirChain, at, piece.data(), piece.size());
  }
  return S_OK;
}

void TOpenFile::WriteHeader(uint8_t* header) {
  std::memcpy(header, kSignature, 8);
  Put16(header + header::kMinorVersion, kMinorVersion);
  Put16(header + header::kMajorVersion, fMajor);
  Put16(header + header::kByteOrder, kByteOrder);
  Put16(header + header::kSectorShift, fIo.Shift());
  Put16(header + header::kMiniSectorShift, kMiniSectorShift);
  Put32(header + header::kNumDirSectors,
        fMajor == kMajorVersion3 ? 0 : static_cast<uint32_t>(fDirChain.size()));
  Put32(header + header::kDirStart, fDirChain[0]);
  Put32(header + header::kMiniCutoff, kMiniStreamCutoff);
}

HRESULT TOpenFile::Commit() {
  if (!Writable()) return S_OK;
  if (fDirty) {
    const HRESULT hr = WriteDirectory();
    if (Failed(hr)) return hr;
    std::vector<uint8_t> header(fIo.SectorSize(), 0);
    WriteHeader(header.data());
    fMini.WriteTable(header.data());
    fFat.WriteTables(header.data());
    fIo.WriteBytes(0, header.data(), header.size());
    fIo.SetSize(fIo.SectorOffset(fFat.NumSectors()));
    if (Failed(fIo.FirstError())) return fIo.FirstError();
    fDirty = false;
  }
  fIo.Flush();
  return fIo.FirstError();
}

}  // namespace nv::cfb
