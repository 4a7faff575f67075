/*
 * Runs the nvd command line: finds the command, parses its arguments against a table, calls its
 * handler and turns the result into an exit status. The handlers share a pattern: open the
 * document, print or write what was read, then let Finish report damage and choose between success
 * and a partial read. Export and its pictures go through WriteOutput, which fills a temporary file
 * and renames it. RunNvd wraps it all, checks the output stream at the end and converts exceptions
 * to a failure status.
 */
#include "tools/nvd/Nvd.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "document/crypt/DocCrypt.h"
#include "editor/rtf/RtfReader.h"
#include "platform/text/AnsiText.h"
#include "tools/nvd/Check.h"
#include "tools/nvd/Export.h"
#include "tools/nvd/Grep.h"
#include "tools/nvd/Import.h"
#include "tools/nvd/NodePath.h"
#include "tools/nvd/NvdDocument.h"
#include "tools/nvd/NvdText.h"

#ifndef NORVANE_VERSION
// Used where the build does not define the version.
#define NORVANE_VERSION "unknown"
#endif

namespace nv::nvd {

namespace {

constexpr const char* kGeneralHelp =
    "Usage: nvd COMMAND [OPTIONS] ARGUMENTS\n"
    "Reads, checks, exports and creates Norvane documents (.nvd) in a terminal.\n"
    "\n"
    "Commands:\n"
    "  tree FILE          the tree of the document, one node a line\n"
    "  show FILE PATH     the page of one item as plain text (--rtf: as stored)\n"
    "  export FILE OUT    the whole document as one .txt, .html, .md or .pdf file\n"
    "  import DIR FILE    a new document from a folder tree\n"
    "  check FILE         every problem of a document file\n"
    "  info FILE          summary information, encryption and size of a document\n"
    "  grep FILE PATTERN  the lines of captions and pages that hold PATTERN\n"
    "\n"
    "nvd COMMAND --help describes a command.\n"
    "\n"
    "Encrypted documents need their pass phrase: it is read from the terminal without echo,\n"
    "or from the file named by --pass-phrase-file FILE (its final line end is not part of it;\n"
    "a regular file or a pipe of at most 64 KiB).\n"
    "It is never taken from the command line, the environment or standard input.\n"
    "\n"
    "Exit status: 0 success, 1 failure (for check: a damaged file), 2 pass phrase not accepted,\n"
    "3 the document was read in part (damaged): what could be read was printed or exported,\n"
    "and every part that could not be read is named on standard error; 64 wrong usage.\n";

// One row of the command table, from which Parse checks the arguments and Run prints the help. The
// number of positionals is exact, not a minimum.
struct TCommand {
  const char* name;
  int positionals;
  const char* arguments;  // for error messages
  std::vector<std::string>
      flags;        // one ending in '=' takes a value: "--name VALUE", "--name=VALUE"
  bool passPhrase;  // takes --pass-phrase-file
  const char* help;
};

// A command needs a row here and one under the same name in kHandlers. Run finds the command here
// first and then looks up its handler with at(), which throws when the name is absent.
const TCommand kCommands[] = {
    {"tree",
     1,
     "FILE",
     {},
     true,
     "Usage: nvd tree [--pass-phrase-file F] FILE\n"
     "Prints the tree of the document FILE in tree order, one node a line: its caption,\n"
     "indented by two blanks per level (projects at the left margin). Control characters in\n"
     "a caption are shown as \\xHH.\n"},
    {"show",
     2,
     "FILE and PATH",
     {"--rtf"},
     true,
     "Usage: nvd show [--rtf] [--pass-phrase-file F] FILE PATH\n"
     "Prints the page of one item of FILE as plain text (bullets as \"\xE2\x80\xA2 \").\n"
     "PATH names the item by its captions from the project down, joined by \"/\"\n"
     "(\"Work/Plans/2024\"; a \"/\" inside a caption is written \"\\/\", a backslash before \"/\"\n"
     "or \"\\\" as \"\\\\\"), or by 0-based indexes after \"#\" (\"#0/2/1\": project 0, its item "
     "2,\n"
     "that item's item 1). Where siblings share a caption, use the indexes.\n"
     "  --rtf   print the page as it is stored (rich text) instead\n"},
    {"export",
     2,
     "FILE and OUT",
     {"--partial"},
     true,
     "Usage: nvd export [--partial] [--pass-phrase-file F] FILE OUT\n"
     "Writes the whole document FILE, tree and pages, into OUT in the format of OUT's\n"
     "extension:\n"
     "  .txt   the tree as nvd tree prints it, then each page's text under a line\n"
     "         \"== PATH ==\" (PATH as nvd show takes it)\n"
     "  .html  one page with a heading per node by depth and the pages' formatting (bold,\n"
     "         italic, underline, strike-out, colours, alignment, bullets)\n"
     "  .md    Markdown with a heading per node by depth, emphasis and bullet lists\n"
     "  .pdf   the .html pages laid out on paper (A4, or Letter where the locale measures\n"
     "         in inches); no display is needed\n"
     "OUT is replaced if it is a regular file (never FILE itself); it is written completely or\n"
     "not at all. A damaged document, read in part, is exported only with --partial (status 3\n"
     "either way). A new OUT of an encrypted document is readable by its owner only.\n"
     "  --partial   write what could be read of a damaged document\n"},
    {"import",
     2,
     "DIR and FILE",
     {"--encrypt", "--strong", "--force"},
     true,
     "Usage: nvd import [--encrypt [--strong] [--pass-phrase-file F]] [--force] DIR FILE\n"
     "Creates the document FILE from the folder DIR. Each folder directly in DIR becomes a\n"
     "project; every file and folder below it becomes an item with the same nesting, captioned\n"
     "with the folder's name or the file's name without its last extension. A file's bytes\n"
     "become its item's page as they are (.rtf files as rich text, others as plain text);\n"
     "folders' items have empty pages. The files directly in DIR go into a first project named\n"
     "after DIR. Names sort in byte order. Symbolic links are followed only to files inside\n"
     "DIR; other links and special files are left out with a warning.\n"
     "The document is written as the program's File > Save writes it, with empty summary\n"
     "information, into a temporary file that replaces FILE only when it is complete.\n"
     "  --encrypt   encrypt the document under a pass phrase (asked twice on the terminal)\n"
     "  --strong    with --encrypt: the strong encryption (Argon2id, XChaCha20-Poly1305) of\n"
     "              the whole document, captions and properties included; readable by\n"
     "              Norvane only\n"
     "  --force     replace FILE if it exists and is a regular file\n"},
    {"check",
     1,
     "FILE",
     {},
     true,
     "Usage: nvd check [--pass-phrase-file F] FILE\n"
     "Reads the whole of FILE, its compound-file structure and its document layout, and\n"
     "prints every problem found, one a line, then whether the file is sound.\n"
     "Exit status 0 for a sound file, 1 for a damaged one.\n"},
    {"info",
     1,
     "FILE",
     {},
     false,
     "Usage: nvd info FILE\n"
     "Prints the summary information of FILE, whether it is encrypted, and the numbers of\n"
     "projects, items and page bytes (as stored: enciphered in an encrypted document). Of a\n"
     "document with the strong encryption only that is shown: the rest is enciphered.\n"
     "Needs no pass phrase.\n"},
    {"grep",
     2,
     "FILE and PATTERN",
     {"--ignore-case", "-i", "--under="},
     true,
     "Usage: nvd grep [--ignore-case] [--under PATH] [--pass-phrase-file F] FILE PATTERN\n"
     "Searches the captions and the page texts of FILE (the text, not its formatting) for\n"
     "PATTERN, a plain text, as Find in Document does, and prints \"PATH: LINE\" for every\n"
     "line that holds it: PATH as nvd show takes it, LINE the caption or the line of the page.\n"
     "  -i, --ignore-case   ignore letter case (Unicode case folding: \"STRASSE\" finds\n"
     "                      \"Stra\xC3\x9F"
     "e\")\n"
     "  --under PATH        search only the node PATH and the nodes below it\n"
     "Exit status 0 when something matched, 1 when nothing did, 2 for an error (a file that\n"
     "cannot be read or is damaged, an incorrect pass phrase), 64 wrong usage.\n"},
};

// What Parse collected for one command. An option that was not given has no entry, so handlers
// test with count or find.
struct TArguments {
  std::vector<std::string> positionals;
  // Keyed by the spelling typed, so "-i" and "--ignore-case" are two entries and the handler has
  // to look for both.
  std::map<std::string, bool> flags;
  std::map<std::string, std::string> values;  // of the options that take one, by name
  TPassPhraseOptions passPhrase;
  bool help = false;
};

// Returns the status so that callers can report and return in one statement. For the command
// "export" the message ends in "(see nvd export --help)"; with an empty command it ends in "(see
// nvd --help)".
int Usage(TNvdIo& io, const std::string& command, const std::string& text) {
  PrintError(io, (command.empty() ? "" : command + ": ") + text + " (see nvd " +
                     (command.empty() ? "" : command + " ") + "--help)");
  return kExitUsage;
}

// The option of `command` that takes a value and that `arg` names, without its '='; none.
std::optional<std::string> ValueOption(const TCommand& command, const std::string& arg) {
  for (const std::string& f : command.flags) {
    if (f.back() != '=') continue;
    const std::string name = f.substr(0, f.size() - 1);
    // With the flag "--under=", both "--under" and "--under=Work" match, but "--underline" does
    // not, since it is neither the bare name nor starts with the '='.
    if (arg == name || arg.rfind(f, 0) == 0) return name;
  }
  return std::nullopt;
}

// Options may stand anywhere among the arguments; "--" ends them.
int Parse(const TCommand& command, const std::vector<std::string>& args, TNvdIo& io,
          TArguments& parsed) {
  bool optionsEnded = false;
  // Starts at 1 because args[0] is the command's name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are positionals, and so is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (command.passPhrase &&
               (arg == "--pass-phrase-file" || arg.rfind("--pass-phrase-file=", 0) == 0)) {
      // "--pass-phrase-file" has 18 characters, so anything longer is the form with '=' and its
      // value starts at index 19.
      if (arg.size() > 18) {
        parsed.passPhrase.file = arg.substr(19);
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, even with a leading '-', and the
        // increment keeps the loop from reading it again.
        parsed.passPhrase.file = args[++i];
      } else {
        return Usage(io, command.name, "--pass-phrase-file needs a file name");
      }
    } else if (const auto name = ValueOption(command, arg)) {
      // A longer argument is the '=' form: for "--under=Work" the name has 7 characters and the
      // value starts at index 8.
      if (arg.size() > name->size()) {
        parsed.values[*name] = arg.substr(name->size() + 1);
      } else if (i + 1 < args.size()) {
        parsed.values[*name] = args[++i];
      } else {
        return Usage(io, command.name, *name + " needs a value");
      }
    } else if (std::find(command.flags.begin(), command.flags.end(), arg) != command.flags.end()) {
      parsed.flags[arg] = true;
    } else {
      return Usage(io, command.name, "unknown option " + OneLine(arg));
    }
  }
  // Help is allowed without the positionals. An unknown option has already ended the parse by now,
  // even beside --help.
  if (!parsed.help && parsed.positionals.size() != static_cast<size_t>(command.positionals)) {
    return Usage(io, command.name, std::string("expected ") + command.arguments);
  }
  return kExitOk;
}

