// A bounded cursor over the bytes of a stream of the document layout, reading its two values:
// an integer (4 bytes, signed, little-endian) and a text (an integer count, then that many
// bytes). A read never goes past the end and behaves as a read of the stream would: a value
// cut short by the end consumes what is left, so every later read fails too. The encoders of
// the same two values are AppendInteger and AppendText.
//
// The bytes come from a source: bytes in memory (TValueCursor), or a stream of the file read
// where the values lie (TStreamCursor in StreamBytes.h), so that a reader can step over a text
// without reading it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nv {

enum class TValueRead {
  Ok,
  End,       // the end came before the value (for a text: before its whole count)
  Short,     // a text with fewer bytes left than it counts; what is left is consumed
  Negative,  // a text whose count is negative; its count is consumed
};

// A source gives Size() and Copy(at, out, count) -> bool; a failed copy ends the cursor.
template <class TSource>
class TBasicValueCursor {
 public:
  using TRead = TValueRead;

  template <class... TArgs>
  explicit TBasicValueCursor(TArgs&&... args) : fSource(std::forward<TArgs>(args)...) {}

  TRead Integer(int32_t& value) {
    unsigned char b[4];
    if (Left() < 4 || !fSource.Copy(fAt, b, 4)) {
      fAt = fSource.Size();
      return TRead::End;
    }
    value = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                 uint32_t{b[3]} << 24);
    fAt += 4;
    return TRead::Ok;
  }

  // Where the next text starts and how long it is, without reading it; the cursor moves past.
  TRead SkipText(size_t& offset, size_t& size) {
    int32_t count = 0;
    if (Integer(count) != TRead::Ok) return TRead::End;
    if (count < 0) return TRead::Negative;
    offset = fAt;
    size = static_cast<size_t>(count) <= Left() ? static_cast<size_t>(count) : Left();
    fAt += size;
    return size == static_cast<size_t>(count) ? TRead::Ok : TRead::Short;
  }

  // A text; on a short read `text` holds the bytes that were there.
  TRead Text(std::string& text) {
    size_t offset = 0;
    size_t size = 0;
    TRead read = SkipText(offset, size);
    if (!fSource.Assign(text, offset, size)) {
      fAt = fSource.Size();
      read = TRead::End;
    }
    return read;
  }

  void Seek(size_t at) { fAt = at < fSource.Size() ? at : fSource.Size(); }
  size_t Position() const { return fAt; }
  size_t Left() const { return fSource.Size() - fAt; }
  bool AtEnd() const { return fAt == fSource.Size(); }
  TSource& Source() { return fSource; }

 private:
  TSource fSource;
  size_t fAt = 0;
};

// Bytes in memory.
class TBytesSource {
 public:
  explicit TBytesSource(std::string_view bytes) : fBytes(bytes) {}
  size_t Size() const { return fBytes.size(); }
  bool Copy(size_t at, void* out, size_t count) const {
    std::memcpy(out, fBytes.data() + at, count);
    return true;
  }
  bool Assign(std::string& out, size_t at, size_t count) const {
    out.assign(fBytes.substr(at, count));
    return true;
  }

 private:
  std::string_view fBytes;
};

using TValueCursor = TBasicValueCursor<TBytesSource>;

void AppendInteger(std::string& out, int32_t value);
void AppendText(std::string& out, std::string_view text);

}  // namespace nv
