// A bounded cursor over the bytes of a stream of the document layout, reading its two values:
// an integer (4 bytes, signed, little-endian) and a text (an integer count, then that many
// bytes). A read never goes past the end and behaves as a read of the stream would: a value
// cut short by the end consumes what is left, so every later read fails too. The encoders of
// the same two values are AppendInteger and AppendText.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

class TValueCursor {
 public:
  explicit TValueCursor(std::string_view bytes) : fBytes(bytes) {}

  enum class TRead {
    Ok,
    End,       // the end came before the value (for a text: before its whole count)
    Short,     // a text with fewer bytes left than it counts; what is left is consumed
    Negative,  // a text whose count is negative; its count is consumed
  };

  TRead Integer(int32_t& value);
  // A text; on a short read `text` holds the bytes that were there.
  TRead Text(std::string& text);
  // Where the next text starts and how long it is, without copying it; the cursor moves past.
  TRead SkipText(size_t& offset, size_t& size);

  size_t Position() const { return fAt; }
  size_t Left() const { return fBytes.size() - fAt; }
  bool AtEnd() const { return fAt == fBytes.size(); }

 private:
  std::string_view fBytes;
  size_t fAt = 0;
};

void AppendInteger(std::string& out, int32_t value);
void AppendText(std::string& out, std::string_view text);

}  // namespace nv
