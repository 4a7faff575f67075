// One table of damaged document files, shared by the tests of the reader, of the open flow and
// of nvd: what each file holds, what the reader rebuilds from it, and what nvd check lists.
#pragma once

#include <string>
#include <vector>

#include "document/io/DocIoTestSupport.h"

namespace nv::testing {

// Pairs hand-built compound files, each with a chosen kind of damage, with the outcome expected of
// reading them. Each case gets its own block, which fills a TRawDoc from raw stream bytes and
// passes it to a local helper that appends it to the table. A TRawDoc only records its elements,
// so no file exists until a test calls Save, which creates them in the recorded order. The cases
// share no state but the constant bytes of one sound item.
struct TDamagedDocument {
  const char* name;
  TRawDoc doc;
  // The reader alone finds the damage (else only the open flow does: the flag, the check
  // value, the summary information).
  bool readerSees;
  // What the reader rebuilds, as Dump writes it.
  const char* tree;
  // A message that the reader shows, or null for none.
  const char* message;
  // Lines that nvd check prints for the file ("<element>: <problem>").
  std::vector<std::string> problems;
};

// A file holding one project "P" whose DATA counts `children` items.
inline TRawDoc OneProject(int32_t children) {
  TRawDoc doc;
  doc.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("P"));
  // The child count is written as given and no NODE is added, so a caller must supply the nodes or
  // leave them out on purpose.
  doc.Stream("PROJECT0/DATA", Txt("P") + I32(children));
  return doc;
}

