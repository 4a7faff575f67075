#include "search/TTextMatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv::search {
namespace {

// The matched texts of `pattern` in `text`.
std::vector<std::string> Found(std::string_view pattern, std::string_view text,
                               TMatchOptions options = {}) {
  std::vector<std::string> out;
  for (const TTextMatch& m : TTextMatcher(pattern, options).FindAll(text))
    out.emplace_back(text.substr(m.start, m.length));
  return out;
}

using Texts = std::vector<std::string>;

TEST(CaseFolding, FoldsEveryCharacterFully) {
  EXPECT_EQ(FoldCase("Straße"), "strasse");
  EXPECT_EQ(FoldCase("STRASSE"), "strasse");
  EXPECT_EQ(FoldCase("ΣΟΦΟΣ σοφος"), "σοφοσ σοφοσ");
  EXPECT_EQ(FoldCase("İstanbul ISTANBUL"), "istanbul istanbul");
  EXPECT_EQ(FoldCase("ﬁle Ǆ"), "file ǆ");
  EXPECT_EQ(FoldCase("𐐀"), "𐐨");  // beyond the Basic Multilingual Plane
  EXPECT_EQ(FoldCase("a\xFF"
                     "B"),
            "a\xFF"
            "b");  // a stray byte stands for itself
}

TEST(TTextMatcher, IgnoresCaseByUnicodeFolding) {
  struct Case {
    const char* pattern;
    const char* text;
    Texts found;
  };
  const Case cases[] = {
      {"STRASSE", "Die Straße, die STRASSE", {"Straße", "STRASSE"}},
      {"straße", "Strasse", {"Strasse"}},
      {"ss", "Maß", {"ß"}},  // a whole folded character
      {"s", "Maß", {}},      // never half of one
      {"istanbul", "İstanbul", {"İstanbul"}},
      {"İSTANBUL", "istanbul", {"istanbul"}},
      {"λογος", "ΛΟΓΟΣ λογος", {"ΛΟΓΟΣ", "λογος"}},
      {"ΛΟΓΟΣ", "Λογοσ", {"Λογοσ"}},  // final and medial sigma fold alike
      {"Привет", "ПРИВЕТ мир", {"ПРИВЕТ"}},
      {"café", "CAFÉ", {"CAFÉ"}},
      {"aa", "aaaaa", {"aa", "aa"}},  // not overlapping
      {"", "anything", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    EXPECT_EQ(Found(c.pattern, c.text), c.found);
  }
}

TEST(TTextMatcher, OffsetsAreThoseOfTheSourceText) {
  // Characters whose folding is longer or shorter stand before the match.
  const std::string text = "ßİﬃ x STRASSE";
  const auto matches = TTextMatcher("strasse", {}).FindAll(text);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(text.substr(matches[0].start, matches[0].length), "STRASSE");
  EXPECT_EQ(matches[0].start, text.find("STRASSE"));
}

TEST(TTextMatcher, MatchesCaseWhenAsked) {
  const TMatchOptions exact{true, false};
  EXPECT_EQ(Found("Straße", "STRASSE Strasse Straße", exact), Texts{"Straße"});
  EXPECT_EQ(Found("note", "Note note NOTE", exact), Texts{"note"});
}

TEST(TTextMatcher, WholeWordsOnly) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matchCase;
    Texts found;
  };
  const Case cases[] = {
      {"note", "notes, a note, (note) keynote", false, {"note", "note"}},
      {"note", "a_note note_ note1 2note", false, {}},
      {"Note", "NOTE.", false, {"NOTE"}},
      {"über", "Müber ÜBER", false, {"ÜBER"}},            // a letter before it, then none
      {"cafe", "cafeé cafe\u0301 cafe", true, {"cafe"}},  // a combining mark is part of a word
      {"日本", "日本語 日本", true, {"日本"}},
      {"x-y", "ax-y x-y x-yz", true, {"x-y"}},
      {"note", "note", true, {"note"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    EXPECT_EQ(Found(c.pattern, c.text, {c.matchCase, true}), c.found);
  }
}

TEST(TTextMatcher, NextMatchFollowsARejectedOne) {
  // The first place is inside a word; the search goes on right after its start.
  EXPECT_EQ(Found("ab", "aab ab", {false, true}), Texts{"ab"});
  EXPECT_EQ(Found("aa", "aaa aa", {false, true}), Texts{"aa"});
}

}  // namespace
}  // namespace nv::search