// After what was read has been printed: for a document read in part, its problems and what
// that means; the status says which.
int Finish(TNvdIo& io, const std::string& path, const TOpenedDocument& doc) {
  // A complete document prints nothing here. For one read in part, the output on io.out stands and
  // the explanation goes through PrintError.
  if (!doc.Incomplete()) return kExitOk;
  PrintProblems(io, path, doc.problems);
  PrintError(io, Flatten(doc.outcome.message));
  PrintError(io, OneLine(path) + ": the document was read in part (nvd check lists the problems)");
  return kExitIncomplete;
}

int Tree(const TArguments& a, TNvdIo& io) {
  TOpenedDocument doc;
  TOpenOptions options;
  options.passPhrase = a.passPhrase;
  const std::string& path = a.positionals[0];
  if (int status = OpenDocument(path, options, io, doc); status != kExitOk) return status;
  WriteTree(doc.tree, io.out);
  return Finish(io, path, doc);
}

int Show(const TArguments& a, TNvdIo& io) {
  TOpenedDocument doc;
  TOpenOptions options;
  options.passPhrase = a.passPhrase;
  const std::string& path = a.positionals[0];
  if (int status = OpenDocument(path, options, io, doc); status != kExitOk) return status;
  std::string error;
  const TDocNode* node = FindNode(doc.tree, a.positionals[1], error);
  if (!node) {
    PrintError(io, OneLine(path) + ": " + error);
    // In a document read in part the node may lie in what could not be read, so the damage is
    // reported and decides the status.
    return doc.Incomplete() ? Finish(io, path, doc) : kExitFailed;
  }
  if (node->IsProject()) {
    PrintError(io, OneLine(a.positionals[1]) + " is a project; projects have no page");
    return kExitFailed;
  }
  // An item without a page prints nothing and is no error.
  if (const TPage* page = node->Page()) {
    if (a.flags.count("--rtf")) {
      // RTF carries its own code page: its bytes are written unchanged.
      const std::string stored = StoredPage(*page);
      // A stored page that is not RTF is plain ANSI text and is converted to UTF-8 for the
      // terminal.
      io.out << (rtf::IsRtf(stored) ? stored : text::AnsiToUtf8(stored));
    } else {
      io.out << ForTerminal(PagePlainText(*page));
    }
  }
  return Finish(io, path, doc);
}

