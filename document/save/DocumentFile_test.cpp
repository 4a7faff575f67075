#include "document/save/DocumentFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocReader.h"
#include "document/save/Backups.h"
#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/MemoryFileSystem.h"
#include "platform/fs/PosixFileSystem.h"
#include "platform/testing/TTempFolder.h"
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
    TDocNode* work = fTree.AddProjectNode("Work");
    TDocNode* plan =
        fTree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
    fTree.AddItemNode("Sub", plan,
                      std::make_unique<TPage>(std::vector<std::string>{std::string(3000, 'p')}));
  }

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

  testing::TTempFolder fTemp{"nv-docsave"};
  const fs::path fDir{fTemp.Path()};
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

// A Latin-1 name is only bytes: it saves, opens and leaves nothing else.
TEST_F(DocumentFileTest, ANameThatIsNotUtf8SavesAndOpens) {
  const std::string name = "caf\xE9.nvd";
  const fs::path file = fDir / name;
  ASSERT_TRUE(Save(file).saved);
  ASSERT_TRUE(Save(file).saved);
  EXPECT_EQ(Load(file).substr(0, 10), "0 'Work' -");
  EXPECT_TRUE(Leftovers(name).empty());
}

// Where the file system has no unnamed files, the named temporary file is removed as well.
TEST_F(DocumentFileTest, TheNamedFallbackLeavesNothingEither) {
  const fs::path file = fDir / "notes.nvd";
  nv::fs::TPosixFileSystem named(false);
  TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
  ASSERT_TRUE(SaveDocumentFile({file.string(), io, fState, nullptr, &named}).saved);
  ASSERT_TRUE(SaveDocumentFile({file.string(), io, fState, nullptr, &named}).saved);
  EXPECT_EQ(Load(file).substr(0, 10), "0 'Work' -");
  EXPECT_TRUE(Leftovers("notes.nvd").empty());
}

// The document's lock moves to each new file before it takes the name; the file it replaces,
// kept as a backup, is no longer locked.
TEST_F(DocumentFileTest, TheDocumentLockMovesToTheNewFile) {
  const fs::path file = fDir / "notes.nvd";
  nv::fs::TFileSystem& files = nv::fs::SystemFileSystem();
  std::unique_ptr<nv::fs::TFileLock> lock;
  TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
  for (int save = 0; save < 2; ++save) {
    TSaveRequest request{file.string(), io, fState, nullptr, &files, 1};
    request.lock = &lock;
    ASSERT_TRUE(SaveDocumentFile(request).saved);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(files.LockedElsewhere(file.string(), nullptr));
    EXPECT_FALSE(files.LockedElsewhere(file.string(), lock.get()));
  }
  const std::vector<TBackup> backups = ListBackups(files, file.string());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_FALSE(files.LockedElsewhere(backups[0].path, nullptr));
  lock.reset();
  EXPECT_FALSE(files.LockedElsewhere(file.string(), nullptr));
}

// --- On the in-memory seam ------------------------------------------------------------------

class SaveOnTheSeam : public ::testing::Test {
 protected:
  static constexpr char kPath[] = "/docs/notes.nvd";

  SaveOnTheSeam() { SetTree(fTree, "Old"); }

  static void SetTree(TDocTree& tree, const std::string& project) {
    TDocNode* work = tree.AddProjectNode(project);
    tree.AddItemNode("Plan", work, std::make_unique<TPage>(std::vector<std::string>{"x"}));
  }

  TSaveResult Save(nv::fs::TFileSystem& files, int keepBackups = 0,
                   const TFileIdentity* expected = nullptr, const std::string& path = kPath) {
    TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
    TSaveRequest request{path, io, fState, nullptr, &files, keepBackups, expected};
    request.backupFolder = fBackupFolder;
    return SaveDocumentFile(request);
  }

  // The tree in `path` as the reader sees it; "" when it does not open.
  std::string Load(const std::string& path = kPath) {
    cfb::TScopedByteStoreFactory on(fMemory->Stores());
    if (!fMemory->Files().Exists(path)) return "";
    TDocTree tree;
    TScriptedMessageBox quiet;
    TDocIoContext io{tree, fState, fBlowfish, quiet, fProgress, {}};
    LoadResources(io, path);
    return quiet.shown().empty() ? Dump(tree) : "";
  }

  std::vector<std::string> Names(const std::string& folder = "/docs") {
    return fMemory->Files().List(folder);
  }

