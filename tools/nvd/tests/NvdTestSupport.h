// Test helpers for nvd: a scratch folder, nvd run in-process on string streams, and documents
// saved by the same calls as the program's File > Save.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/TBlowfish.h"
#include "document/crypt/DocCrypt.h"
#include "document/io/TDocReader.h"
#include "document/io/TDocWriter.h"
#include "document/model/TDocTree.h"
#include "document/save/DocumentFile.h"
#include "editor/rtf/RtfWriter.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/testing/CfbWalk.h"
#include "platform/msgbox/TScriptedMessageBox.h"
#include "platform/testing/TTempFolder.h"
#include "storage/summary/TSummaryInformation.h"
#include "tools/nvd/Nvd.h"

namespace nv::nvd::testing {

// A terminal that answers from a script and remembers the prompts; none when the script is
// used up (no terminal).
class TScriptedTerminal final : public TPassPhraseSource {
 public:
  std::optional<std::string> Ask(const std::string& prompt) override {
    prompts.push_back(prompt);
    if (answers.empty()) return std::nullopt;
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::string> answers;
  std::vector<std::string> prompts;
};

struct TRunResult {
  int status;
  std::string out;
  std::string err;
};

// A fresh folder for each test, removed afterwards.
class TScratch {
 public:
  std::string Path(const std::string& name) const { return fTemp.File(name); }
  const std::string& Dir() const { return fTemp.Path(); }

  // Writes `bytes` to `name`, creating the folders on the way.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = Path(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string MakeDir(const std::string& name) const {
    std::filesystem::create_directories(Path(name));
    return Path(name);
  }

 private:
  ::nv::testing::TTempFolder fTemp{"nvd-test"};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs nvd in-process.
inline TRunResult RunIn(const std::vector<std::string>& args, TScriptedTerminal& terminal,
                        fs::TFileSystem* files = nullptr) {
  std::ostringstream out, err;
  TNvdIo io{out, err, terminal, files};
  const int status = RunNvd(args, io);
  return {status, out.str(), err.str()};
}
inline TRunResult RunIn(const std::vector<std::string>& args) {
  TScriptedTerminal none;
  return RunIn(args, none);
}

// Saves `tree` to `path` with the program's own File > Save code: the encryption flag, the
// tree, then the summary information. `passPhrase` empty: unencrypted.
inline bool SaveLikeTheProgram(TDocTree& tree, const std::string& path,
                               const std::string& passPhrase = "",
                               TSummaryInformation summary = {}) {
  TEncryptionState state;
  state.chkEncrypt = !passPhrase.empty();
  state.fPassword = passPhrase;
  TScriptedMessageBox box;
  TNoProgress progress;
  TBlowfish blowfish;
  TDocIoContext context{tree, state, blowfish, box, progress, {}, nullptr};
  const TSaveResult result = SaveDocumentFile({path, context, state, &summary});
  return result.saved && box.shown().empty();
}

// Every element of a compound file: "S path" for a storage, "path=<bytes>" for a stream, in
// the file's name order; {"unreadable"} when the walk fails.
inline std::vector<std::string> DumpCompoundFile(const std::string& path) {
  std::vector<std::string> out;
  StoragePtr root;
  const auto dump = [&out](const std::string& name, const STATSTG&,
                           const std::vector<uint8_t>* bytes) {
    out.push_back(bytes ? name + "=" + std::string(bytes->begin(), bytes->end()) : "S " + name);
  };
  if (Failed(StgOpenStorage(path, STGM_SHARE_DENY_WRITE | STGM_READ, &root)) ||
      !cfb::testing::WalkElements(root, dump))
    return {"unreadable"};
  return out;
}

inline std::unique_ptr<TPage> Page(std::string text) {
  std::vector<std::string> lines;
  lines.push_back(std::move(text));
  return std::make_unique<TPage>(std::move(lines));
}

inline rtf::TRun Run(std::string text, bool bold = false, bool italic = false) {
  rtf::TRun run;
  run.text = std::move(text);
  run.format.bold = bold;
  run.format.italic = italic;
  return run;
}

// The rich text of the sample's formatted page: bold and italic, a centred red paragraph,
// two bullets.
inline rtf::TRichText SampleRichText() {
  rtf::TRichText text;
  rtf::TParagraph first;
  first.runs = {Run("Bold", true), Run(" and "), Run("italic", false, true)};
  rtf::TParagraph centred;
  centred.format.alignment = rtf::TAlignment::Centre;
  centred.runs = {Run("centred red")};
  centred.runs[0].format.colour = rtf::TColour{255, 0, 0};
  rtf::TParagraph bullet;
  bullet.format.bullet = true;
  bullet.format.leftIndent = 200;
  bullet.format.firstLineIndent = -200;
  bullet.runs = {Run("first point")};
  rtf::TParagraph bullet2 = bullet;
  bullet2.runs = {Run("second point")};
  text.paragraphs = {first, centred, bullet, bullet2};
  return text;
}

// A small document as the program makes it; a page committed from the page pane is one RTF
// string.
//   Work
//     Plan        formatted (SampleRichText)
//       Steps     plain text "one", "two"
//     Notes       empty page
//   Home
inline void BuildSample(TDocTree& tree) {
  TDocNode* work = tree.AddProjectNode("Work");
  TDocNode* plan = tree.AddItemNode("Plan", work, Page(rtf::WriteRtf(SampleRichText())));
  tree.AddItemNode("Steps", plan, Page("one\r\ntwo\r\n"));
  tree.AddItemNode("Notes", work, std::make_unique<TPage>());
  tree.AddProjectNode("Home");
}

}  // namespace nv::nvd::testing