// Compares device and inode, so another spelling of the path, a symbolic link or a hard link to
// the same file is recognised. False when either path cannot be examined, as with an output that
// does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The stream that wrote the file gives no access to its descriptor, so the file is opened again;
// fsync works on the file and not just on writes made through this descriptor.
bool SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Writes `write`'s output into `out` completely or not at all: into a temporary file beside
// it that replaces it at the end. Only a new path or a regular file is written. A new
// file is readable by its owner only when `private`, else as the umask allows; a replaced file
// keeps its permissions.
bool WriteOutput(const std::string& out, const std::function<void(std::ostream&)>& write,
                 bool privateFile, TNvdIo& io) {
  namespace fs = std::filesystem;
  std::string target = out;
  struct stat st;
  mode_t mode = 0;
  bool exists = false;
  std::error_code ec;
  // stat follows links, so a link to a regular file passes the checks below as a regular file.
  if (stat(out.c_str(), &st) == 0) {
    exists = true;
    if (S_ISDIR(st.st_mode)) {
      PrintError(io, OneLine(out) + ": is a folder");
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      PrintError(io, OneLine(out) + ": is not a regular file; it is not written");
      return false;
    }
    // rename would replace a link itself, so the link is resolved first and the file it leads to
    // is replaced instead.
    const fs::path resolved = fs::canonical(out, ec);
    if (!ec) target = resolved.string();
    mode = st.st_mode & 07777;
  }
  fs::path folder = fs::path(target).parent_path();
  // A bare name such as "out.txt" has no parent path; the current folder is meant.
  if (folder.empty()) folder = ".";
  // The temporary file sits in the target's own folder because rename cannot move a file between
  // file systems. For "out.txt" the template is "./.out.txt.XXXXXX".
  std::string temporary =
      (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
  // mkstemp writes the chosen name back into the string, which from here on names the real file.
  // It creates a new file, so an existing one is not reused.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    PrintError(io, "cannot create a file in " + FileError(folder.string(), errno));
    return false;
  }
  if (!exists) {
    // The umask can only be read by setting it, so it is put back at once. The setting belongs to
    // the whole process.
    const mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 an ordinary new file gets 0644 and a private one 0600.
    mode = (privateFile ? 0600 : 0666) & ~mask;
  }
  // The permissions are set while the file is still empty, before any content is written under
  // them.
  fchmod(fd, mode);
  close(fd);
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (file) write(file);
    // Buffered bytes may fail only when they are written out, so the stream is flushed before its
    // state is read and tested again after close.
    file.flush();
    const bool ok = static_cast<bool>(file);
    file.close();
    // The data must be on the disk before the rename; otherwise a crash could leave the final name
    // on an incomplete file.
    if (!ok || file.fail() || !SyncFile(temporary)) {
      // Saved before unlink can change it. A stream can fail without setting errno, and a 0 is
      // then reported as EIO.
      const int error = errno;
      unlink(temporary.c_str());
      PrintError(io, "cannot write " + FileError(out, error ? error : EIO));
      return false;
    }
  }
  // The rename swaps the finished file in as one step, so a reader finds either the old content or
  // the new one.
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    PrintError(io, "cannot write " + FileError(out, error));
    return false;
  }
  return true;
}

