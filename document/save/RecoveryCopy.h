// Recovery copies of documents with unsaved changes, kept in the user's state folder
// ($XDG_STATE_HOME/norvane/recovery, by default ~/.local/state/norvane/recovery). A copy is
// written by the crash-safe save itself. An encrypted document's copy is a strong document
// sealed under the same pass phrase, so that nothing of it is in the clear (the legacy
// encryption leaves item captions and the list of project captions readable); an unencrypted
// document's copy is an ordinary document. Either opens with the program's open flow. Beside
// each copy a small file names the document it belongs to. A copy is removed after a save or
// a clean exit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipher/strong/PassPhraseKdf.h"
#include "document/save/DocumentFile.h"
#include "document/strong/TStrongKey.h"
#include "platform/fs/FileSystem.h"

namespace nv {

struct TRecoveryCopy {
  // The copy: a document file that opens as any other.
  std::string path;
  // The document it was made for, as an absolute path; empty for an unnamed document.
  std::string document;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
};

// $XDG_STATE_HOME/norvane/recovery, or $HOME/.local/state/norvane/recovery when
// XDG_STATE_HOME is unset or not an absolute path; empty when neither is known.
std::string RecoveryFolder();

class TRecoveryCopies {
 public:
  // `costs`: of the key derivation for the copies of encrypted documents (once per pass
  // phrase while this object lives).
  TRecoveryCopies(fs::TFileSystem& files, std::string folder,
                  strong::TKdfParams costs = strong::DefaultKdfParams())
      : fFiles(files), fFolder(std::move(folder)), fCosts(costs) {}

  // Writes the copy of `document` (empty: the unnamed document of this process) as
  // `request` describes the document: its tree, encryption and cipher; its path, summary,
  // backups and file system are not used.
  TSaveResult Write(const std::string& document, TSaveRequest request);
  // Removes the copy of `document`, if there is one.
  void Remove(const std::string& document);
  // Every copy in the folder, newest first.
  std::vector<TRecoveryCopy> List();

  // Where the copy of `document` goes.
  std::string CopyPath(const std::string& document);

 private:
  int WriteOrigin(const std::string& copy, const std::string& document);
  std::string ReadOrigin(const std::string& copy);

  fs::TFileSystem& fFiles;
  std::string fFolder;
  strong::TKdfParams fCosts;
  // The key of the copies of an encrypted document, wrapped under its pass phrase.
  std::optional<TStrongKey> fKey;
};

}  // namespace nv
