/*
 * Exercises the summary values through real temporary files, in-memory file systems and bare
 * streams. The fixture builds small compound files and reads the raw summary stream back, so tests
 * can check the stored bytes as well as the values after a reload. Failure tests run the file
 * operations through member pointers and check the exception type, in several cases also that the
 * values or the file stayed as they were. Scoped byte-store factories swap in read-only or faulty
 * storage, so a valid file has to be prepared before such a factory is installed.
 */
#include "storage/summary/TSummaryInformation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/cfb/ByteStore.h"
#include "platform/fs/MemoryFileSystem.h"
#include "platform/testing/TTempFolder.h"
#include "storage/structured/TDocFileStream.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOpen = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
constexpr uint32_t kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE;

// GoogleTest builds a new fixture object for each test, so file names in one test cannot collide
// with those in another.
class SummaryFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return fTemp.File(name); }

  // A compound file with one ordinary stream and, when given, a summary stream of `summary`.
  std::string DocFile(const std::string& name, const Bytes* summary = nullptr) {
    const std::string path = Path(name);
    StoragePtr root;
    // The helper returns a value, so it has to use EXPECT; the ASSERT macros return without one
    // and compile only in void functions.
    EXPECT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);
    StreamPtr data;
    EXPECT_EQ(root->CreateStream(u"PROJECTS", kCreate, &data), S_OK);
    EXPECT_EQ(data->Write("\0\0\0\0", 4, nullptr), S_OK);
    data.reset();
    // Null means no summary stream at all, while a pointer to an empty vector creates a stream of
    // zero bytes; the two lead to different results on load.
    if (summary != nullptr) {
      StreamPtr s;
      EXPECT_EQ(root->CreateStream(TSummaryInformation::StreamName, kCreate, &s), S_OK);
      EXPECT_EQ(s->Write(summary->data(), static_cast<uint32_t>(summary->size()), nullptr), S_OK);
    }
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    return path;
  }

  static Bytes SummaryBytes(const std::string& path) {
    StoragePtr root;
    EXPECT_EQ(StgOpenStorage(path, STGM_SHARE_EXCLUSIVE | STGM_READ, &root), S_OK);
    // EXPECT does not stop the function, so a failed open must return here before the null pointer
    // is used.
    if (!root) return {};
    StreamPtr s;
    EXPECT_EQ(root->OpenStream(TSummaryInformation::StreamName, STGM_SHARE_EXCLUSIVE, &s), S_OK);
    if (!s) return {};
    // Reads at most 65536 bytes, far above what these tests store; the buffer is then cut to the
    // count actually read.
    Bytes b(1 << 16);
    uint32_t got = 0;
    EXPECT_EQ(s->Read(b.data(), static_cast<uint32_t>(b.size()), &got), S_OK);
    b.resize(got);
    return b;
  }

  testing::TTempFolder fTemp{"nv-summary"};
};

// Gives all twelve stored values something other than their default, so a field lost on the way
// shows up in a comparison. The lone \xE9 bytes are not valid UTF-8, which keeps the set in code
// page 1252, and -1 checks that counts keep their sign.
TSummaryInformation Filled() {
  TSummaryInformation si;
  si.SetTitle("Field notes");
  si.SetSubject("Birds of the estuary");
  si.SetAuthor("A. Gull");
  si.SetKeyWords("birds; mud");
  si.SetComments("Line one\r\nLine two \xE9t\xE9");  // 8-bit bytes stay as they are
  si.SetTemplate("Normal");
  si.SetLastSavedBy("B. Tern");
  si.SetRevisionNumber("7");
  si.SetNameOfCreatingApp("Norvane");
  si.SetNumberOfPages(3);
  si.SetNumberOfWords(-1);
  si.SetNumberOfChars(123456);
  return si;
}