// Writes the pictures of a Markdown export into their folder beside it.
bool WritePictures(const TMarkdownPictures& pictures, bool privateFiles, TNvdIo& io) {
  // An export without pictures, or in another format, creates no folder.
  if (pictures.Files().empty()) return true;
  const std::string& folder = pictures.Folder();
  // A folder left by an earlier export is used again, with the permissions it has; pictures of the
  // same name in it are replaced.
  if (mkdir(folder.c_str(), privateFiles ? 0700 : 0777) != 0 && errno != EEXIST) {
    PrintError(io, "cannot create " + FileError(folder, errno));
    return false;
  }
  for (const TMarkdownPictures::TFile& file : pictures.Files()) {
    const auto write = [&file](std::ostream& stream) { stream << file.bytes; };
    // Stops at the first failure; the Markdown file and the pictures written before it stay.
    if (!WriteOutput(folder + "/" + file.name, write, privateFiles, io)) return false;
  }
  return true;
}

// What lays out a PDF export; one without `render`, its error printed, where there is none.
TPdfLayout LoadPdf(TNvdIo& io) {
  if (!io.loadPdf) {
    PrintError(io, "this nvd was built without Qt and cannot write PDF");
    return {};
  }
  TPdfLayout layout = io.loadPdf();
  if (!layout.render) PrintError(io, "this nvd cannot write PDF: " + OneLine(layout.failure));
  return layout;
}

