#include "archive/StreamEx.h"

#include "ArchiveFixture.h"

namespace {
std::string Text(const TMemoryStreamEx& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes()), static_cast<std::size_t>(s.Size()));
}
}  // namespace

TEST(StreamEx, MemoryWritesAtThePositionAndGrows) {
  TMemoryStreamEx s;
  s.Write("abcdef", 6);
  s.Seek(4);
  s.Write("XYZ", 3);  // overwrites two bytes, appends one
  EXPECT_EQ(Text(s), "abcdXYZ");
  s.Seek(9);
  s.Write("!", 1);  // a gap past the end is filled with zeros
  EXPECT_EQ(Text(s), std::string("abcdXYZ\0\0!", 10));
  s.Empty();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.Position(), 0u);
}

TEST(StreamEx, PlainReadTakesWhatThereIsFullReadThrows) {
  TMemoryStreamEx s;
  s.Write("abcde", 5);
  s.Seek(3);
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_EQ(s.Read(buf, 1), 0u);
  s.Seek(100);
  EXPECT_EQ(s.Read(buf, 1), 0u);
  EXPECT_EQ(s.Remaining(), 0u);
  s.Rewind();
  EXPECT_THROW(s.ReadBuffer(buf, 6), EStreamReadError);
}

TEST(StreamEx, NumbersAreLittleEndianAndStringsBounded) {
  TMemoryStreamEx s;
  WriteInt32(s, -2);
  WriteUInt16(s, 0x1234);
  WriteDouble(s, 0.5);
  WriteString(s, "key");
  const std::uint8_t head[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12};
  EXPECT_EQ(std::memcmp(s.Bytes(), head, sizeof head), 0);
  s.Rewind();
  EXPECT_EQ(ReadInt32(s), -2);
  EXPECT_EQ(ReadUInt16(s), 0x1234);
  EXPECT_EQ(ReadDouble(s), 0.5);
  EXPECT_EQ(ReadString(s), "key");
  EXPECT_THROW(ReadInt32(s), EStreamReadError);

  for (std::int32_t length : {-1, 4, 0x7FFFFFFF}) {  // 4: one more than the bytes left
    SCOPED_TRACE(length);
    TMemoryStreamEx t;
    WriteInt32(t, length);
    t.Write("abc", 3);
    t.Rewind();
    EXPECT_THROW(ReadString(t), EStreamReadError);
  }
}

TEST_F(ArchiveTest, FileStreamsCreateWholeAndRefuseNonFiles) {
  WriteFile(Path("f"), Bytes("old contents"));
  {
    TFileStreamEx f;
    ASSERT_TRUE(f.Open(Path("f"), fmCreate));
    EXPECT_EQ(f.Size(), 0u);
    f.Seek(2);
    EXPECT_EQ(f.Write("ab", 2), 2u);
    EXPECT_EQ(ReadFile(Path("f")), Bytes("old contents"));
    EXPECT_TRUE(f.Commit());
  }
  EXPECT_EQ(ReadFile(Path("f")), TBytes({0, 0, 'a', 'b'}));
  TFileStreamEx r;
  ASSERT_TRUE(r.Open(Path("f"), fmOpenRead));
  char buf[8];
  r.Seek(3);
  EXPECT_EQ(r.Read(buf, 8), 1u);
  EXPECT_EQ(r.Write("x", 1), 0u);  // read-only
  for (TFileMode mode : {fmOpenRead, fmCreate}) {
    TFileStreamEx d;
    EXPECT_FALSE(d.Open(FDir.string(), mode));
    EXPECT_FALSE(d.Open(Path("no/such/file"), mode));
    EXPECT_FALSE(d.Error().empty());
  }
}
