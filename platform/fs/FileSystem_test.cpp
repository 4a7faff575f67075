/*
 * Tests the naming of temporary files and three file systems: the real one in a scratch folder,
 * the one in memory, and the faulty wrapper around the latter. Most cases write and read back
 * through the Write and Read helpers, so they go through the same byte stores as other callers.
 * The tests in memory use a simulated crash to tell flushed bytes from flushed names, while the
 * lock test needs a real second process.
 */
#include "platform/fs/FileSystem.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/fs/FaultyFileSystem.h"
#include "platform/fs/MemoryFileSystem.h"
#include "platform/fs/PosixFileSystem.h"
#include "platform/testing/TTempFolder.h"

namespace nv::fs {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A failed ASSERT leaves only this helper, not the test that called it. Without `flush` the bytes
// are written but not made durable, which the crash tests rely on.
void Write(TFileSystem& files, const std::string& name, const std::string& text, bool flush) {
  std::shared_ptr<cfb::TByteStore> store;
  ASSERT_EQ(files.OpenStore(name, cfb::TStoreMode::CreateOrReplace, true, &store), S_OK) << name;
  ASSERT_EQ(store->WriteAt(0, text.data(), text.size()), S_OK);
  if (flush) {
    ASSERT_EQ(store->Flush(), S_OK);
  }
}

std::string Read(TFileSystem& files, const std::string& name) {
  std::shared_ptr<cfb::TByteStore> store;
  if (Failed(files.OpenStore(name, cfb::TStoreMode::OpenRead, false, &store))) return "<none>";
  uint64_t size = 0;
  store->GetSize(&size);
  std::string text(size, '\0');
  size_t got = 0;
  store->ReadAt(0, text.data(), text.size(), &got);
  return text;
}

class PosixFolder : public ::testing::Test {
 protected:
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_EQ(fSystem.List(fDir, &names), 0);
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  nv::testing::TTempFolder fTemp{"nv-fs"};
  // Must stay below fTemp: members are initialised in the order of declaration, and this one reads
  // the folder's path.
  const std::string fDir = fTemp.Path();
  TPosixFileSystem fSystem;
};

TEST(TemporaryNames, AreTiedToTheDocumentAndTheProcess) {
  const std::string name = TemporaryName("/d/notes.nvd", 123, "abcd1234");
  EXPECT_EQ(name, "/d/.notes.nvd.123.abcd1234.tmp");
  int64_t pid = 0;
  EXPECT_TRUE(IsTemporaryName(NameOfPath(name), "notes.nvd", &pid));
  EXPECT_EQ(pid, 123);
  // Each entry breaks one part of the format: text after the suffix, no pid or token, another
  // document, a pid with a letter, a token in capitals, no leading dot, and a token of three
  // characters.
  for (const char* other : {".notes.nvd.123.abcd1234.tmp.x", ".notes.nvd.tmp",
                            ".other.nvd.1.abcd1234.tmp", ".notes.nvd.x1.abcd1234.tmp",
                            ".notes.nvd.1.ABCD1234.tmp", "notes.nvd", ".notes.nvd.1.abc.tmp"}) {
    EXPECT_FALSE(IsTemporaryName(other, "notes.nvd", &pid)) << other;
  }
  // A name that is not UTF-8 is only bytes.
  EXPECT_TRUE(IsTemporaryName(".caf\xE9.nvd.7.0000zzzz.tmp", "caf\xE9.nvd", &pid));
}

TEST_F(PosixFolder, AnUnnamedTemporaryFileIsInvisibleUntilPublished) {
  const std::string target = fDir + "/notes.nvd";
  // The first round needs a scratch folder on a file system that supports files without a name, as
  // Unnamed() is checked against the flag.
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed);
    // Removes the target the round before left, so that the count of names below sees only the
    // temporary file.
    std::filesystem::remove(target);
    TPosixFileSystem system(unnamed);
    std::unique_ptr<TTemporaryFile> temp;
    TFileInfo existing;
    existing.permissions = 0640;
    existing.owner = getuid();
    existing.group = getgid();
    ASSERT_EQ(system.CreateTemporary(target, &existing, &temp), 0);
    EXPECT_EQ(temp->Unnamed(), unnamed);
    Write(system, temp->OpenName(), "new", true);
    EXPECT_EQ(Names().size(), unnamed ? 0u : 1u);
    ASSERT_EQ(temp->Flush(), 0);
    ASSERT_EQ(temp->Publish(), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{NameOfPath(temp->RestingName())});
    TFileInfo info;
    ASSERT_EQ(system.Stat(temp->RestingName(), &info), 0);
    EXPECT_EQ(info.permissions, 0640u);
    ASSERT_EQ(system.Rename(temp->RestingName(), target), 0);
    // After the rename the resting name is no longer this object's to remove; the checks after the
    // reset show that the document stays.
    temp->Release();
    temp.reset();
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
    EXPECT_EQ(Read(system, target), "new");
  }
  // One that is dropped leaves nothing, named or not.
  for (bool unnamed : {true, false}) {
    TPosixFileSystem system(unnamed);
    std::unique_ptr<TTemporaryFile> temp;
    ASSERT_EQ(system.CreateTemporary(target, nullptr, &temp), 0);
    Write(system, temp->OpenName(), "dropped", false);
    temp.reset();
    // The document left by the last round above is still there, so a leftover temporary file would
    // show as a second name.
    EXPECT_EQ(Names(), std::vector<std::string>{"notes.nvd"});
    EXPECT_EQ(Read(system, target), "new");
  }
}