// Everything that can be refused cheaply is tested first: the extension, the PDF support and the
// output being the input come before the document is opened and a pass phrase may be needed.
int Export(const TArguments& a, TNvdIo& io) {
  const std::string& path = a.positionals[0];
  const std::string& out = a.positionals[1];
  std::string ext = std::filesystem::path(out).extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values. Lower
  // case makes "OUT.HTML" count as HTML.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  TExportFormat format;
  TPdfLayout layout;
  if (ext == ".txt") {
    format = TExportFormat::Text;
  } else if (ext == ".html" || ext == ".htm") {
    format = TExportFormat::Html;
  } else if (ext == ".md") {
    format = TExportFormat::Markdown;
  } else if (ext == ".pdf") {
    format = TExportFormat::Pdf;
    layout = LoadPdf(io);
    if (!layout.render) return kExitFailed;
  } else {
    return Usage(io, "export", "OUT must end in .txt, .html, .md or .pdf");
  }
  if (SameFile(path, out)) {
    PrintError(io, OneLine(out) + ": is the document itself; it is not overwritten");
    return kExitFailed;
  }
  TOpenedDocument doc;
  TOpenOptions options;
  options.passPhrase = a.passPhrase;
  options.deferPages = false;  // every page is exported
  if (int status = OpenDocument(path, options, io, doc); status != kExitOk) return status;

  // Without --partial the output stays untouched; Finish lists the problems and supplies the
  // status for a partial read.
  if (doc.Incomplete() && !a.flags.count("--partial")) {
    const int status = Finish(io, path, doc);
    PrintError(io, OneLine(out) +
                       ": not written, since the export would not be complete; give --partial "
                       "to write what could be read");
    return status;
  }
  std::string title;
  if (format == TExportFormat::Html || format == TExportFormat::Pdf) {
    title = text::AnsiToUtf8(doc.summary.Title());
    // A document without a title is named after its file: "plans/work.nvd" gives "work".
    if (title.empty()) title = text::AnsiToUtf8(std::filesystem::path(path).stem().string());
  }
  std::string pdf;
  if (format == TExportFormat::Pdf) {
    std::ostringstream html;
    ExportHtml(doc.tree, title, html);
    // The PDF is laid out in memory before WriteOutput starts, so a failed layout leaves an
    // existing output as it was.
    std::optional<std::string> rendered = layout.render(html.str(), title);
    if (!rendered) {
      PrintError(io, OneLine(out) + ": the pages could not be laid out as PDF");
      return kExitFailed;
    }
    pdf = std::move(*rendered);
  }
  // The sink fills this while the Markdown is written, and WritePictures reads it afterwards, so
  // it must live outside the lambda. For the other formats it stays empty.
  TMarkdownPictures pictures(out);
  const bool written = WriteOutput(
      out,
      [&](std::ostream& stream) {
        switch (format) {
          case TExportFormat::Text:
            ExportText(doc.tree, stream);
            break;
          case TExportFormat::Html:
            ExportHtml(doc.tree, title, stream);
            break;
          case TExportFormat::Markdown:
            ExportMarkdown(doc.tree, stream, pictures.Sink());
            break;
          case TExportFormat::Pdf:
            stream << pdf;
            break;
        }
      },
      // The clear text of an encrypted document is not left readable by others.
      doc.encryption.chkEncrypt, io);
  // The order matters: the list of pictures is complete only after the Markdown has been written.
  if (!written || !WritePictures(pictures, doc.encryption.chkEncrypt, io)) return kExitFailed;
  return Finish(io, path, doc);
}