inline std::vector<TDamagedDocument> DamagedDocuments() {
  // A sound childless item with one page string, which Dump shows below a project as "1 'good'
  // [g]".
  const std::string good = Item("good", 0, {"g"});
  std::vector<TDamagedDocument> cases;
  // The name, tree and message are kept as bare pointers, so pass string literals or other text
  // that outlives the table.
  auto add = [&](const char* name, TRawDoc doc, const char* tree, const char* message,
                 std::vector<std::string> problems, bool readerSees = true) {
    cases.push_back({name, std::move(doc), readerSees, tree, message, std::move(problems)});
  };
  {
    TRawDoc d = OneProject(3);
    // NODE1 exists but has no DATA, so ReadNodeAt returns false and the project's loop stops
    // before NODE2. NODE2 is not reported as unknown, because its index 2 is below the child count
    // 3.
    d.Stream("PROJECT0/NODE0/DATA", good).Storage("PROJECT0/NODE1");
    d.Stream("PROJECT0/NODE2/DATA", good);
    add("a NODE without DATA ends its siblings", d, "0 'P' -\n1 'good' [g]\n", nullptr,
        {"PROJECT0/NODE1/DATA: the stream cannot be opened"});
  }
  {
    TRawDoc d = OneProject(3);
    // Here opening the storage itself fails, so the problem is placed at NODE1 and not at its
    // DATA.
    d.Stream("PROJECT0/NODE0/DATA", good).Stream("PROJECT0/NODE2/DATA", good);
    add("a missing NODE ends its siblings", d, "0 'P' -\n1 'good' [g]\n", nullptr,
        {"PROJECT0/NODE1: the storage cannot be opened"});
  }
  {
    TRawDoc d = OneProject(2);
    // The length promises 10 bytes and 5 follow. Without a caption no node is added, and the
    // failure also keeps the sound NODE1 out of the tree.
    d.Stream("PROJECT0/NODE0/DATA", I32(10) + "short");
    d.Stream("PROJECT0/NODE1/DATA", good);
    add("a short caption", d, "0 'P' -\n", "Not all data read from stream.",
        {"PROJECT0/NODE0/DATA: Not all data read from stream."});
  }
  {
    TRawDoc d = OneProject(2);
    // The second string promises 50 bytes and has 4. The node is still added with the string that
    // was read, but the failed last read ends the siblings, so the absent NODE1 is not looked for.
    d.Stream("PROJECT0/NODE0/DATA", Txt("cut") + I32(0) + I32(2) + Txt("whole") + I32(50) + "part");
    add("a short page string", d, "0 'P' -\n1 'cut' [whole]\n", "Not all data read from stream.",
        {"PROJECT0/NODE0/DATA: Not all data read from stream.",
         "PROJECT0/NODE0/DATA: 1 of 2 page strings cannot be read"});
  }
  {
    TRawDoc d = OneProject(1);
    // A negative length fails without a message, unlike a short text, and reading goes on after
    // its four bytes. That is how "ok" is recovered between the two failures.
    d.Stream("PROJECT0/NODE0/DATA", Txt("bad") + I32(0) + I32(3) + I32(-1) + Txt("ok") + I32(-9));
    add("negative string counts", d, "0 'P' -\n1 'bad' [ok]\n", nullptr,
        {"PROJECT0/NODE0/DATA: 2 of 3 page strings cannot be read"});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(3));
    // A is added before its children are read, so it survives the broken child. ReadProjects
    // ignores the result of each project, so C is still reached after B fails for want of a child
    // count.
    d.Stream("PROJECT0/DATA", Txt("A") + I32(1)).Storage("PROJECT0/NODE0");  // damaged child
    d.Stream("PROJECT1/DATA", Txt("B")).Stream("PROJECT2/DATA", Txt("C") + I32(0));
    add("damage in one project leaves the others", d, "0 'A' -\n0 'C' -\n", nullptr,
        {"PROJECTS: holds 0 of the 3 project captions it counts",
         "PROJECT0/NODE0/DATA: the stream cannot be opened",
         "PROJECT1/DATA: the caption or the child count cannot be read"});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(2) + Txt("A") + Txt("B"));
    // Captions are matched by storage index, not by order of reading: PROJECT1 is compared with
    // the second caption, "B", and agrees.
    d.Stream("PROJECT1/DATA", Txt("B") + I32(0));
    add("PROJECTS counts a project that is missing", d, "0 'B' -\n", nullptr,
        {"file: PROJECT0 missing"});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(1) + Txt("A"));
    d.Stream("PROJECT0/DATA", Txt("A") + I32(0)).Stream("PROJECT1/DATA", Txt("B") + I32(0));
    add("projects beyond the count are not read", d, "0 'A' -\n", nullptr,
        {"PROJECT1: the storage lies beyond the project count (1)"});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(2) + Txt("A") + Txt("lower case"));
    // The count of -1 makes the child loop run zero times, yet the project stays. PROJECT00 is not
    // taken as a spelling of index 0, while the lower-case project1 below does match PROJECT1.
    d.Stream("PROJECT0/DATA", Txt("A") + I32(-1)).Stream("PROJECT00/DATA", Txt("X") + I32(0));
    d.Stream("project1/DATA", Txt("lower case") + I32(0));
    add("names as the format compares them", d, "0 'A' -\n0 'lower case' -\n", nullptr,
        {"PROJECT0: the child count is negative (-1)",
         "PROJECT00: a storage that the document layout does not have"});
  }
  {
    TRawDoc d;
    // Index 0 is not below -3, so even the intact PROJECT0 is left unread.
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(-3));
    d.Stream("PROJECT0/DATA", Txt("A") + I32(0));
    add("a negative project count", d, "", nullptr,
        {"PROJECTS: the project count is negative (-3)"});
  }
  {
    TRawDoc d;
    // The literal converts to a string only up to its zero byte, so the stream holds one byte, too
    // few for a four-byte integer.
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", "\x01\x00");
    d.Stream("PROJECT0/DATA", Txt("A") + I32(0));
    add("an unreadable project count", d, "", nullptr,
        {"PROJECTS: the project count cannot be read"});
  }
  {
    TRawDoc d;
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECT0/DATA", Txt("A") + I32(0));
    add("projects without a PROJECTS stream", d, "", nullptr,
        {"PROJECT0: the storage is not read: the PROJECTS stream is missing"});
  }
  {
    // Two swapped sectors can leave the root with neither flag nor project list.
    TRawDoc d;
    // The reader notes only the missing project list; it does not look for the flag, whose absence
    // is found elsewhere.
    d.Stream("PROJECT0/DATA", Txt("P") + I32(1)).Stream("PROJECT0/NODE0/DATA", good);
    add("neither ENCRYPTED nor PROJECTS, but projects", d, "", nullptr,
        {"ENCRYPTED: missing; the document is read as unencrypted",
         "PROJECT0: the storage is not read: the PROJECTS stream is missing"});
  }
  {
    TRawDoc d;
    // The counts must not be looped over. One page string is read, then the stream is at its end
    // and the other 2147483647 - 1 are counted as failed in one step. Likewise only existing
    // PROJECT storages are tried, and the gap from 1 to count - 1 is reported as a range.
    d.Stream("ENCRYPTED", Txt("FALSE")).Stream("PROJECTS", I32(INT32_MAX));
    d.Stream("PROJECT0/DATA", Txt("A") + I32(INT32_MAX));
    d.Stream("PROJECT0/NODE0/DATA", Txt("n") + I32(0) + I32(INT32_MAX) + Txt("s"));
    add("huge counts", d, "0 'A' -\n1 'n' [s]\n", nullptr,
        {"PROJECT0/NODE0/DATA: 2147483646 of 2147483647 page strings cannot be read",
         "file: PROJECT1 to PROJECT2147483646 missing"});
  }
  {
    TRawDoc d = OneProject(1);
    d.Stream("PROJECT0/NODE0/DATA", good).Stream("PROJECT0/NODE0/EXTRA", "x");
    // NODE7 is well formed, but index 7 is not below the child count 1, so it counts as unknown to
    // the layout.
    d.Stream("PROJECT0/NODE7/DATA", good).Stream("Stray", "y");
    add("elements that the layout does not have", d, "0 'P' -\n1 'good' [g]\n", nullptr,
        {"PROJECT0/NODE0/EXTRA: a stream that the document layout does not have",
         "PROJECT0/NODE7: a storage that the document layout does not have",
         "Stray: a stream that the document layout does not have"});
  }
  {
    TRawDoc d = OneProject(0);
    // This path was already added by OneProject. Save creates streams with STGM_CREATE, so the
    // later element replaces the earlier one.
    d.Stream("PROJECT0/DATA", Txt("P") + I32(0) + "junk");
    add("bytes after the values", d, "0 'P' -\n", nullptr,
        {"PROJECT0/DATA: 4 bytes left over after the values"});
  }
  {
    TRawDoc d = OneProject(0);
    // Surplus bytes do not discard the captions, as a shortfall does, so "Q" is still compared
    // with "P".
    d.Stream("PROJECTS", I32(1) + Txt("Q") + "zz");
    add("bytes after the project captions", d, "0 'P' -\n", nullptr,
        {"PROJECTS: 2 bytes left over after the captions"});
  }
  {
    TRawDoc d = OneProject(0);
    // The tree takes its caption from the project's own DATA; the copy in PROJECTS is only
    // compared with it.
    d.Stream("PROJECTS", I32(1) + Txt("Q"));
    add("a caption in PROJECTS that differs", d, "0 'P' -\n", nullptr,
        {"PROJECTS: caption 0 \"Q\" differs from PROJECT0's \"P\""});
  }
  {
    TRawDoc d = OneProject(0);
    // The reader takes the encryption state from its context and does not read this stream, hence
    // the false at the end.
    d.Stream("ENCRYPTED", Txt("maybe"));
    add("a flag that is neither", d, "0 'P' -\n", nullptr,
        {"ENCRYPTED: holds \"maybe\", neither TRUE nor FALSE"}, false);
  }
  {
    TRawDoc d = OneProject(0);
    // The flag's text is whole, but one byte follows it. To the reader both streams are known root
    // names, so it notes nothing.
    d.Stream("ENCRYPTED", Txt("FALSE") + "x").Stream("PASSWORD", Txt(std::string(32, 'A')));
    add("a flag with more bytes and a digest in an unencrypted file", d, "0 'P' -\n", nullptr,
        {"ENCRYPTED: does not hold exactly one stored text",
         "PASSWORD: present in a document that is not marked encrypted"},
        false);
  }
  {
    TRawDoc d;
    // A project count of zero is valid and gives an empty tree, which leaves only the flag and the
    // check value to complain about.
    d.Stream("PASSWORD", Txt(std::string(32, 'A'))).Stream("PROJECTS", I32(0));
    add("a check value without a flag", d, "", nullptr,
        {"ENCRYPTED: missing; the document is read as unencrypted",
         "PASSWORD: present in a document that is not marked encrypted"},
        false);
  }
  {
    TRawDoc d = OneProject(0);
    // The hex escape ends at 05 because S is not a hex digit. The expected line spells the control
    // character out as a backslash, x05.
    d.Stream("\x05SummaryInformation", "not a property set");
    add("summary information that cannot be read", d, "0 'P' -\n", nullptr,
        {"\\x05SummaryInformation: not a readable summary-information property set"}, false);
  }
  return cases;
}

}  // namespace nv::testing
