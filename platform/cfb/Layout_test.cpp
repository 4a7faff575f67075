// Checks every structure of the files the engine writes against the format, as a strict reader
// would: every sector accounted for exactly once, chains as long as their streams, tables and
// directory fields as the format fixes them. Random edit sessions are checked after each commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/NameOrder.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

// "<prefix><n>" as an element name (built by appending: GCC 12 warns falsely on "x" + string).
std::u16string Numbered(const char* prefix, int n) {
  std::string name(prefix);
  name += std::to_string(n);
  return Utf8ToUtf16(name);
}

using testing::Bytes;
using testing::ReadAll;
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

// Returns the problems found in a version 3 or 4 file; empty when it is sound.
std::vector<std::string> Problems(const std::vector<uint8_t>& b) {
  // Faults that would leave later steps without usable tables return at once. Others are noted and
  // the check goes on, so one call can report several.
  std::vector<std::string> out;
  auto bad = [&](const std::string& what) { out.push_back(what); };
  // Must come before the first look at a header field, which would otherwise read beyond the
  // buffer.
  if (b.size() < kHeaderSize) {
    bad("no header");
    return out;
  }
  const bool v4 = Get16(b.data() + header::kMajorVersion) == 4;
  // A table entry has 4 bytes, so a sector holds 128 entries in version 3 and 1024 in version 4.
  const uint32_t ss = v4 ? 4096 : 512, per = ss / 4;
  if (b.size() < ss || b.size() % ss != 0) {
    bad("file size " + std::to_string(b.size()) + " is not a whole number of sectors");
    return out;
  }
  const uint8_t* h = b.data();
  // The header fills the first sector-sized block and has no id: a version 3 file of 5120 bytes
  // has 9 sectors, with ids 0 to 8.
  const uint32_t sectors = static_cast<uint32_t>(b.size() / ss - 1);
  if (std::memcmp(h, kSignature, 8) != 0) bad("signature");
  if (Get16(h + header::kMinorVersion) != kMinorVersion) bad("minor version");
  if (Get16(h + header::kMajorVersion) != (v4 ? 4 : 3)) bad("major version");
  if (Get16(h + header::kByteOrder) != kByteOrder) bad("byte order");
  if (Get16(h + header::kSectorShift) != (v4 ? 12 : 9) || Get16(h + header::kMiniSectorShift) != 6)
    bad("shifts");
  // Version 4 pads the header to a whole sector of 4096 bytes, and that padding must be zero.
  for (uint32_t i = kHeaderSize; i < ss; ++i) {
    if (h[i] != 0) {
      bad("header sector not zero after the header");
      break;
    }
  }
  for (uint32_t i = 0x22; i < 0x28; ++i) {
    if (h[i] != 0) bad("reserved header bytes");
  }

  if (Get32(h + header::kTransaction) != 0) bad("transaction signature");
  if (Get32(h + header::kMiniCutoff) != kMiniStreamCutoff) bad("mini stream cutoff");
  // Sector 0 follows the header, hence the 1 added. The id is widened first so that the product
  // cannot wrap at 32 bits. The id is not checked here; callers compare it with `sectors`
  // beforehand.
  auto sector = [&](uint32_t id) { return b.data() + (uint64_t{id} + 1) * ss; };

  // 0 unused, 1 FAT, 2 DIFAT, 3 in a chain.
  std::vector<uint8_t> use(sectors, 0);
  const uint32_t numFat = Get32(h + header::kNumFatSectors);
  const uint32_t numDifat = Get32(h + header::kNumDifatSectors);
  std::vector<uint32_t> fatSectors;
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) {
    const uint32_t v = Get32(h + header::kDifat + 4 * i);
    // The header lists the first FAT sectors in order; the slots it does not need must say free.
    if (i < numFat) {
      fatSectors.push_back(v);
    } else if (v != kFreeSect) {
      bad("header DIFAT entry " + std::to_string(i) + " past the FAT is not free");
    }
  }
  uint32_t d = Get32(h + header::kDifatStart);
  // The count bounds the walk and the mark in `use` stops a chain that comes back to itself.
  for (uint32_t k = 0; k < numDifat; ++k) {
    if (d >= sectors || use[d]) {
      bad("DIFAT chain");
      return out;
    }
    use[d] = 2;
    // The last entry of a DIFAT sector links to the next one, so only 127 of 128 entries in
    // version 3 name FAT sectors.
    for (uint32_t i = 0; i + 1 < per; ++i) {
      const uint32_t v = Get32(sector(d) + 4 * i);
      if (fatSectors.size() < numFat) {
        fatSectors.push_back(v);
      } else if (v != kFreeSect) {
        bad("DIFAT entry past the FAT is not free");
      }
    }
    d = Get32(sector(d) + 4 * (per - 1));
  }
  // After the counted sectors the link must be the end mark. With a count of 0 this tests the
  // start field of the header itself.
  if (d != kEndOfChain && !(numDifat == 0 && d == kEndOfChain)) bad("DIFAT chain does not end");
  // A FAT with missing parts cannot be indexed by sector id, so nothing further can be checked.
  if (fatSectors.size() != numFat) {
    bad("DIFAT lists " + std::to_string(fatSectors.size()) + " of " + std::to_string(numFat) +
        " FAT sectors");
    return out;
  }
  if (uint64_t{numFat} * per < sectors) bad("the FAT does not cover the file");
  std::vector<uint32_t> fat;
  for (uint32_t f : fatSectors) {
    if (f >= sectors || use[f]) {
      bad("FAT sector id");
      return out;
    }
    use[f] = 1;
    // The sectors are joined in listed order, which makes fat[id] the entry of sector id.
    for (uint32_t i = 0; i < per; ++i) fat.push_back(Get32(sector(f) + 4 * i));
  }
  // Compares the table with the marks made so far, which at this point cover only FAT and DIFAT
  // sectors. A table sector must carry its special value, and no other sector may carry one.
  for (uint32_t id = 0; id < fat.size(); ++id) {
    const uint32_t v = fat[id];
    if (id >= sectors) {
      if (v != kFreeSect) bad("FAT entry past the end of the file is not free");
      continue;
    }
    if (use[id] == 1 && v != kFatSect)
      bad("FAT sector " + std::to_string(id) + " not marked FATSECT");
    if (use[id] == 2 && v != kDifSect)
      bad("DIFAT sector " + std::to_string(id) + " not marked DIFSECT");
    if (use[id] == 0 && (v == kFatSect || v == kDifSect)) bad("stray FATSECT or DIFSECT mark");
  }

  // A chain of exactly `count` sectors that ends there.
  auto chain = [&](uint32_t start, uint64_t count, const std::string& what) {
    std::vector<uint32_t> ids;
    uint32_t id = start;
    // A count of 0 skips the loop, so an empty chain passes only if its start is the end mark.
    // Marks are shared by all chains, so a sector used by two of them is reported at the second.
    for (uint64_t n = 0; n < count; ++n) {
      if (id >= sectors || use[id]) {
        bad(what + ": chain broken or shared at link " + std::to_string(n));
        return ids;
      }
      use[id] = 3;
      ids.push_back(id);
      id = fat[id];
    }
    if (id != kEndOfChain) bad(what + ": chain does not end at its length");
    return ids;
  };

  std::vector<uint32_t> dirChain;
  {
    uint32_t id = Get32(h + header::kDirStart);
    // The header of a version 3 file gives no length for the directory, so this chain is followed
    // to its end mark. A cycle meets a sector already marked and returns.
    while (id != kEndOfChain) {
      if (id >= sectors || use[id]) {
        bad("directory chain");
        return out;
      }
      use[id] = 3;
      dirChain.push_back(id);
      id = fat[id];
    }
  }
  // Version 3 requires 0 in this field whatever the length of the directory; version 4 requires
  // the true count.
  if (Get32(h + header::kNumDirSectors) != (v4 ? dirChain.size() : 0))
    bad("directory sector count");
  std::vector<uint8_t> dir;
  // Joined into one buffer, the entries can be found by index even though their sectors may lie
  // apart in the file.
  for (uint32_t s : dirChain) dir.insert(dir.end(), sector(s), sector(s) + ss);
  const size_t entries = dir.size() / kDirEntrySize;
  if (entries == 0) {
    bad("no directory");
    return out;
  }
  auto entry = [&](uint32_t i) { return dir.data() + size_t{i} * kDirEntrySize; };

  const uint32_t numMiniFat = Get32(h + header::kNumMiniFatSectors);
  // Without a mini FAT the end mark is passed in place of the header's start field, which the next
  // check tests by itself. One wrong field thus gives one report.
  const auto miniFatChain =
      chain(numMiniFat ? Get32(h + header::kMiniFatStart) : kEndOfChain, numMiniFat, "mini FAT");
  if (numMiniFat == 0 && Get32(h + header::kMiniFatStart) != kEndOfChain)
    bad("empty mini FAT does not start at ENDOFCHAIN");
  std::vector<uint32_t> miniFat;
  for (uint32_t s : miniFatChain) {
    for (uint32_t i = 0; i < per; ++i) miniFat.push_back(Get32(sector(s) + 4 * i));
  }

  const uint8_t* root = entry(0);
  if (root[dirent::kType] != kTypeRoot) bad("entry 0 is not the root");
  if (root[dirent::kColor] != kBlack) bad("root entry is not black");
  const uint64_t miniSize = Get64(root + dirent::kSize);
  const uint32_t miniStart = Get32(root + dirent::kStart);
  if (miniSize == 0 && miniStart != kEndOfChain)
    bad("empty mini stream does not start at ENDOFCHAIN");
  // Rounds up to whole sectors: a mini stream of 1024 bytes takes 2 sectors of 512, and one of
  // 1088 takes 3.
  chain(miniSize ? miniStart : kEndOfChain, (miniSize + ss - 1) / ss, "mini stream");
  const uint64_t miniCount = miniSize / kMiniSectorSize;
  // The table may be longer than the mini stream, because it grows by whole sectors. The last
  // checks require its spare entries to be free.
  if (miniFat.size() < miniCount) bad("mini FAT shorter than the mini stream");
  std::vector<uint8_t> miniUse(miniFat.size(), 0);

  std::vector<uint8_t> reached(entries, 0);
  // No tree links to the root entry, so it counts as reached from the start, and a link back to it
  // is then reported as a fault.
  reached[0] = 1;
  // Walks one storage's tree: order, colours, black height; returns the black height.
  std::function<int(uint32_t, const std::u16string*, const std::u16string*, bool)> tree;
  auto nameOf = [&](uint32_t i) {
    std::u16string n;
    const uint8_t* p = entry(i);
    const uint16_t len = Get16(p + dirent::kNameLength);
    // The length counts bytes and includes the closing zero: "BIG" has 8, so k takes 0, 2 and 4.
    // The limit of 62 keeps a wrong length from running out of the 64-byte name field.
    for (uint16_t k = 0; k + 2 < len && k < 62; k += 2) n.push_back(Get16(p + k));
    return n;
  };
  // Declared before `tree` is filled in because the two call each other: a storage found in a tree
  // starts a walk of its own children.
  std::function<void(uint32_t)> storage;
  tree = [&](uint32_t id, const std::u16string* lo, const std::u16string* hi,
             bool parentRed) -> int {
    // A missing child counts as a black leaf, so an empty tree has black height 1.
    if (id == kNoStream) return 1;
    // An entry may be reached by one link only. This also ends the recursion when links form a
    // cycle.
    if (id >= entries || reached[id]) {
      bad("tree link " + std::to_string(id));
      return 0;
    }
    reached[id] = 1;
    const uint8_t* p = entry(id);
    const std::u16string name = nameOf(id);
    const uint16_t len = Get16(p + dirent::kNameLength);
    // For "BIG" the field must be 2 * (3 + 1) = 8, with a zero unit at byte 6.
    if (name.empty() || len != 2 * (name.size() + 1) || Get16(p + 2 * name.size()) != 0)
      bad("name length field");
    // The rest of the 32 units must be zero, so that nothing of an older, longer name stays
    // behind.
    for (size_t k = name.size() + 1; k < 32; ++k) {
      if (Get16(p + 2 * k) != 0) bad("bytes after the name are not zero");
    }
    // The limits come from all ancestors and not just the parent, so a name in the wrong half of a
    // tree is found however deep it lies. An equal name fails too, which rules out duplicates in
    // one storage.
    if (lo && CompareNames(*lo, name) >= 0) bad("tree order");
    if (hi && CompareNames(name, *hi) >= 0) bad("tree order");
    const bool red = p[dirent::kColor] == kRed;
    if (p[dirent::kColor] > 1) bad("colour value");
    if (red && parentRed) bad("red child of a red node");
    // This name becomes the upper limit for the left side and the lower limit for the right side.
    const int l = tree(Get32(p + dirent::kLeft), lo, &name, red);
    const int r = tree(Get32(p + dirent::kRight), &name, hi, red);
    if (l != r) bad("black heights differ below " + Utf16ToUtf8(name));
    const uint8_t type = p[dirent::kType];
    const uint64_t size = Get64(p + dirent::kSize);
    const uint32_t start = Get32(p + dirent::kStart);
    if (type == kTypeStorage) {
      if (start != 0 || size != 0) bad("storage with a start or size");
      // The children form a separate tree without limits from this one, since names need to be
      // ordered only among siblings.
      storage(id);
    } else if (type == kTypeStream) {
      if (Get32(p + dirent::kChild) != kNoStream) bad("stream with a child");
      if (!v4 && size > 0xFFFFFFFFull) bad("stream size over 32 bits in a version 3 file");
      if (Get64(p + dirent::kCreated) != 0 || Get64(p + dirent::kModified) != 0)
        bad("stream with times");
      // Three places for the bytes: none at all for size 0, the mini stream below the cutoff,
      // regular sectors from the cutoff on. A stream of 4096 bytes thus already has a regular
      // chain, of 8 sectors in version 3.
      if (size == 0) {
        if (start != kEndOfChain) bad("empty stream does not start at ENDOFCHAIN");
      } else if (size < kMiniStreamCutoff) {
        uint32_t m = start;
        // Rounds up to mini sectors of 64 bytes: 100 bytes take 2.
        for (uint64_t n = 0; n < (size + 63) / 64; ++n) {
          // The id must lie both inside the mini stream and inside its table, and `miniUse` finds
          // a mini sector shared by two streams.
          if (m >= miniCount || m >= miniFat.size() || miniUse[m]) {
            bad("mini chain of " + Utf16ToUtf8(name));
            break;
          }
          miniUse[m] = 1;
          m = miniFat[m];
        }
        if (m != kEndOfChain)
          bad("mini chain of " + Utf16ToUtf8(name) + " does not end at its length");
      } else {
        chain(start, (size + ss - 1) / ss, Utf16ToUtf8(name));
      }
    } else {
      bad("entry type " + std::to_string(type) + " in a tree");
    }
    // Only black nodes add to the height. The caller compares this number with that of the other
    // side.
    return l + (red ? 0 : 1);
  };
  // The top node of a tree is treated as having a black parent, so its own colour may be either.
  storage = [&](uint32_t id) { tree(Get32(entry(id) + dirent::kChild), nullptr, nullptr, false); };
  storage(0);

  for (uint32_t i = 0; i < entries; ++i) {
    // Entries that no tree reached must be blank: zero bytes apart from the three links, which
    // must hold the mark for no entry, since 0 would name the root.
    if (reached[i]) continue;
    const uint8_t* p = entry(i);
    bool zero = true;
    for (uint32_t k = 0; k < kDirEntrySize; ++k) {
      const bool link = k >= dirent::kLeft && k < dirent::kClsid;
      if (!link && p[k] != 0) zero = false;
    }
    if (!zero || Get32(p + dirent::kLeft) != kNoStream || Get32(p + dirent::kRight) != kNoStream ||
        Get32(p + dirent::kChild) != kNoStream) {
      bad("unused directory entry " + std::to_string(i) + " is not blank");
    }
  }
  // Runs after all streams were walked, because only then does a missing mark mean that nothing
  // uses the mini sector.
  for (uint32_t m = 0; m < miniFat.size(); ++m) {
    if (!miniUse[m] && miniFat[m] != kFreeSect)
      bad("mini sector " + std::to_string(m) + " neither used nor free");
  }
  // Finds leaked sectors: ones the FAT calls taken although no table, directory or stream claimed
  // them.
  for (uint32_t id = 0; id < sectors; ++id) {
    if (use[id] == 0 && fat[id] != kFreeSect)
      bad("sector " + std::to_string(id) + " neither used nor free");
  }
  return out;
}

