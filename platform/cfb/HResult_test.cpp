/*
 * Checks the message texts for a list of codes, with and without a file name: no placeholder may
 * be left over and a given name must come first. A second test fixes the exact wording where two
 * kinds of damage, or the two ways of adding the name, must stay distinct.
 */
#include "platform/cfb/HResult.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// The last value has no text of its own and so takes the path that prints the number.
constexpr HRESULT kCodes[] = {
    S_OK,
    E_FAIL,
    E_OUTOFMEMORY,
    STG_E_INVALIDFUNCTION,
    STG_E_FILENOTFOUND,
    STG_E_PATHNOTFOUND,
    STG_E_ACCESSDENIED,
    STG_E_READFAULT,
    STG_E_WRITEFAULT,
    STG_E_SHAREVIOLATION,
    STG_E_LOCKVIOLATION,
    STG_E_FILEALREADYEXISTS,
    STG_E_MEDIUMFULL,
    STG_E_INVALIDHEADER,
    STG_E_INVALIDNAME,
    STG_E_INVALIDFLAG,
    STG_E_REVERTED,
    STG_E_OLDFORMAT,
    STG_E_OLDDLL,
    STG_E_DOCFILECORRUPT,
    NV_E_TRUNCATED,
    static_cast<HRESULT>(0x8003FFFFu),
};

TEST(SysErrorMessage, EveryTextIsFilledAndNamesTheFileWhenGivenOne) {
  for (HRESULT hr : kCodes) {
    SCOPED_TRACE(testing::Message() << std::hex << hr);
    const std::string plain = SysErrorMessage(hr);
    // The name holds a letter of two UTF-8 bytes, which must come through unchanged.
    const std::string named = SysErrorMessage(hr, "caf\xC3\xA9.nvd");
    EXPECT_EQ(plain.find('%'), std::string::npos) << plain;
    EXPECT_EQ(named.find('%'), std::string::npos) << named;
    EXPECT_EQ(named.rfind("caf\xC3\xA9.nvd", 0), 0u) << named;
    // Finds a full stop added to a sentence that already ends with one.
    EXPECT_EQ(plain.find(".."), std::string::npos) << plain;
  }
}

TEST(SysErrorMessage, DamageAndVersionsAreToldApart) {
  EXPECT_EQ(SysErrorMessage(STG_E_DOCFILECORRUPT, "a.nvd"),
            "a.nvd is damaged: its compound-file structure is corrupt.");
  EXPECT_EQ(SysErrorMessage(NV_E_TRUNCATED, "a.nvd"),
            "a.nvd is damaged: it is cut short, and ends before the data it holds.");
  EXPECT_EQ(SysErrorMessage(STG_E_OLDDLL, "a.nvd"),
            "a.nvd was produced with a newer version of storage.");
  EXPECT_EQ(SysErrorMessage(STG_E_DOCFILECORRUPT),
            "The file is damaged: its compound-file structure is corrupt.");
  EXPECT_EQ(SysErrorMessage(STG_E_ACCESSDENIED, "a.nvd"), "a.nvd: Access Denied.");
  EXPECT_EQ(SysErrorMessage(STG_E_ACCESSDENIED), "Access Denied.");
}

}  // namespace
}  // namespace nv
