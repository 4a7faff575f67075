/*
 * Holds the keys in one sorted map from full path to values and turns that map into lines of text
 * and back. There is no tree: a key's ancestors are entries of their own, and the order set by
 * TRegNameLess puts a key right before everything below it, so DeleteKey and SubKeys walk a single
 * run of entries. Set and Parse add keys through CreateKey, which keeps paths valid and ancestors
 * present. AppendQuoted and ReadQuoted have to agree on the escapes, or a saved file would not
 * read back as it was.
 */
#include "settings/store/TRegistryHive.h"

#include <charconv>
#include <limits>

#include "platform/text/AnsiText.h"

namespace nv {
namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// Folds ASCII letters; the separator sorts first, so that a key's subkeys follow it.
unsigned char SortKey(char c) {
  // By its own code '\' (0x5C) would sort after a space, and "A\Recent Extra" would land between
  // "A\Recent" and "A\Recent\Files", breaking the run of subkeys. Valid key paths hold no control
  // characters, so nothing else in a path sorts as 1.
  if (c == '\\') return 1;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  return static_cast<unsigned char>(c);
}

// Compares through SortKey, as the map's order does; with another folding, the prefix tests of
// DeleteKey and SubKeys would disagree with the order they walk.
bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (SortKey(a[i]) != SortKey(b[i])) return false;
  }
  return true;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Length of the UTF-8 sequence that starts at `pos`, when it is a valid one and not a C1
// control; 0 otherwise.
size_t PrintableUtf8Length(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  // A continuation byte (0x80 to 0xBF) cannot start a sequence and gives 0; 0xE6 announces three
  // bytes.
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  if (!text::IsValidUtf8(text.substr(pos, length))) return 0;
  // The C1 controls U+0080 to U+009F are the pairs C2 80 to C2 9F; C2 A0 and above pass.
  if (lead == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0) return 0;
  return length;
}

