/*
 * Maintains this program's entries in the desktop's shared list of recently used files, an XBEL
 * document that other programs write too. Add and ClearOwn follow the same path: LoadList parses
 * the file, the tree is changed in place, and SaveList writes the whole document back. Entries of
 * other programs therefore have to survive the round trip, which the parse and save flags see to.
 * No state is kept between calls apart from the path, the program's name and its command.
 */
#include "settings/recent/TRecentlyUsed.h"

#include <cstdlib>
#include <ctime>
#include <pugixml.hpp>

#include "settings/store/PosixFile.h"

namespace nv {
namespace {

constexpr const char* kBookmarkNs = "http://www.freedesktop.org/standards/desktop-bookmarks";
constexpr const char* kMimeNs = "http://www.freedesktop.org/standards/shared-mime-info";
constexpr const char* kOwner = "http://freedesktop.org";
constexpr size_t kMaxSize = 64 << 20;
// Keeps comments, processing instructions, the declaration, the doctype and blank text as nodes.
// SaveList writes without indenting, so whatever the parser dropped here would be gone from the
// file.
constexpr unsigned kParse = pugi::parse_full | pugi::parse_ws_pcdata;

// UTC with the microseconds fixed at zero: 0 gives 1970-01-01T00:00:00.000000Z.
std::string Iso8601(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return text;
}

// The prefix that the root binds to `ns`, declaring `fallback` for it when none does.
std::string Prefix(pugi::xml_node root, const char* ns, const char* fallback) {
  for (const auto attribute : root.attributes()) {
    const std::string_view name = attribute.name();
    // The prefix is the writer's choice, so it is looked up by namespace: xmlns:bm bound to `ns`
    // gives "bm". Only declarations on the root are considered.
    if (name.substr(0, 6) == "xmlns:" && std::string_view(attribute.value()) == ns) {
      return std::string(name.substr(6));
    }
  }
  root.append_attribute((std::string("xmlns:") + fallback).c_str()) = ns;
  return fallback;
}

pugi::xml_node Child(pugi::xml_node parent, const std::string& name) {
  if (auto child = parent.child(name.c_str())) return child;
  return parent.append_child(name.c_str());
}

// The freedesktop metadata of a bookmark, created when `create` is set.
pugi::xml_node Metadata(pugi::xml_node bookmark, bool create) {
  auto info = bookmark.child("info");
  if (!info && create) info = bookmark.append_child("info");
  // Without an info element this handle is null and has no children, so the loop is skipped and a
  // lookup without `create` ends in a null node.
  for (auto metadata : info.children("metadata")) {
    if (std::string_view(metadata.attribute("owner").value()) == kOwner) return metadata;
  }
  if (!create) return {};
  auto metadata = info.append_child("metadata");
  metadata.append_attribute("owner") = kOwner;
  return metadata;
}

}  // namespace

TRecentlyUsed::TRecentlyUsed(std::string path, std::string application, std::string command)
    : fPath(path.empty() ? DefaultPath() : std::move(path)),
      fApplication(std::move(application)),
      fCommand(std::move(command)) {}

std::string TRecentlyUsed::DefaultPath() {
  // A relative XDG_DATA_HOME is ignored, as the base directory specification asks.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    return std::string(data) + "/recently-used.xbel";
  }
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share/recently-used.xbel";
}

std::string TRecentlyUsed::FileUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path) {
    // Unsigned, so that bytes from 0x80 up give a table index from 8 to 15 and not a negative one.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '/';
    if (unreserved) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

namespace {

// Loads the list into `doc`; a missing file gives an empty list. False when the file cannot
// be read or is not a list of bookmarks.
bool LoadList(const std::string& path, pugi::xml_document& doc, std::string* error) {
  std::string readError;
  const auto bytes = ReadWholeFile(path, kMaxSize, &readError);
  if (!bytes) {
    // An empty error text marks the missing file, which starts a new list; any other failure must
    // stop here, or saving would replace a list that could not be read.
    if (!readError.empty()) {
      *error = readError;
      return false;
    }
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    doc.append_child("xbel").append_attribute("version") = "1.0";
    return true;
  }
  const auto result = doc.load_buffer(bytes->data(), bytes->size(), kParse);
  // Guards a file that is damaged or of another kind: the callers give up on false and never reach
  // SaveList.
  if (!result || !doc.child("xbel")) {
    *error = path + " is not a list of recently used files (" + result.description() +
             "); it is left as it is";
    return false;
  }
  return true;
}

bool SaveList(const std::string& path, const pugi::xml_document& doc, std::string* error) {
  struct Writer : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), size);
    }
  } writer;
  // Raw output adds no layout of its own, so the blank nodes kept from parsing reproduce the old
  // one. The declaration is a node of the document already; the flag stops pugixml from adding one
  // where the file had none.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
  return MakePrivateFolders(fs::FolderOfPath(path), error) &&
         ReplaceFile(path, writer.bytes + "\n", error);
}

}  // namespace

