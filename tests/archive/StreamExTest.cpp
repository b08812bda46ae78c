#include "archive/StreamEx.h"

#include "ArchiveFixture.h"

namespace {
std::string Text(const TMemoryStreamEx& S) {
  return std::string(reinterpret_cast<const char*>(S.Bytes()), static_cast<std::size_t>(S.Size()));
}
}  // namespace

TEST(StreamEx, MemoryWritesAtThePositionAndGrows) {
  TMemoryStreamEx S;
  S.Write("abcdef", 6);
  S.Seek(4);
  S.Write("XYZ", 3);  // overwrites two bytes, appends one
  EXPECT_EQ(Text(S), "abcdXYZ");
  S.Seek(9);
  S.Write("!", 1);  // a gap past the end is filled with zeros
  EXPECT_EQ(Text(S), std::string("abcdXYZ\0\0!", 10));
  S.Empty();
  EXPECT_EQ(S.Size(), 0u);
  EXPECT_EQ(S.Position(), 0u);
}

TEST(StreamEx, PlainReadTakesWhatThereIsFullReadThrows) {
  TMemoryStreamEx S;
  S.Write("abcde", 5);
  S.Seek(3);
  char Buf[8] = {};
  EXPECT_EQ(S.Read(Buf, 8), 2u);
  EXPECT_EQ(std::string(Buf, 2), "de");
  EXPECT_EQ(S.Read(Buf, 1), 0u);
  S.Seek(100);
  EXPECT_EQ(S.Read(Buf, 1), 0u);
  EXPECT_EQ(S.Remaining(), 0u);
  S.Rewind();
  EXPECT_THROW(S.ReadBuffer(Buf, 6), EStreamReadError);
}

TEST(StreamEx, NumbersAreLittleEndianAndStringsBounded) {
  TMemoryStreamEx S;
  WriteInt32(S, -2);
  WriteUInt16(S, 0x1234);
  WriteDouble(S, 0.5);
  WriteString(S, "key");
  const std::uint8_t Head[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(S.Bytes(), Head, sizeof Head), 0);
  S.Rewind();
  EXPECT_EQ(ReadInt32(S), -2);
  EXPECT_EQ(ReadUInt16(S), 0x1234);
  EXPECT_EQ(ReadDouble(S), 0.5);
  EXPECT_EQ(ReadString(S), "key");
  EXPECT_THROW(ReadInt32(S), EStreamReadError);

  for (std::int32_t Length : {-1, 4, 0x7FFFFFFF}) {  // 4: one more than the bytes left
    SCOPED_TRACE(Length);
    TMemoryStreamEx T;
    WriteInt32(T, Length);
    T.Write("abc", 3);
    T.Rewind();
    EXPECT_THROW(ReadString(T), EStreamReadError);
  }
}

TEST_F(ArchiveTest, FileStreamsCreateWholeAndRefuseNonFiles) {
  WriteFile(Path("f"), Bytes("old contents"));
  {
    TFileStreamEx F;
    ASSERT_TRUE(F.Open(Path("f"), fmCreate));
    EXPECT_EQ(F.Size(), 0u);
    F.Seek(2);
    EXPECT_EQ(F.Write("ab", 2), 2u);
    EXPECT_EQ(ReadFile(Path("f")), Bytes("old contents"));
    EXPECT_TRUE(F.Commit());
  }
  EXPECT_EQ(ReadFile(Path("f")), TBytes({0, 0, 'a', 'b'}));
  TFileStreamEx R;
  ASSERT_TRUE(R.Open(Path("f"), fmOpenRead));
  char Buf[8];
  R.Seek(3);
  EXPECT_EQ(R.Read(Buf, 8), 1u);
  EXPECT_EQ(R.Write("x", 1), 0u);  // read-only
  for (TFileMode Mode : {fmOpenRead, fmCreate}) {
    TFileStreamEx D;
    EXPECT_FALSE(D.Open(FDir.string(), Mode));
    EXPECT_FALSE(D.Open(Path("no/such/file"), Mode));
    EXPECT_FALSE(D.Error().empty());
  }
}
