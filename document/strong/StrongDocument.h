// A strong document: the whole ordinary document (tree and summary information) written into a
// compound file image in memory, sealed under a random data key in authenticated chunks, and
// stored in the root of the document file beside the key block that holds the data key wrapped
// under the pass phrase. The root also carries the legacy encryption flag TRUE and a check value
// that no pass phrase matches, so readers that know only the legacy encryption refuse every pass
// phrase instead of showing an empty or garbled document. docs/formats/strong.md gives the layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/io/TDocIoContext.h"
#include "document/io/TDocReader.h"
#include "document/strong/TStrongKey.h"
#include "platform/cfb/CompoundFile.h"

namespace nv {

class TSummaryInformation;

// The root streams of a strong document beside ENCRYPTED and PASSWORD.
inline constexpr char kStrongHeaderStream[] = "STRONG";
inline constexpr char kSealedStream[] = "SEALED";

// True when `path` is a compound file whose root holds the STRONG or the SEALED stream.
bool IsStrongDocument(const std::string& path);
bool IsStrongRoot(const StoragePtr& root);

// Creates the document file `path` anew as a strong document holding io.TV1 and, when given,
// `summary`, sealed under `key`; io.encryption is not used. Returns the empty text when all of it
// reached the file (flushed), else why not, in one sentence. Messages of the steps go to
// io.messages.
std::string WriteStrongDocument(const std::string& path, const TDocIoContext& io,
                                TSummaryInformation* summary, const TStrongKey& key);

enum class TStrongOpen {
  Loaded,           // the tree was read and nothing was wrong
  Damaged,          // the tree was read, but parts of it could not be (see io.problems)
  WrongPassPhrase,  // the key block is intact and the pass phrase does not unwrap its key
  Refused,          // nothing was read: a damaged key block or sealed contents, a newer format
};

struct TStrongOpenResult {
  TStrongOpen kind = TStrongOpen::Refused;
  // What went wrong, in one sentence for the user; empty for Loaded.
  std::string message;
  // The image held summary information, now loaded into the summary given.
  bool summaryLoaded = false;
};

// Each reading step takes the document file by name or as its root storage, opened for reading
// (as an open flow that shares one open of the file has it).

// Reads the key block: Loaded with `header` filled, or Refused with the message.
TStrongOpenResult ReadStrongHeader(const std::string& path, TStrongHeader& header);
TStrongOpenResult ReadStrongHeader(const StoragePtr& root, TStrongHeader& header);

// Unwraps the data key of `header` with `passPhrase` (Loaded, WrongPassPhrase, or Refused when the
// memory for the key derivation cannot be had).
TStrongOpenResult UnlockStrongKey(const TStrongHeader& header, std::string_view passPhrase,
                                  std::optional<TStrongKey>& key);

// Unseals the contents with `key` into a compound file in wiped memory and opens its root
// (`image`) for reading: the ordinary, unencrypted document. A sealed string that fails any check
// is Refused, with no image: nothing deciphered from it is ever read.
TStrongOpenResult UnsealStrongImage(const StoragePtr& root, const TStrongKey& key,
                                    StoragePtr& image);

// Unseals the contents with `key` and reads the tree into io.TV1 (cleared first) and
// the summary information into `summary` when given. A sealed string that fails any check is
// Refused before the tree is touched: nothing deciphered from it is ever read.
TStrongOpenResult ReadStrongContents(const std::string& path, const TStrongKey& key,
                                     const TDocIoContext& io, TSummaryInformation* summary);
TStrongOpenResult ReadStrongContents(const StoragePtr& root, const TStrongKey& key,
                                     const TDocIoContext& io, TSummaryInformation* summary);

// The three steps above; `key` holds the unlocked key afterwards for the next save.
TStrongOpenResult ReadStrongDocument(const std::string& path, std::string_view passPhrase,
                                     const TDocIoContext& io, TSummaryInformation* summary,
                                     std::optional<TStrongKey>& key);
TStrongOpenResult ReadStrongDocument(const StoragePtr& root, std::string_view passPhrase,
                                     const TDocIoContext& io, TSummaryInformation* summary,
                                     std::optional<TStrongKey>& key);

}  // namespace nv
