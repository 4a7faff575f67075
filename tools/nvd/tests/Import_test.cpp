// nvd import: a document from a folder tree, written as File > Save writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/save/Backups.h"
#include "platform/fs/FaultyFileSystem.h"
#include "tools/nvd/tests/NvdTestSupport.h"

namespace nv::nvd {
namespace {

using testing::DumpCompoundFile;
using testing::Page;
using testing::ReadFile;
using testing::RunIn;
using testing::SaveLikeTheProgram;
using testing::TScratch;
using testing::TScriptedTerminal;

// Builds folder trees in a scratch directory, imports them and checks the resulting document. It
// is inspected through other commands, by loading it, or by comparing its dump with that of a file
// saved from a tree built by hand. The fixture supplies one sample folder and its expected tree,
// and several tests add files to the folder before they import it. Failures to read or create
// files come from a file system wrapper that returns chosen errors, and the failing cases also
// check what is left on disk.
constexpr char kRtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Big} news\\par}";

class ImportTest : public ::testing::Test {
 protected:
  // notes/
  //   top.txt            "loose file"
  //   Work/
  //     plan.rtf         RTF
  //     b.txt            "bee"
  //     Later/
  //       a.tar.gz       "gz"
  //     .hidden          "h"
  //   Home/              (empty)
  void SetUp() override {
    scratch.Write("notes/top.txt", "loose file");
    scratch.Write("notes/Work/plan.rtf", kRtf);
    scratch.Write("notes/Work/b.txt", "bee");
    scratch.Write("notes/Work/Later/a.tar.gz", "gz");
    scratch.Write("notes/Work/.hidden", "h");
    scratch.MakeDir("notes/Home");
  }
  // The same tree as the program would hold it after the import.
  void BuildExpected(TDocTree& tree) {
    // Loose files at the top go into a project named after the folder, which comes first although
    // "notes" would sort last. The others follow in byte order: `.` before `L` before `b` before
    // `p`. A caption loses the last extension only, so a.tar.gz becomes a.tar, and a leading dot
    // does not start an extension.
    TDocNode* notes = tree.AddProjectNode("notes");
    tree.AddItemNode("top", notes, Page("loose file"));
    tree.AddProjectNode("Home");
    TDocNode* work = tree.AddProjectNode("Work");
    tree.AddItemNode(".hidden", work, Page("h"));
    // A folder below a project becomes an item with an empty page, not one without a page.
    TDocNode* later = tree.AddItemNode("Later", work, std::make_unique<TPage>());
    tree.AddItemNode("a.tar", later, Page("gz"));
    tree.AddItemNode("b", work, Page("bee"));
    tree.AddItemNode("plan", work, Page(kRtf));
  }
  TScratch scratch;
  // Like `doc`, initialised from `scratch`, which must therefore stay declared first.
  std::string dir = scratch.Path("notes");
  std::string doc = scratch.Path("notes.nvd");
};

TEST_F(ImportTest, FoldersBecomeProjectsAndItemsInByteOrder) {
  const auto r = RunIn({"import", dir, doc});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(RunIn({"tree", doc}).out,
            "notes\n  top\nHome\nWork\n  .hidden\n  Later\n    a.tar\n  b\n  plan\n");
  EXPECT_EQ(RunIn({"show", doc, "Work/plan"}).out, "Big news\n");
  // The markup comes back unchanged, with a line end added after it.
  EXPECT_EQ(RunIn({"show", "--rtf", doc, "Work/plan"}).out, std::string(kRtf) + "\r\n");
  EXPECT_EQ(RunIn({"show", doc, "Work/Later/a.tar"}).out, "gz\n");
  EXPECT_EQ(RunIn({"check", doc}).status, 0);
}

// The file is the one that File > Save writes for the same tree, element for element.
TEST_F(ImportTest, WritesTheFileThatTheProgramsSaveWrites) {
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    const std::string pass = scratch.Write("pass", "open sesame\n");
    // `--force` is needed because the second turn writes over the document of the first.
    std::vector<std::string> args = {"import", "--force", dir, doc};
    if (encrypted) args.insert(args.end(), {"--encrypt", "--pass-phrase-file", pass});
    const auto r = RunIn(args);
    ASSERT_EQ(r.status, 0) << r.err;
    TDocTree expected;
    BuildExpected(expected);
    const std::string saved = scratch.Path("saved.nvd");
    ASSERT_TRUE(SaveLikeTheProgram(expected, saved, encrypted ? "open sesame" : ""));

    EXPECT_EQ(DumpCompoundFile(doc), DumpCompoundFile(saved));
  }
}