  // Replaces the tree by one whose project is called `project`.
  void Change(const std::string& project) {
    fTree.ClearTree();
    SetTree(fTree, project);
  }

  std::shared_ptr<nv::fs::TInMemoryFileSystem> fMemory =
      std::make_shared<nv::fs::TInMemoryFileSystem>();
  TDocTree fTree;
  TEncryptionState fState;
  TBlowfish fBlowfish;
  TScriptedMessageBox fMessages;
  TNoProgress fProgress;
  // Where the saves put their backups; empty: beside the document.
  std::string fBackupFolder;
};

const std::string kOld = "0 'Old' -\n1 'Plan' [x\r\n]\n";
const std::string kNew = "0 'New' -\n1 'Plan' [x\r\n]\n";

TEST_F(SaveOnTheSeam, AFailedRenameLeavesTheOldFileAndNothingElse) {
  ASSERT_TRUE(Save(*fMemory).saved);
  const std::vector<uint8_t> before = fMemory->Files().Contents(kPath);
  Change("New");
  nv::fs::TFsFaultPlan plan;
  plan.failRename = EXDEV;
  nv::fs::TFaultyFileSystem faulty(fMemory, plan);
  const TSaveResult result = Save(faulty);
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("could not replace the old one: Invalid cross-device link."),
            std::string::npos)
      << result.error;
  EXPECT_EQ(fMemory->Files().Contents(kPath), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
}

TEST_F(SaveOnTheSeam, AFolderFlushThatFailsStillReplacesTheFile) {
  ASSERT_TRUE(Save(*fMemory).saved);
  Change("New");
  nv::fs::TFsFaultPlan plan;
  plan.failFolderFlush = EIO;
  nv::fs::TFaultyFileSystem faulty(fMemory, plan);
  EXPECT_TRUE(Save(faulty).saved);
  EXPECT_EQ(Load(), kNew);
  EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
  // Until the folder is flushed the old name may come back after a crash; the old file is whole.
  fMemory->Restart();
  EXPECT_EQ(Load(), kOld);
}

TEST_F(SaveOnTheSeam, ACrashJustAfterTheRenameKeepsACompleteFile) {
  ASSERT_TRUE(Save(*fMemory).saved);
  Change("New");
  nv::fs::TFaultyFileSystem counting(fMemory, {});
  ASSERT_TRUE(Save(counting).saved);
  const int64_t renameStep = counting.Steps() - 1;  // the folder flush is the last step
  Change("Newer");
  nv::fs::TFsFaultPlan plan;
  plan.stopAfterSteps = renameStep;
  nv::fs::TFaultyFileSystem crashing(fMemory, plan);
  Save(crashing);
  EXPECT_TRUE(crashing.Stopped());
  EXPECT_EQ(Load(), "0 'Newer' -\n1 'Plan' [x\r\n]\n");  // before the crash
  fMemory->Restart();
  const std::string after = Load();
  EXPECT_TRUE(after == kNew || after == "0 'Newer' -\n1 'Plan' [x\r\n]\n") << after;
  EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
}

