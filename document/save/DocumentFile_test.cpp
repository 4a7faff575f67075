#include "document/save/DocumentFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using testing::Dump;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DocumentFileTest : public ::testing::Test {
 protected:
  DocumentFileTest() {
    fDir = fs::temp_directory_path() /
           ("nv_docsave_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(fDir);
    fs::create_directories(fDir);
    TDocNode* work = fTree.AddProjectNode("Work");
    TDocNode* plan =
        fTree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
    fTree.AddItemNode("Sub", plan,
                      std::make_unique<TPage>(std::vector<std::string>{std::string(3000, 'p')}));
  }
  ~DocumentFileTest() override { fs::remove_all(fDir); }

  TSaveResult Save(const fs::path& path, TSummaryInformation* summary = nullptr) {
    TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
    return SaveDocumentFile({path.string(), io, fState, summary});
  }

  std::string Load(const fs::path& path) {
    TDocTree tree;
    TDocIoContext io{tree, fState, fBlowfish, fMessages, fProgress, {}};
    LoadResources(io, path.string());
    return Dump(tree);
  }

  // Files in the folder other than `keep`: a save must leave no temporary file behind.
  std::vector<std::string> Leftovers(const std::string& keep) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fDir)) {
      if (e.path().filename() != keep) out.push_back(e.path().filename().string());
    }
    return out;
  }

  fs::path fDir;
  TDocTree fTree;
  TEncryptionState fState;
  TBlowfish fBlowfish;
  TScriptedMessageBox fMessages;
  TNoProgress fProgress;
};

TEST_F(DocumentFileTest, ReplacesTheOldFileAndLeavesNothingElse) {
  const fs::path file = fDir / "notes.nvd";
  { std::ofstream(file) << "old contents"; }
  const TSaveResult result = Save(file);
  ASSERT_TRUE(result.saved) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(Load(file),
            "0 'Work' -\n1 'Plan' [x\r\n]\n2 'Sub' [" + std::string(3000, 'p') + "\r\n]\n");
  EXPECT_TRUE(Leftovers("notes.nvd").empty());
}

TEST_F(DocumentFileTest, KeepsThePermissionsOfTheOldFile) {
  const fs::path file = fDir / "private.nvd";
  { std::ofstream(file) << "old"; }
  chmod(file.c_str(), 0600);
  ASSERT_TRUE(Save(file).saved);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(DocumentFileTest, WritesTheSummaryInformationWhenAsked) {
  const fs::path file = fDir / "props.nvd";
  TSummaryInformation summary;
  summary.SetTitle("My notes");
  ASSERT_TRUE(Save(file, &summary).saved);
  TSummaryInformation read;
  ASSERT_TRUE(read.LoadFromFile(file.string()));
  EXPECT_EQ(read.Title(), "My notes");
}

TEST_F(DocumentFileTest, EncryptedSaveReadsBackUnderThePassPhrase) {
  const fs::path file = fDir / "secret.nvd";
  fState.chkEncrypt = true;
  fState.fPassword = "pass phrase";
  ASSERT_TRUE(Save(file).saved);
  EXPECT_EQ(Load(file),
            "0 'Work' -\n1 'Plan' [x\r\n]\n2 'Sub' [" + std::string(3000, 'p') + "\r\n]\n");
  EXPECT_EQ(testing::StreamBytes(file.string(), "PROJECT0/DATA").find("Work"), std::string::npos);
}

TEST_F(DocumentFileTest, FollowsASymbolicLinkToTheFileItNames) {
  const fs::path real = fDir / "real.nvd";
  const fs::path link = fDir / "link.nvd";
  { std::ofstream(real) << "old"; }
  fs::create_symlink(real, link);
  ASSERT_TRUE(Save(link).saved);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Load(real).substr(0, 10), "0 'Work' -");
}

TEST_F(DocumentFileTest, RefusesAFolderAndAMissingFolderWithAClearReason) {
  fs::create_directory(fDir / "folder.nvd");
  TSaveResult result = Save(fDir / "folder.nvd");
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("that is a folder"), std::string::npos) << result.error;
  EXPECT_TRUE(fs::is_directory(fDir / "folder.nvd"));

  result = Save(fDir / "missing" / "x.nvd");
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
  EXPECT_NE(result.error.find("The file on disk was not changed."), std::string::npos);
}

TEST_F(DocumentFileTest, RefusesToReplaceAFileThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  const fs::path file = fDir / "readonly.nvd";
  { std::ofstream(file) << "old"; }
  chmod(file.c_str(), 0444);
  const TSaveResult result = Save(file);
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("cannot be written"), std::string::npos) << result.error;
  EXPECT_EQ(Slurp(file), "old");
}

// A disk that fills up after k bytes, for several k: the old file stays byte for byte.
TEST_F(DocumentFileTest, AWriteThatFailsPartWayLeavesTheOldFileAsItWas) {
  const fs::path file = fDir / "notes.nvd";
  ASSERT_TRUE(Save(file).saved);
  const std::string before = Slurp(file);
  fTree.AddItemNode("More", fTree.Child(0),
                    std::make_unique<TPage>(std::vector<std::string>{"new"}));

  for (int64_t k : {0, 1, 511, 512, 2000, 4096, 6000}) {
    auto faulty = std::make_shared<cfb::TFaultyFileFactory>(
        std::make_shared<cfb::TPosixFileFactory>(), cfb::TFaultPlan{0, k});
    cfb::TScopedByteStoreFactory scope(faulty);
    const TSaveResult result = Save(file);
    EXPECT_FALSE(result.saved) << "k=" << k;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Slurp(file), before) << "k=" << k;
    EXPECT_TRUE(Leftovers("notes.nvd").empty()) << "k=" << k;
  }
}

TEST_F(DocumentFileTest, AFlushThatFailsLeavesTheOldFileAsItWas) {
  const fs::path file = fDir / "notes.nvd";
  ASSERT_TRUE(Save(file).saved);
  const std::string before = Slurp(file);
  cfb::TFaultPlan plan;
  plan.failFlush = true;
  cfb::TScopedByteStoreFactory scope(
      std::make_shared<cfb::TFaultyFileFactory>(std::make_shared<cfb::TPosixFileFactory>(), plan));
  EXPECT_FALSE(Save(file).saved);
  EXPECT_EQ(Slurp(file), before);
}

}  // namespace
}  // namespace nv
