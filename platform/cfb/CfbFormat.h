// Constants of the Compound File Binary format: header layout, special sector ids,
// directory entry layout and the limits that the format sets.
#pragma once

#include <cstdint>

namespace nv::cfb {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The highest id an ordinary sector can have; the ids above it are markers or reserved and must
// never be turned into a file offset.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
// Same value as kFreeSect but a different id space: this one stands for a missing directory entry,
// not a sector.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMaxRegSid = 0xFFFFFFFA;

constexpr uint16_t kMinorVersion = 0x003E;
constexpr uint16_t kMajorVersion3 = 3;
constexpr uint16_t kMajorVersion4 = 4;
constexpr uint16_t kByteOrder = 0xFFFE;
constexpr uint16_t kSectorShift3 = 9;     // 512-byte sectors
constexpr uint16_t kSectorShift4 = 12;    // 4096-byte sectors
constexpr uint16_t kMiniSectorShift = 6;  // 64-byte mini sectors
constexpr uint32_t kMiniSectorSize = 64;
// A stream of 4095 bytes lives in mini sectors, one of exactly 4096 in regular sectors.
constexpr uint32_t kMiniStreamCutoff = 4096;
// These 4-byte entries start at 0x4C and fill the header: 76 + 109 * 4 = 512.
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kHeaderSize = 512;
constexpr uint32_t kDirEntrySize = 128;
constexpr uint32_t kMaxNameUnits = 31;  // UTF-16 code units without the terminator

// Header field offsets.
namespace header {
// Inside this namespace the name hides the outer kSignature: here it is an offset, there the bytes
// themselves. The same holds for the other repeated names.
constexpr uint32_t kSignature = 0x00;
constexpr uint32_t kClsid = 0x08;
constexpr uint32_t kMinorVersion = 0x18;
constexpr uint32_t kMajorVersion = 0x1A;
constexpr uint32_t kByteOrder = 0x1C;
constexpr uint32_t kSectorShift = 0x1E;
constexpr uint32_t kMiniSectorShift = 0x20;
constexpr uint32_t kNumDirSectors = 0x28;
constexpr uint32_t kNumFatSectors = 0x2C;
constexpr uint32_t kDirStart = 0x30;
constexpr uint32_t kTransaction = 0x34;
constexpr uint32_t kMiniCutoff = 0x38;
constexpr uint32_t kMiniFatStart = 0x3C;
constexpr uint32_t kNumMiniFatSectors = 0x40;
constexpr uint32_t kDifatStart = 0x44;
constexpr uint32_t kNumDifatSectors = 0x48;
constexpr uint32_t kDifat = 0x4C;
}  // namespace header

// Directory entry field offsets.
namespace dirent {
constexpr uint32_t kName = 0x00;
// Counts bytes and includes the terminator, so "DATA" gives (4 + 1) * 2 = 10. The name field
// before it has room for 32 units, hence the limit of 31.
constexpr uint32_t kNameLength = 0x40;
constexpr uint32_t kType = 0x42;
constexpr uint32_t kColor = 0x43;
constexpr uint32_t kLeft = 0x44;
constexpr uint32_t kRight = 0x48;
constexpr uint32_t kChild = 0x4C;
constexpr uint32_t kClsid = 0x50;
constexpr uint32_t kStateBits = 0x60;
constexpr uint32_t kCreated = 0x64;
constexpr uint32_t kModified = 0x6C;
constexpr uint32_t kStart = 0x74;
// An 8-byte field that ends the entry: 0x78 + 8 = 128.
constexpr uint32_t kSize = 0x78;
}  // namespace dirent

constexpr uint8_t kTypeUnused = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

}  // namespace nv::cfb