// Leaves DocFileName out, because it is not part of the stored set and differs between a written
// and a loaded object.
void ExpectSameValues(const TSummaryInformation& a, const TSummaryInformation& b) {
  EXPECT_EQ(a.Title(), b.Title());
  EXPECT_EQ(a.Subject(), b.Subject());
  EXPECT_EQ(a.Author(), b.Author());
  EXPECT_EQ(a.KeyWords(), b.KeyWords());
  EXPECT_EQ(a.Comments(), b.Comments());
  EXPECT_EQ(a.Template(), b.Template());
  EXPECT_EQ(a.LastSavedBy(), b.LastSavedBy());
  EXPECT_EQ(a.RevisionNumber(), b.RevisionNumber());
  EXPECT_EQ(a.NameOfCreatingApp(), b.NameOfCreatingApp());
  EXPECT_EQ(a.NumberOfPages(), b.NumberOfPages());
  EXPECT_EQ(a.NumberOfWords(), b.NumberOfWords());
  EXPECT_EQ(a.NumberOfChars(), b.NumberOfChars());
}

// Starts with zero identifiers, so those found afterwards must have come from the bytes.
TPropertySet ParsedSet(const Bytes& bytes) {
  TMemoryStream s(bytes);
  TPropertySet set({}, {});
  EXPECT_TRUE(set.LoadFromStream(&s));
  return set;
}

Bytes SavedSet(const TPropertySet& set) {
  TMemoryStream s;
  EXPECT_TRUE(set.SaveToStream(&s));
  return s.Bytes();
}

// --- Writing -------------------------------------------------------------------------------

TEST_F(SummaryFile, EmptyValuesSaveAsThirteenPropertiesInOrder) {
  const std::string path = DocFile("empty.nvd");
  TSummaryInformation si;
  EXPECT_TRUE(si.CreateInFile(path));

  const Bytes b = SummaryBytes(path);
  // 48 bytes of headers, 8 for the section's size and count, and 13 * 8 = 104 for the index make
  // 160. The code page takes 8, nine empty texts 9 * 12 = 108 and three numbers 3 * 8 = 24, which
  // brings the total to 300.
  EXPECT_EQ(b.size(), 300u);
  const TPropertySet set = ParsedSet(b);
  EXPECT_EQ(set.FormatID(), TSummaryInformation::FormatID);
  EXPECT_EQ(set.ClassID(), TPropertySet::TGuid{});
  // 18 stands before 14 because the texts are written as one group ahead of the numbers.
  const std::vector<uint32_t> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 14, 15, 16};
  // Must be an ASSERT, since the loop below indexes 13 entries.
  ASSERT_EQ(set.Count(), 13);
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const auto& e = set.Properties()[i];
    EXPECT_EQ(e.PropID, ids[i]);
    if (i == 0) {
      EXPECT_EQ(e.VarType, VT_I2);
      // 0x04E4 is 1252, low byte first, followed by two bytes of padding to a four-byte boundary.
      EXPECT_EQ(e.Data, (Bytes{0xE4, 0x04, 0, 0}));
    } else if (i < 10) {
      EXPECT_EQ(e.VarType, VT_LPSTR);
      // A length of 1, which counts the terminating zero, and then that zero; the padding written
      // to the stream is not part of Data.
      EXPECT_EQ(e.Data, (Bytes{1, 0, 0, 0, 0}));
    } else {
      EXPECT_EQ(e.VarType, VT_I4);
      EXPECT_EQ(e.Data, (Bytes{0, 0, 0, 0}));
    }
  }
}

TEST_F(SummaryFile, ValuesRoundTripThroughTheFile) {
  const std::string path = DocFile("round.nvd");
  const TSummaryInformation written = Filled();
  // CreateInFile is not const, so it runs on a copy and the reference values stay const.
  TSummaryInformation copy = written;
  EXPECT_TRUE(copy.CreateInFile(path));

  TSummaryInformation read;
  EXPECT_TRUE(read.LoadFromFile(path));
  ExpectSameValues(read, written);
  EXPECT_EQ(read.DocFileName(), path);
}

TEST_F(SummaryFile, SaveToFileRewritesTheExistingStreamWhole) {
  const std::string path = DocFile("rewrite.nvd");
  TSummaryInformation si = Filled();
  si.SetComments(std::string(5000, 'c'));  // past the small-stream cut-off of the file format
  ASSERT_TRUE(si.CreateInFile(path));

  TSummaryInformation shorter;
  shorter.SetTitle("Short");
  EXPECT_TRUE(shorter.SaveToFile(path));
  // "Short" with its zero is 6 bytes, padded to 8, where an empty text pads 1 byte to 4. An exact
  // size also proves that nothing of the 5000-character comment is left at the end of the stream.
  EXPECT_EQ(SummaryBytes(path).size(), 300u + 4);  // "Short" and its zero byte pad to 4 more

  // Starts filled, so the empty texts and zero counts in the file must really overwrite something.
  TSummaryInformation read = Filled();
  EXPECT_TRUE(read.LoadFromFile(path));
  ExpectSameValues(read, shorter);
}