// A crash after every step of a save, with and without backups and unnamed files, the backups
// beside the document or in a folder of their own (on another file system: copied): the
// document, or else its newest backup, always opens whole, and the next save leaves no
// temporary file behind.
TEST_F(SaveOnTheSeam, ACrashAtAnyStepLeavesTheOldOrTheNewDocument) {
  struct TPlace {
    const char* folder;
    bool otherDevice;
  };
  for (const TPlace place : {TPlace{"", false}, TPlace{"/vault", false}, TPlace{"/vault", true}}) {
    fBackupFolder = place.folder;
    nv::fs::TFsFaultPlan device;
    if (place.otherDevice) device.otherDevice = "/vault";
    for (bool unnamed : {true, false}) {
      for (int keep : {0, 1, 5}) {
        SCOPED_TRACE("unnamed " + std::to_string(unnamed) + ", backups " + std::to_string(keep) +
                     ", folder '" + fBackupFolder + "'" + (place.otherDevice ? " elsewhere" : ""));
        bool completed = false;
        for (int64_t step = 1; !completed; ++step) {
          SCOPED_TRACE(step);
          fMemory = std::make_shared<nv::fs::TInMemoryFileSystem>(unnamed);
          nv::fs::TFaultyFileSystem seam(fMemory, device);
          Change("Old");
          ASSERT_TRUE(Save(seam, keep).saved);
          Change("New");
          nv::fs::TFsFaultPlan plan = device;
          plan.stopAfterSteps = step;
          nv::fs::TFaultyFileSystem crashing(fMemory, plan);
          completed = Save(crashing, keep).saved && !crashing.Stopped();
          fMemory->Restart();
          const std::string now = Load();
          const std::vector<TBackup> backups = ListBackups(*fMemory, kPath, fBackupFolder);
          const std::string newest = backups.empty() ? "" : Load(backups[0].path);
          EXPECT_TRUE(now == kOld || now == kNew || (keep > 0 && now.empty() && newest == kOld))
              << now;
          if (completed) {
            EXPECT_EQ(now, kNew);
          }
          EXPECT_LE(backups.size(), static_cast<size_t>(keep));
          // The next save removes what the crash left.
          ASSERT_TRUE(Save(seam, keep).saved);
          for (const std::string& name : Names()) {
            int64_t pid = 0, ms = 0;
            EXPECT_TRUE(name == "notes.nvd" ||
                        (fBackupFolder.empty() && IsBackupName(name, "notes.nvd", &ms)))
                << name;
            EXPECT_FALSE(nv::fs::IsTemporaryName(name, "notes.nvd", &pid)) << name;
          }
          if (!fBackupFolder.empty()) {
            EXPECT_EQ(Names(fBackupFolder).size(),
                      ListBackups(*fMemory, kPath, fBackupFolder).size());
          }
          ASSERT_LT(step, 500);
        }
      }
    }
  }
}

TEST_F(SaveOnTheSeam, BackupsKeepTheLastVersionsUpToTheirNumber) {
  for (int keep : {0, 1, 5}) {
    SCOPED_TRACE(keep);
    fMemory = std::make_shared<nv::fs::TInMemoryFileSystem>();
    for (int version = 0; version < 8; ++version) {
      Change("V" + std::to_string(version));
      ASSERT_TRUE(Save(*fMemory, keep).saved);
    }
    const std::vector<TBackup> backups = ListBackups(*fMemory, kPath);
    ASSERT_EQ(backups.size(), static_cast<size_t>(keep));
    EXPECT_EQ(Names().size(), 1u + keep);
    for (size_t i = 0; i < backups.size(); ++i) {
      EXPECT_EQ(Load(backups[i].path).substr(0, 6), "0 'V" + std::to_string(6 - i) + "'");
      EXPECT_GT(backups[i].size, 0u);
      if (i > 0) {
        EXPECT_LT(backups[i].replacedMs, backups[i - 1].replacedMs);
      }
    }
    EXPECT_EQ(Load().substr(0, 6), "0 'V7'");
  }
}

TEST_F(SaveOnTheSeam, BackupNamesKeepTheExtensionAndSortByTime) {
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797920200123));
  const std::string name = BackupName("/d/notes.nvd", when);
  EXPECT_EQ(name, "/d/notes.backup-2026-12-22T06-16-40.123Z.nvd");
  int64_t ms = 0;
  EXPECT_TRUE(IsBackupName(nv::fs::NameOfPath(name), "notes.nvd", &ms));
  EXPECT_EQ(ms, 1797920200123);
  EXPECT_FALSE(IsBackupName("notes.backup-2026-12-22T06-16-40.123Z.nvd", "other.nvd", &ms));
  EXPECT_FALSE(IsBackupName("notes.backup-2026-13-22T06-16-40.123Z.nvd", "notes.nvd", &ms));
  EXPECT_EQ(nv::fs::NameOfPath(BackupName("/d/.hidden", when)),
            ".hidden.backup-2026-12-22T06-16-40.123Z");
}

