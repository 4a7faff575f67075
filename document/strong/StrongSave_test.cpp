// The crash-safe save writes a strong document when it is given a key, and keeps the old file
// whole when any write of the strong document fails.
#include <gtest/gtest.h>

#include "document/io/DocIoTestSupport.h"
#include "document/save/DocumentFile.h"
#include "document/strong/StrongDocument.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/MemoryFileSystem.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

constexpr char kPath[] = "/docs/notes.nvd";
constexpr char kPassPhrase[] = "strong save";

// Save takes the file system as an argument, so the same request can run on the memory files or on
// a failing wrapper around them, while Load goes straight to the memory files.
struct StrongSave : ::testing::Test {
  StrongSave() { SetTree("Old"); }

  void SetTree(const std::string& project) {
    fTree.ClearTree();
    TDocNode* work = fTree.AddProjectNode(project);
    fTree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
  }

  TSaveResult Save(fs::TFileSystem& files) {
    TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
    TSaveRequest request{kPath, io, fState, &fSummary, &files};
    // Points into `fKey`, which must hold a key and outlive the call.
    request.strong = &*fKey;
    return SaveDocumentFile(request);
  }

  // The tree in kPath as the strong reader sees it; "" when it does not open.
  std::string Load() {
    // ReadStrongDocument is given only a path; this scope sends its opens to the memory files and
    // must last until the read is done.
    cfb::TScopedByteStoreFactory on(fMemory->Stores());
    TDocTree tree;
    TDocIoContext io{tree, fState, fBlowfish, fMessages, fProgress, {}};
    std::optional<TStrongKey> key;
    TSummaryInformation summary;
    const TStrongOpenResult result = ReadStrongDocument(kPath, kPassPhrase, io, &summary, key);
    // A missing title counts as a failed load too, so a test has to set "Kept" before it saves.
    if (result.kind != TStrongOpen::Loaded || summary.Title() != "Kept") return "";
    return testing::Dump(tree);
  }

  std::shared_ptr<fs::TInMemoryFileSystem> fMemory = std::make_shared<fs::TInMemoryFileSystem>();
  TDocTree fTree;
  TEncryptionState fState;
  TBlowfish fBlowfish;
  TScriptedMessageBox fMessages;
  TNoProgress fProgress;
  TSummaryInformation fSummary;
  std::optional<TStrongKey> fKey = TStrongKey::Create(kPassPhrase, {1, 8192});
};

// The page goes in as "x" and comes back with a line end.
const std::string kOld = "0 'Old' -\n1 'Plan' [x\r\n]\n";
const std::string kNew = "0 'New' -\n1 'Plan' [x\r\n]\n";

TEST_F(StrongSave, WritesAStrongDocumentAndLeavesTheLegacyStateAlone) {
  fSummary.SetTitle("Kept");
  const TSaveResult result = Save(*fMemory);
  ASSERT_TRUE(result.saved) << result.error;
  EXPECT_FALSE(fState.chkEncrypt);
  EXPECT_EQ(Load(), kOld);
  // The scope inside Load ended when it returned, so this check needs its own.
  cfb::TScopedByteStoreFactory on(fMemory->Stores());
  EXPECT_TRUE(IsStrongDocument(kPath));
}

TEST_F(StrongSave, AFailureAtAnyWriteKeepsTheOldStrongDocument) {
  fSummary.SetTitle("Kept");
  ASSERT_TRUE(Save(*fMemory).saved);
  const std::vector<uint8_t> before = fMemory->Files().Contents(kPath);
  SetTree("New");
  // Each round lets the save go one step further, and the first save that completes ends the loop;
  // there is no other limit. The rounds share `fMemory`, so whatever a stopped save leaves behind
  // is there for the next one.
  for (int64_t step = 1;; ++step) {
    fs::TFsFaultPlan plan;
    plan.stopAfterSteps = step;
    fs::TFaultyFileSystem faulty(fMemory, plan);
    if (Save(faulty).saved) break;
    // The bytes are compared as well as the tree, since a changed file could still load as the old
    // document.
    ASSERT_EQ(fMemory->Files().Contents(kPath), before) << "step " << step;
    ASSERT_EQ(Load(), kOld) << "step " << step;
  }
  // A save that reports success must also have put the new tree in place.
  EXPECT_EQ(Load(), kNew);
}

}  // namespace
}  // namespace nv