TEST_F(SummaryFile, CreateInFileReplacesTheStreamAndKeepsTheRestOfTheFile) {
  // These bytes are no property set; creation has to succeed without making sense of the old
  // stream.
  const Bytes junk(700, 0x55);
  const std::string path = DocFile("replace.nvd", &junk);
  TSummaryInformation si = Filled();
  EXPECT_TRUE(si.CreateInFile(path));

  StoragePtr root;
  ASSERT_EQ(StgOpenStorage(path, STGM_SHARE_EXCLUSIVE | STGM_READ, &root), S_OK);
  StreamPtr data;
  ASSERT_EQ(root->OpenStream(u"PROJECTS", STGM_SHARE_EXCLUSIVE, &data), S_OK);
  // The buffer is larger than the four bytes stored, so the count shows that the neighbouring
  // stream kept its exact length.
  uint8_t four[8];
  uint32_t got = 0;
  EXPECT_EQ(data->Read(four, 8, &got), S_OK);
  EXPECT_EQ(got, 4u);
  // The storage and the stream must both be let go, or the exclusive open inside LoadFromFile
  // would fail.
  root.reset();
  data.reset();

  TSummaryInformation read;
  EXPECT_TRUE(read.LoadFromFile(path));
  ExpectSameValues(read, si);
}

// --- Reading -------------------------------------------------------------------------------

TEST_F(SummaryFile, TextsCountOnlyAsVtLpstrAndNumbersOnlyAsVtI4) {
  // Mixes two acceptable properties, the author and the word count, with ones whose type or
  // identifier does not fit. For instance, a VT_I2 value under 14 must not become the page count.
  TPropertySet set({}, TSummaryInformation::FormatID);
  set.AddText("Stored as BSTR", VT_BSTR, 2);
  set.AddString("Author", 4);
  set.AddSmallInt(9, 14);
  set.AddInteger(42, 15);
  set.AddString("not a number", 16);
  set.AddInteger(5, 3);  // a number under a text's identifier
  set.AddString("unknown identifier", 19);
  const Bytes bytes = SavedSet(set);
  const std::string path = DocFile("bstr.nvd", &bytes);

  // Starts filled to show that a readable set first resets everything: the title, present just as
  // a BSTR, ends up empty instead of keeping "Field notes".
  TSummaryInformation si = Filled();
  EXPECT_TRUE(si.LoadFromFile(path));
  TSummaryInformation expected;
  expected.SetAuthor("Author");
  expected.SetNumberOfWords(42);
  ExpectSameValues(si, expected);
}

TEST_F(SummaryFile, UnreadableStreamKeepsThePreviousValues) {
  const Bytes good = SavedSet([] {
    TPropertySet s({}, TSummaryInformation::FormatID);
    s.AddString("Other", 2);
    return s;
  }());
  // The cases fail at different depths: no header, then 48 bytes that end where the section should
  // begin, then a section three bytes shorter than its declared size.
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty stream", {}},
      {"header only", Bytes(good.begin(), good.begin() + 48)},
      {"section cut short", Bytes(good.begin(), good.end() - 3)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // The name is reused in each round; STGM_CREATE replaces the file from the round before.
    const std::string path = DocFile("bad.nvd", &bytes);
    TSummaryInformation si = Filled();
    EXPECT_TRUE(si.LoadFromFile(path));
    ExpectSameValues(si, Filled());
    EXPECT_EQ(si.DocFileName(), path);
  }
}