std::string Report(const std::vector<std::string>& problems) {
  std::string s;
  // Ten lines are enough to see the fault; one broken chain can bring a long tail of reports after
  // it.
  for (size_t i = 0; i < problems.size() && i < 10; ++i) s += problems[i] + "\n";
  return s;
}

// A random edit session: streams created, grown, shrunk across the mini-stream cutoff, replaced
// and destroyed in nested storages, the file committed and reopened for writing between rounds.
TEST(Layout, EveryCommittedStateIsSoundAndReadsBackAsModelled) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    const bool v4 = seed > 6;  // sessions on a version 4 file written by hand
    // The seed fixes the whole sequence of edits, so a failing session can be run again from the
    // number in the trace.
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    // The values lie on and around the edges that matter: nothing, one mini sector of 64, and
    // 4096, where a stream moves between the mini stream and regular sectors.
    const std::vector<uint32_t> sizes = {0, 1, 64, 100, 4095, 4096, 4097, 5000, 20000, 70000};
    std::map<std::u16string, std::vector<uint8_t>> model;  // "S/name" or "name"
    auto store = testing::NewStore();
    if (v4) {
      // This file already holds two streams, so the model has to start with their contents or the
      // count at the end would not match.
      store = std::make_shared<TMemoryByteStore>(testing::Version4File());
      model[u"SMALL"] = Bytes(100, 1);
      model[u"BIGGER"] = Bytes(5000, 2);
    } else {
      StoragePtr root;
      ASSERT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
    }
    for (int round = 0; round < 12; ++round) {
      SCOPED_TRACE(round);
      {
        StoragePtr root;
        ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
        StoragePtr sub;
        // The first round creates the storage S; later rounds must find it again in the committed
        // file.
        ASSERT_EQ(round == 0 ? root->CreateStorage(u"S", kCreate, &sub)
                             : root->OpenStorage(u"S", kOpenRW, &sub),
                  S_OK);
        for (int op = 0; op < 12; ++op) {
          const bool inSub = pick(2) == 0;
          const StoragePtr& parent = inSub ? sub : root;
          // Nine names in two storages are few for twelve edits a round, so streams are soon
          // replaced, resized and removed as well as created.
          const std::u16string name = Numbered("N", pick(9));
          std::u16string key = inSub ? std::u16string(u"S/") : std::u16string();
          key.append(name);
          auto it = model.find(key);
          const uint32_t what = pick(4);
          // An element the model does not know can only be created. For a known one, choice 0
          // replaces the contents, 1 removes it, 2 sets its size and 3 writes into it.
          if (what == 0 || it == model.end()) {
            auto data = Bytes(sizes[pick(static_cast<uint32_t>(sizes.size()))],
                              static_cast<uint8_t>(rng()));
            ASSERT_EQ(WriteStream(parent, name, data), S_OK);
            model[key] = data;
          } else if (what == 1) {
            ASSERT_EQ(parent->DestroyElement(name), S_OK);
            model.erase(it);
          } else {
            StreamPtr s;
            ASSERT_EQ(parent->OpenStream(name, kOpenRW, &s), S_OK);
            const uint32_t size = sizes[pick(static_cast<uint32_t>(sizes.size()))];
            std::vector<uint8_t>& data = it->second;
            if (what == 2) {
              ASSERT_EQ(s->SetSize(size), S_OK);
              // Bytes gained by growing are expected to read as zeros, also when the stream grows
              // into space that held other data.
              data.resize(size, 0);
            } else {
              auto more = Bytes(size, static_cast<uint8_t>(rng()));
              // The position lies inside the old data. With 100 bytes, position 40 and 5000 new
              // bytes the stream ends at 5040; a write that stops earlier must leave the old tail
              // in place.
              const uint32_t at = data.empty() ? 0 : pick(static_cast<uint32_t>(data.size()));
              ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
              uint32_t written = 0;
              ASSERT_EQ(s->Write(more.data(), size, &written), S_OK);
              if (data.size() < at + size) data.resize(at + size);
              std::copy(more.begin(), more.end(), data.begin() + at);
            }
          }
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
      }
      // By now the scope above has released the root, the storage and the streams, so the check
      // sees the file as it is left.
      const auto problems = Problems(store->Bytes());
      ASSERT_TRUE(problems.empty()) << Report(problems);
      StoragePtr root;
      // Opened on a copy of the bytes, so the read back depends on nothing that the writing
      // session kept in memory.
      ASSERT_EQ(
          StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(store->Bytes()), kOpenR, &root),
          S_OK);
      StoragePtr sub;
      ASSERT_EQ(root->OpenStorage(u"S", kOpenR, &sub), S_OK);
      std::vector<STATSTG> rootKids, subKids;
      ASSERT_EQ(root->EnumElements(&rootKids), S_OK);
      ASSERT_EQ(sub->EnumElements(&subKids), S_OK);
      size_t found = 0;
      for (const auto& [key, data] : model) {
        const bool inSub = key.rfind(u"S/", 0) == 0;
        HRESULT hr;
        // The key without its two characters "S/" is the name inside the storage.
        EXPECT_EQ(ReadAll(inSub ? sub : root, inSub ? key.substr(2) : key, &hr), data);
        EXPECT_EQ(hr, S_OK);
        ++found;
      }
      // The root also lists S itself, hence the 1 taken off. Equal counts show that no removed or
      // unknown element is left in the file.
      EXPECT_EQ(rootKids.size() - 1 + subKids.size(), found);
    }
  }
}

