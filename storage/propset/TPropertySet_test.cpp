/*
 * Tests the property-set codec at byte level in both directions. The writing tests save a set to
 * memory and check fields at fixed positions: the header takes 48 bytes, so the section size is at
 * 48, the count at 52 and the first pair at 56. The reading tests build sections by hand with
 * Section and StreamWithSection, so they can hold layouts the writer would not produce, and look
 * at the result through Properties or the enumeration callback. Other tests feed cut or altered
 * streams and a stream that refuses writes, to pin down the failure rules.
 */
#include "storage/propset/TPropertySet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <tuple>

namespace nv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<uint8_t>;

// In memory the first three fields are reversed: 04 03 02 01, 06 05, 08 07, then 9 to 16 in order.
const TPropertySet::TGuid kClass =
    TPropertySet::MakeGuid(0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16});
const TPropertySet::TGuid kFormat = TPropertySet::MakeGuid(
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9});

// Separate from the codec's own helpers, so a byte-order mistake there shows up as a mismatch
// here.
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A stream holding a header that points at `section`, placed at `sectionOffset`.
TMemoryStream StreamWithSection(const Bytes& section, uint32_t sectionOffset = 48) {
  Bytes b = {0xFE, 0xFF, 0, 0};
  // A fixed OS field is enough, as loading does not look at it.
  Put32(b, 0x00020006);
  b.insert(b.end(), kClass.begin(), kClass.end());
  Put32(b, 1);
  b.insert(b.end(), kFormat.begin(), kFormat.end());
  Put32(b, sectionOffset);
  // Fills the gap between header and section with zeros. An offset of 48 or less adds nothing, and
  // the section then follows the header directly.
  b.resize(std::max<size_t>(b.size(), sectionOffset), 0);
  b.insert(b.end(), section.begin(), section.end());
  return TMemoryStream(std::move(b));
}

// A section from (identifier, offset) pairs and the bytes after the table, its size
// field taken from `size` or, when 0, the real length.
Bytes Section(std::vector<std::pair<uint32_t, uint32_t>> pairs, const Bytes& values,
              uint32_t count = UINT32_MAX, uint32_t size = 0) {
  Bytes b;
  Put32(b, 0);
  // UINT32_MAX is the default and means the real number of pairs.
  Put32(b, count == UINT32_MAX ? static_cast<uint32_t>(pairs.size()) : count);
  for (auto [id, off] : pairs) {
    Put32(b, id);
    Put32(b, off);
  }
  b.insert(b.end(), values.begin(), values.end());
  // The size includes the 8-byte head and the table. Pair offsets count from the same start, so
  // with one pair the values begin at 8 + 8 = 16.
  const uint32_t real = static_cast<uint32_t>(b.size());
  b[0] = static_cast<uint8_t>(size ? size : real);
  b[1] = static_cast<uint8_t>((size ? size : real) >> 8);
  b[2] = static_cast<uint8_t>((size ? size : real) >> 16);
  b[3] = static_cast<uint8_t>((size ? size : real) >> 24);
  return b;
}

Bytes Saved(const TPropertySet& set) {
  TMemoryStream s;
  EXPECT_TRUE(set.SaveToStream(&s));
  return s.Bytes();
}

struct Seen {
  uint32_t type;
  uint32_t id;
  int32_t arg;
  TPropertyValue value;
  // Compares the variant's alternative as well as its value, so an integer 1 does not equal a
  // boolean true.
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Enumerate(const TPropertySet& set, int32_t arg = 7) {
  std::vector<Seen> seen;
  // The argument is recorded with each call, which lets the tests see that the caller's value, 7
  // by default, is passed through.
  set.EnumProperties(arg, [&](uint32_t type, uint32_t id, int32_t a, const TPropertyValue& v) {
    seen.push_back({type, id, a, v});
  });
  return seen;
}

// GoogleTest finds this by the argument's type and uses it in failure messages. It prints which
// alternative the value holds, not the value itself.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{type " << s.type << ", id " << s.id << ", arg " << s.arg << ", value#" << s.value.index()
      << "}";
}