// Backups in a folder of their own: documents of one name from two folders keep theirs apart,
// each to its number, and nothing is left beside the documents; a folder on another file
// system gets copies, and the document keeps its name throughout.
TEST_F(SaveOnTheSeam, BackupsInAFolderOfTheirOwnKeepDocumentsApart) {
  for (bool otherDevice : {false, true}) {
    SCOPED_TRACE(otherDevice);
    fMemory = std::make_shared<nv::fs::TInMemoryFileSystem>();
    nv::fs::TFsFaultPlan plan;
    if (otherDevice) plan.otherDevice = "/vault";
    nv::fs::TFaultyFileSystem seam(fMemory, plan);
    fBackupFolder = "/vault";
    for (int version = 0; version < 4; ++version) {
      for (const char* path : {"/docs/notes.nvd", "/work/notes.nvd"}) {
        Change(std::string(path).substr(1, 4) + std::to_string(version));
        ASSERT_TRUE(Save(seam, 2, nullptr, path).saved);
      }
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
    EXPECT_EQ(Names("/work"), std::vector<std::string>{"notes.nvd"});
    EXPECT_EQ(Names("/vault").size(), 4u);
    for (const char* path : {"/docs/notes.nvd", "/work/notes.nvd"}) {
      const std::string project = std::string(path).substr(1, 4);
      const std::vector<TBackup> backups = ListBackups(*fMemory, path, "/vault");
      ASSERT_EQ(backups.size(), 2u);
      EXPECT_EQ(Load(path).substr(0, 8), "0 '" + project + "3");
      EXPECT_EQ(Load(backups[0].path).substr(0, 8), "0 '" + project + "2");
      EXPECT_EQ(Load(backups[1].path).substr(0, 8), "0 '" + project + "1");
      const std::string name = nv::fs::NameOfPath(backups[0].path);
      EXPECT_EQ(name.substr(0, 6), "notes.");
      EXPECT_EQ(name.substr(22, 9), ".backup-2") << name;  // a key of 16 digits
      EXPECT_EQ(name.substr(name.size() - 4), ".nvd");
    }
    EXPECT_NE(ListBackups(*fMemory, "/docs/notes.nvd", "/vault")[0].path,
              ListBackups(*fMemory, "/work/notes.nvd", "/vault")[0].path);
    // Nothing of the folder's backups is listed beside the document, nor the other way.
    EXPECT_TRUE(ListBackups(*fMemory, "/docs/notes.nvd").empty());
  }
  // A relative folder is taken in the document's folder.
  fBackupFolder = "old";
  Change("Rel0");
  ASSERT_TRUE(Save(*fMemory, 1).saved);
  Change("Rel1");
  ASSERT_TRUE(Save(*fMemory, 1).saved);
  const std::vector<TBackup> backups = ListBackups(*fMemory, kPath, "old");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].path.substr(0, 16), "/docs/old/notes.");
  EXPECT_EQ(Load(backups[0].path).substr(0, 8), "0 'Rel0'");
}

// A write that fails with a full disk, at each write of a save that copies its backup into a
// folder on another file system: the old file stays exactly as it was and no part of the copy
// is left; one of them fails in the copy and says so.
TEST_F(SaveOnTheSeam, ACopyThatFailsLeavesTheOldFileAndNoPartOfTheCopy) {
  fBackupFolder = "/vault";
  ASSERT_TRUE(Save(*fMemory, 3).saved);
  const std::vector<uint8_t> before = fMemory->Files().Contents(kPath);
  Change("New");
  bool copyFailed = false;
  for (int64_t write = 1;; ++write) {
    SCOPED_TRACE(write);
    nv::fs::TFsFaultPlan plan;
    plan.otherDevice = "/vault";
    plan.stores.failWriteNumber = write;
    nv::fs::TFaultyFileSystem full(fMemory, plan);
    const TSaveResult result = Save(full, 3);
    if (result.saved) break;
    copyFailed |= result.error.find(
                      "the backup of the old file could not be made: No space left "
                      "on device.") != std::string::npos;
    EXPECT_EQ(fMemory->Files().Contents(kPath), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
    EXPECT_TRUE(Names("/vault").empty());
    ASSERT_LT(write, 1000);
  }
  EXPECT_TRUE(copyFailed);
  EXPECT_EQ(Load(), kNew);
  ASSERT_EQ(ListBackups(*fMemory, kPath, "/vault").size(), 1u);
}

TEST_F(SaveOnTheSeam, AFileThatMayNotBeWrittenIsNotReplaced) {
  ASSERT_TRUE(Save(*fMemory).saved);
  fMemory->Files().SetWritable(kPath, false);
  const std::vector<uint8_t> before = fMemory->Files().Contents(kPath);
  Change("New");
  const TSaveResult result = Save(*fMemory);
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.error.find("the file cannot be written: Permission denied."), std::string::npos)
      << result.error;
  EXPECT_EQ(fMemory->Files().Contents(kPath), before);

  fMemory->Files().SetFolderWritable("/ro", false);
  const TSaveResult refused = Save(*fMemory, 0, nullptr, "/ro/n.nvd");
  EXPECT_NE(refused.error.find("cannot create a file in /ro: Permission denied."),
            std::string::npos)
      << refused.error;
}

