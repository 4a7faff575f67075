/*
 * Checks the storage wrapper on three kinds of backing: an in-memory file system, a fake stream
 * with scripted answers, and real files in a temporary folder. The fixture routes file creation to
 * memory and records message boxes, so a test can compare the stored bytes, LastResult and the
 * messages shown. Tests that read back what they wrote must rewind the stream first, either
 * through Raw or with a seek of their own, because reads and writes share one position.
 */
#include "storage/structured/TStructuredStorage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/cfb/ByteStore.h"
#include "platform/msgbox/TScriptedMessageBox.h"
#include "platform/testing/TTempFolder.h"

namespace nv {
namespace {

using Strings = std::vector<std::string>;
constexpr uint32_t kCreate = TStructuredStorage::ModeCreate;

// A stream that records what is asked of it and answers as told.
class TFakeStream final : public IStream {
 public:
  // Zero makes Stat report the length of data instead.
  uint64_t size = 0;
  uint32_t maxWrite = UINT32_MAX;  // bytes a Write stores before it stops
  HRESULT writeResult = S_OK;
  // The count asked for by each Read, in order, which shows how large a buffer ReadString dared to
  // allocate.
  std::vector<uint32_t> readCounts;
  std::string data;
  uint64_t pos = 0;

  HRESULT Read(void* buffer, uint32_t count, uint32_t* read) override {
    readCounts.push_back(count);
    const uint64_t n = pos >= data.size() ? 0 : std::min<uint64_t>(count, data.size() - pos);
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *read = static_cast<uint32_t>(n);
    return S_OK;
  }
  HRESULT Write(const void* buffer, uint32_t count, uint32_t* written) override {
    const uint32_t n = std::min(count, maxWrite);
    data.append(static_cast<const char*>(buffer), n);
    *written = Succeeded(writeResult) ? n : 0;
    return writeResult;
  }
  // Moves nothing and only reports the position, which is enough for the query ReadString makes.
  HRESULT Seek(int64_t, uint32_t, uint64_t* p) override {
    if (p) *p = pos;
    return S_OK;
  }
  HRESULT SetSize(uint64_t) override { return S_OK; }
  HRESULT Stat(STATSTG* st, uint32_t) override {
    st->size = size ? size : data.size();
    return S_OK;
  }
  HRESULT Commit(uint32_t) override { return S_OK; }
};

class StructuredStorage : public ::testing::Test {
 protected:
  // The order of these members matters: they are destroyed in reverse, so fStg releases its root
  // storage while the message box it refers to, the factory and the files still exist.
  std::shared_ptr<cfb::TMemoryFileSystem> fFiles = std::make_shared<cfb::TMemoryFileSystem>();
  cfb::TScopedByteStoreFactory fScoped{fFiles};
  TScriptedMessageBox fBox;
  TStructuredStorage fStg{fBox};

