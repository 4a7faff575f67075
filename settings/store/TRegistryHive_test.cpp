/*
 * Checks the hive in memory and in its text form. The first tests build hives by hand and look at
 * letter case, deletion, listing and refused paths; the later ones go through Serialize and Parse,
 * where a hive has to come back equal and damaged lines have to be counted without harming their
 * neighbours. A table of single lines pins down which spellings of a value are read and which are
 * skipped.
 */
#include "settings/store/TRegistryHive.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using namespace std::string_literals;

constexpr const char* kMain = "SOFTWARE\\Tarrowby\\Norvane";

TRegValue Dword(int32_t v) { return {TRegType::Dword, v, {}}; }
TRegValue Sz(std::string t) { return {TRegType::Sz, 0, std::move(t)}; }

TEST(RegistryHive, KeysAndValuesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  TRegistryHive hive;
  ASSERT_TRUE(hive.Set(kMain, "Memo Font", Sz("Arial")));
  // The same key and value in other letter case: the data is replaced, while both names stay as
  // first written.
  ASSERT_TRUE(hive.Set("software\\TARROWBY\\norvane", "memo font", Sz("Courier")));
  ASSERT_NE(hive.Find("Software\\Tarrowby\\Norvane", "MEMO FONT"), nullptr);
  EXPECT_EQ(hive.Find(kMain, "Memo Font")->Text, "Courier");
  EXPECT_EQ(hive.Keys().find(kMain)->second.Name, kMain);
  EXPECT_EQ(hive.Keys().find(kMain)->second.Values.begin()->first, "Memo Font");
  EXPECT_TRUE(hive.KeyExists("SOFTWARE\\Tarrowby"));  // keys above are created too
}

TEST(RegistryHive, DeleteKeyTakesEverythingBelowItAndNothingBeside) {
  TRegistryHive hive;
  hive.Set("A\\Recent\\Files", "Item_0", Sz("x"));
  hive.Set("A\\Recent", "Use MRU List", Dword(1));
  // Shares its beginning with "A\Recent" but is a sibling, and has to survive.
  hive.Set("A\\Recent Extra", "Kept", Dword(2));
  hive.Set("A\\Recent\\Files\\Deeper", "Item", Sz("y"));
  EXPECT_TRUE(hive.DeleteKey("a\\recent\\files"));
  EXPECT_FALSE(hive.KeyExists("A\\Recent\\Files"));
  EXPECT_FALSE(hive.KeyExists("A\\Recent\\Files\\Deeper"));
  EXPECT_NE(hive.Find("A\\Recent", "Use MRU List"), nullptr);
  EXPECT_NE(hive.Find("A\\Recent Extra", "Kept"), nullptr);
  // A second deletion finds nothing and says so.
  EXPECT_FALSE(hive.DeleteKey("A\\Recent\\Files"));
}

TEST(RegistryHive, SubKeysAreTheDirectChildrenOnly) {
  TRegistryHive hive;
  hive.CreateKey("T\\TVToolbar");
  // "T\RTFTBar" is created on the way to Inner and is listed; Inner lies one level too deep.
  hive.CreateKey("T\\RTFTBar\\Inner");
  // "T2" begins with the same letter but is not below "T".
  hive.CreateKey("T2\\Other");
  EXPECT_EQ(hive.SubKeys("T"), (std::vector<std::string>{"RTFTBar", "TVToolbar"}));
}

TEST(RegistryHive, RefusesKeyPathsThatCannotBeStored) {
  TRegistryHive hive;
  // In turn: empty, a backslash in front, one at the end, an empty component, and a control
  // character.
  for (const char* bad : {"", "\\A", "A\\", "A\\\\B", "A\nB"}) {
    EXPECT_FALSE(hive.CreateKey(bad)) << bad;
    EXPECT_FALSE(hive.Set(bad, "v", Dword(1))) << bad;
  }
  // Refusal comes before anything is created, so "A\" does not leave an "A" behind.
  EXPECT_TRUE(hive.Keys().empty());
}

TEST(RegistryHive, TextFormRoundTripsEveryByteAndReadsAsWritten) {
  TRegistryHive hive;
  hive.Set(kMain, "Time Out Interval", Dword(-7));
  hive.Set(kMain, "Default Folder", Sz("/home/anne/Notes \"2026\"\\x"));
  // The s suffix keeps the zero byte, at which a plain C string would end. The 0xE9 is followed by
  // 0x7F and so is no valid UTF-8; both leave as \x escapes.
  hive.Set(kMain, "Odd", Sz("tab\there\nnew\r\0zero\xE9\x7F"s));
  hive.Set(kMain, "Unicode", Sz("caf\xC3\xA9 \xE6\x97\xA5"));
  hive.Set(kMain, "Min", Dword(INT32_MIN));
  // A key without values has to survive as well, by its header alone.
  hive.CreateKey("SOFTWARE\\Tarrowby\\Norvane\\Recent");
  const std::string text = hive.Serialize();
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Tarrowby\\Norvane]\n"), std::string::npos);
  EXPECT_NE(text.find("\"Time Out Interval\"=dword:-7\n"), std::string::npos);
  EXPECT_NE(text.find("\"Unicode\"=\"caf\xC3\xA9 \xE6\x97\xA5\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Odd\"=\"tab\\there\\nnew\\r\\x00zero\\xE9\\x7F\"\n"), std::string::npos);
  // Starts at -1 so that the 0 below proves that Parse wrote the count.
  int skipped = -1;
  // Equality covers the spelling of names as well as the data.
  EXPECT_EQ(TRegistryHive::Parse(text, &skipped), hive);
  EXPECT_EQ(skipped, 0);
}