// Files of the shapes that stress the tables: no streams at all, only mini streams, many FAT
// sectors listed beyond the header's 109 entries, and a directory of several sectors.
TEST(Layout, WrittenFilesOfEveryShapeAreSound) {
  struct Case {
    const char* what;
    std::function<void(const StoragePtr&)> fill;
  };
  const Case cases[] = {
      {"empty", [](const StoragePtr&) {}},
      {"one empty stream", [](const StoragePtr& r) { ASSERT_EQ(WriteStream(r, u"E", {}), S_OK); }},
      {"mini streams only",
       [](const StoragePtr& r) {
         // Sizes run from 0 to 1950, all below the cutoff, so the regular sectors hold only
         // tables, the directory and the mini stream.
         for (int i = 0; i < 40; ++i)
           ASSERT_EQ(WriteStream(r, Numbered("m", i), Bytes(i * 50, 1)), S_OK);
       }},
      {"exactly the cutoff",
       [](const StoragePtr& r) { ASSERT_EQ(WriteStream(r, u"C", Bytes(4096, 2)), S_OK); }},
      {"beyond 109 FAT sectors",
       [](const StoragePtr& r) {
         // 16 MiB are 32768 sectors of 512 bytes, which need at least 256 FAT sectors of 128
         // entries.
         ASSERT_EQ(WriteStream(r, u"BIG", Bytes(16 * 1024 * 1024, 3)), S_OK);
       }},
      {"many storages",
       [](const StoragePtr& r) {
         // With the root these make 101 directory entries, four to a sector, so the directory
         // chain has at least 26 sectors. The first DATA stream is empty.
         for (int i = 0; i < 50; ++i) {
           StoragePtr s;
           ASSERT_EQ(r->CreateStorage(Numbered("st", i), kCreate, &s), S_OK);
           ASSERT_EQ(WriteStream(s, u"DATA", Bytes(i, 4)), S_OK);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = testing::NewStore();
    {
      StoragePtr root;
      ASSERT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
      c.fill(root);
      ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const auto problems = Problems(store->Bytes());
    EXPECT_TRUE(problems.empty()) << Report(problems);
  }
}

// The checker itself: each planted fault in a sound file is reported.
TEST(Layout, CheckerReportsPlantedFaults) {
  auto store = testing::NewStore();
  {
    StoragePtr root;
    ASSERT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(WriteStream(root, Numbered("s", i), Bytes(i * 2000, 1)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  // The file must be sound before it is patched, or a report below would prove nothing about the
  // planted fault.
  ASSERT_TRUE(Problems(store->Bytes()).empty());
  struct Plant {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  const Plant plants[] = {
      {"a leaked sector",
       [](std::vector<uint8_t>& b) {
         // Adds one sector at the end of the file and marks it as a chain of its own. Of 10 blocks
         // the first is the header, so the last sector has id 10 - 2 = 8. No stream refers to it.
         b.resize(b.size() + 512, 0);
         testing::TRawFile{b}.SetFat(static_cast<uint32_t>(b.size() / 512 - 2), kEndOfChain);
       }},
      {"a red child of a red node",
       [](std::vector<uint8_t>& b) {
         testing::TRawFile raw{b};
         // With all five stream entries red, some link in their tree must join two red nodes.
         for (uint32_t i = 1; i < 6; ++i) *raw.At(i, dirent::kColor) = kRed;
       }},
      {"a wrong name length",
       [](std::vector<uint8_t>& b) { Put16(testing::TRawFile{b}.At(1, dirent::kNameLength), 8); }},
      {"a stream size longer than its chain",
       [](std::vector<uint8_t>& b) {
         testing::TRawFile raw{b};
         const int i = raw.Find(u"s4");
         // The 8000 bytes of s4 fill 16 sectors, but 8512 would need 17, so its chain ends one
         // link early.
         Put32(raw.At(static_cast<uint32_t>(i), dirent::kSize), 8000 + 512);
       }},
  };
  for (const auto& p : plants) {
    auto bytes = store->Bytes();
    p.patch(bytes);
    EXPECT_FALSE(Problems(bytes).empty()) << p.what;
  }
}

// ---- the tables of large files ----

// The FAT sectors that the header and the DIFAT list, in order.
std::vector<uint32_t> ListedFatSectors(const std::vector<uint8_t>& b) {
  // Meant for version 3 files with a sound DIFAT: the sector size is fixed at 512 and links are
  // followed without a check. The damage tests therefore call it before they patch anything.
  const uint32_t numFat = Get32(b.data() + header::kNumFatSectors);
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < kHeaderDifatEntries && out.size() < numFat; ++i)
    out.push_back(Get32(b.data() + header::kDifat + 4 * i));
  for (uint32_t d = Get32(b.data() + header::kDifatStart); out.size() < numFat;) {
    const uint8_t* sector = b.data() + (uint64_t{d} + 1) * 512;
    for (uint32_t i = 0; i < 127 && out.size() < numFat; ++i) out.push_back(Get32(sector + 4 * i));
    d = Get32(sector + 4 * 127);
  }
  return out;
}

// Runs of ids that follow each other by one.
size_t Runs(const std::vector<uint32_t>& ids) {
  size_t runs = 0;
  // Adds 1 at the first id and at each one that does not follow its predecessor: 5, 6, 7, 20, 21
  // gives 2. An empty list gives 0.
  for (size_t i = 0; i < ids.size(); ++i) runs += i == 0 || ids[i] != ids[i - 1] + 1;
  return runs;
}

std::vector<uint8_t> BigStreamFile(size_t bytes) {
  auto store = testing::NewStore();
  StoragePtr root;
  EXPECT_EQ(StgCreateDocfileOnStore(store, kCreate, &root), S_OK);
  EXPECT_EQ(WriteStream(root, u"BIG", Bytes(bytes, 5)), S_OK);
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  return store->Bytes();
}

// A file of one stream of `count` sectors laid out as our earlier writer grew it, and as other
// writers do: after each sector, a DIFAT sector when the FAT outgrew the DIFAT, then a FAT sector
// when the FAT no longer covered the file. Its FAT sectors lie one in every 128 sectors.
std::vector<uint8_t> ScatteredTablesFile(uint32_t count) {
  std::vector<uint32_t> fatSectors, difatSectors, data;
  uint32_t sectors = 0;
  auto grow = [&] {
    // Loops because a table sector takes up an entry itself and may call for another. The
    // directory sector 0 brings in FAT sector 1, which covers ids 0 to 127. Once data takes sector
    // 128 there are 129 sectors, and the next FAT sector lands at 129. The 110th FAT sector no
    // longer fits the header and brings in the first DIFAT sector.
    for (;;) {
      if (fatSectors.size() > kHeaderDifatEntries + 127 * difatSectors.size()) {
        difatSectors.push_back(sectors++);
      } else if (fatSectors.size() * 128 < sectors) {
        fatSectors.push_back(sectors++);
      } else {
        return;
      }
    }
  };
  const uint32_t dir = sectors++;
  grow();
  for (uint32_t i = 0; i < count; ++i) {
    data.push_back(sectors++);
    grow();
  }
  // Whole FAT sectors are filled, so entries for ids beyond the end of the file keep the free mark
  // that the format wants there.
  std::vector<uint32_t> fat(fatSectors.size() * 128, kFreeSect);
  for (uint32_t f : fatSectors) fat[f] = kFatSect;
  for (uint32_t d : difatSectors) fat[d] = kDifSect;
  fat[dir] = kEndOfChain;
  for (size_t i = 0; i < data.size(); ++i)
    fat[data[i]] = i + 1 < data.size() ? data[i + 1] : kEndOfChain;

  // One block more than there are sectors, for the header.
  std::vector<uint8_t> b((uint64_t{sectors} + 1) * 512, 0);
  auto sector = [&](uint32_t id) { return b.data() + (uint64_t{id} + 1) * 512; };
  uint8_t* h = b.data();
  std::memcpy(h, kSignature, 8);
  Put16(h + header::kMinorVersion, kMinorVersion);
  Put16(h + header::kMajorVersion, kMajorVersion3);
  Put16(h + header::kByteOrder, kByteOrder);
  Put16(h + header::kSectorShift, kSectorShift3);
  Put16(h + header::kMiniSectorShift, kMiniSectorShift);
  Put32(h + header::kNumFatSectors, static_cast<uint32_t>(fatSectors.size()));
  Put32(h + header::kDirStart, dir);
  Put32(h + header::kMiniCutoff, kMiniStreamCutoff);
  Put32(h + header::kMiniFatStart, kEndOfChain);
  Put32(h + header::kDifatStart, difatSectors.empty() ? kEndOfChain : difatSectors[0]);
  Put32(h + header::kNumDifatSectors, static_cast<uint32_t>(difatSectors.size()));
  std::vector<uint32_t> listed = fatSectors;
  // Pads the list with free marks to the exact number of slots in the header and the DIFAT
  // sectors. It cannot cut anything off, since `grow` kept the list within that number.
  listed.resize(kHeaderDifatEntries + 127 * difatSectors.size(), kFreeSect);
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) Put32(h + header::kDifat + 4 * i, listed[i]);
  // DIFAT sector j takes the 127 ids after those of the header and of the sectors before it; its
  // last entry links to the next one or ends the chain.
  for (size_t j = 0; j < difatSectors.size(); ++j) {
    for (uint32_t i = 0; i < 127; ++i)
      Put32(sector(difatSectors[j]) + 4 * i, listed[kHeaderDifatEntries + 127 * j + i]);
    Put32(sector(difatSectors[j]) + 4 * 127,
          j + 1 < difatSectors.size() ? difatSectors[j + 1] : kEndOfChain);
  }
  for (size_t i = 0; i < fatSectors.size(); ++i) {
    for (uint32_t k = 0; k < 128; ++k) Put32(sector(fatSectors[i]) + 4 * k, fat[i * 128 + k]);
  }
  auto entry = [&](uint32_t index, const std::u16string& name, uint8_t type, uint32_t child,
                   uint32_t start, uint64_t size) {
    uint8_t* e = sector(dir) + kDirEntrySize * index;
    for (size_t c = 0; c < name.size(); ++c) Put16(e + 2 * c, name[c]);
    Put16(e + dirent::kNameLength, static_cast<uint16_t>(2 * (name.size() + 1)));
    e[dirent::kType] = type;
    e[dirent::kColor] = kBlack;
    Put32(e + dirent::kChild, child);
    Put32(e + dirent::kStart, start);
    Put64(e + dirent::kSize, size);
  };
  // All four entries of the directory sector need this, the two unused ones too. It must run
  // before `entry`, which sets the child link of the root.
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t* e = sector(dir) + kDirEntrySize * i;
    Put32(e + dirent::kLeft, kNoStream);
    Put32(e + dirent::kRight, kNoStream);
    Put32(e + dirent::kChild, kNoStream);
  }
  entry(0, u"Root Entry", kTypeRoot, 1, kEndOfChain, 0);
  // The only child of the root, without siblings and black, so the tree is valid as it stands.
  entry(1, u"BIG", kTypeStream, kNoStream, data[0], uint64_t{count} * 512);
  const auto bytes = Bytes(size_t{count} * 512, 6);
  // The table sectors interrupt the stream, so each piece goes to its own place.
  for (size_t i = 0; i < data.size(); ++i) std::memcpy(sector(data[i]), &bytes[i * 512], 512);
  return b;
}

// A large file that we write keeps its FAT and DIFAT in a few runs, each read with one call, with
// no more spare FAT than it uses.
TEST(Layout, LargeFilesKeepTheirTablesInFewRunsEachReadAtOnce) {
  // 20 MiB are 40960 sectors, whose entries alone fill 320 FAT sectors. That is more than the 109
  // + 127 = 236 which the header and one DIFAT sector can list.
  const size_t size = 20 * 1024 * 1024;
  auto bytes = BigStreamFile(size);
  const auto problems = Problems(bytes);
  ASSERT_TRUE(problems.empty()) << Report(problems);
  const std::vector<uint32_t> fat = ListedFatSectors(bytes);
  const uint64_t sectors = bytes.size() / 512 - 1;
  // Rounds up: the FAT sectors needed to cover every sector of the file, the tables included.
  const uint64_t needed = (sectors + 127) / 128;
  EXPECT_GT(fat.size(), kHeaderDifatEntries + 127);  // a DIFAT chain of several sectors
  EXPECT_LE(fat.size(), 2 * needed);
  EXPECT_LE(Runs(fat), 12u);  // 323 when grown a sector at a time

  auto counting = std::make_shared<testing::TCountingStore>(bytes);
  StoragePtr root;
  ASSERT_EQ(StgOpenStorageOnStore(counting, kOpenR, &root), S_OK);
  // The header, the FAT runs, the DIFAT and the directory.
  EXPECT_LE(counting->reads, static_cast<int64_t>(Runs(fat) + 6));
  // Comes after the check of the counter, because reading the stream adds reads of its own.
  EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(size, 5));
}

// A file whose FAT sectors lie scattered, one in every 128 sectors, is read and written back.
TEST(Layout, ScatteredTablesAreReadAndWrittenBackSound) {
  const uint32_t count = 128 * 140;  // a FAT of 141 sectors: one DIFAT sector
  auto bytes = ScatteredTablesFile(count);
  const auto problems = Problems(bytes);
  ASSERT_TRUE(problems.empty()) << Report(problems);
  // As many runs as sectors means that no two listed FAT sectors are neighbours, which is the
  // layout this test is about.
  ASSERT_EQ(Runs(ListedFatSectors(bytes)), ListedFatSectors(bytes).size());
  auto store = std::make_shared<TMemoryByteStore>(bytes);
  {
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenR, &root), S_OK);
    EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(size_t{count} * 512, 6));
  }
  {
    StoragePtr root;
    ASSERT_EQ(StgOpenStorageOnStore(store, kOpenRW, &root), S_OK);
    // 3 MiB take 6144 new sectors, or 48 FAT sectors' worth of entries, so the commit has to write
    // old scattered tables and new ones together.
    ASSERT_EQ(WriteStream(root, u"MORE", Bytes(3 * 1024 * 1024, 7)), S_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  const auto after = Problems(store->Bytes());
  ASSERT_TRUE(after.empty()) << Report(after);
  StoragePtr root;
  ASSERT_EQ(
      StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(store->Bytes()), kOpenR, &root),
      S_OK);
  // The old stream must have survived the growth of the tables around it.
  EXPECT_EQ(ReadAll(root, u"BIG"), Bytes(size_t{count} * 512, 6));
  EXPECT_EQ(ReadAll(root, u"MORE"), Bytes(3 * 1024 * 1024, 7));
}

// Damaged tables of large files, in runs or scattered, give the result of their damage.
TEST(Layout, DamagedTablesOfLargeFilesGiveTheirResult) {
  struct Case {
    const char* what;
    HRESULT expected;
    std::function<void(std::vector<uint8_t>&)> patch;
    // A file open for reading opens, and reading BIG finds the damage.
    bool foundReadingBig = false;
  };
  // Sets the `i`th FAT sector that the header or the DIFAT lists.
  auto setListed = [](std::vector<uint8_t>& b, size_t i, uint32_t id) {
    // Entry 300 shows the path: less the 109 of the header it is 191, so one link is followed and
    // entry 64 of the second DIFAT sector is set. Byte 508 of a sector is its last entry, the
    // link.
    if (i < kHeaderDifatEntries) {
      Put32(b.data() + header::kDifat + 4 * i, id);
      return;
    }
    uint32_t d = Get32(b.data() + header::kDifatStart);
    for (i -= kHeaderDifatEntries; i >= 127; i -= 127) d = Get32(b.data() + (d + 1) * 512 + 508);
    Put32(b.data() + (uint64_t{d} + 1) * 512 + 4 * i, id);
  };
  const Case cases[] = {
      {"a FAT sector listed twice", STG_E_DOCFILECORRUPT,
       [&](std::vector<uint8_t>& b) {
         // The last entry but one now repeats the id before it, so two parts of the FAT claim one
         // sector.
         const auto fat = ListedFatSectors(b);
         setListed(b, fat.size() - 2, fat[fat.size() - 3]);
       }},
      {"a FAT sector that is also a stream's", STG_E_DOCFILECORRUPT,
       [&](std::vector<uint8_t>& b) {
         TRawFile raw{b};
         // Entry 150 lies in the DIFAT and now names the first sector of BIG. Opened for reading,
         // the file only has that sector marked as a table, and the clash shows when the walk of
         // BIG comes to it.
         setListed(b, 150, Get32(raw.At(static_cast<uint32_t>(raw.Find(u"BIG")), dirent::kStart)));
       },
       true},
      {"a FAT sector beyond any FAT", STG_E_DOCFILECORRUPT,
       [&](std::vector<uint8_t>& b) { setListed(b, 130, 0x00F00000); }},
      {"a DIFAT chain that leaves the file", STG_E_DOCFILECORRUPT,
       [](std::vector<uint8_t>& b) {
         const uint32_t d = Get32(b.data() + header::kDifatStart);
         // Replaces the link of the first DIFAT sector with an id far beyond what the tables of
         // this file could describe.
         Put32(b.data() + (uint64_t{d} + 1) * 512 + 508, 0x00F00000);
       }},
      {"cut inside the tables", NV_E_TRUNCATED,
       [](std::vector<uint8_t>& b) {
         const auto fat = ListedFatSectors(b);
         // Keeps the header and the sectors before the last listed FAT sector, which is itself the
         // first one lost.
         b.resize((uint64_t{fat.back()} + 1) * 512);
       }},
  };
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"in runs", BigStreamFile(20 * 1024 * 1024)},
      {"scattered", ScatteredTablesFile(128 * 260)},  // two DIFAT sectors
  };
  for (const auto& [layout, file] : files) {
    SCOPED_TRACE(layout);
    // The patches above change entries 130 and 150 and a link between DIFAT sectors, so a file
    // with fewer tables would not test them.
    ASSERT_GT(Get32(file.data() + header::kNumDifatSectors), 1u);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // A fresh copy each time, so the faults do not add up.
      auto bytes = file;
      c.patch(bytes);
      for (uint32_t mode : {kOpenR, kOpenRW}) {
        StoragePtr root;
        HRESULT hr = StgOpenStorageOnStore(std::make_shared<TMemoryByteStore>(bytes), mode, &root);
        // Opening for writing must find the damage at once. Opening for reading may succeed in the
        // marked case, and then ReadAll puts the result of the read into `hr` for the comparison
        // below.
        if (c.foundReadingBig && mode == kOpenR) {
          ASSERT_TRUE(root) << std::hex << hr;
          ReadAll(root, u"BIG", &hr);
        } else {
          // A failed open must leave the caller without a storage.
          EXPECT_FALSE(root);
        }
        EXPECT_EQ(hr, c.expected) << std::hex << hr;
      }
    }
  }
}

}  // namespace
}  // namespace nv::cfb
