// Find in Document on a generated document of 100,000 items with 200 MB of page text, against
// `rg -F` over the same pages exported as files, side by side in one run.
//
//   nv_search_bench [--items N] [--page-bytes B] [--work DIR] [--threads N] [--keep] [--reuse]
//
// Builds the document in memory (pages of RTF with bold runs, in projects of 1,000 items),
// saves it plain and encrypted with nvd's save, opens each with nvd's open flow, exports
// every page's text (as the search sees it) into one file per item, then times, for a word
// with few hits and one with a million: rg's whole run, the document search's whole run and
// its first hit, case-sensitive and case-blind. Each search runs on the document opened afresh,
// its pages still in the file, so that it reads (and deciphers) them; a second search then
// finds them read. Every time is the median of three runs. It prints the ratios, the memory of
// the search process with a document searched (its pages read) and the peak of rg. Then
// `nvd grep`, the same search as a program of its own (open, search, print), runs beside rg as
// a whole, with the peak memory of each.
// --keep leaves the files in the work folder, and --reuse searches those a kept run left.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/rtf/RtfWriter.h"
#include "platform/threads/TWorkerPool.h"
#include "search/PageText.h"
#include "search/TDocumentSearch.h"
#include "tools/nvd/NvdDocument.h"

extern char** environ;

namespace {

using namespace nv;
using Clock = std::chrono::steady_clock;

constexpr char kRareWord[] = "quetzalcoatl";
constexpr char kCommonWord[] = "meeting";
constexpr int kCommonPerPage = 10;
constexpr int kItemsPerRareHit = 5000;
constexpr int kItemsPerProject = 1000;

struct TOptions {
  int items = 100000;
  size_t pageBytes = 2000;
  std::string work;
  bool keep = false;
  bool reuse = false;
  unsigned threads = 0;  // 0: one per processor
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Words of two to four syllables that never hold the two searched words.
std::vector<std::string> Vocabulary(std::mt19937& random) {
  const char* syllables[] = {"ka",  "lo", "ri", "pen", "dus", "ma", "tor", "vi",  "sel", "an",
                             "bri", "ko", "nu", "fel", "ga",  "ho", "jur", "ple", "sto", "wen"};
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    const int n = 2 + static_cast<int>(random() % 3);
    for (int s = 0; s < n; ++s) w += syllables[random() % std::size(syllables)];
    words.push_back(w);
  }
  return words;
}

// A page of paragraphs of about 120 bytes with a bold run every few words, `kCommonPerPage`
// common words, and the rare word on every kItemsPerRareHit-th page.
rtf::TRichText MakePage(int item, size_t bytes, const std::vector<std::string>& words,
                        std::mt19937& random) {
  rtf::TCharFormat bold;
  bold.bold = true;
  rtf::TRichText page;
  size_t size = 0;
  int common = 0;
  const size_t wordsPerCommon = bytes / 10 / kCommonPerPage;
  size_t wordCount = 0;
  while (size < bytes) {
    rtf::TParagraph para;
    std::string run;
    size_t paraBytes = 0;
    while (paraBytes < 120 && size + paraBytes < bytes) {
      std::string word = words[random() % words.size()];
      if (common < kCommonPerPage && ++wordCount % wordsPerCommon == 0) {
        word = kCommonWord;
        ++common;
      }
      if (item % kItemsPerRareHit == 17 && wordCount == 40) word = kRareWord;
      if (random() % 7 == 0) {
        para.runs.push_back({run, {}});
        para.runs.push_back({word, bold});
        run = " ";
      } else {
        run += word + " ";
      }
      paraBytes += word.size() + 1;
    }
    para.runs.push_back({run, {}});
    page.paragraphs.push_back(std::move(para));
    size += paraBytes + 1;
  }
  return page;
}

void BuildTree(const TOptions& o, TDocTree& tree) {
  std::mt19937 random(7);
  const std::vector<std::string> words = Vocabulary(random);
  TDocNode* project = nullptr;
  for (int i = 0; i < o.items; ++i) {
    if (i % kItemsPerProject == 0) project = tree.AddProjectNode("project " + std::to_string(i));
    std::vector<std::string> lines{rtf::WriteRtf(MakePage(i, o.pageBytes, words, random))};
    tree.AddItemNode("item " + std::to_string(i), project,
                     std::make_unique<TPage>(std::move(lines)));
  }
}

class TNoTerminal final : public nvd::TPassPhraseSource {
 public:
  std::optional<std::string> Ask(const std::string&) override { return std::nullopt; }
};

bool Save(TDocTree& tree, const std::string& path, const std::string& passPhrase) {
  TNoTerminal terminal;
  nvd::TNvdIo io{std::cout, std::cerr, terminal, nullptr, {}};
  TEncryptionState encryption;
  encryption.chkEncrypt = !passPhrase.empty();
  encryption.fPassword = passPhrase;
  TSummaryInformation summary;
  return nvd::SaveNewDocument(tree, encryption, summary, path, true, io);
}

bool Open(const std::string& path, const std::string& passFile, nvd::TOpenedDocument& doc) {
  TNoTerminal terminal;
  nvd::TNvdIo io{std::cout, std::cerr, terminal, nullptr, {}};
  nvd::TOpenOptions options;
  if (!passFile.empty()) options.passPhrase.file = passFile;
  return nvd::OpenDocument(path, options, io, doc) == nvd::kExitOk && !doc.Incomplete();
}

// One file per item holding its page's text as the search sees it.
void ExportPages(const TDocTree& tree, const std::string& dir) {
  int project = -1;
  std::string folder;
  for (const TDocNode* node : tree.TreeOrder()) {
    if (node->IsProject()) {
      folder = dir + "/project" + std::to_string(++project);
      std::filesystem::create_directories(folder);
      continue;
    }
    std::ofstream(folder + "/" + node->Caption() + ".txt", std::ios::binary)
        << search::PagePlainText(*node->Page());
  }
}

// Runs a program with its output to `out` (a path) and returns the seconds of its whole run.
double Spawn(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::cerr << "cannot run " << args[0] << "\n";
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return Seconds(Clock::now() - start);
}

// The peak memory of a run of `args`, as GNU time reports it: a process started from this
// large one would count this one's memory as its own.
long PeakKiBOf(std::vector<std::string> args, const std::string& work) {
  const std::string report = work + "/time.txt";
  args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", report});
  Spawn(args, "/dev/null");
  long kib = 0;
  std::ifstream(report) >> kib;
  return kib;
}

// Keeps what the window's result list keeps of each hit.
class TKeepingSink final : public search::TSearchSink {
 public:
  struct THit {
    const TDocNode* node;
    uint32_t position;
    uint32_t length;
  };
  explicit TKeepingSink(Clock::time_point start) : fStart(start) {}
  bool Found(const search::TSearchHit& hit) override {
    if (hits.empty()) firstHit = Seconds(Clock::now() - fStart);
    hits.push_back(
        {hit.node, static_cast<uint32_t>(hit.position), static_cast<uint32_t>(hit.length)});
    return true;
  }
  std::vector<THit> hits;
  double firstHit = 0;