// Takes the stream by value because loading moves its position. The set starts with zero
// identifiers, so what it holds afterwards came from the stream.
TPropertySet Loaded(TMemoryStream stream) {
  TPropertySet set({}, {});
  EXPECT_TRUE(set.LoadFromStream(&stream));
  return set;
}

// --- Writing -------------------------------------------------------------------------------

TEST(PropertySetSave, EmptySetIsHeaderSectionListAndEmptySection) {
  const Bytes b = Saved(TPropertySet(kClass, kFormat));
  // 48 bytes of header and section list, plus 8 for a section with only its size and count.
  ASSERT_EQ(b.size(), 56u);
  EXPECT_THAT(Bytes(b.begin(), b.begin() + 4), ElementsAre(0xFE, 0xFF, 0, 0));
  EXPECT_EQ(Get32(b, 4), TPropertySet::OsVersionField());
  EXPECT_THAT(Bytes(b.begin() + 8, b.begin() + 24), ElementsAreArray(kClass));
  EXPECT_EQ(Get32(b, 24), 1u);
  EXPECT_THAT(Bytes(b.begin() + 28, b.begin() + 44), ElementsAreArray(kFormat));
  EXPECT_EQ(Get32(b, 44), 48u);
  EXPECT_EQ(Get32(b, 48), 8u);
  EXPECT_EQ(Get32(b, 52), 0u);
}

TEST(PropertySetSave, OsVersionFieldCarriesTheKernelVersionAndTwo) {
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  char* rest = nullptr;
  const unsigned long major = std::strtoul(name.release, &rest, 10);
  const unsigned long minor = std::strtoul(rest + 1, nullptr, 10);
  // A kernel 6.8 gives 0x00020806: major in the low byte, minor in the next, 2 in the high word.
  EXPECT_EQ(TPropertySet::OsVersionField(), (2u << 16) | (minor << 8) | major);
}

TEST(PropertySetSave, OneShortTextMakesA28ByteSection) {
  TPropertySet set(kClass, kFormat);
  set.AddString("abc", 2);
  const Bytes b = Saved(set);
  // Size 28 is 8 for the head, 8 for one pair, 4 for the type and 8 for the value. Then come count
  // 1, identifier 2, offset 16, type 30 and text count 4, which includes the zero byte.
  EXPECT_THAT(Bytes(b.begin() + 48, b.end()),
              ElementsAre(28, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0, 30, 0, 0, 0, 4, 0, 0, 0,
                          'a', 'b', 'c', 0));
}

