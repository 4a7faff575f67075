// Writes a document file with known summary values through TSummaryInformation, then has
// other readers of the format check them: check_summary.py runs python3-olefile and gsf.
// Exits 77 (skipped) only when one of those readers is not installed.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cfb/CompoundFile.h"
#include "platform/text/AnsiText.h"
#include "storage/summary/TSummaryInformation.h"

// Builds a compound file for each of two titles, stores a set of summary properties in it, and
// writes the same values to a text file for a Python script to compare. The script gets both
// paths, and its exit status becomes the program's own. The first status other than 0 stops
// further checks, and the temporary folder is removed after the loop. The environment declared
// here is handed on to the script.
extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kSkip = 77;
constexpr const char* kPython = "/usr/bin/python3";

// Hex keeps each value on one line of the expected file, even the comments with their line break:
// "\r\n" becomes "0d0a". The bytes are taken as unsigned because a negative char would index
// before the digits.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Returns the program's exit status, or -1 if it could not be started or waited for, or was ended
// by a signal. posix_spawn does not search PATH, so the first argument must be a full path. The
// pointers lead into the caller's strings, which live until the child has ended.
int Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The texts by the text rule, as UTF-8, for the readers to compare with what they decode.
std::string Text(const std::string& ansi) { return Hex(nv::text::AnsiToUtf8(ansi)); }

int WriteAndCheck(nv::TSummaryInformation& si, const std::string& doc, const std::string& expected,
                  const std::string& script) {
  try {
    nv::StoragePtr root;
    // Both titles use the same path, so the create flag is needed to replace the first document on
    // the second pass.
    if (nv::StgCreateDocfile(doc, nv::STGM_CREATE | nv::STGM_SHARE_EXCLUSIVE | nv::STGM_WRITE,
                             &root) != nv::S_OK ||
        root->Commit(nv::STGC_DEFAULT) != nv::S_OK) {
      std::fprintf(stderr, "cannot create %s\n", doc.c_str());
      return 1;
    }
    // The storage was opened for exclusive use, so it is released before the summary is written to
    // the same path.
    root.reset();
    si.CreateInFile(doc);
    std::ofstream out(expected, std::ios::binary);
    // The code page is a signed 16-bit property, hence 65001 - 65536 = -535 for UTF-8.
    out << "title " << Text(si.Title()) << "\n"
        << "subject " << Text(si.Subject()) << "\n"
        << "author " << Text(si.Author()) << "\n"
        << "keywords " << Text(si.KeyWords()) << "\n"
        << "comments " << Text(si.Comments()) << "\n"
        << "template " << Text(si.Template()) << "\n"
        << "last_saved_by " << Text(si.LastSavedBy()) << "\n"
        << "revision_number " << Text(si.RevisionNumber()) << "\n"
        << "creating_application " << Text(si.NameOfCreatingApp()) << "\n"
        << "num_pages " << si.NumberOfPages() << "\n"
        << "num_words " << si.NumberOfWords() << "\n"
        << "num_chars " << si.NumberOfChars() << "\n"
        << "codepage " << si.WrittenCodePage() << "\n";  // 65001 reads as -535
    // Closing flushes the buffer, so a failed write shows in the check below, and the script finds
    // the whole text.
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", expected.c_str());
      return 1;
    }
    return Run({kPython, script, doc, expected});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s check_summary.py\n", argv[0]);
    return 2;
  }
  if (access(kPython, X_OK) != 0) {
    std::printf("skipped: %s is not installed\n", kPython);
    return kSkip;
  }

  std::string dir = (fs::temp_directory_path() / "nv-interop-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the string then holds the real folder name.
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // One set in Windows-1252, and one that needs UTF-8 (a Greek and a Japanese title).
  int rc = 0;
  for (const char* title : {"Interop title", "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC"}) {
    const std::string doc = (fs::path(dir) / "interop.nvd").string();
    const std::string expected = (fs::path(dir) / "expected.txt").string();
    nv::TSummaryInformation si;
    si.SetTitle(title);
    si.SetSubject("Subject with caf\xE9");  // a Windows-1252 byte
    si.SetAuthor("Ann Author");
    si.SetKeyWords("one; two; three");
    si.SetComments("First line\r\nSecond line");
    si.SetTemplate("Normal.nvt");
    si.SetLastSavedBy("Bob Saver");
    si.SetRevisionNumber("42");
    si.SetNameOfCreatingApp("Norvane");
    si.SetNumberOfPages(7);
    si.SetNumberOfWords(1234);
    si.SetNumberOfChars(56789);
    // After a failure or a skip the second title is not checked, and the first status is kept.
    if (rc == 0) rc = WriteAndCheck(si, doc, expected, argv[1]);
  }
  // With an error code the removal does not throw on failure, and the result of the checks still
  // stands.
  std::error_code ec;
  fs::remove_all(dir, ec);
  return rc;
}
