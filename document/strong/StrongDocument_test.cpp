// A strong document written, read, its pass phrase changed; nothing of the tree in the file's
// bytes; every changed byte of an enciphered element found as damage; the legacy path refusing
// every pass phrase.
#include "document/strong/StrongDocument.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "document/crypt/PassPhraseCheck.h"
#include "document/io/DocIoTestSupport.h"
#include "document/io/TDocWriter.h"
#include "document/strong/TImageFiles.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {
namespace {

using testing::Dump;
using testing::StreamBytes;

// The cheapest costs libsodium takes: the tests are about the format, not the derivation.
constexpr strong::TKdfParams kCheap{1, 8192};
constexpr char kPassPhrase[] = "Tarrowby secret!";
constexpr char kFile[] = "strong.nvd";

// A document with a key ready to seal it. The key is made once per fixture, and Write seals under
// whatever state it is in, so a test that wraps it again and then writes gets a file with the new
// key block.
struct TStrongFixture : testing::TDocIoFixture {
  TSummaryInformation summary;
  std::optional<TStrongKey> key = TStrongKey::Create(kPassPhrase, kCheap);

  // An item below an item and a project without items, each with a word of its own, so that a
  // failed search tells which part of the document leaked.
  TStrongFixture() {
    TDocNode* work = tree.AddProjectNode("Project Quince");
    TDocNode* plan = tree.AddItemNode(
        "Item Marrowfield", work,
        std::make_unique<TPage>(std::vector<std::string>{"{\\rtf1 Page about the harbour wall}"}));
    tree.AddItemNode("Item Lindqvist", plan,
                     std::make_unique<TPage>(std::vector<std::string>{"Second page, plain"}));
    tree.AddProjectNode("Project Ashgrove");
    summary.SetTitle("Title Wendover");
    summary.SetComments("Comment Halloran");
  }

  // The words of captions, pages and properties come first, then element names of the inner
  // compound file, which would give away the shape of the tree.
  std::vector<std::string> Secrets() const {
    return {"Quince",   "Marrowfield", "harbour wall", "Lindqvist", "Ashgrove", "Second page",
            "Wendover", "Halloran",    "PROJECTS",     "PROJECT0",  "NODE0",    "DATA"};
  }

  std::string Write() { return WriteStrongDocument(kFile, context, &summary, *key); }

  // Goes the whole way from the pass phrase and drops the unlocked key, so no call profits from an
  // earlier one. The tree and summary belong to the caller, who can see whether a refused read
  // touched them.
  TStrongOpenResult Read(std::string_view passPhrase, TDocTree& into, TSummaryInformation& s) {
    TDocIoContext io{into, encryption, blowfish, box, progress, {}, nullptr};
    std::optional<TStrongKey> unlocked;
    return ReadStrongDocument(kFile, passPhrase, io, &s, unlocked);
  }