TEST(PropertySetSave, ValueBytesByType) {
  struct Case {
    const char* name;
    std::function<void(TPropertySet&)> add;
    uint32_t type;
    Bytes value;  // as stored after the type, padding included
  };
  // Small integers and booleans fill four bytes by sign extension, while texts are padded with
  // zeros that their count leaves out: "hello" has count 6 but takes 4 + 8 bytes. The integer
  // -0x12345678 is 0xEDCBA988, stored lowest byte first.
  const std::vector<Case> cases = {
      {"small int -2", [](auto& s) { s.AddSmallInt(-2, 1); }, VT_I2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"small int 1252", [](auto& s) { s.AddSmallInt(1252, 1); }, VT_I2, {0xE4, 0x04, 0, 0}},
      {"integer", [](auto& s) { s.AddInteger(-0x12345678, 1); }, VT_I4, {0x88, 0xA9, 0xCB, 0xED}},
      {"true", [](auto& s) { s.AddBoolean(true, 1); }, VT_BOOL, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"false", [](auto& s) { s.AddBoolean(false, 1); }, VT_BOOL, {0, 0, 0, 0}},
      {"empty text", [](auto& s) { s.AddString("", 1); }, VT_LPSTR, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"terminated text",
       [](auto& s) { s.AddString(std::string_view("ab\0", 3), 1); },
       VT_LPSTR,
       {3, 0, 0, 0, 'a', 'b', 0, 0}},
      {"five letters, padded",
       [](auto& s) { s.AddText("hello", VT_BSTR, 1); },
       VT_BSTR,
       {6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
      {"8-bit bytes",
       [](auto& s) { s.AddString("\xE9\x80", 1); },
       VT_LPSTR,
       {3, 0, 0, 0, 0xE9, 0x80, 0, 0}},
      {"file time",
       [](auto& s) {
         s.AddFileTime({1, 2, 3, 4, 5, 6, 7, 8}, 1);
       },
       VT_FILETIME,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"class id", [](auto& s) { s.AddClassID(kClass, 1); }, VT_CLSID,
       Bytes(kClass.begin(), kClass.end())},
      {"scalar of any type", [](auto& s) { s.AddScalar(5, VT_ERROR, 1); }, VT_ERROR, {5, 0, 0, 0}},
      {"type only", [](auto& s) { s.AddTypeOnly(1, VT_EMPTY); }, VT_EMPTY, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPropertySet set(kClass, kFormat);
    c.add(set);
    const Bytes b = Saved(set);
    // 16 is the section head with one pair, 4 the type field. A value of 4 bytes thus gives 72 in
    // all.
    ASSERT_EQ(b.size(), 48u + 16 + 4 + c.value.size());
    EXPECT_EQ(Get32(b, 48), 16 + 4 + c.value.size());
    EXPECT_EQ(Get32(b, 60), 16u);
    EXPECT_EQ(Get32(b, 64), c.type);
    // The value follows the type, which sits at 48 + 16 = 64.
    EXPECT_EQ(Bytes(b.begin() + 68, b.end()), c.value);
  }
}

TEST(PropertySetSave, ValuesStartOnFourByteBoundariesInListOrder) {
  TPropertySet set(kClass, kFormat);
  set.AddString("x", 5);        // 4 + 4 + 2 -> padded to 12
  set.AddSmallInt(3, 1);        // 4 + 4
  set.AddString("abcdefg", 2);  // 4 + 4 + 8
  set.AddInteger(9, 5);         // repeated identifier kept
  const Bytes b = Saved(set);
  const size_t s = 48;
  EXPECT_EQ(Get32(b, s + 4), 4u);
  // Four pairs after the 8-byte head, so the first value is at 40. The others follow at 52, 60 and
  // 76, and the section ends at 84.
  const uint32_t table = 8 + 4 * 8;
  EXPECT_EQ(Get32(b, s + 8), 5u);
  EXPECT_EQ(Get32(b, s + 12), table);
  EXPECT_EQ(Get32(b, s + 20), table + 12);
  EXPECT_EQ(Get32(b, s + 28), table + 20);
  EXPECT_EQ(Get32(b, s + 32), 5u);
  EXPECT_EQ(Get32(b, s + 36), table + 36);
  EXPECT_EQ(Get32(b, s), table + 44);
  EXPECT_EQ(b.size(), s + table + 44);
}

TEST(PropertySetSave, TypeWithoutItsValueIsLeftOut) {
  TPropertySet set(kClass, kFormat);
  // A VT_I4 without bytes cannot be written, whereas VT_NULL below is complete without any; so two
  // of the three entries remain.
  set.AddTypeOnly(4, VT_I4);
  set.AddString("a", 2);
  set.AddTypeOnly(5, VT_NULL);
  const Bytes b = Saved(set);
  EXPECT_EQ(Get32(b, 52), 2u);
  EXPECT_EQ(Get32(b, 56), 2u);
  // Second pair's identifier: the table closes up, and no empty slot is left for the dropped
  // entry.
  EXPECT_EQ(Get32(b, 64), 5u);
  const TPropertySet back = Loaded(TMemoryStream(b));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Properties()[1].VarType, VT_NULL);
}

TEST(PropertySetSave, ReplacesWhatTheStreamHeld) {
  TMemoryStream s(Bytes(500, 0xAA));
  // Neither the old length nor the old position may matter: the result must be the bare 56 bytes,
  // not 500 or something starting at 300.
  s.SetPosition(300);
  ASSERT_TRUE(TPropertySet(kClass, kFormat).SaveToStream(&s));
  EXPECT_EQ(s.Bytes().size(), 56u);
}

TEST(PropertySetSave, AfterClearAnEmptySectionIsWritten) {
  TPropertySet set(kClass, kFormat);
  set.AddString("abc", 2);
  set.AddInteger(1, 3);
  // Only the entries go; the identifiers are still written.
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(Saved(set).size(), 56u);
}

TEST(PropertySetSave, WithoutAStreamBothDirectionsFail) {
  TPropertySet set(kClass, kFormat);
  EXPECT_FALSE(set.SaveToStream(nullptr));
  EXPECT_FALSE(set.LoadFromStream(nullptr));
}

// A stream that accepts only so many bytes, then reports errors.
class TFailingStream final : public TStream {
 public:
  explicit TFailingStream(int32_t room) : fRoom(room) {}
  int32_t Read(void* b, int32_t n) override { return fInner.Read(b, n); }
  int32_t Write(const void* b, int32_t n) override {
    // A write that does not fit is refused whole, and nothing of it reaches the inner stream.
    if (n > fRoom) return -1;
    fRoom -= n;
    return fInner.Write(b, n);
  }
  int32_t Seek(int32_t o, int origin) override { return fInner.Seek(o, origin); }
  void SetSize(int32_t n) override { fInner.SetSize(n); }

 private:
  TMemoryStream fInner;
  int32_t fRoom;
};

TEST(PropertySetSave, AFailedWriteThrowsAWriteError) {
  TPropertySet set(kClass, kFormat);
  set.AddString("abc", 2);
  // The set needs 48 + 28 = 76 bytes. Rooms 0 and 20 fail on the header, 48 and 60 accept it and
  // fail on the section.
  for (int32_t room : {0, 20, 48, 60}) {
    SCOPED_TRACE(room);
    TFailingStream s(room);
    EXPECT_THROW(set.SaveToStream(&s), EWriteError);
  }
}

// --- Reading -------------------------------------------------------------------------------

TEST(PropertySetLoad, RoundTripGivesEveryValueBack) {
  TPropertySet set(kClass, kFormat);
  set.AddSmallInt(-2, 1);
  // Uses identifier 1 a second time; both entries must survive, in this order.
  set.AddSmallInt(1252, 1);
  set.AddString("Title", 2);
  set.AddText("wide?", VT_BSTR, 3);
  set.AddString("", 4);
  set.AddInteger(-7, 14);
  set.AddBoolean(true, 20);
  set.AddBoolean(false, 21);
  set.AddFileTime({0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01}, 12);
  set.AddClassID(kClass, 30);
  set.AddTypeOnly(31, VT_EMPTY);

  TPropertySet back({}, {});
  TMemoryStream s(Saved(set));
  ASSERT_TRUE(back.LoadFromStream(&s));
  EXPECT_EQ(back.ClassID(), kClass);
  EXPECT_EQ(back.FormatID(), kFormat);
  ASSERT_EQ(back.Count(), set.Count());
  // Compares the stored bytes themselves, which also covers the types the callback never receives.
  for (int i = 0; i < set.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Properties()[i].VarType, set.Properties()[i].VarType);
    EXPECT_EQ(back.Properties()[i].PropID, set.Properties()[i].PropID);
    EXPECT_EQ(back.Properties()[i].Data, set.Properties()[i].Data);
  }
  const auto seen = Enumerate(back);
  ASSERT_EQ(seen.size(), 9u);  // the class id and the empty value are not handed over
  EXPECT_EQ(seen[0], (Seen{VT_I2, 1, 7, int32_t{-2}}));
  EXPECT_EQ(seen[1], (Seen{VT_I2, 1, 7, int32_t{1252}}));
  EXPECT_EQ(seen[2], (Seen{VT_LPSTR, 2, 7, std::string("Title")}));
  EXPECT_EQ(seen[3], (Seen{VT_BSTR, 3, 7, std::string("wide?")}));
  EXPECT_EQ(seen[4], (Seen{VT_LPSTR, 4, 7, std::string()}));
  EXPECT_EQ(seen[5], (Seen{VT_I4, 14, 7, int32_t{-7}}));
  EXPECT_EQ(seen[6], (Seen{VT_BOOL, 20, 7, true}));
  EXPECT_EQ(seen[7], (Seen{VT_BOOL, 21, 7, false}));
  EXPECT_EQ(seen[8].type, VT_FILETIME);
  // Only the kind of value is checked here; the conversion to days has its own test.
  EXPECT_TRUE(std::holds_alternative<double>(seen[8].value));
}

TEST(PropertySetLoad, FileTimeIsHandedOverAsDaysSince1899) {
  struct Case {
    uint64_t ticks;
    double days;
  };
  // 94353120000000000 ticks are exactly 109205 days, the distance between the two epochs, so the
  // result is 0. The added 432000000000 ticks are half a day.
  for (const Case c : {Case{94353120000000000ull, 0.0},       // 1899-12-30
                       Case{125911584000000000ull, 36526.0},  // 2000-01-01
                       Case{125911584000000000ull + 432000000000ull, 36526.5}}) {
    TPropertySet set(kClass, kFormat);
    TPropertySet::TFileTime ft;
    // Lowest byte first, the order in which EnumProperties puts the two halves together.
    for (int i = 0; i < 8; ++i) ft[i] = static_cast<uint8_t>(c.ticks >> (8 * i));
    set.AddFileTime(ft, 12);
    // The set is enumerated without being saved, so only the conversion is under test.
    const auto seen = Enumerate(set);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(seen[0].value), c.days);
  }
}

