/*
 * Exercises the stream adapter against an empty pointer, a real compound-file stream kept in
 * memory, and a stub that fails. The tests check both channels of an error, the -1 and LastError,
 * and also go through the inherited TStream helpers, which rest on Read, Write, Seek and SetSize.
 */
#include "storage/structured/TDocFileStream.h"

#include <gtest/gtest.h>

#include "platform/cfb/ByteStore.h"

namespace nv {
namespace {

// Hands the root back through the parameter, so the caller's variable keeps the storage open for
// as long as the stream is in use.
StreamPtr NewOleStream(StoragePtr& root) {
  EXPECT_EQ(StgCreateDocfileOnStore(std::make_shared<cfb::TMemoryByteStore>(),
                                    STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &root),
            S_OK);
  StreamPtr s;
  EXPECT_EQ(root->CreateStream(u"S", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &s),
            S_OK);
  return s;
}

// Zeroes the transferred count as well as failing, so the -1 expected from Read and Write can come
// only from the result code, not from the count.
class TFailingStream final : public IStream {
 public:
  HRESULT Read(void*, uint32_t, uint32_t* read) override {
    *read = 0;
    return STG_E_READFAULT;
  }
  HRESULT Write(const void*, uint32_t, uint32_t* written) override {
    *written = 0;
    return STG_E_MEDIUMFULL;
  }
  HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT SetSize(uint64_t) override { return STG_E_MEDIUMFULL; }
  HRESULT Stat(STATSTG*, uint32_t) override { return S_OK; }
  HRESULT Commit(uint32_t) override { return S_OK; }
};

TEST(DocFileStream, EmptyStream) {
  TDocFileStream s(nullptr);
  EXPECT_EQ(s.LastError, "Stream is nil!");
  char b[4];
  EXPECT_EQ(s.Read(b, 4), -1);
  // The text without the exclamation mark shows that CheckStream has replaced the one set by the
  // constructor.
  EXPECT_EQ(s.LastError, "Stream is nil");
  EXPECT_EQ(s.Write(b, 4), -1);
  EXPECT_EQ(s.Seek(0, soFromBeginning), -1);
  s.SetSize(10);
  EXPECT_EQ(s.LastError, "Stream is nil");
  EXPECT_THROW(s.ReadBuffer(b, 4), EReadError);
}

TEST(DocFileStream, PositionSizeAndSetSize) {
  StoragePtr root;
  TDocFileStream s(NewOleStream(root));
  EXPECT_EQ(s.LastError, "");
  std::vector<uint8_t> data(150, 7);
  s.WriteBuffer(data.data(), 150);
  EXPECT_EQ(s.Seek(100, soFromBeginning), 100);
  EXPECT_EQ(s.Size(), 150);
  EXPECT_EQ(s.Position(), 100);
  EXPECT_EQ(s.Seek(0, soFromEnd), 150);
  EXPECT_EQ(s.Seek(-10, soFromCurrent), 140);
  s.SetPosition(100);
  s.SetSize(0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 0);
  s.SetSize(50);  // growing leaves the position
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Seek(-1, soFromBeginning), -1);
  EXPECT_EQ(s.LastError, SysErrorMessage(STG_E_INVALIDFUNCTION));
  // A later success must leave no old error text behind; CheckStream clears it before the seek.
  EXPECT_EQ(s.Seek(0, soFromBeginning), 0);
  EXPECT_EQ(s.LastError, "");
}

TEST(DocFileStream, CopyAndWholeBufferTransfers) {
  StoragePtr root;
  TDocFileStream s(NewOleStream(root));
  std::vector<uint8_t> bytes(10000);
  // 31 is odd, so the pattern repeats only after 256 bytes, and a shift by fewer bytes would show
  // in the comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  TMemoryStream source(bytes);
  // With a count of 0 the whole source is copied, hence the 10000.
  EXPECT_EQ(s.CopyFrom(source, 0), 10000);
  TMemoryStream back;
  s.SetPosition(0);
  EXPECT_EQ(back.CopyFrom(s, 10000), 10000);
  EXPECT_EQ(back.Bytes(), bytes);
  std::vector<uint8_t> more(10);
  EXPECT_THROW(s.ReadBuffer(more.data(), 10), EReadError);  // at the end
}

TEST(DocFileStream, PlatformErrorsGiveMinusOneAndTheSystemText) {
  TDocFileStream s(std::make_shared<TFailingStream>());
  char b[4] = {};
  EXPECT_EQ(s.Write(b, 4), -1);
  EXPECT_EQ(s.LastError, "There is insufficient disk space to complete operation.");
  EXPECT_EQ(s.Read(b, 4), -1);
  EXPECT_EQ(s.LastError, SysErrorMessage(STG_E_READFAULT));
  EXPECT_THROW(s.WriteBuffer(b, 4), EWriteError);
  EXPECT_FALSE(s.CheckResult(STG_E_ACCESSDENIED));
  EXPECT_EQ(s.LastError, "Access Denied.");
  // S_FALSE is 1: not negative, so it counts as success.
  EXPECT_TRUE(s.CheckResult(S_FALSE));
}

}  // namespace
}  // namespace nv
