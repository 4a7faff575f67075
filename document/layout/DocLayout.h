// The layout of a document file in one place: the names of its storages and streams, the
// indexed names PROJECT<n> and NODE<n>, and what the ENCRYPTED and PASSWORD texts mean.
// The two stored values (integers and counted texts) are TValueCursor's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nv::layout {

inline constexpr char kEncrypted[] = "ENCRYPTED";
inline constexpr char kPassword[] = "PASSWORD";
inline constexpr char kProjects[] = "PROJECTS";
inline constexpr char kData[] = "DATA";
inline constexpr char kProjectPrefix[] = "PROJECT";
inline constexpr char kNodePrefix[] = "NODE";
// The summary-information stream: character 5, then "SummaryInformation".
inline constexpr std::u16string_view kSummaryStream = u"\x05SummaryInformation";

// What ENCRYPTED holds.
inline constexpr char kTrue[] = "TRUE";
inline constexpr char kFalse[] = "FALSE";

// "PROJECT<index>" and "NODE<index>", the index in decimal without leading zeros.
std::string ProjectName(int32_t index);
std::string NodeName(int32_t index);

// True when the element name `name` is `ascii`, letters in any case, as the format compares.
bool SameName(std::u16string_view name, std::string_view ascii);

// The index n of an element named `prefix` followed by n in decimal without leading zeros,
// letters in any case; -1 for any other name.
int32_t IndexedName(std::u16string_view name, std::string_view prefix);

enum class TFlagText {
  True,   // "TRUE" in any letter case: the document is encrypted
  False,  // "FALSE" in any letter case
  Other,  // anything else, which reads as unencrypted
};
TFlagText ParseFlag(std::string_view text);

// A pass-phrase digest as PASSWORD stores it: 32 upper-case hexadecimal digits.
bool IsDigestText(std::string_view text);

}  // namespace nv::layout