// Adds or refreshes the bookmark of `path` and, inside it, this program's application element.
// `error` must not be null, as LoadList writes to it without a check.
bool TRecentlyUsed::Add(std::string_view path, std::string_view mimeType, int64_t now,
                        std::string* error) {
  pugi::xml_document doc;
  if (!LoadList(fPath, doc, error)) return false;
  auto root = doc.child("xbel");
  const std::string bookmarkPrefix = Prefix(root, kBookmarkNs, "bookmark") + ':';
  const std::string mimePrefix = Prefix(root, kMimeNs, "mime") + ':';
  const std::string href = FileUri(path), stamp = Iso8601(now);

  auto bookmark = root.find_child_by_attribute("bookmark", "href", href.c_str());
  if (!bookmark) {
    // The line break and indent are a node of their own in front of the bookmark; ClearOwn removes
    // that node together with the bookmark.
    root.append_child(pugi::node_pcdata).set_value("\n  ");
    bookmark = root.append_child("bookmark");
    bookmark.append_attribute("href") = href.c_str();
    bookmark.append_attribute("added") = stamp.c_str();
  }
  // Refreshed for old and new bookmarks alike, whereas "added" keeps the time of the first entry.
  for (const char* name : {"modified", "visited"}) {
    auto attribute = bookmark.attribute(name);
    if (!attribute) attribute = bookmark.append_attribute(name);
    attribute = stamp.c_str();
  }
  auto metadata = Metadata(bookmark, true);
  auto mime = Child(metadata, mimePrefix + "mime-type");
  // A type that is already there stays, whichever program set it.
  if (!mime.attribute("type")) mime.append_attribute("type") = std::string(mimeType).c_str();
  auto applications = Child(metadata, bookmarkPrefix + "applications");
  const std::string applicationTag = bookmarkPrefix + "application";
  auto application =
      applications.find_child_by_attribute(applicationTag.c_str(), "name", fApplication.c_str());
  if (!application) {
    application = applications.append_child(applicationTag.c_str());
    application.append_attribute("name") = fApplication.c_str();
    application.append_attribute("exec") = ("'" + fCommand + " %u'").c_str();
    // Starts at 0 because the shared step below adds 1: a new entry ends with 1, one that had 4
    // with 5. A count that is missing altogether reads as 0 there too.
    application.append_attribute("count") = 0;
  }
  auto modified = application.attribute("modified");
  if (!modified) modified = application.append_attribute("modified");
  modified = stamp.c_str();
  auto count = application.attribute("count");
  if (!count) count = application.append_attribute("count");
  count = count.as_int() + 1;
  return SaveList(fPath, doc, error);
}

// Takes this program's application element out of the bookmarks and drops a bookmark when no other
// program is left in it. Bookmarks shared with other programs stay, with those programs' elements
// untouched.
bool TRecentlyUsed::ClearOwn(std::string* error) {
  pugi::xml_document doc;
  if (!LoadList(fPath, doc, error)) return false;
  auto root = doc.child("xbel");
  const std::string prefix = Prefix(root, kBookmarkNs, "bookmark");
  const std::string applicationTag = prefix + ":application";
  bool changed = false;
  for (auto bookmark = root.child("bookmark"); bookmark;) {
    // Fetched first, since the bookmark may be removed below and could not lead to its sibling
    // afterwards.
    const auto next = bookmark.next_sibling("bookmark");
    // A bookmark without our metadata owner gives null nodes down this chain, and the search in
    // them finds nothing.
    auto applications = Metadata(bookmark, false).child((prefix + ":applications").c_str());
    if (auto own = applications.find_child_by_attribute(applicationTag.c_str(), "name",
                                                        fApplication.c_str())) {
      applications.remove_child(own);
      changed = true;
      if (!applications.child(applicationTag.c_str())) {
        // This program was the only one that used the file.
        if (const auto blank = bookmark.previous_sibling(); blank.type() == pugi::node_pcdata) {
          root.remove_child(blank);
        }
        root.remove_child(bookmark);
      }
    }
    bookmark = next;
  }
  // With nothing removed the file is not written, so a missing list is not created and a namespace
  // that Prefix declared in memory is dropped.
  return !changed || SaveList(fPath, doc, error);
}

}  // namespace nv
