// Reading only a page's text gives the text of its rich text: over the RTF corpus, every cut
// of it, and edits of it that break, add and move the words that end paragraphs, cells and
// rows, open lists, fields, pictures and kept groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "editor/rtf/PlainText.h"
#include "editor/rtf/RtfReader.h"

namespace nv::rtf {
namespace {

std::string FullPathText(std::string_view bytes) { return PlainText(ReadPage(bytes)); }

std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(NV_RTF_CORPUS))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pieces that the edits put in: the structure of a page and its damage.
const char* const kPieces[] = {
    "{",
    "}",
    "\\par ",
    "\\cell ",
    "\\row ",
    "\\intbl ",
    "\\pard ",
    "\\line ",
    "\\u8232?",
    "\\u8233?",
    "\\u-10179?",
    "\\'e9",
    "\\'0d",
    "\\tab ",
    "{\\pntext *\\tab}",
    "{\\listtext 1.\\tab}",
    "{\\*\\pn\\pnlvlblt}",
    "\\trowd\\cellx1000 ",
    "{\\pict\\pngblip 89504e}",
    "{\\*\\bkmkstart x}",
    "\\*",
    "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt y}}",
    "{\\object}",
    "\\uc0 ",
    "\\bin2 ab",
    "\\f1 ",
    "\\b ",
    "\\plain ",
    "\r\n",
    "\\\r\n",
    "x\\'93\\'80",
};

TEST(RtfPageText, EqualsTheTextOfTheRichTextOverTheCorpus) {
  const auto files = CorpusFiles();
  ASSERT_GE(files.size(), 10u);
  std::string kept;  // read into in turn, as a reader of many pages does
  for (const auto& path : files) {
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    EXPECT_EQ(ReadPageText(bytes), FullPathText(bytes)) << path;
    ReadPageText(bytes, kept);
    EXPECT_EQ(kept, FullPathText(bytes)) << path << " read into the string of the one before";
  }
}

TEST(RtfPageText, EqualsTheTextOfTheRichTextOfEveryCutOfTheCorpus) {
  for (const auto& path : CorpusFiles()) {
    const std::string bytes = ReadFile(path);
    for (size_t size = 0; size < bytes.size(); ++size) {
      const std::string_view cut(bytes.data(), size);
      ASSERT_EQ(ReadPageText(cut), FullPathText(cut)) << path << " cut at " << size;
    }
  }
}

TEST(RtfPageText, EqualsTheTextOfTheRichTextOfEditsOfTheCorpus) {
  std::mt19937 random(22);
  for (const auto& path : CorpusFiles()) {
    const std::string original = ReadFile(path);
    for (int round = 0; round < 400; ++round) {
      std::string bytes = original;
      const int edits = 1 + static_cast<int>(random() % 6);
      for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = random() % bytes.size();
        switch (random() % 3) {
          case 0:
            bytes.insert(at, kPieces[random() % std::size(kPieces)]);
            break;
          case 1:
            bytes.erase(at, 1 + random() % 12);
            break;
          default:
            bytes[at] = static_cast<char>(random());
            break;
        }
      }
      ASSERT_EQ(ReadPageText(bytes), FullPathText(bytes)) << path << " edited:\n" << bytes;
    }
  }
}

}  // namespace
}  // namespace nv::rtf