  // Creates the document on first use only. Asking for the same name again replaces the stream
  // with an empty one, and the read-write mode, unlike kCreate, lets a test read back what it
  // wrote.
  StreamPtr NewStream(const char* name = "DATA") {
    if (!fStg.RootStorage) {
      EXPECT_TRUE(fStg.CreateDocFile("doc.nvd", kCreate));
    }
    StreamPtr s;
    EXPECT_TRUE(fStg.CreateStream(fStg.RootStorage, name,
                                  STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, s));
    return s;
  }
  // Returns the whole content from the start and rewinds afterwards, so a ReadString or
  // ReadInteger that follows begins at the count or first byte.
  std::string Raw(const StreamPtr& s) {
    STATSTG st;
    s->Stat(&st, STATFLAG_NONAME);
    std::string out(static_cast<size_t>(st.size), '\0');
    uint32_t read = 0;
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    s->Read(out.data(), static_cast<uint32_t>(out.size()), &read);
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    return out;
  }
};

TEST_F(StructuredStorage, TextsAreStoredAsCountAndBytesAndReadBack) {
  // The cases cover no bytes, embedded zeros, which a C-string length would cut short, and a count
  // that needs more than one byte: 5000 is 0x1388, stored as 88 13 00 00.
  const std::string texts[] = {"", "abc", std::string("a\0b\0", 4), std::string(5000, '\xE9'),
                               "\xC3\xA9t\xC3\xA9"};
  for (const auto& text : texts) {
    StreamPtr s = NewStream();
    ASSERT_TRUE(fStg.WriteString(s, text));
    const uint32_t n = static_cast<uint32_t>(text.size());
    const std::string prefix{static_cast<char>(n), static_cast<char>(n >> 8),
                             static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
    EXPECT_EQ(Raw(s), prefix + text);
    // Starts with other content so that reading the empty text proves the output is cleared.
    std::string back = "junk";
    EXPECT_TRUE(fStg.ReadString(s, back));
    EXPECT_EQ(back, text);
  }
  EXPECT_TRUE(fBox.shown().empty());
}

TEST_F(StructuredStorage, IntegersAreFourLittleEndianBytes) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, std::string(4, '\0')},        {1, std::string("\x01\0\0\0", 4)},
      {-1, "\xFF\xFF\xFF\xFF"},         {INT32_MIN, std::string("\0\0\0\x80", 4)},
      {0x12345678, "\x78\x56\x34\x12"},
  };
  for (const auto& [value, bytes] : cases) {
    StreamPtr s = NewStream();
    ASSERT_TRUE(fStg.WriteInteger(s, value));
    EXPECT_EQ(Raw(s), bytes);
    int32_t back = 7;
    EXPECT_TRUE(fStg.ReadInteger(s, back));
    EXPECT_EQ(back, value);
    EXPECT_FALSE(fStg.ReadInteger(s, back));  // at the end
    // Reading at the end is no engine error: it succeeds with 0 bytes, and only the missing four
    // bytes make ReadInteger return false.
    EXPECT_EQ(fStg.LastResult, S_OK);
  }
}

TEST_F(StructuredStorage, CountBeyondTheStreamReadsWhatIsThere) {
  StreamPtr s = NewStream();
  // Builds a string record by hand whose count promises 10 bytes while only 3 follow. ReadString
  // clips its request to 3, then finds 3 != 10, so it shows the message and returns false but
  // keeps the text.
  ASSERT_TRUE(fStg.WriteInteger(s, 10));
  uint32_t w = 0;
  ASSERT_EQ(s->Write("abc", 3, &w), S_OK);
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  std::string text;
  EXPECT_FALSE(fStg.ReadString(s, text));
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(fBox.texts(), Strings{"Not all data read from stream."});
}

TEST_F(StructuredStorage, NegativeCountReadsNothing) {
  StreamPtr s = NewStream();
  ASSERT_TRUE(fStg.WriteInteger(s, -5));
  ASSERT_TRUE(fStg.WriteInteger(s, 42));
  // Back to the -5. ReadString stops right after those four bytes, which leaves the position at
  // the 42.
  s->Seek(0, STREAM_SEEK_SET, nullptr);
  std::string text = "old";
  EXPECT_FALSE(fStg.ReadString(s, text));
  EXPECT_EQ(text, "");
  int32_t next = 0;
  EXPECT_TRUE(fStg.ReadInteger(s, next));  // nothing past the count was consumed
  EXPECT_EQ(next, 42);
  EXPECT_TRUE(fBox.shown().empty());
}

TEST_F(StructuredStorage, HugeCountAllocatesOnlyWhatTheStreamHolds) {
  auto fake = std::make_shared<TFakeStream>();
  // The count is 0x7FFFFFFF, or 2147483647, with two bytes behind it.
  fake->data = std::string("\xFF\xFF\xFF\x7F", 4) + "xy";
  std::string text;
  EXPECT_FALSE(fStg.ReadString(fake, text));
  EXPECT_EQ(text, "xy");
  // The first read fetches the four-byte count, the second the text, limited to 6 - 4 = 2 bytes.
  ASSERT_EQ(fake->readCounts.size(), 2u);
  EXPECT_EQ(fake->readCounts[1], 2u);
  EXPECT_EQ(fBox.texts(), Strings{"Not all data read from stream."});
}