  std::vector<uint8_t> FileBytes() const { return fs->Contents(kFile); }
};

// `text` as the bytes of a name in a compound file's directory (UTF-16 little-endian).
std::string Utf16(std::string_view text) {
  std::string out;
  // "AB" becomes the bytes 41 00 42 00; this is right for ASCII only, which is all the tests pass
  // in.
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

bool Contains(const std::vector<uint8_t>& bytes, const std::string& needle) {
  return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

// Replaces the root stream `name` of `file` by `bytes`.
void RewriteStream(const std::string& file, const char* name, const std::string& bytes) {
  // STGM_CREATE replaces the old stream, so the new bytes may be shorter or longer than the old
  // ones. The other streams keep their contents, which lets a test damage one part at a time.
  StoragePtr root;
  ASSERT_EQ(StgOpenStorage(file, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
  StreamPtr stream;
  ASSERT_EQ(root->CreateStream(Utf8ToUtf16(name), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE,
                               &stream),
            S_OK);
  uint32_t written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), S_OK);
  stream.reset();
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST(StrongDocument, WrittenDocumentReadsBackWithItsProperties) {
  TStrongFixture f;
  ASSERT_TRUE(f.key);
  ASSERT_EQ(f.Write(), "");
  EXPECT_TRUE(IsStrongDocument(kFile));

  TDocTree read;
  TSummaryInformation summary;
  const TStrongOpenResult result = f.Read(kPassPhrase, read, summary);
  EXPECT_EQ(result.kind, TStrongOpen::Loaded) << result.message;
  // Compared with the tree as a save and load leave it, not as it was built, since page text can
  // come back with a line ending added.
  EXPECT_EQ(Dump(read), testing::DumpAfterRoundTrip(f.tree));
  EXPECT_TRUE(result.summaryLoaded);
  EXPECT_EQ(summary.Title(), "Title Wendover");
  EXPECT_EQ(summary.Comments(), "Comment Halloran");
}

TEST(StrongDocument, NewPassPhraseRewrapsTheSameDataKey) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  // Copied before the pass phrase changes, so the comparison below is with the old key bytes and
  // not with the key object itself.
  const std::vector<uint8_t> dataKey(f.key->DataKey().begin(), f.key->DataKey().end());
  const std::string oldSealed = StreamBytes(kFile, kSealedStream);

  EXPECT_TRUE(f.key->WrappedUnder(kPassPhrase));
  const std::vector<uint8_t> keyBlock = f.key->Header().Encode();
  ASSERT_TRUE(f.key->EnsureWrappedUnder(kPassPhrase, kCheap));
  EXPECT_EQ(f.key->Header().Encode(), keyBlock);  // already wrapped so: nothing derived
  ASSERT_TRUE(f.key->EnsureWrappedUnder("a new pass phrase", kCheap));
  EXPECT_NE(f.key->Header().Encode(), keyBlock);
  EXPECT_TRUE(f.key->WrappedUnder("a new pass phrase"));
  EXPECT_FALSE(f.key->WrappedUnder(kPassPhrase));
  EXPECT_TRUE(std::equal(dataKey.begin(), dataKey.end(), f.key->DataKey().begin()));
  // The old contents open under the new key block: only the key was wrapped again.
  const std::vector<uint8_t> rewrapped = f.key->Header().Encode();
  // Only the key block in the file is exchanged; the sealed stream still dates from the first
  // write. That it opens under the new pass phrase proves that the data key stayed the same.
  RewriteStream(kFile, kStrongHeaderStream, std::string(rewrapped.begin(), rewrapped.end()));
  EXPECT_EQ(StreamBytes(kFile, kSealedStream), oldSealed);

  TDocTree read;
  TSummaryInformation summary;
  EXPECT_EQ(f.Read(kPassPhrase, read, summary).kind, TStrongOpen::WrongPassPhrase);
  // A wrong pass phrase ends the read before the tree is filled.
  EXPECT_EQ(read.Count(), 0);
  EXPECT_EQ(f.Read("a new pass phrase", read, summary).kind, TStrongOpen::Loaded);
  EXPECT_EQ(Dump(read), testing::DumpAfterRoundTrip(f.tree));

  // And a fresh save under the new pass phrase opens with it alone.
  ASSERT_EQ(f.Write(), "");
  EXPECT_EQ(f.Read(kPassPhrase, read, summary).kind, TStrongOpen::WrongPassPhrase);
  EXPECT_EQ(f.Read("a new pass phrase", read, summary).kind, TStrongOpen::Loaded);
}

TEST(StrongDocument, NoCaptionPagePropertyOrElementNameOfTheTreeIsInTheFile) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  const std::vector<uint8_t> bytes = f.FileBytes();
  // Each word is looked for in both forms, because captions and page text are stored as single
  // bytes and element names as UTF-16.
  for (const std::string& secret : f.Secrets()) {
    EXPECT_FALSE(Contains(bytes, secret)) << secret;
    EXPECT_FALSE(Contains(bytes, Utf16(secret))) << secret;
  }
  // The same search finds them in the image when it is not sealed: the search itself works.
  auto image = std::make_shared<TImageStore>();
  {
    // The image can be reached by its name only inside this block; its bytes are taken after the
    // scope has ended.
    TImageScope scope(image);
    TEncryptionState plain;
    ASSERT_TRUE(StoreEncryptionFlag(TImageScope::ImagePath(), plain, f.box));
    TDocIoContext io{f.tree, plain, f.blowfish, f.box, f.progress, {}, nullptr};
    ASSERT_TRUE(SaveResources(io, TImageScope::ImagePath()));
  }
  const std::vector<uint8_t> clear(image->Bytes().begin(), image->Bytes().end());
  // One single-byte caption and one UTF-16 element name, so each form of the search is seen to
  // succeed once.
  EXPECT_TRUE(Contains(clear, "Marrowfield"));
  EXPECT_TRUE(Contains(clear, Utf16("PROJECT0")));
}

TEST(StrongDocument, LegacyPathSeesAnEncryptedDocumentThatNoPassPhraseOpens) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  TEncryptionState state;
  std::string digest;
  ASSERT_TRUE(ReadEncryptionFlag(kFile, state, f.box, digest));
  EXPECT_TRUE(state.chkEncrypt);
  ASSERT_EQ(digest.size(), 32u);
  // Hexadecimal but not lower case leaves just 0-9 and A-F, the shape the legacy reader expects of
  // a check value.
  EXPECT_TRUE(std::all_of(digest.begin(), digest.end(),
                          [](char c) { return std::isxdigit(c) && !std::islower(c); }));
  // The legacy acceptance rule (digest, then the decipher check) refuses every pass phrase.
  StoragePtr root;
  ASSERT_EQ(StgOpenStorage(kFile, STGM_SHARE_DENY_WRITE | STGM_READ, &root), S_OK);
  const TStoredEncryption stored = ReadStoredEncryption(root);
  ASSERT_TRUE(stored.Encrypted());
  ASSERT_TRUE(stored.DigestWellFormed());
  // The right pass phrase is among those tried, and so is the stored check value itself, which a
  // plain comparison of texts would accept.
  for (const std::string& tried : {std::string(kPassPhrase), std::string("a new pass phrase"),
                                   std::string("TRUE"), std::string("password"), digest}) {
    TEncryptionState legacyKey;
    legacyKey.chkEncrypt = true;
    legacyKey.fPassword = tried;
    EXPECT_EQ(JudgePassPhrase(tried, stored,
                              [&] { return CheckCaptionsDecipher(root, legacyKey, f.blowfish); }),
              TPassPhraseVerdict::Refused)
        << tried;
  }
  // The root was opened with writing denied to others, so it is released before the file is
  // written again.
  root.reset();
  // Two saves never share the check value, so it says nothing about the pass phrase.
  ASSERT_EQ(f.Write(), "");
  std::string again;
  ASSERT_TRUE(ReadEncryptionFlag(kFile, state, f.box, again));
  EXPECT_NE(again, digest);

  // A legacy read of the file finds no tree to show or to save back.
  TDocTree legacy;
  // Even with the real pass phrase the legacy reader finds nothing, because the tree exists only
  // inside the sealed stream.
  state.fPassword = kPassPhrase;
  TDocIoContext io{legacy, state, f.blowfish, f.box, f.progress, {}, nullptr};
  LoadResources(io, kFile);
  EXPECT_EQ(legacy.Count(), 0);
}

// Goes through every byte of the key block, those of the wrapped key included. If a changed one
// were taken for a wrong pass phrase, a user with a damaged file would go on trying pass phrases
// in vain.
TEST(StrongDocument, EveryFlippedByteOfTheKeyBlockIsDamageNotAWrongPassPhrase) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  const std::string header = StreamBytes(kFile, kStrongHeaderStream);
  ASSERT_EQ(header.size(), TStrongHeader::kEncodedBytes);
  for (size_t i = 0; i < header.size(); ++i) {
    // Starts from the intact block in each round, so exactly one bit differs: 0x53, for one,
    // becomes 0x57.
    std::string changed = header;
    changed[i] = static_cast<char>(changed[i] ^ 0x04);
    RewriteStream(kFile, kStrongHeaderStream, changed);
    TDocTree read;
    // A marker: reading a tree clears the old one first, so this node survives only if the refusal
    // came before that.
    read.AddProjectNode("untouched");
    TSummaryInformation summary;
    const TStrongOpenResult result = f.Read(kPassPhrase, read, summary);
    EXPECT_EQ(result.kind, TStrongOpen::Refused) << "byte " << i;
    EXPECT_EQ(Dump(read), "0 'untouched' -\n") << "byte " << i;
  }
}

