// The nvd program itself: exit statuses, output and errors on their own streams, and no pass
// phrase taken from anywhere but a terminal or a file.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tools/nvd/tests/NvdTestSupport.h"

extern char** environ;

namespace nv::nvd {
namespace {

using testing::BuildSample;
using testing::SaveLikeTheProgram;
using testing::TRunResult;
using testing::TScratch;

// Runs the program in a session of its own (so without a controlling terminal), with `input`
// on its standard input.
TRunResult RunProgram(const std::vector<std::string>& args, const std::string& input = "",
                      const std::string& program = NVD_PROGRAM) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, "", "pipe failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) return {-1, "", "spawn failed"};
  // A program that never reads its input may be gone before it is written.
  signal(SIGPIPE, SIG_IGN);
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);

  TRunResult result{-1, "", ""};
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

class NvdProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDocTree tree;
    BuildSample(tree);
    ASSERT_TRUE(SaveLikeTheProgram(tree, plain));
    TDocTree again;
    BuildSample(again);
    ASSERT_TRUE(SaveLikeTheProgram(again, secret, "secret"));
  }
  TScratch scratch;
  std::string plain = scratch.Path("plain.nvd");
  std::string secret = scratch.Path("secret.nvd");
};

TEST_F(NvdProgramTest, OutputAndErrorsGoToTheirOwnStreamsWithTheirStatus) {
  const std::string pass = scratch.Write("pass", "secret\n");
  const std::string wrong = scratch.Write("wrong", "Secret\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;  // the whole output
    const char* err;  // part of the one error line, or "" for none
  };
  const std::vector<Case> cases = {
      {{"tree", plain}, 0, "Work\n  Plan\n    Steps\n  Notes\nHome\n", ""},
      {{"show", plain, "#0/0/0"}, 0, "one\ntwo\n", ""},
      {{"tree", "--pass-phrase-file", pass, secret},
       0,
       "Work\n  Plan\n    Steps\n  Notes\nHome\n",
       ""},
      {{"tree", "--pass-phrase-file", wrong, secret},
       2,
       "",
       "nvd: Incorrect pass phrase entered.\n"},
      {{"tree", scratch.Path("none.nvd")}, 1, "", "none.nvd: No such file or directory"},
      {{"show", plain, "Work/None"}, 1, "", "no node \"None\" under Work"},
      {{"tree"}, 64, "", "expected FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.status));
    const TRunResult r = RunProgram(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// Without a terminal the pass phrase must come from a file: standard input and the environment
// are never read for it.
TEST_F(NvdProgramTest, NoPassPhraseFromStandardInputOrTheEnvironment) {
  setenv("NVD_PASS_PHRASE", "secret", 1);
  setenv("PASS_PHRASE", "secret", 1);
  const TRunResult r = RunProgram({"tree", secret}, "secret\n");
  unsetenv("NVD_PASS_PHRASE");
  unsetenv("PASS_PHRASE");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("there is no terminal to ask for it on; give --pass-phrase-file FILE"),
            std::string::npos)
      << r.err;
}

// On a terminal the pass phrase is asked for with echo off.
TEST_F(NvdProgramTest, AsksOnTheTerminalWithoutEcho) {
  TDocTree tree;
  BuildSample(tree);
  const std::string doc = scratch.Path("doc.nvd");
  ASSERT_TRUE(SaveLikeTheProgram(tree, doc, "hunter2"));
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(NVD_PROGRAM, NVD_PROGRAM, "tree", doc.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  auto readSome = [&] {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    char buffer[1024];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
    return true;
  };
  while (seen.find("Pass phrase for doc.nvd: ") == std::string::npos && readSome()) {
  }
  ASSERT_NE(seen.find("Pass phrase for doc.nvd: "), std::string::npos) << seen;
  ASSERT_EQ(write(master, "hunter2\n", 8), 8);
  while (readSome()) {
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  EXPECT_EQ(seen.find("hunter2"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Work\r\n  Plan\r\n"), std::string::npos) << seen;
}

TEST_F(NvdProgramTest, ImportThenExportThroughTheProgram) {
  scratch.Write("in/P/a.txt", "alpha\n");
  scratch.Write("in/P/b.rtf", "{\\rtf1 {\\b beta}\\par}");
  const std::string pass = scratch.Write("pass", "secret\n");
  const std::string doc = scratch.Path("new.nvd");

  ASSERT_EQ(RunProgram({"import", "--encrypt", "--pass-phrase-file", pass, scratch.Path("in"), doc})
                .status,
            0);
  const TRunResult r =
      RunProgram({"export", "--pass-phrase-file", pass, doc, scratch.Path("out.md")});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testing::ReadFile(scratch.Path("out.md")),
            "# P\n\n## a\n\nalpha\n\n## b\n\n**beta**\n");
}

#ifdef NVD_PDF_MODULE
// The lines of a PDF's text as pdftotext reads it, without blank lines and page numbers, the
// ligatures of the font spelled out. List bullets are drawn, not text.
std::vector<std::string> PdfLines(const std::string& pdf) {
  std::vector<std::string> lines;
  FILE* text = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r");
  if (!text) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, text)) {
    std::string line(buffer);
    line.erase(0, line.find_first_not_of(" \f"));
    line.erase(line.find_last_not_of(" \n") + 1);
    for (const auto& [ligature, letters] : {std::pair{"\uFB01", "fi"}, {"\uFB02", "fl"}})
      for (size_t at; (at = line.find(ligature)) != std::string::npos;)
        line.replace(at, std::string_view(ligature).size(), letters);
    if (!line.empty() && line.find_first_not_of("0123456789") != std::string::npos)
      lines.push_back(line);
  }
  pclose(text);
  return lines;
}

// PDF is laid out offscreen: no display is needed, also where the environment names one that
// is not there.
TEST_F(NvdProgramTest, ExportsPdfWithoutADisplay) {
  const std::string out = scratch.Path("out.pdf");
  const char* display = getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const TRunResult r = RunProgram({"export", plain, out});
  unsetenv("QT_QPA_PLATFORM");
  if (display) setenv("DISPLAY", saved.c_str(), 1);

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing::ReadFile(out).substr(0, 5), "%PDF-");
  const std::vector<std::string> expected = {
      "Work", "Plan", "Bold and italic", "centred red", "first point", "second point", "Steps",
      "one",  "two",  "Notes",           "Home"};
  EXPECT_EQ(PdfLines(out), expected);
}

// An nvd whose PDF module is missing, or is not one it can call, refuses a PDF export, writes
// nothing and says why; its other exports go on.
TEST_F(NvdProgramTest, RefusesPdfWithoutAModuleItCanCall) {
  struct Case {
    const char* name;
    std::string module;  // the file copied into the module's place, "" for none
    const char* reason;  // part of the error
  };
  const std::vector<Case> cases = {
      {"missing", "", "nvd-pdf.so: cannot open shared object file: No such file or directory"},
      {"not a library", plain, "nvd-pdf.so: invalid ELF header"},
      {"no entry point", "/lib/x86_64-linux-gnu/libm.so.6", "undefined symbol: nvd_pdf_render_v1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path root = scratch.MakeDir(c.name);
    const std::filesystem::path program = root / "bin/nvd";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(NVD_PROGRAM, program);
    if (!c.module.empty()) {
      const std::filesystem::path module = program.parent_path() / NVD_PDF_MODULE;
      std::filesystem::create_directories(module.parent_path());
      std::filesystem::copy_file(c.module, module);
    }
    const std::filesystem::path out = root / "out.pdf";

    const TRunResult r = RunProgram({"export", plain, out}, "", program);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("nvd: this nvd cannot write PDF: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(RunProgram({"export", plain, root / "out.txt"}, "", program).status, 0);
  }
}
#endif

}  // namespace
}  // namespace nv::nvd
