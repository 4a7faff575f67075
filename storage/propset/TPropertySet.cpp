/*
 * Keeps typed values as raw little-endian bytes and converts them to and from the property-set
 * stream layout. The add operations and the parser all end in AddRaw, so loaded and newly built
 * entries share one list and one form. Saving builds the section in memory, filling in offsets and
 * size once they are known, and only then touches the stream. Loading checks the header and the
 * section bounds, then hands the bytes to ParseSection, which skips unusable entries one by one.
 * EnumProperties decodes the stored bytes again for the callback.
 */
#include "storage/propset/TPropertySet.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

namespace nv {

namespace {

// Byte-order mark 2, version 2, OS field 4, class identifier 16 and section count 4 make 28.
constexpr uint32_t kHeaderSize = 28;
// A 16-byte format identifier and the 4-byte offset of the section.
constexpr uint32_t kSectionListEntrySize = 20;
constexpr uint32_t kSectionOffset = kHeaderSize + kSectionListEntrySize;
constexpr uint32_t kSectionHeadSize = 8;  // size and count
constexpr uint32_t kPairSize = 8;         // identifier and offset

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 24));
}

// Overwrites four bytes already in the buffer, so a field written as 0 can be filled in later. The
// caller makes sure that at + 4 is within the buffer.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Widened before shifting, since a top byte of 0x80 or more shifted by 24 would not fit a signed
// int.
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Bounded view of a section: every read is checked against its end first.
class TSectionCursor {
 public:
  explicit TSectionCursor(std::span<const uint8_t> bytes) : fBytes(bytes) {}

  bool Has(uint64_t offset, uint64_t count) const {
    // Subtracts instead of adding offset and count, so huge values cannot wrap. With 10 bytes,
    // offset 8 and count 4, the test is 4 <= 2 and fails.
    return offset <= fBytes.size() && count <= fBytes.size() - offset;
  }
  // REQUIRES: Has(offset, 4)
  uint32_t U32(uint64_t offset) const { return GetU32(fBytes.data() + offset); }
  // REQUIRES: Has(offset, 2)
  uint16_t U16(uint64_t offset) const {
    return static_cast<uint16_t>(fBytes[offset] | fBytes[offset + 1] << 8);
  }
  // REQUIRES: Has(offset, count)
  std::vector<uint8_t> Bytes(uint64_t offset, uint64_t count) const {
    const auto* p = fBytes.data() + offset;
    return {p, p + count};
  }
  // The pointer is into the viewed bytes and is valid only as long as they are; callers check the
  // range with Has first.
  const uint8_t* At(uint64_t offset) const { return fBytes.data() + offset; }

 private:
  std::span<const uint8_t> fBytes;
};

// Size of the stored value (after the type) of a type the add operations do not build,
// when the format lets it be known; nullopt for types whose size we cannot tell.
std::optional<uint64_t> OtherValueSize(uint32_t varType, const TSectionCursor& cur,
                                       uint64_t valueAt) {
  switch (varType) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_UI2:
      return 2;
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
      return 8;
    case VT_BLOB:
    case VT_BLOB_OBJECT:
    case VT_CF:
      if (!cur.Has(valueAt, 4)) return std::nullopt;
      // The count field is kept with the data, so a blob of 2 bytes takes 6. The sum is 64-bit, so
      // a count near 4 GiB does not wrap to a small size.
      return 4 + static_cast<uint64_t>(cur.U32(valueAt));
    case VT_LPWSTR:
      if (!cur.Has(valueAt, 4)) return std::nullopt;
      // The count is in 16-bit units: 3 units give 4 + 2 * 3 = 10 bytes.
      return 4 + 2 * static_cast<uint64_t>(cur.U32(valueAt));
    default:
      return std::nullopt;
  }
}

// A type that stands for a value by itself; every other type must carry value bytes.
bool TypeHasNoValue(uint32_t varType) { return varType == VT_EMPTY || varType == VT_NULL; }

}  // namespace

void TPropertySet::AddRaw(uint32_t propID, uint32_t varType, std::vector<uint8_t> data) {
  TPropertyEntry entry;
  entry.VarType = varType;
  entry.Data = std::move(data);
  entry.PropID = propID;
  fProperties.push_back(std::move(entry));
}