TEST_F(SummaryFile, MissingStreamIsReportedAndCanThenBeCreated) {
  const std::string path = DocFile("nostream.nvd");
  TSummaryInformation si = Filled();
  // Default arguments do not apply to calls through a member pointer, so the file system is passed
  // explicitly. Creation is left out because a missing stream is no error for it.
  for (auto op : {&TSummaryInformation::LoadFromFile, &TSummaryInformation::SaveToFile}) {
    try {
      (si.*op)(path, nv::fs::SystemFileSystem());
      ADD_FAILURE() << "no exception";
    } catch (const EUnableToOpenStream& e) {
      EXPECT_STREQ(e.what(), "Unable to open SummaryInformation stream.");
    }
  }
  // The load threw, yet the name was recorded first.
  EXPECT_EQ(si.DocFileName(), path);
  ExpectSameValues(si, Filled());

  // The same object goes on to create the stream, showing that two failed operations left it
  // usable.
  EXPECT_TRUE(si.CreateInFile(path));
  TSummaryInformation read;
  EXPECT_TRUE(read.LoadFromFile(path));
  ExpectSameValues(read, Filled());
}

// --- Files that cannot serve ---------------------------------------------------------------

using TFileOp = bool (TSummaryInformation::*)(const std::string&, nv::fs::TFileSystem&);
const std::vector<std::pair<const char*, TFileOp>> kAllOps = {
    {"LoadFromFile", &TSummaryInformation::LoadFromFile},
    {"SaveToFile", &TSummaryInformation::SaveToFile},
    {"CreateInFile", &TSummaryInformation::CreateInFile},
};

// Runs the three operations on fresh objects, expecting exception type E with exactly this message
// and untouched values. The handler for E must come first, as the std::exception handler would
// otherwise catch it too.
template <typename E>
void ExpectEachOpThrows(const std::string& path, const std::string& message) {
  for (const auto& [name, op] : kAllOps) {
    SCOPED_TRACE(name);
    TSummaryInformation si = Filled();
    try {
      (si.*op)(path, nv::fs::SystemFileSystem());
      ADD_FAILURE() << "no exception";
    } catch (const E& e) {
      EXPECT_EQ(e.what(), message);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "other exception: " << e.what();
    }
    ExpectSameValues(si, Filled());
  }
}