 private:
  Clock::time_point fStart;
};

struct TSearchRun {
  double seconds = 0;
  double firstHit = 0;
  size_t hits = 0;
};

TSearchRun RunSearch(TDocTree& tree, const std::string& word, bool matchCase, TWorkerPool& pool) {
  search::TSearchQuery query;
  query.pattern = word;
  query.match.matchCase = matchCase;
  query.captions = false;  // rg sees only the pages
  const Clock::time_point start = Clock::now();
  TKeepingSink sink(start);
  search::TDocumentSearch(tree, query, &pool).Run(sink);
  return {Seconds(Clock::now() - start), sink.firstHit, sink.hits.size()};
}

// A field of this process's status in KiB: VmRSS now, VmHWM its peak.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

std::string LoadAverage() {
  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  return load;
}

size_t CountLines(const std::string& path) {
  std::ifstream in(path);
  return static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

// A document opened afresh for each search, its pages still in the file.
using TOpener = std::function<bool(nvd::TOpenedDocument&)>;

void Compare(const char* label, const TOpener& open, const std::string& pages,
             const std::string& work, TWorkerPool& pool) {
  for (const char* word : {kRareWord, kCommonWord}) {
    for (const bool matchCase : {true, false}) {
      std::vector<std::string> rg = {"rg", "-F", "--no-messages"};
      if (!matchCase) rg.push_back("-i");
      rg.push_back(word);
      rg.push_back(pages);
      std::vector<double> rgTimes, times, firsts, warmTimes;
      size_t hits = 0;
      long rss = 0;
      for (int i = 0; i < 3; ++i) {
        rgTimes.push_back(Spawn(rg, "/dev/null"));
        nvd::TOpenedDocument doc;
        if (!open(doc)) std::exit(1);
        // The first search reads (and deciphers) every page; the second finds them read.
        const TSearchRun cold = RunSearch(doc.tree, word, matchCase, pool);
        times.push_back(cold.seconds);
        firsts.push_back(cold.firstHit);
        hits = cold.hits;
        warmTimes.push_back(RunSearch(doc.tree, word, matchCase, pool).seconds);
        rss = std::max(rss, StatusKiB("VmRSS"));
      }
      std::vector<std::string> every = rg;
      every.insert(every.begin() + 3, "-o");
      Spawn(every, work + "/rg-matches.txt");
      const long rgPeak = PeakKiBOf(rg, work);
      const size_t rgHits = CountLines(work + "/rg-matches.txt");
      const double rgTime = Median(rgTimes), time = Median(times), first = Median(firsts);
      const double warm = Median(warmTimes);
      std::printf(
          "%-9s %-13s %-6s hits %8zu (rg %8zu)  rg %6.3f s  search %6.3f s  ratio %5.2f  "
          "first hit %6.4f s = %.3f of rg  pages read: %6.3f s ratio %5.2f  rg peak %ld MiB  "
          "searched: %ld MiB\n",
          label, word, matchCase ? "case" : "i-case", hits, rgHits, rgTime, time, time / rgTime,
          first, first / rgTime, warm, warm / rgTime, rgPeak / 1024, rss / 1024);
    }
  }
}

// nvd grep and rg as programs, each printing every matching line: the whole run and the peak
// memory of each process.
void GrepBesideRg(const std::string& plainFile, const std::string& secretFile,
                  const std::string& passFile, const std::string& pages, const std::string& work) {
  for (const char* word : {kRareWord, kCommonWord}) {
    const std::vector<std::string> rg = {"rg", "-F", "--no-messages", word, pages};
    for (const bool encrypted : {false, true}) {
      std::vector<std::string> grep = {NV_NVD_PROGRAM, "grep"};
      if (encrypted) grep.insert(grep.end(), {"--pass-phrase-file", passFile});
      grep.insert(grep.end(), {encrypted ? secretFile : plainFile, word});
      std::vector<double> rgTimes, times;
      for (int i = 0; i < 3; ++i) {
        rgTimes.push_back(Spawn(rg, "/dev/null"));
        times.push_back(Spawn(grep, "/dev/null"));
      }
      const double rgTime = Median(rgTimes), time = Median(times);
      std::printf(
          "nvd grep  %-9s %-13s rg %6.3f s  nvd grep %6.3f s  ratio %5.2f  peak: rg %ld MiB, "
          "nvd grep %ld MiB\n",
          encrypted ? "encrypted" : "plain", word, rgTime, time, time / rgTime,
          PeakKiBOf(rg, work) / 1024, PeakKiBOf(grep, work) / 1024);
    }
  }
}

// The document, saved plain and encrypted.
bool Build(const TOptions& o, const std::string& plainFile, const std::string& secretFile) {
  Clock::time_point start = Clock::now();
  TDocTree tree;
  BuildTree(o, tree);
  size_t rtfBytes = 0;
  for (const TDocNode* n : tree.TreeOrder()) {
    if (n->Page()) rtfBytes += n->Page()->Lines()[0].size();
  }
  std::printf("built %d items, %.0f MB of RTF, in %.1f s\n", o.items, rtfBytes / 1e6,
              Seconds(Clock::now() - start));
  start = Clock::now();
  if (!Save(tree, plainFile, "") || !Save(tree, secretFile, "bench pass phrase")) return false;
  std::printf("saved plain and encrypted in %.1f s\n", Seconds(Clock::now() - start));
  return true;
}

// The pages of the plain document as files, for rg.
bool Export(const std::string& plainFile, const std::string& pages) {
  const Clock::time_point start = Clock::now();
  nvd::TOpenedDocument doc;
  if (!Open(plainFile, "", doc)) return false;
  std::printf("opened plain in %.2f s, pages left in the file\n", Seconds(Clock::now() - start));
  std::filesystem::remove_all(pages);
  ExportPages(doc.tree, pages);
  uint64_t textBytes = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pages)) {
    if (e.is_regular_file()) textBytes += e.file_size();
  }
  std::printf("exported %.0f MB of page text as files\n", textBytes / 1e6);
  return true;
}