TEST(StrongDocument, EveryFlippedByteOfTheSealedContentsIsDamage) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  const std::string sealed = StreamBytes(kFile, kSealedStream);
  // Guards the loop below: with an empty or tiny stream it would pass while checking next to
  // nothing.
  ASSERT_GT(sealed.size(), 1000u);
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::string changed = sealed;
    changed[i] = static_cast<char>(changed[i] ^ 0x40);
    RewriteStream(kFile, kSealedStream, changed);
    TDocTree read;
    read.AddProjectNode("untouched");
    TDocIoContext io{read, f.encryption, f.blowfish, f.box, f.progress, {}, nullptr};
    // Uses the unlocked key directly, which saves a key derivation for each of the many bytes and
    // leaves the sealed contents as the only possible cause of a refusal.
    const TStrongOpenResult result = ReadStrongContents(kFile, *f.key, io, nullptr);
    // Asserted rather than expected, so the first byte that slips through ends the test instead of
    // filling the log with thousands of lines.
    ASSERT_EQ(result.kind, TStrongOpen::Refused) << "byte " << i;
    ASSERT_EQ(Dump(read), "0 'untouched' -\n") << "byte " << i;
  }
  // Cut short, or lengthened, it is damage too.
  for (const std::string& changed : {sealed.substr(0, sealed.size() - 1), sealed + '\0'}) {
    // One byte too few, then one zero byte too many: the length is covered by the check as well as
    // the content.
    RewriteStream(kFile, kSealedStream, changed);
    TDocTree read;
    TSummaryInformation summary;
    EXPECT_EQ(f.Read(kPassPhrase, read, summary).kind, TStrongOpen::Refused);
  }
}