TEST_F(ImportTest, FileNamesBecomeCaptionsByTheTextRule) {
  // The files lie one level down, in P, so that the document has a single project with all of them
  // as its items.
  const std::string d = scratch.MakeDir("names");
  scratch.Write("names/P/Caf\xC3\xA9.txt", "1");           // UTF-8 with a Windows-1252 form
  scratch.Write("names/P/\xE6\x97\xA5\xE6\x9C\xAC", "2");  // no Windows-1252 form: UTF-8
  scratch.Write("names/P/raw\xE9.txt", "3");               // not UTF-8: the bytes
  scratch.Write("names/P/B", "4");
  scratch.Write("names/P/_", "5");
  scratch.Write("names/P/a", "6");
  ASSERT_EQ(RunIn({"import", d, doc}).status, 0);

  // Loads the document directly, because the commands print captions as UTF-8 and would hide which
  // bytes are stored.
  TDocTree tree;
  TEncryptionState state;
  TScriptedMessageBox box;
  TNoProgress progress;
  TBlowfish blowfish;
  TDocIoContext context{tree, state, blowfish, box, progress, {}, nullptr};
  ASSERT_EQ(LoadResources(context, doc), TLoadResult::Loaded);
  // Must hold before `Child(0)` is used below.
  ASSERT_EQ(tree.Count(), 1);
  std::vector<std::string> captions;
  for (int i = 0; i < tree.Child(0)->Count(); ++i)
    captions.push_back(tree.Child(0)->Child(i)->Caption());
  // In the byte order of the file names.
  EXPECT_EQ(captions, (std::vector<std::string>{"B", "Caf\xE9", "_", "a", "raw\xE9",
                                                "\xE6\x97\xA5\xE6\x9C\xAC"}));
}

