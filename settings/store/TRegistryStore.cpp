/*
 * Keeps the settings as a hive in memory and a list of changes not yet in the file. Construction
 * fills the hive through ReadFile; each write goes through Record, which applies the change to the
 * hive and queues it. Commit reads the file again, replays the queue over that content and
 * replaces the file, so Apply serves both the hive and the replay.
 */
#include "settings/store/TRegistryStore.h"

#include <cstdio>

namespace nv {

TRegistryStore::TRegistryStore(std::unique_ptr<TSettingsFile> file)
    : fFile(file ? std::move(file) : std::make_unique<TPosixSettingsFile>(DefaultSettingsPath())) {
  std::string bytes;
  bool damaged = false;
  fHive = ReadFile(&fWarning, &bytes, &damaged);
  if (!fWarning.empty()) std::fprintf(stderr, "norvane: %s\n", fWarning.c_str());
}

// An error from Read and lines skipped by the parser both set damaged, but only the second leaves
// text in bytes. Commit tells the two cases apart by that. A missing file sets neither and gives
// an empty hive.
TRegistryHive TRegistryStore::ReadFile(std::string* warning, std::string* bytes, bool* damaged) {
  std::string error;
  auto content = fFile->Read(&error);
  *damaged = !error.empty();
  if (!content) {
    if (*damaged) *warning = error + "; the settings start from their defaults";
    return {};
  }
  *bytes = std::move(*content);
  int skipped = 0;
  auto hive = TRegistryHive::Parse(*bytes, &skipped);
  if (skipped > 0) {
    *damaged = true;
    *warning = "settings file " + fFile->Name() + ": " + std::to_string(skipped) +
               (skipped == 1 ? " line" : " lines") +
               " could not be read and were skipped; the rest is in use";
  }
  return hive;
}

std::optional<int32_t> TRegistryStore::ReadInteger(std::string_view key,
                                                   std::string_view name) const {
  const TRegValue* value = fHive.Find(key, name);
  if (!value || value->Type != TRegType::Dword) return std::nullopt;
  return value->Integer;
}

std::optional<std::string> TRegistryStore::ReadString(std::string_view key,
                                                      std::string_view name) const {
  const TRegValue* value = fHive.Find(key, name);
  // Unlike ReadInteger, an absent value is not a failure here.
  if (!value) return std::string();
  if (value->Type != TRegType::Sz) return std::nullopt;
  return value->Text;
}

bool TRegistryStore::CreateKey(std::string_view key) {
  return Record({TChange::Create, std::string(key), {}, {}});
}

bool TRegistryStore::DeleteKey(std::string_view key) {
  return Record({TChange::Delete, std::string(key), {}, {}});
}

bool TRegistryStore::WriteInteger(std::string_view key, std::string_view name, int32_t value) {
  return Record({TChange::Set, std::string(key), std::string(name), {TRegType::Dword, value, {}}});
}

bool TRegistryStore::WriteString(std::string_view key, std::string_view name,
                                 std::string_view value) {
  return Record(
      {TChange::Set, std::string(key), std::string(name), {TRegType::Sz, 0, std::string(value)}});
}

bool TRegistryStore::Record(TChange change) {
  // A refused path changes neither the hive nor the queue, so a later Commit has nothing to replay
  // for it.
  if (!IsValidKeyPath(change.Key)) return false;
  Apply(fHive, change);
  fPending.push_back(std::move(change));
  return true;
}

void TRegistryStore::Apply(TRegistryHive& hive, const TChange& change) {
  switch (change.What) {
    case TChange::Create:
      hive.CreateKey(change.Key);
      break;
    case TChange::Delete:
      hive.DeleteKey(change.Key);
      break;
    case TChange::Set:
      hive.Set(change.Key, change.Name, change.Value);
      break;
  }
}

bool TRegistryStore::Commit(std::string* error) {
  if (fPending.empty()) return true;
  std::string warning, bytes;
  bool damaged = false;
  TRegistryHive current = ReadFile(&warning, &bytes, &damaged);
  if (damaged && bytes.empty()) {
    current = fHive;  // the file cannot be read now: write what this instance holds
  } else {
    // Order matters: a Delete of a key followed by a Set in it must leave the new value, and the
    // reverse order would lose it.
    for (const auto& change : fPending) Apply(current, change);
  }
  // This must come before Replace, which overwrites the only copy of the unreadable lines.
  if (damaged && !bytes.empty()) fFile->KeepDamaged(bytes);
  if (!fFile->Replace(current.Serialize(), error)) return false;
  // Reached only after the write succeeded; a failure returns earlier with the queue intact, so
  // Commit can be called again. The hive now also holds what other instances wrote.
  fHive = std::move(current);
  fPending.clear();
  return true;
}

}  // namespace nv
