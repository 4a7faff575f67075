// Pages left in the file: read on several threads at once they give the same strings and the
// same damage as read one by one, from a file open for reading (read around the engine) and
// from one open for writing (read through it).
#include "document/io/TStoredPages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/io/DocIoTestSupport.h"
#include "platform/threads/TWorkerPool.h"
#include "storage/structured/TStructuredStorage.h"

namespace nv {
namespace {

using testing::I32;
using testing::Txt;

constexpr int kPages = 120;

struct TPagePlan {
  std::vector<std::string> strings;  // as stored
  bool cut;                          // a further string is cut short by the stream's end
  bool damagedAtOpen;
};

// Every seventh page ends in a string cut short, half of those found so at open; every
// eleventh has a string that cannot be deciphered; the rest are sound, of one to three strings,
// some longer than the mini stream holds.
std::vector<TPagePlan> Plans(const std::function<std::string(std::string_view)>& encipher) {
  std::vector<TPagePlan> plans;
  for (int i = 0; i < kPages; ++i) {
    TPagePlan plan;
    const int strings = 1 + i % 3;
    for (int s = 0; s < strings; ++s) {
      std::string text = "{\\rtf1 page " + std::to_string(i) + " line " + std::to_string(s) + "}";
      if (i % 5 == 0) text += std::string(5000, 'x');
      plan.strings.push_back(i % 11 == 3 && s == 0 ? "not cipher text" : encipher(text));
    }
    plan.cut = i % 7 == 2;
    plan.damagedAtOpen = i % 14 == 2;
    plans.push_back(std::move(plan));
  }
  return plans;
}

int32_t Count(const TPagePlan& plan) {
  return static_cast<int32_t>(plan.strings.size()) + (plan.cut ? 1 : 0);
}

struct TStoredPagesTest : ::testing::Test, testing::TDocIoFixture {
  struct TRead {
    std::vector<std::vector<std::string>> strings;
    std::vector<std::string> damage;  // "where: text", in slot order
  };

  static constexpr size_t kPageStart = 4 + 7 + 8;  // after the caption and the two counts
  std::vector<size_t> sizes;                       // of each DATA stream

  void Save(const std::vector<TPagePlan>& plans) {
    testing::TRawDoc doc;
    sizes.clear();
    for (int i = 0; i < kPages; ++i) {
      const TPagePlan& plan = plans[i];
      std::string bytes = Txt("caption") + I32(0) + I32(Count(plan));
      for (const std::string& s : plan.strings) bytes += Txt(s);
      if (plan.cut) bytes += I32(50) + "only these";
      doc.Stream("PROJECT0/NODE" + std::to_string(i) + "/DATA", bytes);
      sizes.push_back(bytes.size());
    }
    ASSERT_TRUE(doc.Save("doc.nvd"));
  }

  // The pages read one by one (`threads` 0) or on a pool, from the file opened with `mode`.
  TRead ReadPages(const std::vector<TPagePlan>& plans, uint32_t mode, unsigned threads) {
    TRead read;
    StoragePtr root;
    EXPECT_EQ(StgOpenStorage("doc.nvd", mode, &root), S_OK);
    if (!root) return read;
    auto pages = std::make_shared<TStoredPages>(root, encryption, false);
    std::vector<std::string> told;
    pages->SetDamageHandler([&](const std::vector<TDocProblem>& problems) {
      for (const TDocProblem& p : problems) told.push_back(p.where + ": " + p.text);
    });
    const uint32_t project = pages->AddPlace(TStoredPages::kTop, 0);
    for (int i = 0; i < kPages; ++i) {
      const uint32_t slot =
          pages->Add(pages->AddPlace(project, i), kPageStart, sizes[i] - kPageStart,
                     Count(plans[i]), plans[i].damagedAtOpen);
      EXPECT_EQ(pages->StoredBytes(slot), sizes[i] - kPageStart);
    }
    read.strings.resize(kPages);
    if (threads == 0) {
      for (int i = 0; i < kPages; ++i) read.strings[i] = pages->Read(static_cast<uint32_t>(i));
      read.damage = told;
    } else {
      TWorkerPool pool(threads);
      pool.ForEach(kPages, [&](size_t i) {
        read.strings[i] = pages->ReadKeepingDamage(static_cast<uint32_t>(i));
      });
      EXPECT_TRUE(told.empty());
      for (const TStoredPages::TKeptDamage& kept : pages->TakeKeptDamage()) {
        for (const TDocProblem& p : kept.problems) read.damage.push_back(p.where + ": " + p.text);
      }
    }
    return read;
  }

  void ExpectSameEverywhere(const std::vector<TPagePlan>& plans) {
    Save(plans);
    const TRead serial = ReadPages(plans, TStructuredStorage::ModeOpenRead, 0);
    ASSERT_EQ(serial.strings.size(), static_cast<size_t>(kPages));
    EXPECT_FALSE(serial.damage.empty());
    for (const uint32_t mode :
         {TStructuredStorage::ModeOpenRead, uint32_t{STGM_SHARE_EXCLUSIVE | STGM_READWRITE}}) {
      for (const unsigned threads : {0u, 4u}) {
        const TRead read = ReadPages(plans, mode, threads);
        EXPECT_EQ(read.strings, serial.strings) << "mode " << mode << ", " << threads;
        EXPECT_EQ(read.damage, serial.damage) << "mode " << mode << ", " << threads;
      }
    }
  }
};

TEST_F(TStoredPagesTest, ReadSideBySideAsOneByOne) {
  const std::vector<TPagePlan> plans = Plans([](std::string_view s) { return std::string(s); });
  ExpectSameEverywhere(plans);
  const TRead read = ReadPages(plans, TStructuredStorage::ModeOpenRead, 4);
  // What the damage is: a string cut short, told unless the reader found it so already.
  EXPECT_EQ(read.strings[2], plans[2].strings);
  EXPECT_EQ(read.strings[5], plans[5].strings);
  std::vector<std::string> expected;
  for (int i = 0; i < kPages; ++i) {
    if (plans[i].cut && !plans[i].damagedAtOpen) {
      expected.push_back("PROJECT0/NODE" + std::to_string(i) + "/DATA: 1 of " +
                         std::to_string(Count(plans[i])) + " page strings cannot be read");
    }
  }
  EXPECT_EQ(read.damage, expected);
}

TEST_F(TStoredPagesTest, DecipheredSideBySideAsOneByOne) {
  Encrypt("pass phrase");
  const std::vector<TPagePlan> plans = Plans([this](std::string_view s) { return Enc(s); });
  ExpectSameEverywhere(plans);
  const TRead read = ReadPages(plans, TStructuredStorage::ModeOpenRead, 4);
  EXPECT_EQ(read.strings[1][1], "{\\rtf1 page 1 line 1}");
  EXPECT_EQ(read.strings[3][0], "");  // could not be deciphered
}

}  // namespace
}  // namespace nv
