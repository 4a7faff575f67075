/*
 * Moves bytes between callers and the store by two routes, a least-recently-used block cache and
 * direct transfers, and keeps the two in agreement. Size and alignment choose the route. The
 * cached one gets its block from BlockAt, which evicts, writes back and fills; the direct one
 * writes back overlapping changes before a read and copies new bytes into overlapping blocks after
 * a write. Changes can stay in memory after WriteBytes returns, so Flush has to come before the
 * object is dropped.
 */
#include "platform/cfb/SectorIo.h"

#include <algorithm>
#include <cstring>

namespace nv::cfb {

TSectorIo::TSectorIo(std::shared_ptr<TByteStore> store, uint16_t shift, bool writable)
    : fStore(std::move(store)), fShift(shift), fSectorSize(1u << shift), fWritable(writable) {}

HRESULT TSectorIo::StoreRead(uint64_t offset, uint8_t* buffer, size_t count) {
  size_t got = 0;
  const HRESULT hr = fStore->ReadAt(offset, buffer, count, &got);
  if (Failed(hr)) return hr;
  if (got < count) std::memset(buffer + got, 0, count - got);
  return S_OK;
}

// A transfer of a block or more: its whole sectors go to the store directly, the part sectors at
// either end through the cache.
HRESULT TSectorIo::LargeIo(uint64_t offset, uint8_t* buffer, size_t count, bool write) {
  const uint64_t mask = fSectorSize - 1;
  // Bytes up to the next sector edge: with 512-byte sectors, offset 1000 gives 24, and the outer
  // mask turns an aligned offset's 512 into 0. The count is at least a block, so count - head
  // cannot wrap.
  const size_t head = static_cast<size_t>((fSectorSize - (offset & mask)) & mask);
  const size_t whole = (count - head) & ~static_cast<size_t>(mask);
  HRESULT hr = CachedIo(offset, buffer, head, write);
  if (Succeeded(hr)) {
    hr = write ? DirectWrite(offset + head, buffer + head, whole)
               : DirectRead(offset + head, buffer + head, whole);
  }
  if (Succeeded(hr))
    hr = CachedIo(offset + head + whole, buffer + head + whole, count - head - whole, write);
  return hr;
}

HRESULT TSectorIo::ReadBytes(uint64_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (count >= kBlockSize) return LargeIo(offset, bytes, count, false);
  return CachedIo(offset, bytes, count, false);
}

HRESULT TSectorIo::ReadDirect(uint64_t offset, void* buffer, size_t count) {
  return DirectRead(offset, static_cast<uint8_t*>(buffer), count);
}

HRESULT TSectorIo::WriteBytes(uint64_t offset, const void* buffer, size_t count) {
  // Returns before NoteError, so a refused write leaves FirstError as it was.
  if (!fWritable) return STG_E_ACCESSDENIED;
  const HRESULT hr = Write(offset, buffer, count);
  NoteError(hr);
  return hr;
}

// A small write joins a cached block; whole sectors of a block that is not cached are written
// directly rather than read in first.
HRESULT TSectorIo::Write(uint64_t offset, const void* buffer, size_t count) {
  // The cast lets reads and writes share LargeIo and CachedIo; with write set, they only read from
  // the buffer.
  auto* bytes = const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer));
  if (count >= kBlockSize) return LargeIo(offset, bytes, count, true);
  const uint64_t mask = fSectorSize - 1;
  while (count > 0) {
    const uint64_t start = offset - offset % kBlockSize;
    const size_t n = std::min<size_t>(count, static_cast<size_t>(start + kBlockSize - offset));
    // n stops at the block's end, so one cache lookup answers for the whole piece. With 512-byte
    // sectors, 1536 bytes at offset 1024 qualify, 1500 bytes do not.
    const bool whole = (offset & mask) == 0 && (n & mask) == 0;
    const HRESULT hr =
        whole && !Cached(start) ? DirectWrite(offset, bytes, n) : CachedIo(offset, bytes, n, true);
    if (Failed(hr)) return hr;
    offset += n;
    bytes += n;
    count -= n;
  }
  return S_OK;
}

HRESULT TSectorIo::CachedIo(uint64_t offset, uint8_t* buffer, size_t count, bool write) {
  while (count > 0) {
    const uint64_t start = offset - offset % kBlockSize;
    const size_t within = static_cast<size_t>(offset - start);
    const size_t n = std::min(count, kBlockSize - within);
    TBlock* block = nullptr;
    const HRESULT hr = BlockAt(start, within, within + n, &block);
    if (Failed(hr)) return hr;
    if (write) {
      std::memcpy(block->bytes.get() + within, buffer, n);
      if (block->dirtyTo == block->dirtyFrom) {
        block->dirtyFrom = within;
        block->dirtyTo = within + n;
      } else {
        // One range covers both changes and the gap between them. The gap can be written back as
        // well because it lies inside the valid range and so holds the file's bytes.
        block->dirtyFrom = std::min(block->dirtyFrom, within);
        block->dirtyTo = std::max(block->dirtyTo, within + n);
      }
    } else {
      std::memcpy(buffer, block->bytes.get() + within, n);
    }
    offset += n;
    buffer += n;
    count -= n;
  }
  return S_OK;
}

TSectorIo::TBlock* TSectorIo::Cached(uint64_t start) {
  for (TBlock& b : fBlocks) {
    if (b.start == start) return &b;
  }
  return nullptr;
}