struct LineCase {
  const char* name;
  const char* line;
  std::optional<TRegValue> value;  // none: the line is skipped
};

class RegistryHiveLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RegistryHiveLine, ReadsWhatItCanAndSkipsTheRest) {
  // The header is a good one, so a count of 1 can come from nothing but the line under test.
  const std::string text = std::string("[HKEY_CURRENT_USER\\K]\n") + GetParam().line + "\n";
  int skipped = -1;
  const auto hive = TRegistryHive::Parse(text, &skipped);
  const TRegValue* value = hive.Find("K", "v");
  if (GetParam().value) {
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, *GetParam().value);
    EXPECT_EQ(skipped, 0);
  } else {
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(skipped, 1);
  }
}

// The limits sit just past the range: 2147483648 is one above the largest int32_t, and 0x100000000
// needs 33 bits. The lambda names each case after its first field, for which GoogleTest wants
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryHiveLine,
    ::testing::Values(LineCase{"decimal", "\"v\"=dword:12", Dword(12)},
                      LineCase{"plus_sign", "\"v\"=dword:+12", Dword(12)},
                      LineCase{"hex", "\"v\"=dword:0x0000000A", Dword(10)},
                      LineCase{"hex_all_bits", "\"v\"=dword:0xFFFFFFFF", Dword(-1)},
                      LineCase{"type_in_capitals_blanks_around", "  \"v\" = DWORD:5 \r", Dword(5)},
                      LineCase{"text", "\"v\"=\"a;b=c\"", Sz("a;b=c")},
                      LineCase{"latin1_byte_kept", "\"v\"=\"caf\xE9\"", Sz("caf\xE9")},
                      LineCase{"other_type_kept", "\"v\"=hex(2):41,00",
                               TRegValue{TRegType::Other, 0, "hex(2):41,00"}},
                      LineCase{"too_large", "\"v\"=dword:2147483648", std::nullopt},
                      LineCase{"hex_too_long", "\"v\"=dword:0x100000000", std::nullopt},
                      LineCase{"not_a_number", "\"v\"=dword:ten", std::nullopt},
                      LineCase{"empty_number", "\"v\"=dword:", std::nullopt},
                      LineCase{"unterminated_text", "\"v\"=\"half", std::nullopt},
                      LineCase{"bad_escape", "\"v\"=\"a\\qb\"", std::nullopt},
                      LineCase{"short_hex_escape", "\"v\"=\"a\\x4\"", std::nullopt},
                      LineCase{"text_then_junk", "\"v\"=\"a\" b", std::nullopt},
                      LineCase{"no_equals", "\"v\" \"a\"", std::nullopt},
                      LineCase{"unquoted_name", "v=dword:1", std::nullopt},
                      LineCase{"bare_word", "\"v\"=yes", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryHive, ValuesUnderAnUnreadableHeaderAreSkippedNotMovedToAnotherKey) {
  // The second header names another root and the third lacks its ']', so "b" and "c" have no key
  // to go to. The last header spells the root in small letters and leads back to Good.
  const auto hive = TRegistryHive::Parse(
      "[HKEY_CURRENT_USER\\Good]\n\"a\"=dword:1\n"
      "[HKEY_LOCAL_MACHINE\\Other]\n\"b\"=dword:2\n"
      "[HKEY_CURRENT_USER\\Broken\n\"c\"=dword:3\n"
      "; a comment\n# another\n\n"
      "[hkey_current_user\\Good]\n\"d\"=dword:4\n");
  EXPECT_NE(hive.Find("Good", "a"), nullptr);
  EXPECT_NE(hive.Find("Good", "d"), nullptr);
  EXPECT_EQ(hive.Find("Good", "b"), nullptr);
  EXPECT_EQ(hive.Find("Good", "c"), nullptr);
  // Neither unreadable header left a key behind.
  EXPECT_EQ(hive.Keys().size(), 1u);
}

TEST(RegistryHive, TruncatedFileKeepsEverythingBeforeTheCut) {
  TRegistryHive hive;
  hive.Set(kMain, "Memo Font", Sz("Arial"));
  hive.Set(kMain, "Treeview Font", Sz("Courier New"));
  const std::string text = hive.Serialize();
  // Cuts after "Cou", inside the quoted text, so the last line has no closing quote. "Memo Font"
  // sorts before "Treeview Font" and therefore stands whole before the cut.
  const size_t cut = text.find("Courier") + 3;
  int skipped = 0;
  const auto read = TRegistryHive::Parse(text.substr(0, cut), &skipped);
  EXPECT_EQ(read.Find(kMain, "Memo Font")->Text, "Arial");
  EXPECT_EQ(read.Find(kMain, "Treeview Font"), nullptr);
  EXPECT_EQ(skipped, 1);
}

}  // namespace
}  // namespace nv
