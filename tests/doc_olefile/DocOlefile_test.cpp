// A reader we did not write (olefile, through a small script) walks documents written by our
// writer and must rebuild the same tree as our reader.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "document/io/TDocWriter.h"
#include "platform/msgbox/TScriptedMessageBox.h"
#include "platform/testing/TTempFolder.h"

namespace nv {
namespace {

using testing::Numbered;

// Hex keeps NUL, CR, LF and high bytes visible on one line. The loop variable must be unsigned:
// 0xE9 as a signed char would shift to a negative index. An empty string gives just the two
// quotes.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + "\"";
}

// Runs the script on `file`; its standard output, or "exit <status>" on failure.
std::string Walk(const std::string& file) {
  // Error output is joined to standard output, so a script's error message shows up in the failed
  // comparison.
  const std::string command =
      std::string("/usr/bin/python3 '" NV_WALK_SCRIPT "' '") + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "cannot run the script";
  std::string out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  const int status = pclose(pipe);
  // The status is added after whatever was printed, so a failing run does not match even if its
  // listing was complete.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out += Numbered("exit ", WEXITSTATUS(status));
  }
  return out;
}

// Saving and loading share one encryption state and cipher. A test sets them before Save and must
// leave them unchanged until Expected has run, since Expected both loads and enciphers with them.
class OlefileTest : public ::testing::Test {
 protected:
  // Writes `tree` to a new file as the save flows do; returns its path.
  std::string Save(TDocTree& tree, const std::string& name) {
    const std::string path = (fDir / name).string();
    TDocIoContext context{tree, fState, fBlowfish, fBox, fProgress, {}, nullptr};
    // These checks record a failure and go on, because GoogleTest's ASSERT macros cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(StoreEncryptionFlag(path, fState, fBox));
    EXPECT_TRUE(SaveResources(context, path));
    return path;
  }

  // What the script should print for the tree our reader rebuilt from `path`: enciphered
  // texts enciphered again (equal texts encipher equally).
  std::string Expected(const std::string& path) {
    TDocTree tree;
    TDocIoContext context{tree, fState, fBlowfish, fBox, fProgress, {}, nullptr};
    EXPECT_EQ(LoadResources(context, path), TLoadResult::Loaded);
    auto stored = [&](const std::string& text) {
      return fState.chkEncrypt ? EncryptString(fBlowfish, fState, fBox, text) : text;
    };
    // An empty tree gives an empty string, which lets a test tell a failed load from a real
    // listing.
    if (tree.Count() == 0) return "";
    // The first line holds the project captions in plain form even when encryption is on.
    std::string out = Numbered("projects ", tree.Count());
    for (int i = 0; i < tree.Count(); ++i) out += std::string(" ") + Hex(tree.Child(i)->Caption());
    out += "\n";
    for (const TDocNode* node : tree.TreeOrder()) {
      out += std::to_string(node->Level()) + " ";
      // With encryption on, a project's caption is expected enciphered here, although the first
      // line has it plain. Item captions stay plain, while page lines are enciphered.
      out += node->IsProject() ? Hex(stored(node->Caption())) : Hex(node->Caption());
      // A node without a page prints " -", while a page without lines prints " []", so the two
      // cases stay distinct.
      if (const TPage* page = node->Page()) {
        out += " [";
        for (size_t i = 0; i < page->Lines().size(); ++i) {
          out += std::string(i ? "," : "") + Hex(stored(page->Lines()[i]));
        }
        out += "]\n";
      } else {
        out += " -\n";
      }
    }
    return out;
  }

  testing::TTempFolder fTemp{"nv-doc-olefile"};
  // Must stay below fTemp: members are initialised in the order of declaration, and this one reads
  // the folder's path.
  const std::filesystem::path fDir{fTemp.Path()};
  TEncryptionState fState;
  TBlowfish fBlowfish;
  TScriptedMessageBox fBox;
  TNoProgress fProgress;
};

// Pages read back as their text form, so the script's page strings end in CR LF.
void BuildSample(TDocTree& t) {
  TDocNode* work = t.AddProjectNode("Work");
  TDocNode* plan =
      t.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
  TDocNode* deep = t.AddItemNode("", plan, std::make_unique<TPage>(std::vector<std::string>{""}));
  t.AddItemNode("leaf", deep, std::make_unique<TPage>(std::vector<std::string>{"{\\rtf1 a}", "b"}));
  t.AddItemNode("no page", plan, nullptr);
  // Two siblings share a caption and differ only in their pages, so swapping or merging them shows
  // in the listing.
  t.AddItemNode("twin", work, std::make_unique<TPage>(std::vector<std::string>{"1"}));
  t.AddItemNode("twin", work,
                std::make_unique<TPage>(std::vector<std::string>{std::string(9000, 'q')}));
  t.AddProjectNode("");
  TDocNode* moved = t.AppendNode(nullptr, "caf\xE9",
                                 std::make_unique<TPage>(std::vector<std::string>{"dropped"}));
  // The length 8 is given because a string built from the bare literal would stop at the NUL,
  // after "nul".
  t.AddItemNode(std::string("nul\0byte", 8), moved, std::make_unique<TPage>());
}

TEST_F(OlefileTest, AgreesWithOurReader) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    // Set before Save, which reads it, and kept for Expected in the same round.
    fState.chkEncrypt = encrypted;
    fState.fPassword = encrypted ? "olefile" : "";
    TDocTree tree;
    BuildSample(tree);
    const std::string path = Save(tree, encrypted ? "enc.nvd" : "plain.nvd");

    const std::string expected = Expected(path);
    // Stops the round if our reader rebuilt nothing; otherwise two empty results would pass as
    // agreement.
    ASSERT_NE(expected, "");
    EXPECT_EQ(Walk(path), expected);
  }
}

TEST_F(OlefileTest, ReadsTheExampleAsWritten) {
  TDocTree tree;
  TDocNode* work = tree.AddProjectNode("Work");
  tree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));

  // The expected text is spelled out instead of coming from our reader, so an error shared by our
  // writer and reader cannot hide. "Work" is 576F726B at level 0, "Plan" is 506C616E at level 1,
  // and the page "x" reads 78 followed by 0D0A.
  EXPECT_EQ(Walk(Save(tree, "example.nvd")),
            "projects 1 \"576F726B\"\n0 \"576F726B\" -\n1 \"506C616E\" [\"780D0A\"]\n");
}

TEST_F(OlefileTest, AgreesOnAWideAndDeepTree) {
  TDocTree tree;
  // Each project gets 40 items, and these get 0 to 3 children by i % 4, 60 in all. That makes 101
  // nodes per project and 303 for the three.
  for (int p = 0; p < 3; ++p) {
    TDocNode* project = tree.AddProjectNode(Numbered("P", p));
    for (int i = 0; i < 40; ++i) {
      TDocNode* item = tree.AddItemNode(
          Numbered("i", i), project,
          std::make_unique<TPage>(std::vector<std::string>{std::to_string(i * p)}));
      for (int j = 0; j < i % 4; ++j) tree.AddItemNode("c", item, nullptr);
    }
  }
  TDocNode* node = tree.Child(2);
  // Each new node is the parent of the next, so d1 sits at level 1 under the last project and d200
  // at level 200. The whole tree then has 503 nodes.
  for (int level = 1; level <= 200; ++level) {
    node = tree.AddItemNode(Numbered("d", level), node, std::make_unique<TPage>());
  }
  const std::string path = Save(tree, "wide.nvd");

  EXPECT_EQ(Walk(path), Expected(path));
}

}  // namespace
}  // namespace nv