int Run(const TOptions& o) {
  const std::string work = o.work;
  std::filesystem::create_directories(work);
  const std::string plainFile = work + "/plain.nvd", secretFile = work + "/secret.nvd";
  const std::string passFile = work + "/pass";
  const std::string pages = work + "/pages";
  const bool kept = std::filesystem::exists(plainFile) && std::filesystem::exists(secretFile) &&
                    std::filesystem::exists(pages);
  if (!o.reuse || !kept) {
    std::ofstream(passFile) << "bench pass phrase\n";
    if (!Build(o, plainFile, secretFile) || !Export(plainFile, pages)) return 1;
  }
  TWorkerPool pool(o.threads);
  std::printf("search threads %u, load average %s\n", pool.Threads(), LoadAverage().c_str());
  Compare(
      "plain", [&](nvd::TOpenedDocument& doc) { return Open(plainFile, "", doc); }, pages, work,
      pool);
  Compare(
      "encrypted", [&](nvd::TOpenedDocument& doc) { return Open(secretFile, passFile, doc); },
      pages, work, pool);
  GrepBesideRg(plainFile, secretFile, passFile, pages, work);
  std::printf("load average %s, peak memory of this process %ld MiB\n", LoadAverage().c_str(),
              StatusKiB("VmHWM") / 1024);
  if (!o.keep) std::filesystem::remove_all(work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  o.work = (std::filesystem::temp_directory_path() / "nv-search-bench").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--items" && i + 1 < argc) {
      o.items = std::stoi(argv[++i]);
    } else if (a == "--page-bytes" && i + 1 < argc) {
      o.pageBytes = std::stoul(argv[++i]);
    } else if (a == "--work" && i + 1 < argc) {
      o.work = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      o.threads = static_cast<unsigned>(std::stoul(argv[++i]));
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--reuse") {
      o.reuse = o.keep = true;
    } else {
      std::cerr << "usage: nv_search_bench [--items N] [--page-bytes B] [--work DIR] [--threads N] "
                   "[--keep] [--reuse]\n";
      return 64;
    }
  }
  return Run(o);
}