TEST_F(PosixFolder, StatListLinkAndRemoveUseTheBytesOfTheName) {
  // The byte E9 followed by a dot is not valid UTF-8, so a layer that transcoded names would fail
  // to find this file or list it differently.
  const std::string latin1 = fDir + "/caf\xE9.nvd";
  Write(fSystem, latin1, "x", true);
  TFileInfo info;
  ASSERT_EQ(fSystem.Stat(latin1, &info), 0);
  EXPECT_EQ(info.kind, TFileKind::File);
  EXPECT_EQ(info.size, 1u);
  EXPECT_EQ(Names(), std::vector<std::string>{"caf\xE9.nvd"});
  std::string bytes;
  // The limit is inclusive: one byte passes with limit 1 and gives EFBIG with limit 0.
  EXPECT_EQ(fSystem.ReadFile(latin1, 1, &bytes), 0);
  EXPECT_EQ(bytes, "x");
  EXPECT_EQ(fSystem.ReadFile(latin1, 0, &bytes), EFBIG);
  EXPECT_EQ(fSystem.ReadFile(fDir, 10, &bytes), EINVAL);
  std::filesystem::create_symlink(latin1, fDir + "/link");
  EXPECT_EQ(fSystem.ReadFile(fDir + "/link", 10, &bytes), EINVAL);  // a link is not followed
  std::filesystem::remove(fDir + "/link");
  EXPECT_EQ(fSystem.Link(latin1, fDir + "/b"), 0);
  EXPECT_EQ(fSystem.Link(latin1, fDir + "/b"), EEXIST);
  // Removes one of two names; "b" keeps the file alive and serves below as a regular file in the
  // middle of a path.
  EXPECT_EQ(fSystem.Remove(latin1), 0);
  EXPECT_EQ(fSystem.Stat(latin1, &info), 0);
  EXPECT_EQ(info.kind, TFileKind::Missing);
  EXPECT_EQ(fSystem.Remove(latin1), ENOENT);
  EXPECT_EQ(fSystem.CreateFolder(fDir + "/a/b/c"), 0);
  // Creating folders that already exist is a success, not EEXIST.
  EXPECT_EQ(fSystem.CreateFolder(fDir + "/a/b/c"), 0);
  EXPECT_EQ(fSystem.Stat(fDir + "/a/b", &info), 0);
  EXPECT_EQ(info.kind, TFileKind::Folder);
  EXPECT_EQ(info.permissions, 0700u);
  EXPECT_EQ(fSystem.CreateFolder(fDir + "/b/x"), ENOTDIR);
  EXPECT_EQ(fSystem.FlushFolder(fDir), 0);
  EXPECT_EQ(fSystem.FlushFolder(fDir + "/missing"), ENOENT);
}

