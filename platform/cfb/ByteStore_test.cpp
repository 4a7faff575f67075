/*
 * Runs the compound-file calls through three kinds of store and checks the result codes as well as
 * the stored data. The first tests use real files in a temporary folder, with forked children
 * where a second process or a possible hang matters. The later ones check the memory store against
 * a plain vector, then install a factory for a scope so that the same calls by name meet injected
 * faults or a file system in memory. That factory is state of the whole process, so each
 * replacement has to end before a test can reach real files again.
 */
#include "platform/cfb/ByteStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/testing/CfbTesting.h"
#include "platform/testing/TTempFolder.h"

namespace nv::cfb {
namespace {

using testing::Bytes;
using testing::ReadAll;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenRW;
// Two opens with these flags can share a file, but one of them and a kOpenRW open refuse each
// other, whichever comes first.
constexpr uint32_t kOpenRead = STGM_READ | STGM_SHARE_DENY_WRITE;

using nv::testing::TTempFolder;

// The root is released on return, so the file is unlocked when the caller opens it. An ASSERT that
// fails here ends only this helper, and the calling test runs on.
void WriteSample(const std::string& path, uint8_t seed) {
  StoragePtr root;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);
  ASSERT_EQ(WriteStream(root, u"DATA", Bytes(100, seed)), S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST(PosixFiles, ShareModesHoldWithinTheProcess) {
  TTempFolder dir;
  const std::string path = dir.File("a.cfb");
  WriteSample(path, 1);
  StoragePtr writer, reader1, reader2;
  ASSERT_EQ(StgOpenStorage(path, kOpenRW, &writer), S_OK);
  EXPECT_EQ(StgOpenStorage(path, kOpenRead, &reader1), STG_E_SHAREVIOLATION);
  EXPECT_EQ(StgCreateDocfile(path, kCreate, &reader1), STG_E_SHAREVIOLATION);
  // Releasing the last reference gives up the exclusive lock; the two readers below would be
  // refused without it.
  writer.reset();
  ASSERT_EQ(StgOpenStorage(path, kOpenRead, &reader1), S_OK);
  ASSERT_EQ(StgOpenStorage(path, kOpenRead, &reader2), S_OK);  // readers share
  EXPECT_EQ(StgOpenStorage(path, kOpenRW, &writer), STG_E_SHAREVIOLATION);
  // A refused replace leaves the old file as it was.
  EXPECT_EQ(StgCreateDocfile(path, kCreate, &writer), STG_E_SHAREVIOLATION);
  reader1.reset();
  EXPECT_EQ(ReadAll(reader2, u"DATA"), Bytes(100, 1));
}

TEST(PosixFiles, ShareModesHoldBetweenProcesses) {
  TTempFolder dir;
  const std::string path = dir.File("a.cfb");
  WriteSample(path, 1);
  StoragePtr writer;
  ASSERT_EQ(StgOpenStorage(path, kOpenRW, &writer), S_OK);
  // The child inherits the parent's open file, but its own open of the path makes a separate one,
  // and flock sets those two against each other even across a fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code, since a failed EXPECT in its copy of the process
  // would never reach the parent. It leaves with _exit so that it runs neither the parent's
  // destructors nor the remaining tests.
  if (child == 0) {
    StoragePtr other;
    const HRESULT hr = StgOpenStorage(path, kOpenRead, &other);
    ::_exit(hr == STG_E_SHAREVIOLATION ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PosixFiles, CreateOpenAndCheckResults) {
  TTempFolder dir;
  const std::string path = dir.File("a.cfb");
  const std::string text = dir.File("a.txt");
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // checks below.
  std::ofstream(text) << "just some text, not a compound file";
  StoragePtr root;
  EXPECT_EQ(StgIsStorageFile(dir.File("missing")), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgOpenStorage(dir.File("missing"), kOpenRead, &root), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgOpenStorage(dir.File("no/such/dir"), kOpenRead, &root), STG_E_PATHNOTFOUND);
  // S_FALSE is a success code, so a test with Failed() would not tell this answer from S_OK.
  EXPECT_EQ(StgIsStorageFile(text), S_FALSE);
  EXPECT_EQ(StgOpenStorage(text, kOpenRead, &root), STG_E_INVALIDHEADER);
  EXPECT_FALSE(root);

  WriteSample(path, 1);
  EXPECT_EQ(StgIsStorageFile(path), S_OK);
  EXPECT_EQ(StgCreateDocfile(path, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root),
            STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);  // replaced by an empty file
  root.reset();
  ASSERT_EQ(StgOpenStorage(path, kOpenRead, &root), S_OK);
  std::vector<STATSTG> children;
  ASSERT_EQ(root->EnumElements(&children), S_OK);
  EXPECT_TRUE(children.empty());
  EXPECT_EQ(std::filesystem::file_size(path) % 512, 0u);
  // Root has the file open at this call, yet the expected answer concerns the flags and not the
  // share: a create without write access is refused, as is a transacted one below.
  EXPECT_EQ(StgCreateDocfile(path, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READ, &root),
            STG_E_INVALIDFLAG);
  EXPECT_EQ(StgCreateDocfile(path, kCreate | STGM_TRANSACTED, &root), STG_E_INVALIDFLAG);
}

// A name that is not a regular file (a named pipe, a folder) fails at once with every entry
// point; a pipe without a writer must not leave the caller waiting.
TEST(PosixFiles, OnlyRegularFilesAreOpened) {
  TTempFolder dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.File("folder");
  std::filesystem::create_directory(folder);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);  // a call that waits for a writer ends the child by SIGALRM
    // Each comparison adds 1 when the code differs from the expected one, so a single exit status
    // covers both paths and all entry points.
    int failures = 0;
    for (const std::string& path : {pipe, folder}) {
      StoragePtr root;
      failures += StgIsStorageFile(path) != STG_E_ACCESSDENIED;
      failures += StgOpenStorage(path, kOpenRead, &root) != STG_E_ACCESSDENIED;
      failures += StgOpenStorage(path, kOpenRW, &root) != STG_E_ACCESSDENIED;
      failures += StgCreateDocfile(path, kCreate, &root) != STG_E_ACCESSDENIED;
      failures += root != nullptr;
    }
    ::_exit(failures == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "a call waited on the pipe";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The refused create must not have replaced the pipe with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// ---- faults ----

// Writes a small document through the factory; returns the result of the final commit, or the
// first failure of the steps before it.
HRESULT WriteDocument(const std::string& path) {
  StoragePtr root;
  HRESULT hr = StgCreateDocfile(path, kCreate, &root);
  if (Failed(hr)) return hr;
  // The streams hold 100, 20100, 40100 and so on up to 100100 bytes, 300600 in all. The first is
  // below the 4096-byte cutoff and the others above it, so both ways of storing a stream are
  // written.
  for (int i = 0; i < 6; ++i) {
    StoragePtr sub;
    std::u16string name = u"P";
    name.push_back(static_cast<char16_t>(u'0' + i));
    hr = root->CreateStorage(name, kCreate, &sub);
    if (Failed(hr)) return hr;
    hr = WriteStream(sub, u"DATA", Bytes(100 + 20000 * i, static_cast<uint8_t>(i)));
    if (Failed(hr)) return hr;
  }
  return root->Commit(STGC_DEFAULT);
}

// Writes within, across and beyond the end, and cuts, agree with a plain array: a gap beyond the
// end reads as zeros, also where a cut left bytes in the store's spare room.
TEST(MemoryStore, WritesAndCutsReadBackAsAPlainArrayWould) {
  TMemoryByteStore store;
  std::vector<uint8_t> model;
  struct Step {
    uint64_t offset;
    size_t count;  // 0: cut to `offset`
  };
  // The sizes after the steps are 100, 150, 10, 70, 205, 0, 4 and 302. The write at 40 follows a
  // cut to 10, so bytes 10 to 39 must read as zeros although the first two writes had filled them.
  const Step steps[] = {{0, 100}, {50, 100}, {10, 0}, {40, 30}, {200, 5}, {0, 0}, {3, 1}, {2, 300}};
  uint8_t seed = 1;
  for (const Step& step : steps) {
    if (step.count == 0) {
      ASSERT_EQ(store.SetSize(step.offset), S_OK);
      model.resize(step.offset);
    } else {
      const auto bytes = Bytes(step.count, seed++);
      ASSERT_EQ(store.WriteAt(step.offset, bytes.data(), bytes.size()), S_OK);
      // A write never shortens the model, and resize fills a gap with zeros, which is the
      // behaviour asked of the store.
      if (model.size() < step.offset + step.count) model.resize(step.offset + step.count);
      std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<ptrdiff_t>(step.offset));
    }
    ASSERT_EQ(store.Bytes(), model) << "after the step at " << step.offset;
  }
}

TEST(FaultyStore, EveryFailedWriteIsReportedAndNeverLost) {
  auto files = std::make_shared<TMemoryFileSystem>();
  int64_t cleanWrites = 0;
  {
    // An empty plan injects nothing; this run only counts the writes, which sets the range of the
    // loop below.
    auto counting = std::make_shared<TFaultyFileFactory>(files, TFaultPlan{});
    TScopedByteStoreFactory scoped(counting);
    ASSERT_EQ(WriteDocument("doc"), S_OK);
    cleanWrites = counting->Writes();
  }
  ASSERT_GT(cleanWrites, 5);
  // Failing each write in turn relies on every run making at least as many writes as the counted
  // one, or a late n would never be reached.
  for (int64_t n = 1; n <= cleanWrites; ++n) {
    TFaultPlan plan;
    plan.failWriteNumber = n;
    TScopedByteStoreFactory scoped(std::make_shared<TFaultyFileFactory>(files, plan));
    EXPECT_EQ(WriteDocument("doc"), STG_E_MEDIUMFULL) << "write " << n;
  }
  // The limits fall before the first byte, on both sides of the 512-byte header and further in;
  // all are far below the size of the document, so each run must hit its limit.
  for (int64_t bytes : {0, 1, 511, 512, 4000, 9000}) {
    TFaultPlan plan;
    plan.failAfterBytes = bytes;
    plan.error = STG_E_WRITEFAULT;
    TScopedByteStoreFactory scoped(std::make_shared<TFaultyFileFactory>(files, plan));
    EXPECT_EQ(WriteDocument("doc"), STG_E_WRITEFAULT) << "after " << bytes << " bytes";
  }
  TFaultPlan plan;
  // No write fails under this plan, so the error can come only from a Flush.
  plan.failFlush = true;
  TScopedByteStoreFactory scoped(std::make_shared<TFaultyFileFactory>(files, plan));
  EXPECT_EQ(WriteDocument("doc"), STG_E_MEDIUMFULL);
}

TEST(FaultyStore, DroppingUnflushedWritesLeavesTheCommittedFile) {
  auto files = std::make_shared<TMemoryFileSystem>();
  auto faulty = std::make_shared<TFaultyFileFactory>(files, TFaultPlan{});
  TScopedByteStoreFactory scoped(faulty);
  StoragePtr root;
  ASSERT_EQ(StgCreateDocfile("doc", kCreate, &root), S_OK);
  ASSERT_EQ(WriteStream(root, u"A", Bytes(5000, 1)), S_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  // Changes after the commit: one stream overwritten in place, one added.
  ASSERT_EQ(WriteStream(root, u"A", Bytes(5000, 2)), S_OK);
  ASSERT_EQ(WriteStream(root, u"B", Bytes(300, 3)), S_OK);
  // With a single live store, index 0 below is surely the one under root.
  ASSERT_EQ(faulty->Stores().size(), 1u);
  faulty->Stores()[0]->DropUnflushed();
  EXPECT_TRUE(Failed(root->Commit(STGC_DEFAULT)));
  root.reset();

  StoragePtr reopened;
  // Opens a copy of the surviving bytes directly, past the installed factory and its fault plan.
  ASSERT_EQ(StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(files->Contents("doc")),
                                  kOpenRead, &reopened),
            S_OK);
  HRESULT hr;
  const auto a = ReadAll(reopened, u"A", &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(a.size(), 5000u);
  // An empty result alone could also mean an empty stream; the code on the next line shows that B
  // does not exist.
  EXPECT_EQ(ReadAll(reopened, u"B", &hr).size(), 0u);
  EXPECT_EQ(hr, STG_E_FILENOTFOUND);
}

TEST(FaultyStore, TheFactoryHookRoutesFilesByName) {
  auto files = std::make_shared<TMemoryFileSystem>();
  {
    TScopedByteStoreFactory scoped(files);
    WriteSample("/nonexistent-dir/doc.nvd", 4);
    EXPECT_EQ(StgIsStorageFile("/nonexistent-dir/doc.nvd"), S_OK);
  }
  EXPECT_TRUE(files->Exists("/nonexistent-dir/doc.nvd"));
  // The scope has ended, so the name is looked up on the real disk, where its folder is missing.
  EXPECT_EQ(StgIsStorageFile("/nonexistent-dir/doc.nvd"), STG_E_PATHNOTFOUND);
}

}  // namespace
}  // namespace nv::cfb