TEST_F(SaveOnTheSeam, ANameThatIsNotUtf8IsKeptByteForByte) {
  const std::string path = "/docs/caf\xE9.nvd";
  ASSERT_TRUE(Save(*fMemory, 1, nullptr, path).saved);
  Change("New");
  ASSERT_TRUE(Save(*fMemory, 1, nullptr, path).saved);
  EXPECT_EQ(Load(path), kNew);
  const std::vector<TBackup> backups = ListBackups(*fMemory, path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].path.substr(0, 20), "/docs/caf\xE9.backup-20");
  EXPECT_EQ(Load(backups[0].path), kOld);
}

TEST_F(SaveOnTheSeam, OnlyStaleTemporaryFilesOfThisDocumentAreRemoved) {
  fMemory->Files().Put("/docs/.notes.nvd.17.abcdefgh.tmp", {1});  // a save killed earlier
  const std::string live =
      "/docs/.notes.nvd." + std::to_string(fMemory->ProcessId()) + ".zzzzzzzz.tmp";
  fMemory->Files().Put(live, {2});                                // one still being written
  fMemory->Files().Put("/docs/.other.nvd.17.abcdefgh.tmp", {3});  // another document's
  fMemory->Files().Put("/docs/.notes.nvd.swp", {4});              // not ours
  ASSERT_TRUE(Save(*fMemory).saved);
  EXPECT_EQ(Names(), (std::vector<std::string>{".notes.nvd.4242.zzzzzzzz.tmp", ".notes.nvd.swp",
                                               ".other.nvd.17.abcdefgh.tmp", "notes.nvd"}));
}

// A full disk: one message says so and what the document needs; none of the writers'
// warnings about damage or encryption, since nothing reached the file.
TEST_F(SaveOnTheSeam, AFullDiskSaysSoAndNothingElse) {
  fState.chkEncrypt = true;
  fState.fPassword = "pass";
  ASSERT_TRUE(Save(*fMemory).saved);
  const std::vector<uint8_t> before = fMemory->Files().Contents(kPath);
  for (int64_t k : {0, 100, 700, 1600, 3000}) {
    SCOPED_TRACE(k);
    nv::fs::TFsFaultPlan plan;
    plan.stores.failAfterBytes = k;
    nv::fs::TFaultyFileSystem full(fMemory, plan);
    const TSaveResult result = Save(full);
    ASSERT_FALSE(result.saved);
    EXPECT_EQ(result.error,
              "The document could not be saved to /docs/notes.nvd: the disk is full; the "
              "document needs " +
                  std::to_string(before.size()) + " bytes. The file on disk was not changed.");
    EXPECT_EQ(result.error.find(".."), std::string::npos) << result.error;
    EXPECT_TRUE(fMessages.shown().empty()) << fMessages.shown()[0].text;
    EXPECT_TRUE(fState.chkEncrypt);
    EXPECT_EQ(fMemory->Files().Contents(kPath), before);
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
  }
}

TEST_F(SaveOnTheSeam, AChangeElsewhereIsSeenAndATouchIsNot) {
  const TSaveResult first = Save(*fMemory);
  ASSERT_TRUE(first.saved);
  ASSERT_TRUE(first.identity.exists);
  EXPECT_FALSE(ChangedElsewhere(*fMemory, kPath, first.identity));
  // Touched: written again with the same bytes (a new modification time).
  const std::vector<uint8_t> bytes = fMemory->Files().Contents(kPath);
  {
    std::shared_ptr<cfb::TByteStore> store;
    ASSERT_EQ(fMemory->OpenStore(kPath, cfb::TStoreMode::OpenReadWrite, true, &store), S_OK);
    ASSERT_EQ(store->WriteAt(0, bytes.data(), bytes.size()), S_OK);
  }
  nv::fs::TFileInfo info;
  fMemory->Stat(kPath, &info);
  EXPECT_NE(info.modifiedNs, first.identity.modifiedNs);
  EXPECT_FALSE(ChangedElsewhere(*fMemory, kPath, first.identity));
  Change("New");
  EXPECT_TRUE(Save(*fMemory, 0, &first.identity).saved);

  // Changed by someone else: the next save with the old identity is refused.
  TFileIdentity mine;
  ASSERT_TRUE(ReadFileIdentity(*fMemory, kPath, &mine));
  {
    std::shared_ptr<cfb::TByteStore> store;
    ASSERT_EQ(fMemory->OpenStore(kPath, cfb::TStoreMode::OpenReadWrite, true, &store), S_OK);
    ASSERT_EQ(store->WriteAt(600, "x", 1), S_OK);
  }
  EXPECT_TRUE(ChangedElsewhere(*fMemory, kPath, mine));
  const std::vector<uint8_t> theirs = fMemory->Files().Contents(kPath);
  const TSaveResult refused = Save(*fMemory, 0, &mine);
  EXPECT_FALSE(refused.saved);
  EXPECT_TRUE(refused.changedElsewhere);
  EXPECT_EQ(fMemory->Files().Contents(kPath), theirs);
  // Gone, or there where none was known, is a change too.
  fMemory->Remove(kPath);
  EXPECT_TRUE(ChangedElsewhere(*fMemory, kPath, mine));
  EXPECT_FALSE(ChangedElsewhere(*fMemory, kPath, TFileIdentity{}));
}