// A block not cached is read from the store into the place of the one used longest ago, which is
// written back first when it holds changes.
HRESULT TSectorIo::BlockAt(uint64_t start, size_t from, size_t to, TBlock** out) {
  // Blocks never used have lastUse 0 while the clock hands out values from 1, so they are taken
  // before any block in use.
  TBlock* victim = &fBlocks[0];
  for (TBlock& b : fBlocks) {
    if (b.start == start) {
      b.lastUse = ++fClock;
      *out = &b;
      if (from >= b.validFrom && to <= b.validTo) return S_OK;
      return Fill(b, start, 0, kBlockSize);  // used beyond what it holds: the whole block
    }
    if (b.lastUse < victim->lastUse) victim = &b;
  }
  HRESULT hr = WriteBack(*victim);
  if (Failed(hr)) return hr;
  if (!victim->bytes) victim->bytes = std::make_unique<uint8_t[]>(kBlockSize);
  // Unnamed until the fill succeeds, so that a failed read leaves no block that claims to hold
  // this part of the file.
  victim->start = TBlock::kNone;
  victim->validFrom = victim->validTo = 0;
  const bool scan =
      from == 0 || (fLastLoaded != TBlock::kNone && start == fLastLoaded + kBlockSize);
  if (scan) {
    hr = Fill(*victim, start, 0, kBlockSize);
  } else {
    // Rounds outward to whole pages: a read of [10000, 10008) within the block loads [8192,
    // 12288).
    hr = Fill(*victim, start, from - from % kPageSize,
              std::min(kBlockSize, (to + kPageSize - 1) / kPageSize * kPageSize));
  }
  if (Failed(hr)) return hr;
  victim->start = start;
  victim->lastUse = ++fClock;
  fLastLoaded = start;
  *out = victim;
  return S_OK;
}

HRESULT TSectorIo::Fill(TBlock& block, uint64_t start, size_t from, size_t to) {
  uint8_t* bytes = block.bytes.get();
  // An empty range moves to `from`, so the first branch below has nothing to do and the second
  // loads everything in one read. Bytes already valid are not read again, which keeps unwritten
  // changes from being overwritten.
  if (block.validFrom == block.validTo) block.validFrom = block.validTo = from;
  if (from < block.validFrom) {
    const HRESULT hr = StoreRead(start + from, bytes + from, block.validFrom - from);
    if (Failed(hr)) return hr;
    block.validFrom = from;
  }
  if (to > block.validTo) {
    const HRESULT hr = StoreRead(start + block.validTo, bytes + block.validTo, to - block.validTo);
    if (Failed(hr)) return hr;
    block.validTo = to;
  }
  return S_OK;
}

HRESULT TSectorIo::WriteBack(TBlock& block) {
  if (block.dirtyTo == block.dirtyFrom) return S_OK;
  const HRESULT hr =
      fStore->WriteAt(block.start + block.dirtyFrom, block.bytes.get() + block.dirtyFrom,
                      block.dirtyTo - block.dirtyFrom);
  NoteError(hr);
  // Cleared on failure too, so this change is not tried again; the error survives in the return
  // value and in FirstError.
  block.dirtyFrom = block.dirtyTo = 0;
  return hr;
}

HRESULT TSectorIo::WriteBackAll() {
  HRESULT first = S_OK;
  // Goes on after a failure so that the other blocks still reach the store.
  for (TBlock& b : fBlocks) {
    const HRESULT hr = WriteBack(b);
    if (Failed(hr) && Succeeded(first)) first = hr;
  }
  return first;
}

HRESULT TSectorIo::DirectRead(uint64_t offset, uint8_t* buffer, size_t count) {
  if (count == 0) return S_OK;
  for (TBlock& b : fBlocks) {
    if (b.start != TBlock::kNone && b.start < offset + count && offset < b.start + kBlockSize) {
      const HRESULT hr = WriteBack(b);
      if (Failed(hr)) return hr;
    }
  }
  return StoreRead(offset, buffer, count);
}

HRESULT TSectorIo::DirectWrite(uint64_t offset, const uint8_t* buffer, size_t count) {
  if (count == 0) return S_OK;
  const HRESULT hr = fStore->WriteAt(offset, buffer, count);
  NoteError(hr);
  if (Failed(hr)) return hr;
  // Dirty ranges stay as they are: a later write-back then repeats the new bytes instead of
  // restoring old ones. Bytes copied outside a block's valid range do no harm, as Fill reads them
  // from the store before they are used.
  for (TBlock& b : fBlocks) {  // cached copies of these bytes take the new ones
    if (b.start == TBlock::kNone || b.start >= offset + count || offset >= b.start + kBlockSize)
      continue;
    const uint64_t from = std::max(offset, b.start);
    const uint64_t to = std::min(offset + count, b.start + kBlockSize);
    std::memcpy(b.bytes.get() + (from - b.start), buffer + (from - offset),
                static_cast<size_t>(to - from));
  }
  return S_OK;
}

HRESULT TSectorIo::SetSize(uint64_t size) {
  // Changes go out before the cut, so that no later write-back can land beyond the new end.
  HRESULT hr = WriteBackAll();
  if (Failed(hr)) return hr;
  for (TBlock& b : fBlocks) b.start = TBlock::kNone;  // bytes beyond a cut are gone
  hr = fStore->SetSize(size);
  NoteError(hr);
  return hr;
}

HRESULT TSectorIo::Flush() {
  const HRESULT written = WriteBackAll();
  // The store is flushed even when a write-back failed, but the write-back's error is the one
  // returned.
  const HRESULT hr = fStore->Flush();
  NoteError(hr);
  return Failed(written) ? written : hr;
}

}  // namespace nv::cfb
