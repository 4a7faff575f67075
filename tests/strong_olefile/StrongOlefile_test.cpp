// A reader we did not write (olefile) sees a strong document as an encrypted document of the
// legacy layout with no tree at all: the flag TRUE, a check value, two streams of its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "document/io/DocIoTestSupport.h"
#include "document/strong/StrongDocument.h"
#include "platform/testing/TTempFolder.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

// The script's standard output, or "exit <status>" after it on failure.
std::string View(const std::string& file) {
  const std::string command =
      std::string("/usr/bin/python3 '" NV_VIEW_SCRIPT "' '") + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run the script";
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out += "exit " + std::to_string(WEXITSTATUS(status));
  }
  return out;
}

TEST(StrongOlefile, SeesAnEncryptedDocumentWithoutATree) {
  const testing::TTempFolder dir("nv-strong-olefile");
  const std::string file = dir.File("strong.nvd");

  TDocTree tree;
  TDocNode* work = tree.AddProjectNode("Work");
  tree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
  TSummaryInformation summary;
  summary.SetTitle("Title");
  TEncryptionState unused;
  TBlowfish blowfish;
  TScriptedMessageBox box;
  TNoProgress progress;
  TDocIoContext io{tree, unused, blowfish, box, progress, {}, nullptr};
  const auto key = TStrongKey::Create("olefile", {1, 8192});
  ASSERT_TRUE(key);
  ASSERT_EQ(WriteStrongDocument(file, io, &summary, *key), "");

  const std::string seen = View(file);
  const std::regex expected(
      "stream ENCRYPTED 8\n"
      "stream PASSWORD 36\n"
      "stream SEALED [0-9]+\n"
      "stream STRONG 152\n"
      "ENCRYPTED = TRUE\n"
      "PASSWORD = [0-9A-F]{32}\n");
  EXPECT_TRUE(std::regex_match(seen, expected)) << seen;
}

}  // namespace
}  // namespace nv