TEST_F(StructuredStorage, ShortOrFailedWritesShowTheMessage) {
  auto shortWrite = std::make_shared<TFakeStream>();
  // The limit applies to each Write: the four count bytes just fit, and the eight-byte text is
  // then cut to four.
  shortWrite->maxWrite = 4;  // the count goes in, only part of the text
  EXPECT_FALSE(fStg.WriteString(shortWrite, "abcdefgh"));
  // The fake reports success with a smaller count, so only the byte count reveals the loss.
  EXPECT_EQ(fStg.LastResult, S_OK);
  EXPECT_EQ(fBox.texts(), Strings{"Not all data saved to stream"});

  fBox.Clear();
  auto failing = std::make_shared<TFakeStream>();
  failing->writeResult = STG_E_MEDIUMFULL;
  EXPECT_FALSE(fStg.WriteString(failing, "abc"));  // the count itself fails: no message
  EXPECT_EQ(fStg.LastResult, STG_E_MEDIUMFULL);
  EXPECT_TRUE(fBox.shown().empty());

  StreamPtr s = NewStream();
  EXPECT_TRUE(fStg.WriteString(s, ""));
  EXPECT_TRUE(fBox.shown().empty());
}

// Walks one document through its life: missing file, foreign file, creation with nested storages,
// a refused second open, reading back through another object, and replacement. References are
// dropped at set points because open elements and files refuse to be opened again.
TEST_F(StructuredStorage, FilesAndElements) {
  EXPECT_FALSE(fStg.IsStorageFile("missing.nvd"));
  EXPECT_EQ(fStg.LastResult, STG_E_FILENOTFOUND);
  EXPECT_FALSE(fStg.OpenDocFile("missing.nvd", TStructuredStorage::ModeOpenRead));
  EXPECT_EQ(fStg.LastResult, STG_E_FILENOTFOUND);
  fFiles->Put("notes.txt", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_TRUE(fStg.IsStorageFile("notes.txt"));
  // The true result covers any existing file here; LastResult tells a foreign file, S_FALSE, from
  // a compound one.
  EXPECT_EQ(fStg.LastResult, S_FALSE);
  EXPECT_FALSE(fStg.OpenDocFile("notes.txt", TStructuredStorage::ModeOpenRead));
  EXPECT_FALSE(fStg.RootStorage);

  ASSERT_TRUE(fStg.CreateDocFile("doc.nvd", kCreate));
  StoragePtr project, node;
  ASSERT_TRUE(fStg.CreateStorage("PROJECT0", kCreate, fStg.RootStorage, project));
  ASSERT_TRUE(fStg.CreateStorage("NODE0", kCreate, project, node));
  StreamPtr data;
  ASSERT_TRUE(fStg.CreateStream(node, "DATA", kCreate, data));
  ASSERT_TRUE(fStg.WriteString(data, "caption"));
  // STGM_CREATE on an existing stream name replaces it with an empty stream.
  fStg.CloseStream(data);
  ASSERT_TRUE(fStg.CreateStream(node, "DATA", kCreate, data));
  STATSTG st;
  data->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(st.size, 0u);
  ASSERT_TRUE(fStg.WriteInteger(data, 3));
  fStg.CloseStream(data);
  fStg.CloseStorage(node);
  fStg.CloseStorage(project);
  ASSERT_TRUE(fStg.Flush());

  // A second open of the open file fails; the first is unharmed.
  TStructuredStorage other(fBox);
  EXPECT_FALSE(other.OpenDocFile("doc.nvd", TStructuredStorage::ModeOpenRead));
  EXPECT_EQ(other.LastResult, STG_E_SHAREVIOLATION);
  // The child references are already closed, so dropping the root frees the file for the other
  // object.
  fStg.RootStorage.reset();

  ASSERT_TRUE(other.OpenDocFile("doc.nvd", TStructuredStorage::ModeOpenRead));
  const uint32_t r = TStructuredStorage::ModeOpenElementRead;
  ASSERT_TRUE(other.OpenStorage("PROJECT0", r, other.RootStorage, project));
  ASSERT_TRUE(other.OpenStorage("NODE0", r, project, node));
  ASSERT_TRUE(other.OpenStream(node, "DATA", r, data));
  int32_t value = 0;
  EXPECT_TRUE(other.ReadInteger(data, value));
  EXPECT_EQ(value, 3);
  // A second reference to the open stream: OpenStream may empty this variable, but data must keep
  // the stream open, which is why the open is refused.
  StreamPtr again = data;
  EXPECT_FALSE(other.OpenStream(node, "DATA", r, again));  // open already; the out is emptied
  EXPECT_EQ(other.LastResult, STG_E_ACCESSDENIED);
  EXPECT_FALSE(again);
  EXPECT_FALSE(other.OpenStream(node, "MISSING", r, again));
  EXPECT_EQ(other.LastResult, STG_E_FILENOTFOUND);
  // An empty parent is turned down before any engine call.
  EXPECT_FALSE(other.CreateStream(nullptr, "X", kCreate, again));

  // Replacing the file with CreateDocFile leaves an empty compound file.
  data.reset();
  node.reset();
  project.reset();
  other.RootStorage.reset();
  // The other object had to give up its elements and root before this, or the file would still be
  // in use.
  ASSERT_TRUE(fStg.CreateDocFile("doc.nvd", kCreate));
  // The storage from the first version must be gone.
  EXPECT_FALSE(fStg.OpenStorage("PROJECT0", r, fStg.RootStorage, project));
}

TEST_F(StructuredStorage, FlushReportsAFailedSync) {
  cfb::TFaultPlan plan;
  plan.failFlush = true;
  // Takes over from the fixture's factory for the rest of this test and wraps the same files,
  // adding only the planned flush failure.
  cfb::TScopedByteStoreFactory faulty(std::make_shared<cfb::TFaultyFileFactory>(fFiles, plan));
  EXPECT_FALSE(fStg.CreateDocFile("doc.nvd", kCreate));  // the create's own sync fails
  EXPECT_EQ(fStg.LastResult, STG_E_MEDIUMFULL);
  // CreateDocFile emptied the root before trying, so a failure leaves no half-made file to work
  // on.
  EXPECT_FALSE(fStg.RootStorage);
}

// Runs without the fixture, so no in-memory factory is set and the files land on disk.
TEST(StructuredStorageFiles, RealFilesByTheBytesOfTheirName) {
  const testing::TTempFolder temp("nv-structured");
  const std::filesystem::path dir = temp.Path();
  // A lone E9 byte is not valid UTF-8, so any conversion of the name on its way to the system
  // would change it.
  const std::string name = (dir / "Caf\xE9.nvd").string();  // Latin-1 é: not UTF-8
  TScriptedMessageBox box;
  TStructuredStorage stg(box);
  ASSERT_TRUE(stg.CreateDocFile(name, kCreate));
  // Closes the file so that the open below does not collide with the handle from the create.
  stg.RootStorage.reset();
  EXPECT_TRUE(std::filesystem::exists(dir / "Caf\xE9.nvd"));
  // C3 A9 is the UTF-8 form of the same letter; a file under that name would mean the bytes had
  // been transcoded.
  EXPECT_FALSE(std::filesystem::exists(dir / "Caf\xC3\xA9.nvd"));
  EXPECT_TRUE(stg.OpenDocFile(name, TStructuredStorage::ModeOpenWrite));
  stg.RootStorage.reset();
}

}  // namespace
}  // namespace nv