void TPropertySet::AddTypeOnly(uint32_t propID, uint32_t varType) { AddRaw(propID, varType, {}); }

void TPropertySet::AddText(std::string_view text, uint32_t varType, uint32_t propID) {
  // "ab" and "ab\0" are both stored with count 3 and the same bytes.
  const bool terminated = !text.empty() && text.back() == '\0';
  const uint64_t count = text.size() + (terminated ? 0 : 1);
  // Keeps the count plus its own 4 bytes within 32 bits, the width that DataSize returns.
  if (count > std::numeric_limits<uint32_t>::max() - 4) throw EWriteError("Stream write error");
  std::vector<uint8_t> data;
  data.reserve(4 + count);
  PutU32(data, static_cast<uint32_t>(count));
  data.insert(data.end(), text.begin(), text.end());
  if (!terminated) data.push_back(0);
  AddRaw(propID, varType, std::move(data));
}

void TPropertySet::AddScalar(int32_t value, uint32_t varType, uint32_t propID) {
  std::vector<uint8_t> data;
  // Two-byte types also take all four bytes, with the sign carried into the upper half: -2 as
  // VT_I2 becomes FE FF FF FF.
  PutU32(data, static_cast<uint32_t>(value));
  AddRaw(propID, varType, std::move(data));
}

void TPropertySet::AddFileTime(const TFileTime& value, uint32_t propID) {
  AddRaw(propID, VT_FILETIME, {value.begin(), value.end()});
}

void TPropertySet::AddClassID(const TGuid& value, uint32_t propID) {
  AddRaw(propID, VT_CLSID, {value.begin(), value.end()});
}

uint32_t TPropertySet::OsVersionField() {
  uint32_t major = 0;
  uint32_t minor = 0;
  utsname name{};
  // If the call fails, both numbers stay 0 and only the 2 in the high word is returned.
  if (uname(&name) == 0) {
    char* rest = nullptr;
    // strtoul stops at the first non-digit. For a release "6.8.0", rest points at ".8.0" and the
    // next parse yields 8.
    major = static_cast<uint32_t>(std::strtoul(name.release, &rest, 10));
    if (rest != nullptr && *rest == '.')
      minor = static_cast<uint32_t>(std::strtoul(rest + 1, nullptr, 10));
  }
  // Each number is capped at 255 so it cannot spill into its neighbour's byte. Kernel 6.8 gives
  // 0x0806, and the result is 0x00020806.
  const uint32_t word = std::min<uint32_t>(major, 0xFF) | std::min<uint32_t>(minor, 0xFF) << 8;
  return word | 2u << 16;
}

bool TPropertySet::SaveToStream(TStream* stream) const {
  if (stream == nullptr) return false;

  // Filtered before anything is written, because the count and the table size must match the
  // entries really stored. The pointers stay valid as fProperties does not change here.
  std::vector<const TPropertyEntry*> written;
  for (const auto& entry : fProperties) {
    if (!entry.Data.empty() || TypeHasNoValue(entry.VarType)) written.push_back(&entry);
  }

  std::vector<uint8_t> section;
  // Holds the place of the section size, which is known only after the last value.
  PutU32(section, 0);
  PutU32(section, static_cast<uint32_t>(written.size()));
  for (const auto* entry : written) {
    PutU32(section, entry->PropID);
    // The offset is filled in below, when the value's position is known.
    PutU32(section, 0);
  }
  for (size_t i = 0; i < written.size(); ++i) {
    // Lengths are passed to the stream as int32_t, so header and section together must stay within
    // that range.
    if (section.size() > std::numeric_limits<int32_t>::max() - kSectionOffset)
      throw EWriteError("Stream write error");
    // Offsets count from the start of the section. With one entry the table ends at 16, so 16 is
    // stored at position 12.
    SetU32(section, kSectionHeadSize + kPairSize * i + 4, static_cast<uint32_t>(section.size()));
    PutU32(section, written[i]->VarType);
    section.insert(section.end(), written[i]->Data.begin(), written[i]->Data.end());
    // Rounds up to a multiple of four: 10 becomes 13 & ~3 = 12. The next type field therefore
    // starts aligned.
    section.resize((section.size() + 3) & ~size_t{3}, 0);
  }
  if (section.size() > std::numeric_limits<int32_t>::max() - kSectionOffset)
    throw EWriteError("Stream write error");
  SetU32(section, 0, static_cast<uint32_t>(section.size()));

  std::vector<uint8_t> head;
  head.push_back(0xFE);  // byte-order mark 0xFFFE
  head.push_back(0xFF);
  head.push_back(0);  // format version 0
  head.push_back(0);
  PutU32(head, OsVersionField());
  head.insert(head.end(), fClassID.begin(), fClassID.end());
  PutU32(head, 1);  // one section
  head.insert(head.end(), fFormatID.begin(), fFormatID.end());
  PutU32(head, kSectionOffset);

  // Reached only when both buffers are complete, so a set that is too large throws before the old
  // content is dropped.
  stream->SetSize(0);
  stream->SetPosition(0);
  stream->WriteBuffer(head.data(), static_cast<int32_t>(head.size()));
  stream->WriteBuffer(section.data(), static_cast<int32_t>(section.size()));
  return true;
}