TEST(PropertySetLoad, StoredValuesReadAsTheCodecDefines) {
  struct Case {
    const char* name;
    uint32_t type;
    Bytes value;
    TPropertyValue expected;
  };
  // Inputs the writer would not produce itself: a text with count 0, a zero inside the counted
  // bytes, a missing terminator, a missing or non-zero padding. In the unterminated case count 3
  // means two characters, so 'z' is dropped.
  const std::vector<Case> cases = {
      {"text count 0", VT_LPSTR, {0, 0, 0, 0}, std::string()},
      {"text count 1", VT_LPSTR, {1, 0, 0, 0, 0, 0, 0, 0}, std::string()},
      {"text stops at the first zero",
       VT_LPSTR,
       {5, 0, 0, 0, 'a', 0, 'b', 'c', 0},
       std::string("a")},
      {"unterminated last byte is not text",
       VT_BSTR,
       {3, 0, 0, 0, 'x', 'y', 'z'},
       std::string("xy")},
      {"small int without padding", VT_I2, {0xFE, 0xFF}, int32_t{-2}},
      {"small int ignores padding", VT_I2, {0x05, 0x00, 0xAB, 0xCD}, int32_t{5}},
      {"bool 0xFFFF", VT_BOOL, {0xFF, 0xFF, 0, 0}, true},
      {"bool 1 is false", VT_BOOL, {1, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes values;
    Put32(values, c.type);
    values.insert(values.end(), c.value.begin(), c.value.end());
    // One pair, so the type field is at 16 and the value at 20 within the section.
    const TPropertySet set = Loaded(StreamWithSection(Section({{2, 16}}, values)));
    const auto seen = Enumerate(set);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{c.type, 2, 7, c.expected}));
  }
}

