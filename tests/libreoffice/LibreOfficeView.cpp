/*
 * Sends a batch of RTF pages through an external conversion script and reads the results back into
 * our rich-text model. Each page becomes a file in a temporary folder, and its name links that
 * input to the text and RTF found under "out" afterwards. The first failure drops the whole batch
 * and returns only an error, so callers check `error` before they look up a page. The format
 * lookup then works on the converted pages, and the test entry point checks for soffice before
 * GoogleTest starts.
 */
#include "tests/libreoffice/LibreOfficeView.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "editor/rtf/RtfReader.h"

extern char** environ;

namespace nv::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSkip = 77;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A file that cannot be opened reads as an empty string, without an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names become file names, so "a/b" or ".." must be refused to keep each page inside the temporary
// folder.
bool IsName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A temporary folder that goes with its scope.
struct TTempDir {
  TTempDir() {
    std::string name = (fs::temp_directory_path() / "nv-lo-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable copy. On failure `path` stays empty,
    // which the caller tests.
    if (mkdtemp(name.data())) path = name;
  }
  ~TTempDir() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  // A copy would remove the folder while the other object still uses it.
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  fs::path path;
};

// Runs the conversion script; its exit status, or -1 when it could not be started.
int RunConvert(const fs::path& outdir, const std::vector<fs::path>& files) {
  std::vector<std::string> args = {
      NV_PYTHON3, NV_SOFFICE_CONVERT,       "--outdir", outdir, "--to", "rtf",
      "--to",     "txt:Text (encoded):UTF8"};
  for (const fs::path& file : files) args.push_back(file);
  // Holds pointers into the strings of `args`, so nothing may be added to `args` from here on:
  // growth could move them.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // A script ended by a signal has no exit status and also gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

bool LibreOfficeInstalled() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    // Without a further ':' the entry runs to the end. "/a::/b" yields "/a", an empty entry that
    // is passed over, and "/b"; the second min keeps the last step within the string.
    const size_t end = std::min(dirs.find(':'), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(0, end)) / "soffice";
    if (end > 0 && access(candidate.c_str(), X_OK) == 0) return true;
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  return false;
}

TLibreOfficeViews ViewInLibreOffice(const std::map<std::string, std::string>& pages) {
  TLibreOfficeViews views;
  TTempDir dir;
  if (dir.path.empty()) return {.error = "no temporary folder"};
  std::vector<fs::path> files;
  for (const auto& [name, rtf] : pages) {
    if (!IsName(name)) return {.error = "not a page name: " + name};
    files.push_back(dir.path / (name + ".rtf"));
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the script runs.
    std::ofstream(files.back(), std::ios::binary) << rtf;
  }
  if (const int status = RunConvert(dir.path / "out", files); status != 0)
    return {.error = "soffice_convert.py ended with " + std::to_string(status)};
  for (const auto& [name, rtf] : pages) {
    TLibreOfficeView view{.text = Slurp(dir.path / "out" / "txt" / (name + ".txt")),
                          .rtf = Slurp(dir.path / "out" / "rtf" / (name + ".rtf"))};
    if (view.text.starts_with(kByteOrderMark)) view.text.erase(0, kByteOrderMark.size());
    auto page = rtf::ReadRtf(view.rtf);
    if (!page) return {.error = "our reader refuses LibreOffice's RTF of " + name};
    view.page = std::move(*page);
    views.pages.emplace(name, std::move(view));
  }
  return views;
}

// The result points into `page`, which must outlive it. With runs "ab" and "cd", looking for "bc"
// from 0 matches at 1, returns the format of "ab", where the match begins, and sets `from` to 3.
const rtf::TCharFormat* FormatOfText(const rtf::TRichText& page, std::string_view text,
                                     size_t& from) {
  std::string flat;
  std::vector<const rtf::TCharFormat*> formats;  // per byte of flat
  for (const rtf::TParagraph& para : page.paragraphs) {
    for (const rtf::TRun& run : para.runs) {
      flat += run.text;
      formats.insert(formats.end(), run.text.size(), &run.format);
    }
    flat += '\n';
    // Keeps `formats` as long as `flat`. A match that begins at a paragraph end therefore returns
    // null, yet still moves `from`.
    formats.push_back(nullptr);
  }
  const size_t at = text.empty() ? std::string::npos : flat.find(text, from);
  if (at == std::string::npos) return nullptr;
  from = at + text.size();
  return formats[at];
}

int RunLibreOfficeTests(int argc, char** argv) {
  if (!LibreOfficeInstalled()) {
    std::puts("soffice is not installed: skipped");
    return kSkip;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace nv::testing