// Line breaks and other controls leave as escapes, so a quoted text stays on one line, which Parse
// depends on.
void AppendQuoted(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x80) {
      // A valid sequence is copied whole and `i` moves past it; a stray byte such as 0xE9 is
      // written as \xE9 and keeps its value.
      if (const size_t length = PrintableUtf8Length(bytes, i)) {
        out.append(bytes.substr(i, length));
        i += length;
        continue;
      }
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (IsControl(c)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at the start of `line`; on success `line` is left after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view& line) {
  if (line.empty() || line[0] != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      // `line` changes here alone, so a failed read leaves the caller's view as it was.
      line.remove_prefix(i + 1);
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash; a backslash at the very end has none.
    if (++i == line.size()) return std::nullopt;
    switch (line[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        if (i + 2 >= line.size()) return std::nullopt;
        const int high = HexDigit(line[i + 1]), low = HexDigit(line[i + 2]);
        // In "a\x4" the second digit would be the closing quote, for which HexDigit gives -1, so
        // the text is refused.
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        // An unknown escape makes the whole text unreadable instead of being guessed at.
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string_view Trim(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Dropping '\r' lets files with CRLF line ends read the same.
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// A decimal number with an optional sign in the 32-bit range, or "0x" and up to eight
// hexadecimal digits taken as the 32 bits.
std::optional<int32_t> ReadNumber(std::string_view text) {
  // A bare "0x" is too short for this branch and fails below, where the decimal reading stops at
  // the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    uint32_t bits = 0;
    const auto digits = text.substr(2);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
    // from_chars reports a value beyond 32 bits, as in 0x100000000, and `end` shows whether
    // characters were left over. 0xFFFFFFFF passes and becomes -1.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return static_cast<int32_t>(bits);
  }
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The data after "=": a quoted text, dword:<number>, or <type>:<data> for another type.
std::optional<TRegValue> ReadData(std::string_view data) {
  if (!data.empty() && data[0] == '"') {
    auto text = ReadQuoted(data);
    // ReadQuoted has moved `data` past the closing quote; anything left there, as in "a" b, spoils
    // the line.
    if (!text || !data.empty()) return std::nullopt;
    return TRegValue{TRegType::Sz, 0, std::move(*text)};
  }
  const size_t colon = data.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  const auto type = data.substr(0, colon);
  for (const char c : type) {
    // Parentheses are allowed for types written like hex(2).
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '(' || c == ')';
    if (!word) return std::nullopt;
  }
  if (EqualFolded(type, "dword")) {
    const auto number = ReadNumber(data.substr(colon + 1));
    if (!number) return std::nullopt;
    return TRegValue{TRegType::Dword, *number, {}};
  }
  // Keeps the type name and colon along with the data, so that Serialize can write the text back
  // unchanged.
  return TRegValue{TRegType::Other, 0, std::string(data)};
}

// The key path of a header line "[HKEY_CURRENT_USER\path]", if it names a valid key.
std::optional<std::string_view> ReadHeader(std::string_view inner) {
  // The size test refuses the root alone, with or without its backslash, and keeps the index below
  // in range.
  if (!StartsWithFolded(inner, kRoot) || inner.size() <= kRoot.size() + 1 ||
      inner[kRoot.size()] != '\\') {
    return std::nullopt;
  }
  const auto path = inner.substr(kRoot.size() + 1);
  return IsValidKeyPath(path) ? std::optional(path) : std::nullopt;
}

}  // namespace

bool IsValidKeyPath(std::string_view path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
  char previous = 0;
  for (const char c : path) {
    // A newline in a path would split its header line, as names are written there without escapes.
    // `previous` finds empty components in the middle; the test above covers both ends.
    if (IsControl(static_cast<unsigned char>(c)) || (c == '\\' && previous == '\\')) return false;
    previous = c;
  }
  return true;
}

bool TRegNameLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = SortKey(a[i]), y = SortKey(b[i]);
    if (x != y) return x < y;
  }
  // With an equal beginning the shorter name comes first, so a key precedes its subkeys.
  return a.size() < b.size();
}

bool TRegistryHive::KeyExists(std::string_view path) const {
  return fKeys.find(path) != fKeys.end();
}

bool TRegistryHive::CreateKey(std::string_view path) {
  if (!IsValidKeyPath(path)) return false;
  // For "A\B\C" the prefixes are "A", "A\B" and, once no backslash is left, the whole path. Those
  // that exist keep their spelling and values.
  for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    const auto prefix = path.substr(0, end);
    if (fKeys.find(prefix) == fKeys.end()) {
      fKeys.emplace(std::string(prefix), TKey{std::string(prefix), {}});
    }
    if (end == std::string_view::npos) return true;
  }
}

bool TRegistryHive::DeleteKey(std::string_view path) {
  const auto key = fKeys.find(path);
  if (key == fKeys.end()) return false;
  // The backslash at the end keeps "A\Recent Extra" out when "A\Recent" is deleted.
  const std::string below = key->first + '\\';
  auto end = std::next(key);
  while (end != fKeys.end() && StartsWithFolded(end->first, below)) ++end;
  fKeys.erase(key, end);
  return true;
}

std::vector<std::string> TRegistryHive::SubKeys(std::string_view path) const {
  std::vector<std::string> names;
  const std::string below = std::string(path) + '\\';
  // Starts behind the key itself; the first path that is not below it ends the run.
  for (auto it = fKeys.upper_bound(path); it != fKeys.end(); ++it) {
    if (!StartsWithFolded(it->first, below)) break;
    // Folding keeps lengths, so cutting by the size of `below` fits even when `path` is spelled in
    // another case.
    const auto rest = std::string_view(it->second.Name).substr(below.size());
    // Deeper keys are passed over without losing a name, since CreateKey gave their ancestors
    // entries too.
    if (rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
  }
  return names;
}

const TRegValue* TRegistryHive::Find(std::string_view path, std::string_view name) const {
  const auto key = fKeys.find(path);
  if (key == fKeys.end()) return nullptr;
  const auto value = key->second.Values.find(name);
  // The pointer leads into the map: a later Set of this value changes what it shows, and deleting
  // the value or its key ends it.
  return value == key->second.Values.end() ? nullptr : &value->second;
}

bool TRegistryHive::Set(std::string_view path, std::string_view name, TRegValue value) {
  if (!CreateKey(path)) return false;
  // CreateKey has just succeeded, so the key is there to be found.
  auto& values = fKeys.find(path)->second.Values;
  const auto existing = values.find(name);
  if (existing != values.end()) {
    // Replaces the data but not the map's key, so the name keeps its first spelling.
    existing->second = std::move(value);
  } else {
    values.emplace(std::string(name), std::move(value));
  }
  return true;
}

bool TRegistryHive::DeleteValue(std::string_view path, std::string_view name) {
  const auto key = fKeys.find(path);
  if (key == fKeys.end()) return false;
  const auto value = key->second.Values.find(name);
  if (value == key->second.Values.end()) return false;
  key->second.Values.erase(value);
  return true;
}

std::string TRegistryHive::Serialize() const {
  std::string out =
      "; Norvane settings: the keys of the current user, each followed by its values.\n"
      "; \"name\"=dword:<number> is a 32-bit integer, \"name\"=\"text\" a text"
      " (escapes \\\\ \\\" \\t \\n \\r \\xNN).\n";
  // Map order puts a key before its subkeys and makes equal contents give equal text, apart from
  // spelling. A key without values still gets its header.
  for (const auto& [folded, key] : fKeys) {
    out += "\n[";
    out += kRoot;
    out += '\\';
    out += key.Name;
    out += "]\n";
    for (const auto& [name, value] : key.Values) {
      AppendQuoted(out, name);
      out += '=';
      switch (value.Type) {
        case TRegType::Dword:
          out += "dword:" + std::to_string(value.Integer);
          break;
        case TRegType::Sz:
          AppendQuoted(out, value.Text);
          break;
        case TRegType::Other:
          out += value.Text;
          break;
      }
      out += '\n';
    }
  }
  return out;
}

TRegistryHive TRegistryHive::Parse(std::string_view text, int* skipped) {
  TRegistryHive hive;
  int unreadable = 0;
  std::optional<std::string> current;  // the key that value lines belong to
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const auto line = Trim(text.substr(0, end));
    // A last line without a newline uses up the rest, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto path =
          line.back() == ']' ? ReadHeader(line.substr(1, line.size() - 2)) : std::nullopt;
      // Forgets the previous key before the new header is judged; otherwise values under an
      // unreadable header would go into the key above it.
      current.reset();
      if (path && hive.CreateKey(*path)) {
        current = std::string(*path);
      } else {
        ++unreadable;
      }
      continue;
    }
    auto rest = line;
    auto name = ReadQuoted(rest);
    rest = Trim(rest);
    std::optional<TRegValue> value;
    if (name && current && !rest.empty() && rest[0] == '=') value = ReadData(Trim(rest.substr(1)));
    if (value) {
      // A name that appears twice under a key ends with the later data, and a repeated header adds
      // to the same key.
      hive.Set(*current, *name, std::move(*value));
    } else {
      ++unreadable;
    }
  }
  if (skipped) *skipped = unreadable;
  return hive;
}

}  // namespace nv