int Import(const TArguments& a, TNvdIo& io) {
  const std::string& dir = a.positionals[0];
  const std::string& path = a.positionals[1];
  const bool encrypt = a.flags.count("--encrypt") > 0;
  const bool strong = a.flags.count("--strong") > 0;
  const bool force = a.flags.count("--force") > 0;
  if (a.passPhrase.file && !encrypt) {
    return Usage(io, "import", "--pass-phrase-file is for --encrypt");
  }
  if (strong && !encrypt) return Usage(io, "import", "--strong is for --encrypt");
  // Tested before a pass phrase is asked for and the folder is read, so a refused target costs the
  // user nothing.
  if (!IsNewOrRegularFile(path, force, io)) return kExitFailed;
  TEncryptionState encryption;
  if (encrypt) {
    const int status =
        ObtainPassPhrase(a.passPhrase, "New pass phrase: ", true, io, encryption.fPassword);
    if (status != kExitOk) return status;
    // An empty pass phrase is refused here, before anything is imported or written.
    if (encryption.fPassword.empty()) {
      PrintError(io, "the pass phrase must not be empty; nothing was written");
      return kExitFailed;
    }
    encryption.chkEncrypt = true;
  }
  TDocTree tree;
  std::string error;
  // The caller may supply its own file system in io.files; without one the system's is used.
  // Warnings about entries left out go to io.err and do not fail the import.
  if (!ImportFolder(dir, tree, io.err, error, io.files ? *io.files : fs::SystemFileSystem())) {
    PrintError(io, error + "; nothing was written");
    return kExitFailed;
  }
  // The key is derived only for --strong and only after the import has succeeded. It has to
  // outlive the save below, which is given a pointer to it, or null without --strong.
  std::optional<TStrongKey> key;
  if (strong) {
    key = TStrongKey::Create(encryption.fPassword, strong::DefaultKdfParams());
    if (!key) {
      PrintError(io, "there is not enough memory to derive the key; nothing was written");
      return kExitFailed;
    }
  }
  TSummaryInformation summary;  // a new document's, as File > Save writes it
  return SaveNewDocument(tree, encryption, summary, path, force, io, key ? &*key : nullptr)
             ? kExitOk
             : kExitFailed;
}

int Check(const TArguments& a, TNvdIo& io) {
  return CheckDocument(a.positionals[0], a.passPhrase, io);
}

