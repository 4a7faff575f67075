// One section of an OLE property set as an ordered list of typed entries, with its
// stream codec: a 48-byte header and section list, then the section's table and values.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/stream/TStream.h"
#include "storage/propset/TPropertyEntry.h"

namespace nv {

// A value handed to an enumeration callback: an integer, a boolean, a floating-point number
// or an 8-bit text.
using TPropertyValue = std::variant<int32_t, bool, double, std::string>;

// Called per entry by EnumProperties: type, identifier, the caller's argument, value.
using TPropertyCallback =
    std::function<void(uint32_t varType, uint32_t propID, int32_t userArg, const TPropertyValue&)>;

class TPropertySet {
 public:
  // A GUID in its standard 16-byte binary layout (first three fields little-endian).
  using TGuid = std::array<uint8_t, 16>;
  using TFileTime = std::array<uint8_t, 8>;

  static constexpr TGuid MakeGuid(uint32_t d1, uint16_t d2, uint16_t d3,
                                  std::array<uint8_t, 8> d4) {
    return {static_cast<uint8_t>(d1),
            static_cast<uint8_t>(d1 >> 8),
            static_cast<uint8_t>(d1 >> 16),
            static_cast<uint8_t>(d1 >> 24),
            static_cast<uint8_t>(d2),
            static_cast<uint8_t>(d2 >> 8),
            static_cast<uint8_t>(d3),
            static_cast<uint8_t>(d3 >> 8),
            d4[0],
            d4[1],
            d4[2],
            d4[3],
            d4[4],
            d4[5],
            d4[6],
            d4[7]};
  }

  TPropertySet(const TGuid& classID, const TGuid& formatID)
      : fFormatID(formatID), fClassID(classID) {}

  const TGuid& FormatID() const { return fFormatID; }
  const TGuid& ClassID() const { return fClassID; }
  const std::vector<TPropertyEntry>& Properties() const { return fProperties; }

  void Clear() { fProperties.clear(); }
  int Count() const { return static_cast<int>(fProperties.size()); }

  // Every add appends at the end of the list; identifiers are not checked for repeats.
  void AddTypeOnly(uint32_t propID, uint32_t varType);
  // Stores a count and the text's bytes with one zero byte after them, unless the text
  // already ends in one; the count includes that zero byte.
  void AddText(std::string_view text, uint32_t varType, uint32_t propID);
  void AddString(std::string_view text, uint32_t propID) { AddText(text, VT_LPSTR, propID); }
  void AddScalar(int32_t value, uint32_t varType, uint32_t propID);
  void AddInteger(int32_t value, uint32_t propID) { AddScalar(value, VT_I4, propID); }
  void AddSmallInt(int16_t value, uint32_t propID) { AddScalar(value, VT_I2, propID); }
  void AddBoolean(bool flag, uint32_t propID) { AddScalar(flag ? -1 : 0, VT_BOOL, propID); }
  void AddFileTime(const TFileTime& value, uint32_t propID);
  void AddClassID(const TGuid& value, uint32_t propID);

  // Replaces the stream's content with the set. Entries of a type that needs a value but
  // hold none are left out. False without a stream; a failed write throws EWriteError.
  bool SaveToStream(TStream* stream) const;

  // Reads the identifiers and the first section, appending its entries to the list.
  // False without a stream, or when the header or the section is not wholly in the stream;
  // then no entry is added.
  bool LoadFromStream(TStream* stream);

  // Appends the entries of a section held in memory. Entries whose value is not wholly in
  // the section, and values of types whose size cannot be known, are skipped. False when
  // the section is too short to hold its size and count.
  bool ParseSection(std::span<const uint8_t> section);

  // Hands each entry of type VT_I2, VT_I4, VT_BSTR, VT_LPSTR, VT_BOOL or VT_FILETIME to the
  // callback, in list order. A file time is handed over as days since 1899-12-30 (UTC).
  void EnumProperties(int32_t userArg, const TPropertyCallback& callback) const;

  // The OS version field written in the header: the running kernel's major version in the
  // low byte, its minor version in the next, 2 in the high word.
  static uint32_t OsVersionField();

 private:
  void AddRaw(uint32_t propID, uint32_t varType, std::vector<uint8_t> data);

  TGuid fFormatID;
  TGuid fClassID;
  std::vector<TPropertyEntry> fProperties;
};

}  // namespace nv