// A file's bytes and its name become durable separately. "/d/new" has flushed bytes but loses its
// name, and the first rename loses both names because the folder was never flushed.
TEST(MemoryFiles, ACrashKeepsOnlyWhatWasFlushed) {
  TInMemoryFileSystem memory;
  memory.Files().Put("/d/old", Bytes("old"));
  Write(memory, "/d/old", "changed", false);
  Write(memory, "/d/new", "new", true);  // bytes flushed, name not
  Write(memory, "/d/both", "both", true);
  ASSERT_EQ(memory.Rename("/d/both", "/d/renamed"), 0);
  memory.Files().Crash();
  EXPECT_EQ(Read(memory, "/d/old"), "old");
  EXPECT_EQ(Read(memory, "/d/new"), "<none>");
  EXPECT_EQ(Read(memory, "/d/renamed"), "<none>");

  Write(memory, "/d/both", "both", true);
  ASSERT_EQ(memory.Rename("/d/both", "/d/renamed"), 0);
  // This flush is the only difference from the first round; it makes the new name durable and the
  // old one's absence too.
  ASSERT_EQ(memory.FlushFolder("/d"), 0);
  memory.Files().Crash();
  EXPECT_EQ(Read(memory, "/d/renamed"), "both");
  EXPECT_EQ(Read(memory, "/d/both"), "<none>");
}