TEST_F(SummaryFile, MissingFileIsNamedInTheMessage) {
  const std::string path = Path("absent.nvd");
  ExpectEachOpThrows<EFileNotExist>(path, "File: " + path + " not found.");
  // Here the folder is missing as well, which may give a different error code but must produce the
  // same exception.
  ExpectEachOpThrows<EFileNotExist>(Path("no/such/dir.nvd"),
                                    "File: " + Path("no/such/dir.nvd") + " not found.");
  // CreateInFile creates a stream, not a file, so the failed call must leave nothing behind.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SummaryFile, FileThatIsNotACompoundFileIsRefusedUntouched) {
  // The empty file checks that having no header at all is reported like having a wrong one.
  for (const std::string& text : {std::string("plain text\n"), std::string()}) {
    const std::string path = Path("notes.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // operations start.
    std::ofstream(path, std::ios::binary) << text;
    ExpectEachOpThrows<ENotDocFile>(path, "Not an OLE Doc file.");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
}

TEST_F(SummaryFile, FileRefusedForWritingCannotBeOpenedEvenToLoad) {
  TSummaryInformation si;
  const std::string path = DocFile("ro.nvd");
  ASSERT_TRUE(si.CreateInFile(path));
  // Installed after the file is complete. The first look just reads and gets through, so the
  // refusal must come from the read-write open and be EUnableToOpenFile, not ENotDocFile.
  cfb::TScopedByteStoreFactory readOnly(
      std::make_shared<cfb::TReadOnlyFileFactory>(std::make_shared<cfb::TPosixFileFactory>()));
  ExpectEachOpThrows<EUnableToOpenFile>(path, "Unable to open Doc file.");
}

// A file whose mode refuses writing, on the seam, where being root changes nothing.
TEST(SummaryOnTheSeam, ReadOnlyFileModeCannotBeOpenedEvenToLoad) {
  nv::fs::TInMemoryFileSystem files;
  const std::string path = "/mem/ro.nvd";
  {
    // StgCreateDocfile takes no file system argument, so the in-memory stores are installed for
    // this block; the later calls receive `files` directly.
    cfb::TScopedByteStoreFactory plain(files.Stores());
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  TSummaryInformation si = Filled();
  ASSERT_TRUE(si.CreateInFile(path, files));
  files.Files().SetWritable(path, false);
  // Taken after write permission is withdrawn and compared below, so that a refused operation
  // which still changed bytes would be noticed.
  const std::vector<uint8_t> before = files.Files().Contents(path);
  for (const auto& [name, op] : kAllOps) {
    SCOPED_TRACE(name);
    TSummaryInformation other;
    EXPECT_THROW((other.*op)(path, files), EUnableToOpenFile);
  }
  EXPECT_EQ(files.Files().Contents(path), before);
  files.Files().SetWritable(path, true);
  TSummaryInformation read;
  ASSERT_TRUE(read.LoadFromFile(path, files));
  ExpectSameValues(read, Filled());
}

TEST_F(SummaryFile, FileOpenElsewhereCannotBeOpened) {
  TSummaryInformation si;
  const std::string path = DocFile("busy.nvd");
  ASSERT_TRUE(si.CreateInFile(path));
  // Holds the exclusive open until the test ends. The look without a lock still recognises the
  // file, so the clash appears at the second open.
  StoragePtr holder;
  ASSERT_EQ(StgOpenStorage(path, kOpen, &holder), S_OK);
  ExpectEachOpThrows<EUnableToOpenFile>(path, "Unable to open Doc file.");
}

TEST(SummaryWrite, AFailedWriteIsAWriteError) {
  struct Case {
    const char* name;
    cfb::TFaultPlan plan;
  };
  // Faults strike at different moments, during writing or at the flush; the caller must see
  // EWriteError in all three cases.
  const std::vector<Case> cases = {
      {"first write fails", {.failWriteNumber = 1}},
      {"disk full after a few bytes", {.failAfterBytes = 100}},
      {"flush fails", {.failFlush = true}},
  };
  for (const auto& c : cases) {
    for (const auto& [name, op] : {std::pair{"SaveToFile", &TSummaryInformation::SaveToFile},
                                   std::pair{"CreateInFile", &TSummaryInformation::CreateInFile}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name);
      // A new file system for each combination keeps a file damaged by one fault from reaching the
      // next.
      auto files = std::make_shared<cfb::TMemoryFileSystem>();
      const std::string path = "/mem/doc.nvd";
      {
        cfb::TScopedByteStoreFactory plain(files);
        TSummaryInformation empty;
        StoragePtr root;
        ASSERT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Released first because CreateInFile opens the same file exclusively. The stream it makes
        // is needed by SaveToFile, which would otherwise stop at a missing stream before writing
        // its data.
        root.reset();
        ASSERT_TRUE(empty.CreateInFile(path));
      }
      // Wraps the same files, so the operations find the valid document and fail just when the
      // plan says so.
      cfb::TScopedByteStoreFactory faulty(std::make_shared<cfb::TFaultyFileFactory>(files, c.plan));
      TSummaryInformation si = Filled();
      EXPECT_THROW((si.*op)(path, nv::fs::SystemFileSystem()), EWriteError);
    }
  }
}

// --- On streams ----------------------------------------------------------------------------

TEST(SummaryStream, WithoutAStreamNothingHappens) {
  TSummaryInformation si = Filled();
  EXPECT_FALSE(si.LoadFromStream(nullptr));
  EXPECT_FALSE(si.SaveToStream(nullptr));
  ExpectSameValues(si, Filled());
}

// Feeds values in directly, without a stream. Each case names an identifier, its accepted type and
// a check on the one field it should reach, so two swapped identifiers would be caught.
TEST(SummaryStream, PropertyFoundTakesOnlyMatchingTypeAndIdentifier) {
  struct Case {
    uint32_t type;
    uint32_t id;
    TPropertyValue value;
    std::function<bool(const TSummaryInformation&)> changed;
  };
  const std::vector<Case> cases = {
      {VT_LPSTR, 2, std::string("x"), [](auto& s) { return s.Title() == "x"; }},
      {VT_LPSTR, 3, std::string("x"), [](auto& s) { return s.Subject() == "x"; }},
      {VT_LPSTR, 4, std::string("x"), [](auto& s) { return s.Author() == "x"; }},
      {VT_LPSTR, 5, std::string("x"), [](auto& s) { return s.KeyWords() == "x"; }},
      {VT_LPSTR, 6, std::string("x"), [](auto& s) { return s.Comments() == "x"; }},
      {VT_LPSTR, 7, std::string("x"), [](auto& s) { return s.Template() == "x"; }},
      {VT_LPSTR, 8, std::string("x"), [](auto& s) { return s.LastSavedBy() == "x"; }},
      {VT_LPSTR, 9, std::string("x"), [](auto& s) { return s.RevisionNumber() == "x"; }},
      {VT_LPSTR, 18, std::string("x"), [](auto& s) { return s.NameOfCreatingApp() == "x"; }},
      {VT_I4, 14, int32_t{77}, [](auto& s) { return s.NumberOfPages() == 77; }},
      {VT_I4, 15, int32_t{77}, [](auto& s) { return s.NumberOfWords() == 77; }},
      {VT_I4, 16, int32_t{77}, [](auto& s) { return s.NumberOfChars() == 77; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TSummaryInformation si;
    si.PropertyFound(c.type, c.id, 0, c.value);
    EXPECT_TRUE(c.changed(si));
    // The same value under any other type leaves everything as it was.
    for (uint32_t other : {VT_BSTR, VT_I2, VT_BOOL, VT_FILETIME, VT_I4, VT_LPSTR}) {
      if (other == c.type) continue;
      TSummaryInformation untouched;
      // A text "x" offered as VT_I4 under identifier 2, for example, finds no number field and is
      // dropped.
      untouched.PropertyFound(other, c.id, 0, c.value);
      ExpectSameValues(untouched, TSummaryInformation());
    }
  }
  TSummaryInformation si;
  // The code page is handled by LoadFromStream itself, so here it must change nothing; identifier
  // 19 belongs to no field.
  si.PropertyFound(VT_I2, 1, 0, int32_t{1252});
  si.PropertyFound(VT_LPSTR, 19, 0, std::string("x"));
  ExpectSameValues(si, TSummaryInformation());
}

// The declared code page matches the bytes: UTF-8 (65001) when a text needs it, and then every
// text is UTF-8, Windows-1252 ones included; read back, each text is the same text again.
TEST(SummaryCodePage, DeclaresUtf8WhenATextNeedsItAndReadsItBack) {
  struct Case {
    std::string title;
    int16_t codePage;
    std::string storedSubject;  // "caf\xE9" in the set's own encoding
  };
  // In the first title the lone \xE9 is not valid UTF-8, so the set stays in 1252. The second
  // title cannot be held in 1252, which also changes how the unrelated subject is stored.
  const std::vector<Case> cases = {
      {"Plain caf\xE9", 1252, "caf\xE9"},
      {"\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC", -535, "caf\xC3\xA9"},  // Greek and Japanese
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfileOnStore(std::make_shared<cfb::TMemoryByteStore>(), kCreate, &root),
              S_OK);
    StreamPtr stream;
    // The stream is read back through the same handle, so it needs read access, which kCreate does
    // not include.
    ASSERT_EQ(root->CreateStream(TSummaryInformation::StreamName,
                                 STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &stream),
              S_OK);
    TSummaryInformation si;
    si.SetTitle(c.title);
    si.SetSubject("caf\xE9");
    EXPECT_EQ(si.WrittenCodePage(), c.codePage);
    ASSERT_TRUE(si.SaveToStream(stream));
    // Writing leaves the position at the end; without the rewind, the read would find nothing.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    std::string bytes(4096, '\0');
    uint32_t got = 0;
    ASSERT_EQ(stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), &got), S_OK);
    bytes.resize(got);
    // The added zero is the stored terminator, so a longer text that merely starts with these
    // bytes does not match.
    EXPECT_NE(bytes.find(c.storedSubject + '\0'), std::string::npos);
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    TSummaryInformation read;
    ASSERT_TRUE(read.LoadFromStream(stream));
    EXPECT_EQ(read.Title(), c.title);
    // The subject returns as the single byte \xE9 in both cases, so callers do not see which code
    // page was used in the file.
    EXPECT_EQ(read.Subject(), "caf\xE9");
  }
}

}  // namespace
}  // namespace nv