// A summary value on one line; the line breaks of a multi-line value continue indented.
std::string Value(const std::string& ansi) {
  std::string out;
  size_t start = 0;
  // The bound includes the size, so a value that ends in a line break gets a last, empty
  // continuation line. "a\r\nb" gives "a", then "b" on a new line behind two blanks.
  while (start <= ansi.size()) {
    size_t end = ansi.find_first_of("\r\n", start);
    if (end == std::string::npos) end = ansi.size();
    if (start > 0) out += "\n  ";
    out += OneLine(ansi.substr(start, end - start));
    // CR LF is one line break; without this step it would add an empty line.
    if (end < ansi.size() && ansi[end] == '\r' && end + 1 < ansi.size() && ansi[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return out;
}

int Info(const TArguments& a, TNvdIo& io) {
  const std::string& path = a.positionals[0];
  TOpenedDocument doc;
  TOpenOptions options;
  // Nothing is deciphered, so no pass phrase is needed and the page bytes are counted as they are
  // stored.
  options.decipher = false;
  options.checkPages = true;  // every page is counted
  if (int status = OpenDocument(path, options, io, doc); status != kExitOk) return status;

  // Ends here for a strong document, because the tree and summary below would show empty values as
  // if they were the document's own.
  if (doc.outcome.strong) {
    // Nothing of a strong document but its kind is readable without the key.
    io.out << "Summary information: enciphered\n"
           << "Encrypted: yes, strong (the tree, its counts and the properties are enciphered)\n";
    return Finish(io, path, doc);
  }
  using TSummaryRead = TOpenOutcome::TSummaryRead;
  const TSummaryInformation& summary = doc.summary;
  if (doc.outcome.summary == TSummaryRead::Read) {
    // The pointers lead into doc.summary, which outlives the loop. The order of the rows is the
    // order of the output.
    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &summary.Title()},
        {"Subject", &summary.Subject()},
        {"Author", &summary.Author()},
        {"Keywords", &summary.KeyWords()},
        {"Comments", &summary.Comments()},
        {"Template", &summary.Template()},
        {"Last saved by", &summary.LastSavedBy()},
        {"Revision number", &summary.RevisionNumber()},
        {"Creating application", &summary.NameOfCreatingApp()},
    };
    for (const auto& [label, value] : texts) {
      io.out << label << ':' << (value->empty() ? "" : " " + Value(*value)) << '\n';
    }
    io.out << "Pages: " << summary.NumberOfPages() << '\n'
           << "Words: " << summary.NumberOfWords() << '\n'
           << "Characters: " << summary.NumberOfChars() << '\n';
  } else {
    // A missing summary and one that could not be read are told apart, since only the second is a
    // sign of trouble.
    io.out << "Summary information: "
           << (doc.outcome.summary == TSummaryRead::Missing ? "none" : "unreadable") << '\n';
  }
  const bool encrypted = doc.outcome.encrypted;
  io.out << "Encrypted: " << (encrypted ? "yes" : "no") << '\n'
         << "Projects: " << doc.tree.Count() << '\n'
         << "Items: " << ItemCount(doc.tree) << '\n'
         << "Page bytes: " << doc.checkedPageBytes << (encrypted ? " (enciphered)" : "") << '\n';
  return Finish(io, path, doc);
}

int GrepCommand(const TArguments& a, TNvdIo& io) {
  TGrepRequest request;
  request.file = a.positionals[0];
  request.pattern = a.positionals[1];
  request.ignoreCase = a.flags.count("--ignore-case") || a.flags.count("-i");
  // Without --under the request's optional stays unset and the whole document is searched.
  if (auto under = a.values.find("--under"); under != a.values.end()) request.under = under->second;
  request.passPhrase = a.passPhrase;
  return Grep(request, io);
}

using THandler = int (*)(const TArguments&, TNvdIo&);
// The names must match those in kCommands. The handlers take parsed arguments, so they may index
// the positionals without testing their number.
const std::map<std::string, THandler> kHandlers = {
    {"tree", Tree},   {"show", Show}, {"export", Export},    {"import", Import},
    {"check", Check}, {"info", Info}, {"grep", GrepCommand},
};

// Returns the exit status of the whole run. No arguments at all is wrong usage, with the help on
// io.err; help that was asked for goes to io.out and succeeds.
int Run(const std::vector<std::string>& args, TNvdIo& io) {
  if (args.empty()) {
    io.err << kGeneralHelp;
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    // "nvd help export" prints that command's help; a name that is not in the table falls through
    // to the general help.
    if (args.size() > 1 && first == "help") {
      for (const TCommand& c : kCommands) {
        if (args[1] == c.name) {
          io.out << c.help;
          return kExitOk;
        }
      }
    }
    io.out << kGeneralHelp;
    return kExitOk;
  }
  if (first == "--version") {
    io.out << "nvd " << NORVANE_VERSION << '\n';
    return kExitOk;
  }
  for (const TCommand& command : kCommands) {
    if (first != command.name) continue;
    TArguments parsed;
    // A usage error has already been printed by Parse, so its status is just passed on.
    if (int status = Parse(command, args, io, parsed); status != kExitOk) return status;
    if (parsed.help) {
      io.out << command.help;
      return kExitOk;
    }
    return kHandlers.at(command.name)(parsed, io);
  }
  return Usage(io, "", "unknown command " + OneLine(first));
}

}  // namespace

// The entry point, which lets no standard exception out. Memory exhaustion and other exceptions
// are printed as one line and give kExitFailed.
int RunNvd(const std::vector<std::string>& args, TNvdIo& io) {
  try {
    const int status = Run(args, io);
    // Output may still sit in the buffer, and a full disk or closed pipe shows only when it is
    // flushed. A failure here replaces the command's own status, so lost output does not count as
    // success.
    io.out.flush();
    if (!io.out) {
      PrintError(io, "the output could not be written");
      return kExitFailed;
    }
    return status;
  } catch (const std::bad_alloc&) {
    PrintError(io, "out of memory");
  } catch (const std::exception& e) {
    PrintError(io, std::string("internal error: ") + OneLine(e.what()));
  }
  return kExitFailed;
}

}  // namespace nv::nvd