bool TPropertySet::LoadFromStream(TStream* stream) {
  if (stream == nullptr) return false;

  uint8_t head[kSectionOffset];
  try {
    if (stream->Seek(0, soFromBeginning) != 0) return false;
    stream->ReadBuffer(head, sizeof head);
  } catch (const EReadError&) {
    return false;
  }
  // Both identifiers are taken as soon as the header is read; a failure further down returns false
  // but leaves them changed.
  std::copy_n(head + 8, fClassID.size(), fClassID.begin());
  std::copy_n(head + kHeaderSize, fFormatID.size(), fFormatID.begin());

  const uint32_t offset = GetU32(head + kHeaderSize + 16);
  const int64_t streamSize = stream->Size();
  if (streamSize < 0 || offset > static_cast<uint64_t>(streamSize)) return false;

  std::vector<uint8_t> section;
  try {
    uint8_t sizeField[4];
    if (stream->Seek(static_cast<int32_t>(offset), soFromBeginning) != static_cast<int32_t>(offset))
      return false;
    stream->ReadBuffer(sizeField, 4);
    const uint32_t size = GetU32(sizeField);
    // The size counts itself and the property count; the section must lie wholly in the
    // stream, which also bounds what is allocated here.
    if (size < kSectionHeadSize || size > static_cast<uint64_t>(streamSize) - offset) return false;
    section.resize(size);
    // Goes back to the start of the section, since its offsets count from the size field just
    // read.
    stream->SetPosition(static_cast<int32_t>(offset));
    stream->ReadBuffer(section.data(), static_cast<int32_t>(size));
  } catch (const EReadError&) {
    return false;
  }
  return ParseSection(section);
}

