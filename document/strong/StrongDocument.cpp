/*
 * Turns a document into a sealed one and back. Writing builds the ordinary document as a compound
 * file in memory, seals its bytes and stores them in the root beside the key block. Reading runs
 * the other way: decode the key block, unlock the data key, unseal the image, then let TDocReader
 * read the tree from it. Each reading step returns a TStrongOpenResult, and anything but Loaded
 * from an early step ends the sequence. The overloads taking a path open the root and forward; a
 * file that cannot be opened becomes a null root, which the reading steps turn into Refused.
 */
#include "document/strong/StrongDocument.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "cipher/strong/SealedChunks.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocWriter.h"
#include "document/layout/DocLayout.h"
#include "document/strong/TImageFiles.h"
#include "storage/structured/TStructuredStorage.h"
#include "storage/summary/TSummaryInformation.h"

namespace nv {

namespace {

// Written and read in pieces: stream calls count in 32 bits.
constexpr size_t kPiece = 1 << 20;

// Also the answer when the key block stream is missing or cannot be read, not only when its bytes
// fail to decode.
constexpr char kDamagedKeyBlock[] =
    "The document's key block is damaged, so the document cannot be opened.";
constexpr char kDamagedContents[] =
    "The document is damaged: its enciphered contents failed their check, so none of it was "
    "read.";

// 32 upper-case hexadecimal digits of random data: shaped as the legacy check value, and matched
// by no pass phrase but by chance (one in 2^128).
std::string UnmatchableCheckValue() {
  uint8_t random[16];
  strong::RandomBytes(random, sizeof random);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (uint8_t b : random) {
    // High half first: the byte 0xA7 gives "A7", so 16 bytes make the 32 digits.
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

// Replaces the encryption state alone. The inner document must not be enciphered a second time,
// while messages, progress and reading problems still go where the caller's context sends them.
TDocIoContext PlainContext(const TDocIoContext& io, const TEncryptionState& plain) {
  return TDocIoContext{io.TV1,     plain, io.fBlowfish, io.messages, io.PBar1, io.clearCurrentPage,
                       io.problems};
}

// A short write counts as a failure even when the call itself succeeds. 2.5 MiB go out as pieces
// of 1, 1 and 0.5 MiB; an empty span makes no call and succeeds.
bool WriteBytes(const StreamPtr& stream, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto count = static_cast<uint32_t>(std::min(bytes.size(), kPiece));
    uint32_t written = 0;
    if (Failed(stream->Write(bytes.data(), count, &written)) || written != count) return false;
    bytes = bytes.subspan(count);
  }
  return true;
}

// The whole stream `name` of `root`; false when it is missing or cannot be read.
bool ReadWholeStream(const StoragePtr& root, const char* name, std::vector<uint8_t>& bytes) {
  StreamPtr stream;
  if (!root || Failed(root->OpenStream(Utf8ToUtf16(name), TStructuredStorage::ModeOpenElementRead,
                                       &stream))) {
    return false;
  }
  STATSTG stat;
  if (Failed(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  bytes.clear();
  // The buffer grows one piece at a time, so a stream that claims more than it can deliver ends in
  // a short read rather than one huge allocation. After a failure `bytes` may hold a part of the
  // stream and must not be used.
  while (bytes.size() < stat.size) {
    const size_t at = bytes.size();
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(stat.size - at, kPiece));
    bytes.resize(at + count);
    uint32_t read = 0;
    if (Failed(stream->Read(bytes.data() + at, count, &read)) || read != count) return false;
  }
  return true;
}

// Null when the file is missing or is not a compound file; the functions that take a root have to
// allow for that.
StoragePtr OpenRoot(const std::string& path) {
  StoragePtr root;
  if (Failed(StgOpenStorage(path, TStructuredStorage::ModeOpenRead, &root))) return nullptr;
  return root;
}

bool WriteStringStream(TStructuredStorage& storage, const char* name, const std::string& text) {
  StreamPtr stream;
  return storage.CreateStream(storage.RootStorage, name, TStructuredStorage::ModeCreate, stream) &&
         storage.WriteString(stream, text);
}

bool WriteBytesStream(TStructuredStorage& storage, const char* name,
                      std::span<const uint8_t> bytes) {
  StreamPtr stream;
  return storage.CreateStream(storage.RootStorage, name, TStructuredStorage::ModeCreate, stream) &&
         WriteBytes(stream, bytes);
}

// The ordinary, unencrypted document written into `image`; empty text or why not.
std::string WriteImage(const std::shared_ptr<TImageStore>& image, const TDocIoContext& io,
                       TSummaryInformation* summary) {
  // ImagePath() leads to `image` only while this scope lives. It ends on return, before the caller
  // takes the bytes of the image to seal them.
  TImageScope scope(image);
  const std::string& path = TImageScope::ImagePath();
  TEncryptionState plain;
  // The image is a complete document with an encryption flag of its own, written from the plain
  // state rather than from io.encryption.
  if (!StoreEncryptionFlag(path, plain, io.messages)) return "the document could not be prepared";
  TDocIoContext plainIo = PlainContext(io, plain);
  if (!SaveResources(plainIo, path)) return "not all of the tree could be written";
  if (summary) {
    // Failure can come as false or as an exception; both become the returned text, so the caller
    // has one kind of error to handle.
    try {
      if (!summary->CreateInFile(path)) return "the document properties could not be written";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  return {};
}

// A missing summary stream is no damage: the result is false, and the document opens without its
// properties.
bool LoadImageSummary(const StoragePtr& image, TSummaryInformation& summary) {
  StreamPtr stream;
  if (Failed(image->OpenStream(TSummaryInformation::StreamName, STGM_SHARE_EXCLUSIVE | STGM_READ,
                               &stream))) {
    return false;
  }
  return summary.LoadFromStream(stream);
}

TStrongOpenResult Refused(std::string message) {
  return {TStrongOpen::Refused, std::move(message), false};
}

}  // namespace

// A null root gives false, so a file that cannot be opened does not count as strong.
bool IsStrongRoot(const StoragePtr& root) {
  // Either stream tells: a file that lost one of them is a damaged strong document, not a
  // legacy one whose check value no pass phrase matches.
  for (const char* name : {kStrongHeaderStream, kSealedStream}) {
    StreamPtr stream;
    if (root && Succeeded(root->OpenStream(Utf8ToUtf16(name),
                                           TStructuredStorage::ModeOpenElementRead, &stream))) {
      return true;
    }
  }
  return false;
}

bool IsStrongDocument(const std::string& path) { return IsStrongRoot(OpenRoot(path)); }

std::string WriteStrongDocument(const std::string& path, const TDocIoContext& io,
                                TSummaryInformation* summary, const TStrongKey& key) {
  std::vector<uint8_t> sealed;
  {
    // Image and sealing are finished before the file is created, so a tree that cannot be written
    // leaves `path` untouched. The block also releases the plain image before the file is written.
    auto image = std::make_shared<TImageStore>();
    if (std::string error = WriteImage(image, io, summary); !error.empty()) return error;
    sealed = strong::SealChunks(key.DataKey(), image->Bytes());
  }
  TStructuredStorage storage(io.messages);
  // The chain stops at the first step that fails, which can leave an incomplete file at `path`.
  // Flush comes last, so success means that every stream was written before it.
  const bool written = storage.CreateDocFile(path, TStructuredStorage::ModeCreate) &&
                       WriteStringStream(storage, layout::kEncrypted, layout::kTrue) &&
                       WriteStringStream(storage, layout::kPassword, UnmatchableCheckValue()) &&
                       WriteBytesStream(storage, kStrongHeaderStream, key.Header().Encode()) &&
                       WriteBytesStream(storage, kSealedStream, sealed) && storage.Flush();
  if (!written) return "the enciphered document could not be written to the file";
  return {};
}

TStrongOpenResult ReadStrongHeader(const StoragePtr& root, TStrongHeader& header) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeStream(root, kStrongHeaderStream, bytes)) return Refused(kDamagedKeyBlock);
  // Version and costs are judged while decoding. A key block asking for too much is therefore
  // turned away before UnlockStrongKey would spend that memory or time.
  switch (DecodeStrongHeader(bytes, header)) {
    case THeaderRead::Ok:
      return {TStrongOpen::Loaded, {}, false};
    case THeaderRead::NewerVersion:
      return Refused(
          "The document was enciphered by a newer version of Norvane and cannot be opened here.");
    case THeaderRead::CostsRefused:
      return Refused(
          "The document asks for more memory or time to check its pass phrase than Norvane "
          "allows, so it is not opened.");
    case THeaderRead::Damaged:
      break;
  }
  return Refused(kDamagedKeyBlock);
}

TStrongOpenResult UnlockStrongKey(const TStrongHeader& header, std::string_view passPhrase,
                                  std::optional<TStrongKey>& key) {
  switch (TStrongKey::Unlock(header, passPhrase, key)) {
    case TStrongKey::TUnlock::Unlocked:
      return {TStrongOpen::Loaded, {}, false};
    case TStrongKey::TUnlock::WrongPassPhrase:
      return {TStrongOpen::WrongPassPhrase, "Incorrect pass phrase entered.", false};
    case TStrongKey::TUnlock::NoMemory:
      break;
  }
  return Refused("There is not enough memory to check the pass phrase of the document.");
}

TStrongOpenResult UnsealStrongImage(const StoragePtr& root, const TStrongKey& key,
                                    StoragePtr& image) {
  // Cleared first, so that after a refusal the caller cannot go on with an image from an earlier
  // call.
  image.reset();
  std::shared_ptr<TImageStore> store;
  {
    std::vector<uint8_t> sealed;
    strong::TWipedBytes plain;
    // The store is made only after UnsealChunks has accepted the whole string, which keeps
    // rejected bytes away from the compound file reader.
    if (!ReadWholeStream(root, kSealedStream, sealed) ||
        !strong::UnsealChunks(key.DataKey(), sealed, plain)) {
      return Refused(kDamagedContents);
    }
    store = std::make_shared<TImageStore>(std::move(plain));
  }
  if (Failed(StgOpenStorageOnStore(store, TStructuredStorage::ModeOpenRead, &image))) {
    image.reset();
    // The chunks passed their check but do not form a compound file; the user gets the same
    // message as for a failed check.
    return Refused(kDamagedContents);
  }
  return {TStrongOpen::Loaded, {}, false};
}

TStrongOpenResult ReadStrongContents(const StoragePtr& root, const TStrongKey& key,
                                     const TDocIoContext& io, TSummaryInformation* summary) {
  StoragePtr image;
  TStrongOpenResult result = UnsealStrongImage(root, key, image);
  if (result.kind != TStrongOpen::Loaded) return result;
  TEncryptionState plain;
  TDocIoContext plainIo = PlainContext(io, plain);
  const TLoadResult load = TDocReader(plainIo).ReadTree(image);
  // Done before the tree's result is judged, so a partly read document still gets its properties.
  // If the tree is then NotLoaded, Refused replaces this result and summaryLoaded is false again:
  // go by that flag, not by what `summary` holds.
  result.summaryLoaded = summary && LoadImageSummary(image, *summary);
  switch (load) {
    case TLoadResult::Loaded:
      break;
    case TLoadResult::Damaged:
      result.kind = TStrongOpen::Damaged;
      result.message = "Not all of the document could be read.";
      break;
    case TLoadResult::NotLoaded:
      return Refused(kDamagedContents);
    // Reported as Damaged because the tree may hold only a part of the document.
    case TLoadResult::Stopped:
      result.kind = TStrongOpen::Damaged;
      result.message = "The reading of the document was stopped.";
      break;
  }
  return result;
}

// The pass phrase is judged before the sealed stream is read, so a wrong one is reported as such
// even if the contents are damaged. When only the contents are refused, `key` stays unlocked.
TStrongOpenResult ReadStrongDocument(const StoragePtr& root, std::string_view passPhrase,
                                     const TDocIoContext& io, TSummaryInformation* summary,
                                     std::optional<TStrongKey>& key) {
  TStrongHeader header;
  TStrongOpenResult result = ReadStrongHeader(root, header);
  if (result.kind != TStrongOpen::Loaded) return result;
  result = UnlockStrongKey(header, passPhrase, key);
  if (result.kind != TStrongOpen::Loaded) return result;
  return ReadStrongContents(root, *key, io, summary);
}

TStrongOpenResult ReadStrongHeader(const std::string& path, TStrongHeader& header) {
  return ReadStrongHeader(OpenRoot(path), header);
}

TStrongOpenResult ReadStrongContents(const std::string& path, const TStrongKey& key,
                                     const TDocIoContext& io, TSummaryInformation* summary) {
  return ReadStrongContents(OpenRoot(path), key, io, summary);
}

// One open serves all three steps, so key block and contents come from the same open file.
TStrongOpenResult ReadStrongDocument(const std::string& path, std::string_view passPhrase,
                                     const TDocIoContext& io, TSummaryInformation* summary,
                                     std::optional<TStrongKey>& key) {
  return ReadStrongDocument(OpenRoot(path), passPhrase, io, summary, key);
}

}  // namespace nv
