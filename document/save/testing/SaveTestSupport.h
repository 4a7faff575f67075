// Writing a small document for tests, as another program (or an earlier run) would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/save/DocumentFile.h"
#include "platform/msgbox/TScriptedMessageBox.h"

namespace nv::testing {

// One project called `project` holding "Item caption" with the page "saved text"; encrypted
// under `passPhrase` when one is given; `keepBackups` of the file it replaces kept beside it.
inline TSaveResult WriteTestDocument(const std::string& path, const std::string& project,
                                     const std::string& passPhrase = {}, int keepBackups = 0,
                                     std::string pageText = "saved text") {
  TDocTree tree;
  TDocNode* node = tree.AddProjectNode(project);
  tree.AddItemNode("Item caption", node,
                   std::make_unique<TPage>(std::vector<std::string>{std::move(pageText)}));
  TEncryptionState state;
  state.chkEncrypt = !passPhrase.empty();
  state.fPassword = passPhrase;
  TBlowfish blowfish;
  TScriptedMessageBox box;
  TNoProgress progress;
  TDocIoContext io{tree, state, blowfish, box, progress, {}};
  return SaveDocumentFile({path, io, state, nullptr, nullptr, keepBackups});
}

}  // namespace nv::testing