bool TPropertySet::ParseSection(std::span<const uint8_t> section) {
  const TSectionCursor cur(section);
  if (!cur.Has(0, kSectionHeadSize)) return false;

  // Only the pairs that lie inside the section are read, whatever the count says.
  const uint64_t count = cur.U32(4);
  // A section of 24 bytes has room for (24 - 8) / 8 = 2 pairs.
  const uint64_t fitting = (section.size() - kSectionHeadSize) / kPairSize;
  const uint64_t pairs = std::min(count, fitting);

  for (uint64_t i = 0; i < pairs; ++i) {
    const uint64_t pairAt = kSectionHeadSize + kPairSize * i;
    const uint32_t propID = cur.U32(pairAt);
    // Held in 64 bits so that adding 4 to an offset near the 32-bit limit cannot wrap round.
    const uint64_t at = cur.U32(pairAt + 4);
    if (!cur.Has(at, 4)) continue;
    const uint32_t varType = cur.U32(at);
    const uint64_t valueAt = at + 4;

    switch (varType) {
      case VT_I2:
        // Two bytes are enough, so a value without padding at the section's end still loads;
        // AddSmallInt writes it back as four.
        if (cur.Has(valueAt, 2)) AddSmallInt(static_cast<int16_t>(cur.U16(valueAt)), propID);
        break;
      case VT_I4:
        if (cur.Has(valueAt, 4)) AddInteger(static_cast<int32_t>(cur.U32(valueAt)), propID);
        break;
      case VT_BSTR:
      case VT_LPSTR: {
        if (!cur.Has(valueAt, 4)) break;
        const uint32_t c = cur.U32(valueAt);
        const uint64_t length = c == 0 ? 0 : c - 1;  // the last counted byte is the terminator
        if (!cur.Has(valueAt + 4, length)) break;
        const auto* text = reinterpret_cast<const char*>(cur.At(valueAt + 4));
        // Text ends at the first zero byte. Count 5 with 'a', 0, 'b', 'c', 0 searches four bytes
        // and keeps "a", which AddText stores with count 2.
        const auto* end = std::find(text, text + length, '\0');
        AddText(std::string_view(text, static_cast<size_t>(end - text)), varType, propID);
        break;
      }
      case VT_BOOL:
        // Only 0xFFFF counts as true; a stored 1 loads as false.
        if (cur.Has(valueAt, 2)) AddBoolean(cur.U16(valueAt) == 0xFFFF, propID);
        break;
      case VT_FILETIME:
        if (cur.Has(valueAt, 8)) {
          TFileTime value;
          std::copy_n(cur.At(valueAt), value.size(), value.begin());
          AddFileTime(value, propID);
        }
        break;
      case VT_CLSID:
        if (cur.Has(valueAt, 16)) {
          TGuid value;
          std::copy_n(cur.At(valueAt), value.size(), value.begin());
          AddClassID(value, propID);
        }
        break;
      default: {
        const auto size = OtherValueSize(varType, cur, valueAt);
        if (size && cur.Has(valueAt, *size)) AddRaw(propID, varType, cur.Bytes(valueAt, *size));
        break;
      }
    }
  }
  // Skipped entries do not make the parse fail.
  return true;
}

void TPropertySet::EnumProperties(int32_t userArg, const TPropertyCallback& callback) const {
  for (const auto& entry : fProperties) {
    const auto& d = entry.Data;
    switch (entry.VarType) {
      case VT_I2:
        // AddTypeOnly can leave an entry without bytes, so each case checks the length before
        // decoding and passes over short ones.
        if (d.size() >= 2) {
          // The cast restores the sign before widening: FE FF gives -2, not 65534.
          const auto v = static_cast<int16_t>(d[0] | d[1] << 8);
          callback(entry.VarType, entry.PropID, userArg, TPropertyValue(int32_t{v}));
        }
        break;
      case VT_I4:
        if (d.size() >= 4) {
          const auto v = static_cast<int32_t>(GetU32(d.data()));
          callback(entry.VarType, entry.PropID, userArg, TPropertyValue(v));
        }
        break;
      case VT_BSTR:
      case VT_LPSTR:
        if (d.size() >= 4) {
          const auto* text = reinterpret_cast<const char*>(d.data() + 4);
          // The search is bounded by the stored bytes; the count field in front is not consulted.
          const auto* end = std::find(text, text + (d.size() - 4), '\0');
          callback(entry.VarType, entry.PropID, userArg,
                   TPropertyValue(std::string(text, static_cast<size_t>(end - text))));
        }
        break;
      case VT_BOOL:
        if (d.size() >= 2) {
          const bool v = (d[0] | d[1] << 8) == 0xFFFF;
          callback(entry.VarType, entry.PropID, userArg, TPropertyValue(v));
        }
        break;
      case VT_FILETIME:
        if (d.size() >= 8) {
          const uint64_t ticks = GetU32(d.data()) | static_cast<uint64_t>(GetU32(d.data() + 4))
                                                        << 32;
          // 100-ns ticks since 1601-01-01 to days since 1899-12-30.
          constexpr double kTicksPerDay = 864000000000.0;
          constexpr double kDaysFrom1601To1899 = 109205.0;
          // For example 125911584000000000 ticks are 145731 days, and less 109205 that is 36526,
          // which is 2000-01-01. The time of day becomes the fraction.
          callback(entry.VarType, entry.PropID, userArg,
                   TPropertyValue(static_cast<double>(ticks) / kTicksPerDay - kDaysFrom1601To1899));
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace nv
