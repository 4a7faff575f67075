// Builds a document tree from a folder tree: each folder directly in the folder a project,
// everything below an item with the same nesting, a file's bytes its item's page.
#pragma once

#include <ostream>
#include <string>

#include "document/model/TDocTree.h"
#include "platform/fs/FileSystem.h"

namespace nv::nvd {

// Fills `tree` from the folder `dir`:
// - the files directly in `dir` go into a project named after `dir`, placed first; each
//   folder directly in `dir` becomes a project;
// - below them every file and folder becomes an item, files captioned with their name without
//   its last extension (a leading dot is part of the name), folders with their name, names
//   taken by the text rule; siblings sort by the bytes of their names;
// - a file's bytes become its item's page unchanged (RTF or not), a folder's item has an
//   empty page.
// Symbolic links are followed only to a file inside `dir`; links to folders, links that lead
// out of `dir` or nowhere, and special files are left out with a warning on `warnings`.
// Returns false with a one-line reason in `error` when a file or folder cannot be read, a
// file is too large for a page, or the folders are nested deeper than a document may be.
// Each file's bytes are read through `files`.
bool ImportFolder(const std::string& dir, TDocTree& tree, std::ostream& warnings,
                  std::string& error, fs::TFileSystem& files = fs::SystemFileSystem());

}  // namespace nv::nvd