TEST_F(ImportTest, FollowsLinksOnlyToFilesInsideTheFolder) {
  const std::string outside = scratch.Write("secret.txt", "outside");
  const std::string d = scratch.MakeDir("linked/P");
  scratch.Write("linked/P/real.txt", "inside");
  // A relative target is resolved from the link's own folder, so this one stays inside.
  ASSERT_EQ(symlink("real.txt", (d + "/alias.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (d + "/out.txt").c_str()), 0);
  // Two steps up from linked/P is the scratch folder, one above the folder being imported.
  ASSERT_EQ(symlink("../../secret.txt", (d + "/relative-out").c_str()), 0);
  // Leads back to the imported folder itself; following it would go round without end.
  ASSERT_EQ(symlink("..", (d + "/loop").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (d + "/dangling").c_str()), 0);
  // Opening a FIFO for reading waits for a writer, so the import has to look at the file type
  // before it opens anything.
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);

  const auto r = RunIn({"import", scratch.Path("linked"), doc});

  // Skipped entries are reported but do not make the import fail.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(RunIn({"tree", doc}).out, "P\n  alias\n  real\n");
  EXPECT_EQ(RunIn({"show", doc, "P/alias"}).out, "inside\n");
  for (const char* left :
       {"out.txt: a symbolic link that leads out", "relative-out: a symbolic link that leads out",
        "dangling: a symbolic link that leads out of the folder or nowhere",
        "loop: a symbolic link to a folder", "fifo: not a regular file"}) {
    EXPECT_NE(r.err.find(left), std::string::npos) << left << "\n" << r.err;
  }
  // One line for each of the five skipped entries, so nothing is reported twice and the two good
  // files cause no message.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 5) << r.err;
}

TEST_F(ImportTest, RefusesToReplaceAFileWithoutForce) {
  // The same path as `doc`, so the target already exists.
  const std::string old = scratch.Write("notes.nvd", "precious");

  const auto r = RunIn({"import", dir, doc});

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists; give --force to replace it"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(old), "precious");
  // An unusual mode that a newly created file would hardly get by chance.
  chmod(old.c_str(), 0604);
  EXPECT_EQ(RunIn({"import", "--force", dir, doc}).status, 0);
  EXPECT_EQ(RunIn({"tree", doc}).status, 0);
  struct stat st;
  ASSERT_EQ(stat(doc.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);  // the replaced file's permissions stay
}

// A failed import leaves no document, no temporary file and any earlier file as it was.
TEST_F(ImportTest, AFailedImportWritesNothing) {
  // Folders nested deeper than a document may hold.
  std::string deep = scratch.MakeDir("notes/Deep");
  // Goes one level past the limit. The one-letter names keep the path short enough for `mkdir`:
  // two characters a level, about 2000 in all.
  for (int level = 1; level <= kMaxNodeLevel + 1; ++level) {
    deep += "/d";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << level;
  }
  const std::string old = scratch.Write("notes.nvd", "precious");

  // `--force` lets the import past the check for an existing file, so that the nesting is what
  // stops it.
  const auto r = RunIn({"import", "--force", dir, doc});

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("folders nested deeper than 1000 levels cannot be stored in a document; "
                       "nothing was written"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(old), "precious");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(scratch.Dir())) {
    names.push_back(e.path().filename().string());
  }
  // The directory iterator gives no fixed order. The list would also show a backup, so none may be
  // made before the import is sure to succeed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"notes", "notes.nvd"}));
}

// On the seam, where a file that refuses reading refuses root as well.
TEST_F(ImportTest, AFileThatCannotBeReadStopsTheImport) {
  const std::string locked = scratch.Write("notes/Work/locked.txt", "x");
  nv::fs::TFsFaultPlan plan;
  // The wrapper fails reads of this one path; everything else goes to the real file system.
  plan.failRead[locked] = EACCES;
  // The deleter does nothing because the system file system is not owned here; the default one
  // would delete it.
  nv::fs::TFaultyFileSystem files(
      std::shared_ptr<nv::fs::TFileSystem>(&nv::fs::SystemFileSystem(), [](auto*) {}), plan);
  TScriptedTerminal none;

  const auto r = RunIn({"import", dir, doc}, none, &files);

  EXPECT_EQ(r.status, 1);
  // The error names the file, gives the system's text for EACCES and says that the import was
  // given up as a whole.
  EXPECT_NE(r.err.find("cannot read " + locked + ": Permission denied; nothing was written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(doc));
}

// On the seam, where a folder that refuses new files refuses root as well.
TEST_F(ImportTest, TheTargetFolderMustBeWritable) {
  const std::string ro = scratch.MakeDir("ro");
  nv::fs::TFsFaultPlan plan;
  // Fails the creation of temporary files. The message names the target folder, since that is
  // where the new document is first written.
  plan.failTemporary = EACCES;
  nv::fs::TFaultyFileSystem files(
      std::shared_ptr<nv::fs::TFileSystem>(&nv::fs::SystemFileSystem(), [](auto*) {}), plan);
  TScriptedTerminal none;
  const auto r = RunIn({"import", dir, ro + "/n.nvd"}, none, &files);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot create a file in " + ro + ": Permission denied"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(ro));
}

// --force keeps the document it replaces as a backup, as a save in the window does.
TEST_F(ImportTest, ForceKeepsTheReplacedDocumentAsABackup) {
  ASSERT_EQ(RunIn({"import", dir, doc}).status, 0);
  const std::string first = ReadFile(doc);
  // Makes the next import differ from the first, so that the backup and the new document can be
  // told apart.
  scratch.Write("notes/Work/new.txt", "new");
  // Each forced run adds a backup until the limit is reached. The two runs beyond it show that the
  // number then stays the same.
  for (int run = 1; run <= kDefaultBackupCount + 2; ++run) {
    ASSERT_EQ(RunIn({"import", "--force", dir, doc}).status, 0);
    const std::vector<TBackup> backups = ListBackups(nv::fs::SystemFileSystem(), doc);
    ASSERT_EQ(backups.size(), static_cast<size_t>(std::min(run, kDefaultBackupCount)));
    if (run == 1) {
      EXPECT_EQ(ReadFile(backups[0].path), first);
    }
  }
  EXPECT_NE(ReadFile(doc), first);
}

TEST_F(ImportTest, BadFoldersAreErrors) {
  const std::string file = scratch.Write("plain.txt", "x");
  for (const std::string& bad : {scratch.Path("missing"), file}) {
    SCOPED_TRACE(bad);
    const auto r = RunIn({"import", bad, doc});
    EXPECT_EQ(r.status, 1);
    // A single line, so the cause is not followed by further errors.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(doc));
  }
}

TEST_F(ImportTest, AnEmptyFolderGivesADocumentWithoutNodes) {
  const std::string empty = scratch.MakeDir("empty");
  ASSERT_EQ(RunIn({"import", empty, doc}).status, 0);
  EXPECT_EQ(RunIn({"tree", doc}).out, "");
  EXPECT_EQ(RunIn({"check", doc}).status, 0);
  TDocTree none;
  const std::string saved = scratch.Path("saved.nvd");
  // An empty import must match a saved tree without nodes, not merely open without complaint.
  ASSERT_TRUE(SaveLikeTheProgram(none, saved));
  EXPECT_EQ(DumpCompoundFile(doc), DumpCompoundFile(saved));
}

TEST_F(ImportTest, EncryptAsksForThePassPhraseTwice) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    int status;
    const char* error;
  };
  // `typed` holds the answers to the prompts in order; an empty list acts as having no terminal.
  // The successful case must stay last, because the checks after the loop use the document it
  // leaves.
  const Case cases[] = {
      {"two different",
       {"new key", "new kye"},
       1,
       "the two pass phrases differ; nothing was written"},
      {"empty", {"", ""}, 1, "the pass phrase must not be empty; nothing was written"},
      {"no terminal", {}, 1, "give --pass-phrase-file FILE"},
      {"the same twice", {"new key", "new key"}, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise a document from an earlier case would stop the import, which runs without
    // `--force`, and spoil the check for existence. Removing an absent file is no error.
    std::filesystem::remove(doc);
    TScriptedTerminal terminal;
    terminal.answers.assign(c.typed.begin(), c.typed.end());

    const auto r = RunIn({"import", "--encrypt", dir, doc}, terminal);

    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(std::filesystem::exists(doc), c.status == 0);
    if (c.error) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
  }
  TScriptedTerminal terminal;
  // One answer is enough to open the document; the second prompt belongs to setting a new phrase.
  terminal.answers = {"new key"};
  EXPECT_EQ(RunIn({"tree", doc}, terminal).status, 0);
  // `info` tells that the document is encrypted without being given the pass phrase.
  EXPECT_NE(RunIn({"info", doc}).out.find("Encrypted: yes"), std::string::npos);
}

}  // namespace
}  // namespace nv::nvd