TEST(PropertySetLoad, OtherTypesKeepTheirBytesWhenTheirSizeIsKnown) {
  struct Case {
    const char* name;
    uint32_t type;
    Bytes stored;  // after the type
    size_t kept;   // bytes kept; SIZE_MAX when the entry is dropped
  };
  // The kept length includes the count field but no padding: wide text 4 + 2 * 3 = 10, blob 4 + 2
  // = 6, clipboard data 4 + 6 = 10. Types without a known size, and a blob whose count of 200 runs
  // past the section, lose the whole entry.
  const std::vector<Case> cases = {
      {"empty", VT_EMPTY, {}, 0},
      {"null", VT_NULL, {}, 0},
      {"one byte", VT_UI1, {7, 0, 0, 0}, 1},
      {"double", VT_R8, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
      {"wide text", VT_LPWSTR, {3, 0, 0, 0, 'h', 0, 'i', 0, 0, 0, 0, 0}, 10},
      {"blob", VT_BLOB, {2, 0, 0, 0, 9, 9, 0, 0}, 6},
      {"clipboard data", VT_CF, {6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}, 10},
      {"vector", 0x1000 | VT_I4, {1, 0, 0, 0, 5, 0, 0, 0}, SIZE_MAX},
      {"variant", 12, {3, 0, 0, 0, 5, 0, 0, 0}, SIZE_MAX},
      {"number unknown to the format", 0x77, {1, 2, 3, 4}, SIZE_MAX},
      {"blob longer than the section", VT_BLOB, {200, 0, 0, 0, 1, 2}, SIZE_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes values;
    Put32(values, c.type);
    values.insert(values.end(), c.stored.begin(), c.stored.end());
    const TPropertySet set = Loaded(StreamWithSection(Section({{9, 16}}, values)));
    // Holds for kept and dropped entries alike, because the callback is not called for any of
    // these types.
    EXPECT_TRUE(Enumerate(set).empty());
    if (c.kept == SIZE_MAX) {
      EXPECT_EQ(set.Count(), 0);
      continue;
    }
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Properties()[0].VarType, c.type);
    EXPECT_EQ(set.Properties()[0].Data, Bytes(c.stored.begin(), c.stored.begin() + c.kept));
    // Saved again, the value comes back byte for byte, padded to four.
    const Bytes again = Saved(set);
    EXPECT_EQ(Get32(again, 64), c.type);
    Bytes padded(c.stored.begin(), c.stored.begin() + c.kept);
    // Applies the writer's rounding: 10 kept bytes come back as 12, 1 as 4, and 0 stays 0.
    padded.resize((padded.size() + 3) & ~size_t{3}, 0);
    EXPECT_EQ(Bytes(again.begin() + 68, again.end()), padded);
  }
}

TEST(PropertySetLoad, EntriesPointingOutsideTheSectionAreSkipped) {
  Bytes values;
  Put32(values, VT_I4);  // at 8 + 8 * 5 = 48
  Put32(values, 42);
  Put32(values, VT_LPSTR);  // at 56: a text whose count runs past the end
  Put32(values, 100);
  values.insert(values.end(), {'a', 'b', 'c', 0});
  Put32(values, VT_I4);  // at 68: a value cut off by the section's end
  values.push_back(1);
  // The section is 73 bytes long. Offset 0xFFFFFFF0 lies far outside, and at 71 only two bytes are
  // left, too few for a type field. At 68 the type can be read but just one of the four value
  // bytes follows.
  const Bytes section = Section({{1, 48}, {2, 56}, {3, 0xFFFFFFF0}, {4, 68}, {5, 71}}, values);
  const TPropertySet set = Loaded(StreamWithSection(section));
  // One bad entry does not stop the others: the first is kept although four unusable ones come
  // after it.
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Properties()[0].PropID, 1u);
}

