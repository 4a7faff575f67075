/*
 * Checks storing and reading of the encryption flag against the raw bytes of the compound file,
 * not just against each other. MakeFile builds files with chosen streams, damaged ones included,
 * RawStream fetches what a save wrote, and Text gives the count-prefixed form expected in between.
 * The fixture installs a file system in memory and collects messages in a scripted box, so tests
 * can compare whole files and exact message lists. One test replaces that file system with one
 * whose nth write fails. The last test leaves the fixture out, writes to disk and has a Python
 * script read the streams.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "document/crypt/DocCrypt.h"
#include "platform/cfb/ByteStore.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/msgbox/TScriptedMessageBox.h"
#include "platform/testing/TTempFolder.h"

namespace nv {
namespace {

const std::string kPath = "doc.nvd";

// A count-prefixed text as the document streams hold it.
std::string Text(const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  std::string out;
  // Lowest byte first: a text of 5 characters starts with 05 00 00 00, one of 32 with 20 00 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + s;
}

// A compound file holding exactly `streams` (name to raw bytes) in its root.
void MakeFile(const std::string& path, const std::map<std::string, std::string>& streams) {
  StoragePtr root;
  // The ASSERT macros need a function returning void. A failure here ends MakeFile alone; the
  // calling test is marked as failed but runs on.
  ASSERT_EQ(StgCreateDocfile(path, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &root), S_OK);
  for (const auto& [name, bytes] : streams) {
    StreamPtr stream;
    ASSERT_EQ(root->CreateStream(Utf8ToUtf16(name), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE,
                                 &stream),
              S_OK);
    uint32_t written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), S_OK);
  }
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

// The raw bytes of a root stream, or nothing when the file or the stream is missing.
std::optional<std::string> RawStream(const std::string& path, const std::string& name) {
  StoragePtr root;
  if (StgOpenStorage(path, STGM_SHARE_DENY_WRITE | STGM_READ, &root) != S_OK) return std::nullopt;
  StreamPtr stream;
  // No stream gives nullopt while an empty stream gives an empty text, so a test can tell the two
  // apart.
  if (Failed(root->OpenStream(Utf8ToUtf16(name), STGM_SHARE_EXCLUSIVE | STGM_READ, &stream))) {
    return std::nullopt;
  }
  std::string out;
  // Collected in pieces of up to 256 bytes until a read gives none. A failing read ends the loop
  // too, with the bytes got so far as the result.
  char buffer[256];
  uint32_t got = 0;
  while (Succeeded(stream->Read(buffer, sizeof buffer, &got)) && got > 0) out.append(buffer, got);
  return out;
}

// Every test runs on a file system in memory unless it installs another.
class EncryptionFlagTest : public ::testing::Test {
 protected:
  // Must be declared before fScope, which is built from it: members are initialised in order of
  // declaration. The tests also keep it to plant files and to compare contents.
  std::shared_ptr<cfb::TMemoryFileSystem> fFiles = std::make_shared<cfb::TMemoryFileSystem>();
  cfb::TScopedByteStoreFactory fScope{fFiles};
  TEncryptionState fState;
  TScriptedMessageBox fMessages;
};

TEST_F(EncryptionFlagTest, EncryptedFileHoldsTrueAndTheDigest) {
  fState.chkEncrypt = true;
  fState.fPassword = "Tarrowby secret!";
  EXPECT_TRUE(StoreEncryptionFlag(kPath, fState, fMessages));
  EXPECT_TRUE(fMessages.shown().empty());
  EXPECT_TRUE(fState.chkEncrypt);
  // The length is spelled out because the literal holds zero bytes and would otherwise end after
  // the first one: 4 bytes of count and 4 of text make 8.
  EXPECT_EQ(RawStream(kPath, "ENCRYPTED"), std::string("\x04\0\0\0TRUE", 8));
  EXPECT_EQ(RawStream(kPath, "PASSWORD"),
            std::string("\x20\0\0\0", 4) + DigestPassPhrase("Tarrowby secret!"));
  EXPECT_EQ(DigestPassPhrase("Tarrowby secret!").size(), 32u);

  TEncryptionState read;
  // Starts with something in it, so that the later comparison proves the reader replaced it.
  std::string digest = "stale";
  EXPECT_TRUE(ReadEncryptionFlag(kPath, read, fMessages, digest));
  EXPECT_TRUE(read.chkEncrypt);
  EXPECT_EQ(digest, DigestPassPhrase("Tarrowby secret!"));
  EXPECT_TRUE(fMessages.shown().empty());
}

TEST_F(EncryptionFlagTest, UnencryptedFileHoldsFalseAndNoDigest) {
  fState.fPassword = "left over";  // not used when the box is not ticked
  EXPECT_TRUE(StoreEncryptionFlag(kPath, fState, fMessages));
  EXPECT_EQ(RawStream(kPath, "ENCRYPTED"), std::string("\x05\0\0\0FALSE", 9));
  EXPECT_EQ(RawStream(kPath, "PASSWORD"), std::nullopt);

  TEncryptionState read;
  // Ticked beforehand, because a stored FALSE must untick the box, whereas a missing flag would
  // leave it alone.
  read.chkEncrypt = true;
  std::string digest = "stale";
  EXPECT_FALSE(ReadEncryptionFlag(kPath, read, fMessages, digest));
  EXPECT_FALSE(read.chkEncrypt);
  EXPECT_EQ(digest, "");
  EXPECT_TRUE(fMessages.shown().empty());
}

// The file is created anew: nothing of an earlier document of that name survives.
TEST_F(EncryptionFlagTest, ReplacesAnEarlierFile) {
  // The old PASSWORD matters most: an unencrypted save writes none, so a file merely opened and
  // updated would keep this one.
  MakeFile(kPath, {{"PROJECTS", Text("old")}, {"PASSWORD", Text("old digest")}});
  EXPECT_TRUE(StoreEncryptionFlag(kPath, fState, fMessages));
  EXPECT_EQ(RawStream(kPath, "PROJECTS"), std::nullopt);
  EXPECT_EQ(RawStream(kPath, "PASSWORD"), std::nullopt);
  EXPECT_EQ(RawStream(kPath, "ENCRYPTED"), Text("FALSE"));
}

// A ticked box without a pass phrase is a caller's fault; it is caught before the earlier
// file is replaced.
TEST_F(EncryptionFlagTest, TickedWithoutPassPhraseFailsBeforeTouchingTheFile) {
  MakeFile(kPath, {{"ENCRYPTED", Text("FALSE")}, {"PROJECTS", Text("keep me")}});
  // A copy of the whole file, so the check at the end catches a change to any byte and not just to
  // the two streams.
  const auto before = fFiles->Contents(kPath);
  fState.chkEncrypt = true;
  try {
    StoreEncryptionFlag(kPath, fState, fMessages);
    FAIL() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.CheckText(), "Password not set, but Encrypt checkbox checked.");
    EXPECT_EQ(e.UnitName(), "DocStore");
  }
  EXPECT_EQ(fFiles->Contents(kPath), before);
  EXPECT_TRUE(fMessages.shown().empty());
}

TEST_F(EncryptionFlagTest, FlagIsTrueInAnyLetterCaseAndNothingElse) {
  struct Case {
    std::string flag;
    bool encrypted;
  };
  // The false cases pin down an exact comparison: no trimming of blanks, no stopping at a zero
  // byte, no match on a mere beginning.
  const Case cases[] = {{"TRUE", true},   {"true", true},   {"True", true},
                        {"tRuE", true},   {"FALSE", false}, {"", false},
                        {"TRUE ", false}, {" TRUE", false}, {std::string("TRUE\0", 5), false},
                        {"yes", false},   {"1", false},     {"TRU", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    // PASSWORD is present and well formed in each case, so an empty digest can only come from the
    // flag's text.
    MakeFile(kPath,
             {{"ENCRYPTED", Text(c.flag)}, {"PASSWORD", Text("0123456789ABCDEF0123456789ABCDEF")}});
    TEncryptionState read;
    // Starts as the opposite of the expected value, so a reader that left the box alone would fail
    // in every case.
    read.chkEncrypt = !c.encrypted;
    std::string digest;
    EXPECT_EQ(ReadEncryptionFlag(kPath, read, fMessages, digest), c.encrypted);
    EXPECT_EQ(read.chkEncrypt, c.encrypted);
    EXPECT_EQ(digest, c.encrypted ? "0123456789ABCDEF0123456789ABCDEF" : "");
  }
  EXPECT_TRUE(fMessages.shown().empty());
}

// A stored digest that cannot be read is the empty text, which no pass phrase's digest equals.
TEST_F(EncryptionFlagTest, UnreadableDigestIsEmpty) {
  struct Case {
    std::map<std::string, std::string> streams;
    std::vector<std::string> messages;
  };
  // One case for each way to lose the digest: no stream, a count of 32 with only 4 characters
  // after it (8 bytes in all), and 2 bytes that are too few for a count. The last is not a short
  // text, so the first of the two messages is absent.
  const Case cases[] = {
      {{{"ENCRYPTED", Text("TRUE")}},
       {"Error opening password stream in Function ReadEncryptionFlag."}},
      {{{"ENCRYPTED", Text("TRUE")},
        {"PASSWORD", std::string("\x20\0\0\0"
                                 "0123",
                                 8)}},
       {"Not all data read from stream.",
        "Error reading password in Function ReadEncryptionFlag."}},
      {{{"ENCRYPTED", Text("TRUE")}, {"PASSWORD", std::string("\x20\0", 2)}},
       {"Error reading password in Function ReadEncryptionFlag."}},
  };
  for (const auto& c : cases) {
    MakeFile(kPath, c.streams);
    fMessages.Clear();
    TEncryptionState read;
    std::string digest = "stale";
    // Still true: the file counts as encrypted although no digest could be had.
    EXPECT_TRUE(ReadEncryptionFlag(kPath, read, fMessages, digest));
    EXPECT_TRUE(read.chkEncrypt);
    EXPECT_EQ(digest, "");
    EXPECT_EQ(fMessages.texts(), c.messages);
    for (const auto& shown : fMessages.shown()) {
      // Only texts that begin with "Error" are held to the error kind here; the short-read message
      // is checked for its button alone.
      if (shown.text.rfind("Error", 0) == 0) {
        EXPECT_EQ(shown.kind, TMsgKind::Error);
      }
      EXPECT_EQ(shown.buttons, TMsgButtons::Ok);
    }
  }
}

// Without a readable flag the file counts as unencrypted and the box is left as it was.
TEST_F(EncryptionFlagTest, MissingOrUnreadableFlag) {
  struct Case {
    std::map<std::string, std::string> streams;
    std::vector<std::string> messages;
  };
  // A missing flag is silent. A count of 4 with 2 characters after it is a short text and gives
  // two messages; a count with all bits set is unreadable and gives one. The readable PASSWORD of
  // the second case must not reach the caller.
  const Case cases[] = {
      {{{"PROJECTS", Text("x")}}, {}},
      {{{"ENCRYPTED", std::string("\x04\0\0\0TR", 6)}, {"PASSWORD", Text("D")}},
       {"Not all data read from stream.",
        "Error reading encryption flag in Function ReadEncryptionFlag."}},
      {{{"ENCRYPTED", std::string("\xFF\xFF\xFF\xFF", 4)}},
       {"Error reading encryption flag in Function ReadEncryptionFlag."}},
  };
  // Both starting values are needed: with one alone, a reader that always set the box to that
  // value would pass.
  for (bool ticked : {false, true}) {
    for (const auto& c : cases) {
      MakeFile(kPath, c.streams);
      fMessages.Clear();
      TEncryptionState read;
      read.chkEncrypt = ticked;
      std::string digest = "stale";
      EXPECT_FALSE(ReadEncryptionFlag(kPath, read, fMessages, digest));
      EXPECT_EQ(read.chkEncrypt, ticked);
      EXPECT_EQ(digest, "");
      EXPECT_EQ(fMessages.texts(), c.messages);
    }
  }
}

TEST_F(EncryptionFlagTest, NotADocumentFile) {
  fFiles->Put("notes.txt", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't'});
  for (const std::string& path : {std::string("notes.txt"), std::string("missing.nvd")}) {
    SCOPED_TRACE(path);
    TEncryptionState read;
    read.chkEncrypt = true;
    std::string digest = "stale";
    EXPECT_FALSE(ReadEncryptionFlag(path, read, fMessages, digest));
    EXPECT_TRUE(read.chkEncrypt);
    EXPECT_EQ(digest, "");
  }
  EXPECT_TRUE(fMessages.shown().empty());
  // Asking about a missing file must not bring it into being.
  EXPECT_FALSE(fFiles->Exists("missing.nvd"));
}

// A file held open elsewhere cannot be replaced: the flag is not stored, the save is told to
// go on unencrypted, and the file that is open stays as it was.
TEST_F(EncryptionFlagTest, FileThatCannotBeCreated) {
  MakeFile(kPath, {{"ENCRYPTED", Text("TRUE")}, {"PASSWORD", Text("digest")}});
  const auto before = fFiles->Contents(kPath);
  StoragePtr holder;
  // Kept open, denying writers, across the save; this is what makes creating the file fail.
  ASSERT_EQ(StgOpenStorage(kPath, STGM_SHARE_DENY_WRITE | STGM_READ, &holder), S_OK);

  fState.chkEncrypt = true;
  fState.fPassword = "pass";
  EXPECT_FALSE(StoreEncryptionFlag(kPath, fState, fMessages));
  EXPECT_FALSE(fState.chkEncrypt);
  // The whole list in order: the cause first, then the notice that encryption is given up. A
  // further message from the storage would fail the comparison.
  const std::vector<std::string> expected = {
      "Error creating Storage File in Function StoreEncryptionFlag. \r\nYour data may be "
      "corrupted.",
      "Error storing encryption flag. File will be saved unencrypted."};
  EXPECT_EQ(fMessages.texts(), expected);
  for (const auto& shown : fMessages.shown()) {
    EXPECT_EQ(shown.kind, TMsgKind::Error);
    EXPECT_EQ(shown.buttons, TMsgButtons::Ok);
  }
  holder.reset();
  EXPECT_EQ(fFiles->Contents(kPath), before);
}

// Whichever write fails, a true result means the file reads back with its flag and digest,
// and a false one was reported.
TEST_F(EncryptionFlagTest, EveryFailedWriteIsReported) {
  // The last text does not occur in StoreEncryptionFlag; it can only come through the storage
  // object, which is given the same message box.
  const std::vector<std::string> known = {
      "Error creating Storage File in Function StoreEncryptionFlag. \r\nYour data may be "
      "corrupted.",
      "Error creating Storage Stream in Function StoreEncryptionFlag. \r\nYour data may be "
      "corrupted.",
      "Error storing password in StorageFile in Function StoreEncryptionFlag.",
      "Error storing encryption flag. File will be saved unencrypted.",
      "Error creating Password Stream in function StoreEncryptionFlag.",
      "Not all data saved to stream"};
  for (bool encrypt : {true, false}) {
    int failures = 0;
    // Each round moves the failure one write further. Where the save ends before its nth write,
    // nothing fails and the round takes the success branch.
    for (int n = 1; n <= 40; ++n) {
      SCOPED_TRACE(::testing::Message() << "encrypt " << encrypt << ", write " << n << " fails");
      // New for each round, so no round can read back a file that an earlier one stored.
      auto files = std::make_shared<cfb::TMemoryFileSystem>();
      cfb::TFaultPlan plan;
      plan.failWriteNumber = n;
      TScriptedMessageBox messages;
      TEncryptionState state;
      state.chkEncrypt = encrypt;
      state.fPassword = "pass phrase";
      bool result;
      {
        // Lives only within this block. The read-back below then works on the same files without
        // the planned fault.
        cfb::TScopedByteStoreFactory faulty(std::make_shared<cfb::TFaultyFileFactory>(files, plan));
        result = StoreEncryptionFlag(kPath, state, messages);
      }
      cfb::TScopedByteStoreFactory plain(files);
      if (result) {
        EXPECT_TRUE(messages.shown().empty());
        TEncryptionState read;
        std::string digest;
        TScriptedMessageBox readMessages;
        // The reader returns whether the file is encrypted, not whether reading succeeded, so
        // false is the right answer for an unencrypted save.
        EXPECT_EQ(ReadEncryptionFlag(kPath, read, readMessages, digest), encrypt);
        EXPECT_EQ(read.chkEncrypt, encrypt);
        EXPECT_EQ(digest, encrypt ? DigestPassPhrase("pass phrase") : "");
        EXPECT_TRUE(readMessages.shown().empty());
      } else {
        ++failures;
        EXPECT_FALSE(messages.shown().empty());
        for (const auto& text : messages.texts()) {
          EXPECT_NE(std::find(known.begin(), known.end(), text), known.end()) << text;
        }
      }
    }
    EXPECT_GT(failures, 0);  // the plan did reach the writes
  }
}

// On real files, and read back by a compound-file reader we did not write.
TEST(EncryptionFlagOnDisk, PeerReadsTheStreams) {
  // No fixture here, so no file system in memory is installed and the save goes to a real folder.
  const testing::TTempFolder dir("nv-encryption-flag");
  const std::string path = dir.File("secret.nvd");
  TEncryptionState state;
  state.chkEncrypt = true;
  state.fPassword = "Tarrowby secret!";
  TScriptedMessageBox messages;
  ASSERT_TRUE(StoreEncryptionFlag(path, state, messages));

  const char* python = "/usr/bin/python3";
  // Python or its olefile module may be absent. The save above has been asserted by then, so a
  // skip gives up only the second reader's opinion.
  if (!std::filesystem::exists(python) ||
      std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0) {
    GTEST_SKIP() << "python3-olefile is not installed";
  }
  const std::string out = dir.File("peer.txt");
  // The script prints each stream as one line of hexadecimal digits, so zero bytes come through
  // the text file and getline intact.
  const std::string command = std::string(python) +
                              " -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                              "print(o.openstream('ENCRYPTED').read().hex()); "
                              "print(o.openstream('PASSWORD').read().hex())\" '" +
                              path + "' > '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::string encrypted, password;
  std::getline(in, encrypted);
  std::getline(in, password);
  // Count 4, lowest byte first, then T, R, U, E as 54 52 55 45.
  EXPECT_EQ(encrypted, "0400000054525545");
  std::string digestHex;
  // Taken as unsigned char so that the value passed for %02x is never negative; two digits and the
  // closing zero fill `two`.
  for (unsigned char c : DigestPassPhrase("Tarrowby secret!")) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    digestHex += two;
  }
  // 20 is 32 in hexadecimal, the digest's length; its 32 characters follow as 64 digits.
  EXPECT_EQ(password, "20000000" + digestHex);
}

}  // namespace
}  // namespace nv
