/*
 * Runs TRecoveryCopies over an in-memory file system, so that copies can be written, read back as
 * documents and cut short by simulated crashes. The fixture holds one small tree and one
 * encryption state; a test alters either, calls Write, and looks at the outcome through List, the
 * raw bytes or Load. The last test stands apart and checks only how the folder follows from the
 * environment.
 */
#include "document/save/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "document/strong/StrongDocument.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/MemoryFileSystem.h"

namespace nv {
namespace {

using testing::Dump;

class RecoveryCopyTest : public ::testing::Test {
 protected:
  static constexpr char kFolder[] = "/state/norvane/recovery";
  // The byte \xE9 is not valid UTF-8 here, so comparing the listed name also shows that the bytes
  // of a path come back unchanged.
  static constexpr char kDocument[] = "/docs/caf\xE9 notes.nvd";

  RecoveryCopyTest() {
    TDocNode* project = fTree.AddProjectNode("Hidden project");
    fTree.AddItemNode("Item caption", project,
                      std::make_unique<TPage>(std::vector<std::string>{"Secret page text"}));
  }

  TSaveResult Write(const std::string& document) {
    TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
    return fCopies.Write(document, {"", io, fState});
  }

  std::string Bytes(const std::string& path) {
    const std::vector<uint8_t> b = fFiles.Files().Contents(path);
    return {b.begin(), b.end()};
  }

  // The tree in `path`; a strong document under `passPhrase`.
  std::string Load(const std::string& path, const std::string& passPhrase) {
    // While this object lives, compound files are opened in the in-memory stores, so it has to
    // outlast the reads below.
    cfb::TScopedByteStoreFactory on(fFiles.Stores());
    TDocTree tree;
    TEncryptionState state;
    TDocIoContext io{tree, state, fBlowfish, fMessages, fProgress, {}};
    if (passPhrase.empty()) {
      LoadResources(io, path);
    } else {
      std::optional<TStrongKey> key;
      // Any outcome but Loaded gives a text that no dump equals, so a comparison fails instead of
      // passing on a partly read tree.
      if (ReadStrongDocument(path, passPhrase, io, nullptr, key).kind != TStrongOpen::Loaded)
        return "<not read>";
    }
    return Dump(tree);
  }

  nv::fs::TInMemoryFileSystem fFiles;
  // Declared after fFiles, whose reference it keeps. One pass over 8192 bytes keeps the key
  // derivation quick.
  TRecoveryCopies fCopies{fFiles, kFolder, {1, 8192}};
  TDocTree fTree;
  TEncryptionState fState;
  TBlowfish fBlowfish;
  TScriptedMessageBox fMessages;
  TNoProgress fProgress;
};

TEST_F(RecoveryCopyTest, AnEncryptedDocumentsCopyHoldsNothingInTheClear) {
  fState.chkEncrypt = true;
  fState.fPassword = "pass phrase";
  const TSaveResult result = Write(kDocument);
  ASSERT_TRUE(result.saved) << result.error;
  const std::vector<TRecoveryCopy> copies = fCopies.List();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].document, kDocument);
  const std::string bytes = Bytes(copies[0].path);
  for (const char* secret : {"Secret page text", "Hidden project", "Item caption", "pass phrase"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    // Nor in UTF-16, as element names are stored.
    std::string wide;
    // A zero byte follows each character, so "pa" becomes p 0 a 0; this is right for the ASCII
    // texts searched here.
    for (const char* c = secret; *c; ++c) wide += std::string{*c, '\0'};
    EXPECT_EQ(bytes.find(wide), std::string::npos) << secret;
  }
  EXPECT_EQ(Load(copies[0].path, "pass phrase"),
            "0 'Hidden project' -\n1 'Item caption' [Secret page text\r\n]\n");
}

TEST_F(RecoveryCopyTest, ACopyIsReplacedByTheNextAndRemovedAfterASave) {
  ASSERT_TRUE(Write(kDocument).saved);
  fTree.SetCaption(fTree.Child(0), "Renamed");
  ASSERT_TRUE(Write(kDocument).saved);
  ASSERT_TRUE(Write("").saved);  // the unnamed document of this process
  std::vector<TRecoveryCopy> copies = fCopies.List();
  ASSERT_EQ(copies.size(), 2u);
  for (const TRecoveryCopy& copy : copies) {
    if (copy.document == kDocument) {
      EXPECT_EQ(Load(copy.path, "").substr(0, 13), "0 'Renamed' -");
    } else {
      EXPECT_EQ(copy.document, "");
    }
  }
  fCopies.Remove(kDocument);
  fCopies.Remove("");
  EXPECT_TRUE(fCopies.List().empty());
  // The folder itself is listed as well, because the small file that names each document must be
  // gone along with its copy.
  EXPECT_TRUE(fFiles.Files().List(kFolder).empty());
}

TEST_F(RecoveryCopyTest, ACrashWhileWritingKeepsTheLastCompleteCopy) {
  ASSERT_TRUE(Write(kDocument).saved);
  const std::string first = Load(fCopies.CopyPath(kDocument), "");
  fTree.SetCaption(fTree.Child(0), "Later");
  // The fixture owns the file system, so the shared pointer gets a deleter that does nothing.
  auto memory = std::shared_ptr<nv::fs::TFileSystem>(&fFiles, [](auto*) {});
  // Each round stops the write one step later. The rounds share fFiles, so once one of them has
  // completed the replacement the next start from 'Later'; the check takes either caption, but not
  // a missing or half-written copy.
  for (int64_t step = 1; step < 60; ++step) {
    nv::fs::TFsFaultPlan plan;
    plan.stopAfterSteps = step;
    nv::fs::TFaultyFileSystem crashing(memory, plan);
    TRecoveryCopies copies(crashing, kFolder, {1, 8192});
    TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
    copies.Write(kDocument, {"", io, fState});
    fFiles.Restart();
    const std::string now = Load(fCopies.CopyPath(kDocument), "");
    EXPECT_TRUE(now == first || now.substr(0, 11) == "0 'Later' -") << step << ": " << now;
    ASSERT_EQ(fCopies.List().size(), 1u);
    EXPECT_EQ(fCopies.List()[0].document, kDocument);
  }
}

// A document named relative to the working folder, as on a command line, is recorded by its
// absolute path, so that a start from another folder recovers the same file.
TEST_F(RecoveryCopyTest, ARelativeDocumentPathIsKeptAbsolute) {
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_TRUE(Write("notes.nvd").saved);
  ASSERT_TRUE(Write("./notes.nvd").saved);  // the same document
  const std::vector<TRecoveryCopy> copies = fCopies.List();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].document, cwd + "/notes.nvd");
  // Both relative spellings led to one copy, and the absolute path finds that same copy.
  fCopies.Remove(cwd + "/notes.nvd");
  EXPECT_TRUE(fCopies.List().empty());
}

TEST(RecoveryFolder, FollowsTheStateFolderOfTheUser) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Copied at once, because the setenv calls below may invalidate the text that getenv returned.
  const std::string savedState = state ? state : "";
  setenv("XDG_STATE_HOME", "/x/state", 1);
  EXPECT_EQ(RecoveryFolder(), "/x/state/norvane/recovery");
  setenv("XDG_STATE_HOME", "relative", 1);
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(RecoveryFolder(), "/home/ann/.local/state/norvane/recovery");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(RecoveryFolder(), "/home/ann/.local/state/norvane/recovery");
  if (state) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

}  // namespace
}  // namespace nv