TEST(MemoryFiles, AnUnnamedFileSurvivesOnlyUnderADurableName) {
  TInMemoryFileSystem memory;
  std::unique_ptr<TTemporaryFile> temp;
  ASSERT_EQ(memory.CreateTemporary("/d/doc.nvd", nullptr, &temp), 0);
  Write(memory, temp->OpenName(), "bytes", true);
  std::vector<std::string> names;
  memory.List("/d", &names);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(temp->Publish(), 0);
  // Publish alone would not outlast the crash; the name needs the folder flush, as the bytes
  // needed the store flush above.
  ASSERT_EQ(memory.FlushFolder("/d"), 0);
  // Without the release, the reset on the next line would remove the published file.
  temp->Release();
  temp.reset();
  memory.Files().Crash();
  memory.List("/d", &names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(Read(memory, "/d/" + names[0]), "bytes");
}

TEST(MemoryFiles, PermissionsBindEvenWhereRootWouldPass) {
  TInMemoryFileSystem memory;
  memory.Files().Put("/d/ro.nvd", Bytes("x"));
  memory.Files().SetWritable("/d/ro.nvd", false);
  std::shared_ptr<cfb::TByteStore> store;
  EXPECT_EQ(memory.OpenStore("/d/ro.nvd", cfb::TStoreMode::OpenReadWrite, true, &store),
            STG_E_ACCESSDENIED);
  EXPECT_EQ(memory.OpenStore("/d/ro.nvd", cfb::TStoreMode::OpenRead, false, &store), S_OK);
  memory.Files().SetFolderWritable("/ro", false);
  std::unique_ptr<TTemporaryFile> temp;
  // The same refusal appears as an errno from the file system and as an HRESULT from a store.
  EXPECT_EQ(memory.CreateTemporary("/ro/x.nvd", nullptr, &temp), EACCES);
  EXPECT_EQ(memory.OpenStore("/ro/x.nvd", cfb::TStoreMode::Create, true, &store),
            STG_E_ACCESSDENIED);
}

// The document lock as a second program sees it: held by another holder or process, not by
// the asker's own lock, gone with its process, and left behind on the old file by a rename.
TEST_F(PosixFolder, ADocumentLockIsSeenElsewhereUntilItsHolderGoes) {
  const std::string doc = fDir + "/notes.nvd";
  Write(fSystem, doc, "v1", true);
  EXPECT_FALSE(fSystem.LockedElsewhere(doc, nullptr));
  std::unique_ptr<TFileLock> mine;
  ASSERT_EQ(fSystem.LockFile(doc, &mine), 0);
  // Passing the holder's own lock leaves it out of the question; null asks about every lock, so
  // the same file gives true on the next line.
  EXPECT_FALSE(fSystem.LockedElsewhere(doc, mine.get()));
  EXPECT_TRUE(fSystem.LockedElsewhere(doc, nullptr));
  // The engine's own locks of a reader or a writer are not a document lock, nor in its way.
  {
    std::shared_ptr<cfb::TByteStore> store;
    ASSERT_EQ(fSystem.OpenStore(doc, cfb::TStoreMode::OpenReadWrite, true, &store), S_OK);
    EXPECT_FALSE(fSystem.LockedElsewhere(doc, mine.get()));
  }

  // The child writes one byte after its lock attempt, so the parent cannot ask about the lock
  // before it has been tried.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    std::unique_ptr<TFileLock> theirs;
    const char ok = fSystem.LockFile(doc, &theirs) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    // Holds the lock until the parent kills the process. _exit, should pause return, skips the
    // exit handlers and static destructors inherited from the test program.
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_TRUE(fSystem.LockedElsewhere(doc, mine.get()));
  // SIGKILL lets no destructor run in the child, so the lock must go with the process itself.
  // Waiting for its end comes before asking again, or the answer could still be true.
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_FALSE(fSystem.LockedElsewhere(doc, mine.get()));

  Write(fSystem, fDir + "/new", "v2", true);
  ASSERT_EQ(fSystem.Rename(fDir + "/new", doc), 0);
  // `mine` is still held, but on the replaced file; the new file under this name has no lock, even
  // when null is passed.
  EXPECT_FALSE(fSystem.LockedElsewhere(doc, nullptr));
  EXPECT_FALSE(fSystem.LockedElsewhere(fDir + "/missing", nullptr));
  EXPECT_EQ(fSystem.LockFile(fDir + "/missing", &mine), ENOENT);
  EXPECT_EQ(fSystem.LockFile(fDir, &mine), EINVAL);
}

TEST(FaultyFiles, FailsAsPlannedAndStopsAfterItsSteps) {
  auto memory = std::make_shared<TInMemoryFileSystem>();
  memory->Files().Put("/d/a", Bytes("a"));
  TFsFaultPlan plan;
  plan.failRename = EXDEV;
  plan.failFolderFlush = EIO;
  TFaultyFileSystem faulty(memory, plan);
  EXPECT_EQ(faulty.Rename("/d/a", "/d/b"), EXDEV);
  EXPECT_EQ(faulty.FlushFolder("/d"), EIO);
  EXPECT_EQ(Read(faulty, "/d/a"), "a");

  TFsFaultPlan stop;
  // The create is step 1 and the first write step 2; the second write would be step 3 and is
  // refused.
  stop.stopAfterSteps = 2;  // the create and one write
  TFaultyFileSystem stopping(memory, stop);
  std::shared_ptr<cfb::TByteStore> store;
  ASSERT_EQ(stopping.OpenStore("/d/c", cfb::TStoreMode::CreateOrReplace, true, &store), S_OK);
  EXPECT_EQ(store->WriteAt(0, "c", 1), S_OK);
  EXPECT_EQ(store->WriteAt(1, "c", 1), STG_E_REVERTED);
  EXPECT_TRUE(stopping.Stopped());
  store.reset();
  EXPECT_EQ(stopping.Remove("/d/a"), EIO);
  // Read through `memory` because the stopped wrapper refuses reads too. The single "c" shows that
  // the refused write never reached the inner store.
  EXPECT_EQ(Read(*memory, "/d/a"), "a");
  EXPECT_EQ(Read(*memory, "/d/c"), "c");
}

}  // namespace
}  // namespace nv::fs