// An identity read in steps is the one read at once; a file that changes between the steps
// counts as changed from then on.
TEST_F(SaveOnTheSeam, AnIdentityReadInStepsSeesAChangeBetweenTheSteps) {
  const std::vector<uint8_t> bytes(3 << 20, 7);
  fMemory->Files().Put(kPath, bytes);
  TFileIdentity whole;
  ASSERT_TRUE(ReadFileIdentity(*fMemory, kPath, &whole));
  TFileIdentity identity;
  TFileIdentityReader stepped(*fMemory, kPath);
  EXPECT_FALSE(stepped.Step(1));
  ASSERT_TRUE(stepped.Finish(&identity));
  EXPECT_EQ(identity, whole);
  EXPECT_FALSE(identity.changedWhileHashed);
  EXPECT_FALSE(ChangedElsewhere(*fMemory, kPath, identity));

  TFileIdentityReader interrupted(*fMemory, kPath);
  EXPECT_FALSE(interrupted.Step(1));
  EXPECT_TRUE(interrupted.Unchanged());
  {  // touched between the steps: the bytes hashed may be neither the old nor the new ones
    std::shared_ptr<cfb::TByteStore> store;
    ASSERT_EQ(fMemory->OpenStore(kPath, cfb::TStoreMode::OpenReadWrite, true, &store), S_OK);
    ASSERT_EQ(store->WriteAt(0, bytes.data(), 1), S_OK);
  }
  EXPECT_FALSE(interrupted.Unchanged());
  ASSERT_TRUE(interrupted.Finish(&identity));
  EXPECT_TRUE(identity.changedWhileHashed);
  EXPECT_TRUE(ChangedElsewhere(*fMemory, kPath, identity));
}

// A save killed at each of its steps on the real file system: the document opens as it was
// or as it was saved, and nothing is left beside it, except the temporary file's name between
// its link and its rename, which the next save removes.
TEST_F(DocumentFileTest, ASaveKilledAtAnyStepLeavesNothingBehind) {
  const fs::path file = fDir / "notes.nvd";
  ASSERT_TRUE(Save(file).saved);
  const std::string old = Load(file);
  fTree.AddItemNode("More", fTree.Child(0),
                    std::make_unique<TPage>(std::vector<std::string>{std::string(5000, 'm')}));
  std::set<std::string> leftBehind;  // distinct names; one stays until a save completes
  std::vector<std::string> seen;
  for (int64_t step = 1;; ++step) {
    SCOPED_TRACE(step);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      nv::fs::TFsFaultPlan plan;
      plan.stopAfterSteps = step;
      plan.onStop = [] { raise(SIGKILL); };
      nv::fs::TFaultyFileSystem dying(
          std::shared_ptr<nv::fs::TFileSystem>(&nv::fs::SystemFileSystem(), [](auto*) {}), plan);
      TDocIoContext io{fTree, fState, fBlowfish, fMessages, fProgress, {}};
      _exit(SaveDocumentFile({file.string(), io, fState, nullptr, &dying}).saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    seen.push_back(Load(file));
    const std::vector<std::string> left = Leftovers("notes.nvd");
    leftBehind.insert(left.begin(), left.end());
    EXPECT_LE(left.size(), 1u);
    if (!killed) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(left.empty());
      break;
    }
    ASSERT_LT(step, 2000);
  }
  EXPECT_LE(leftBehind.size(), 1u);
  ASSERT_TRUE(Save(file).saved);
  EXPECT_TRUE(Leftovers("notes.nvd").empty());
  for (const std::string& now : seen) EXPECT_TRUE(now == old || now == Load(file)) << now;
}

}  // namespace
}  // namespace nv