TEST(PropertySetLoad, ValuesAreFoundByTheirOffsetAlone) {
  // Two pairs make a 24-byte table, so the values are at 24 and 32. Identifier 1 points at the
  // later one and must get 22.
  Bytes values;
  Put32(values, VT_I4);  // at 24
  Put32(values, 11);
  Put32(values, VT_I4);  // at 32
  Put32(values, 22);
  // Both pairs in reverse order, the second pair pointing into the table itself.
  const TPropertySet set = Loaded(StreamWithSection(Section({{1, 32}, {2, 24}}, values)));
  const auto seen = Enumerate(set);
  // The list follows the order of the pairs, not the order of the values in the section.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Seen{VT_I4, 1, 7, int32_t{22}}));
  EXPECT_EQ(seen[1], (Seen{VT_I4, 2, 7, int32_t{11}}));
}

TEST(PropertySetLoad, CountLargerThanTheTableReadsOnlyThePairsThatFit) {
  Bytes values;
  Put32(values, VT_I4);
  Put32(values, 5);
  const TPropertySet set = Loaded(StreamWithSection(Section({{3, 16}}, values, 0xFFFFFFFF)));
  // The value bytes read as a second pair point at no known type; only the real entry stays.
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.Properties()[0].PropID, 3u);
}

TEST(PropertySetLoad, SectionAfterAGapIsFoundByItsOffset) {
  // The section starts at 80 after 32 zero bytes, yet the pair still says 16, since pair offsets
  // count from the section and not from the stream.
  TPropertySet set =
      Loaded(StreamWithSection(Section({{2, 16}}, {30, 0, 0, 0, 2, 0, 0, 0, 'q', 0}), 80));
  EXPECT_EQ(Enumerate(set), (std::vector<Seen>{{VT_LPSTR, 2, 7, std::string("q")}}));
}

