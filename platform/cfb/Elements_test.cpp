// The storage and stream objects: the open rules, the access that the modes give, seeking.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/cfb/CfbFormat.h"
#include "platform/cfb/CompoundFile.h"
#include "platform/cfb/NameOrder.h"
#include "platform/cfb/testing/CfbTesting.h"

namespace nv::cfb {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::CheckTree;
using testing::CreateRoot;
using testing::Names;
using testing::NewStore;
using testing::Numbered;
using testing::OpenRoot;
using testing::ReadAll;
using testing::TRawFile;
using testing::WriteStream;

using testing::kCreate;
using testing::kOpenR;
using testing::kOpenRW;

// ---- modes and sharing ----

TEST(CompoundFile, ElementOpenRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  ASSERT_EQ(WriteStream(root, u"S", Bytes(10, 1)), S_OK);
  // `first` holds S open, and while it does a second open, a replacing create and a destroy are
  // all refused with the same code. A refused open also leaves the out pointer empty.
  StreamPtr first, second;
  ASSERT_EQ(root->OpenStream(u"S", kOpenRW, &first), S_OK);
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &second), STG_E_ACCESSDENIED);
  EXPECT_FALSE(second);
  EXPECT_EQ(root->CreateStream(u"S", kCreate, &second), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
  // Releasing the pointer closes the stream, so the very call that was refused above now succeeds.
  first.reset();
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &second), S_OK);
  second.reset();

  EXPECT_EQ(root->OpenStream(u"MISSING", kOpenR, &second), STG_E_FILENOTFOUND);
  StoragePtr sub;
  EXPECT_EQ(root->OpenStorage(u"S", kOpenR, &sub), STG_E_FILENOTFOUND);  // a stream, not a storage
  // S exists and is closed by now, so these two refusals come from the flags alone: a stream takes
  // neither this share mode nor transactions.
  EXPECT_EQ(root->OpenStream(u"S", STGM_READ | STGM_SHARE_DENY_NONE, &second), STG_E_INVALIDFLAG);
  EXPECT_EQ(root->OpenStream(u"S", kOpenR | STGM_TRANSACTED, &second), STG_E_INVALIDFLAG);

  // STGM_CREATE replaces a stream with an empty one, and a storage with a stream.
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &second), S_OK);
  STATSTG st;
  ASSERT_EQ(second->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.size, 0u);
  second.reset();
  ASSERT_EQ(root->CreateStorage(u"T", kCreate, &sub), S_OK);
  ASSERT_EQ(WriteStream(sub, u"INNER", Bytes(10, 2)), S_OK);
  EXPECT_EQ(root->CreateStream(u"T", kCreate, &second), STG_E_ACCESSDENIED);  // open below
  // With `sub` released nothing below T is open. T still contains INNER, which shows that a
  // storage need not be empty to be replaced.
  sub.reset();
  ASSERT_EQ(root->CreateStream(u"T", kCreate, &second), S_OK);
}

TEST(CompoundFile, AccessFollowsTheModes) {
  auto store = NewStore();
  {
    // The block releases the stream and the root before the store's bytes are taken for the second
    // open.
    StoragePtr root = CreateRoot(store);
    ASSERT_EQ(WriteStream(root, u"S", Bytes(10, 1)), S_OK);
    StreamPtr writeOnly;
    ASSERT_EQ(root->CreateStream(u"W", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, &writeOnly),
              S_OK);
    uint8_t b[4];
    EXPECT_EQ(writeOnly->Read(b, 4, nullptr), STG_E_ACCESSDENIED);
  }
  StoragePtr root = OpenRoot(store->Bytes(), STGM_READ | STGM_SHARE_DENY_WRITE);
  ASSERT_TRUE(root);
  StreamPtr s;
  // S is there and the mode is one that a writable root accepts, so the refusal comes from the
  // root: an element gets no more access than its parent has.
  EXPECT_EQ(root->OpenStream(u"S", kOpenRW, &s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream(u"X", kCreate, &s), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->OpenStream(u"S", kOpenR, &s), S_OK);
  EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
  EXPECT_EQ(s->SetSize(0), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"S"), STG_E_ACCESSDENIED);
  // Commit is not treated as a write: a read-only root accepts it, unlike the calls above.
  EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
}

TEST(CompoundFile, SeekRules) {
  auto store = NewStore();
  StoragePtr root = CreateRoot(store);
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(u"S", kCreate, &s), S_OK);
  ASSERT_EQ(s->Write("abcdef", 6, nullptr), S_OK);
  uint64_t pos = 0;
  // Six bytes were written, so two back from the end is 6 - 2 = 4.
  ASSERT_EQ(s->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 4u);
  // 4 - 5 would lie before the start. The failed seek must not move the position, which the next
  // call checks by moving 0 from the current one.
  EXPECT_EQ(s->Seek(-5, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
  EXPECT_EQ(pos, 4u);
  // The origins are 0, 1 and 2, so 3 names none.
  EXPECT_EQ(s->Seek(0, 3, &pos), STG_E_INVALIDFUNCTION);
  char buf[8];
  uint32_t read = 0;
  // Seeking past the end is allowed. The read there succeeds with a count of 0, so callers learn
  // of the end from the count and not from the result.
  ASSERT_EQ(s->Seek(100, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(s->Read(buf, 8, &read), S_OK);
  EXPECT_EQ(read, 0u);
}

}  // namespace
}  // namespace nv::cfb