TEST(StrongDocument, WrongPassPhraseAndDamageAreToldApart) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  TDocTree read;
  TSummaryInformation summary;
  // Differs from the right pass phrase in its last character alone.
  const TStrongOpenResult wrong = f.Read("Tarrowby secret?", read, summary);
  EXPECT_EQ(wrong.kind, TStrongOpen::WrongPassPhrase);
  EXPECT_EQ(wrong.message, "Incorrect pass phrase entered.");

  std::string sealed = StreamBytes(kFile, kSealedStream);
  // One bit in the middle of the stream is enough to have the whole document refused.
  sealed[sealed.size() / 2] ^= 1;
  RewriteStream(kFile, kSealedStream, sealed);
  const TStrongOpenResult damaged = f.Read(kPassPhrase, read, summary);
  EXPECT_EQ(damaged.kind, TStrongOpen::Refused);
  EXPECT_NE(damaged.message.find("damaged"), std::string::npos) << damaged.message;
  // The wrong pass phrase is still told as such on the damaged file: the key block is intact.
  EXPECT_EQ(f.Read("Tarrowby secret?", read, summary).kind, TStrongOpen::WrongPassPhrase);
}

// The two cases fail at different steps. Without the key block the read ends in ReadStrongHeader;
// without the sealed stream the pass phrase is still accepted and UnsealStrongImage refuses. Both
// messages contain "damaged".
TEST(StrongDocument, AFileThatLostEitherStrongStreamIsADamagedStrongDocument) {
  for (const char* lost : {kStrongHeaderStream, kSealedStream}) {
    TStrongFixture f;
    ASSERT_EQ(f.Write(), "");
    {
      StoragePtr root;
      ASSERT_EQ(StgOpenStorage(kFile, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root), S_OK);
      // The block closes the root after the commit, before the file is opened again for reading.
      ASSERT_EQ(root->DestroyElement(Utf8ToUtf16(lost)), S_OK);
      ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_TRUE(IsStrongDocument(kFile)) << lost;
    TDocTree read;
    TSummaryInformation summary;
    const TStrongOpenResult result = f.Read(kPassPhrase, read, summary);
    EXPECT_EQ(result.kind, TStrongOpen::Refused) << lost;
    EXPECT_NE(result.message.find("damaged"), std::string::npos) << lost << ": " << result.message;
  }
}

TEST(StrongDocument, KeyBlocksOfNewerVersionsOrExcessiveCostsAreRefusedWithoutDerivation) {
  TStrongFixture f;
  ASSERT_EQ(f.Write(), "");
  struct TCase {
    const char* what;
    uint32_t version;
    strong::TKdfParams costs;
    const char* says;
  };
  // Each case changes one thing: version 2 at cheap costs, 4 GiB of memory at one pass, or a
  // million passes at 8192 bytes. The reason for the refusal is thus certain.
  for (const TCase& c : {TCase{"newer", 2, kCheap, "newer version"},
                         TCase{"memory", 1, {1, uint64_t{4} << 30}, "more memory or time"},
                         TCase{"passes", 1, {1000000, 8192}, "more memory or time"}}) {
    TStrongHeader header = f.key->Header();
    header.version = c.version;
    header.costs = c.costs;
    // Encoded anew instead of patched in the stream, so the block is well formed and is refused
    // for its values. The expected words appear in neither message about damage.
    const std::vector<uint8_t> encoded = header.Encode();
    RewriteStream(kFile, kStrongHeaderStream, std::string(encoded.begin(), encoded.end()));
    TDocTree read;
    TSummaryInformation summary;
    const TStrongOpenResult result = f.Read(kPassPhrase, read, summary);
    // The right pass phrase is given, so only the key block can be the cause; the refusal comes
    // from ReadStrongHeader, ahead of the unlocking.
    EXPECT_EQ(result.kind, TStrongOpen::Refused) << c.what;
    EXPECT_NE(result.message.find(c.says), std::string::npos) << c.what << ": " << result.message;
  }
}

TEST(StrongDocument, TheImageNameReachesNoFileOutsideItsScope) {
  // With no TImageScope alive, the name can be neither opened nor created, so a forgotten scope
  // shows up as an error and not as a plain document written to disk.
  EXPECT_TRUE(Failed(StgIsStorageFile(TImageScope::ImagePath())));
  StoragePtr root;
  EXPECT_TRUE(Failed(StgCreateDocfile(TImageScope::ImagePath(),
                                      STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &root)));
}

TEST(StrongDocument, AnOrdinaryDocumentIsNotStrong) {
  testing::TDocIoFixture f;
  f.tree.AddProjectNode("Plain");
  ASSERT_TRUE(StoreEncryptionFlag("plain.nvd", f.encryption, f.box));
  ASSERT_TRUE(SaveResources(f.context, "plain.nvd"));
  EXPECT_FALSE(IsStrongDocument("plain.nvd"));
  // A missing file has no root to look into and counts as not strong, the same answer as for an
  // ordinary document.
  EXPECT_FALSE(IsStrongDocument("missing.nvd"));
}

}  // namespace
}  // namespace nv