TEST(PropertySetLoad, BrokenStreamsFailAndAddNothing) {
  // A valid stream of 76 bytes, from which the broken ones below are derived by cutting or by
  // changing one field.
  const Bytes good = Saved([] {
    TPropertySet s(kClass, kFormat);
    s.AddString("abc", 2);
    return s;
  }());
  struct Case {
    const char* name;
    Bytes bytes;
    // True once the 48-byte header could be read. The identifiers are taken at that point, so they
    // change even though the load then fails.
    bool identifiersRead;
  };
  // Overwrites one 32-bit field in a copy of the good stream: position 44 is the section offset,
  // 48 the section size.
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // Each size case breaks one bound: the real section has 28 bytes, so 29 is one too many, and 7
  // is one less than the head needs. The size of 2 GiB must be refused before any memory is taken
  // for it.
  const std::vector<Case> cases = {
      {"empty stream", {}, false},
      {"shorter than header and section list", Bytes(good.begin(), good.begin() + 47), false},
      {"no section", Bytes(good.begin(), good.begin() + 48), true},
      {"section cut short", Bytes(good.begin(), good.end() - 1), true},
      {"section size beyond the stream", with(48, 29), true},
      {"section size of 2 GiB", with(48, 0x80000000), true},
      {"section size below its own head", with(48, 7), true},
      {"section size 0", with(48, 0), true},
      {"section offset beyond the stream", with(44, 1000), true},
      {"section offset negative as a signed number", with(44, 0xFFFFFFF0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPropertySet set(TPropertySet::TGuid{}, TPropertySet::TGuid{});
    // An entry from before the load, which must still be there alone afterwards: a failed load
    // neither adds nor clears.
    set.AddInteger(1, 99);
    TMemoryStream s(c.bytes);
    EXPECT_FALSE(set.LoadFromStream(&s));
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.Properties()[0].PropID, 99u);
    EXPECT_EQ(set.FormatID(), c.identifiersRead ? kFormat : TPropertySet::TGuid{});
  }
}

TEST(PropertySetLoad, AppendsToTheEntriesAlreadyThere) {
  TPropertySet source(kClass, kFormat);
  source.AddString("abc", 2);
  TPropertySet set({}, {});
  // Loading does not call Clear, so this entry stays first and the loaded one comes after it. A
  // caller who wants only the stream's entries has to clear the set beforehand.
  set.AddInteger(5, 14);
  TMemoryStream s(Saved(source));
  ASSERT_TRUE(set.LoadFromStream(&s));
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(set.Properties()[0].PropID, 14u);
  EXPECT_EQ(set.Properties()[1].PropID, 2u);
}

TEST(PropertySetLoad, ParseSectionNeedsSizeAndCount) {
  TPropertySet set(kClass, kFormat);
  EXPECT_FALSE(set.ParseSection({}));
  // One byte short of the 4-byte size and 4-byte count.
  const Bytes seven(7, 0);
  EXPECT_FALSE(set.ParseSection(seven));
  // The smallest section that parses: size 8 and count 0. It succeeds without adding an entry.
  const Bytes eight = {8, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(set.ParseSection(eight));
  EXPECT_EQ(set.Count(), 0);
}

}  // namespace
}  // namespace nv
