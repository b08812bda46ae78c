#include "archive/KestrixData.h"

#include <stdexcept>

#include "ArchiveFixture.h"

using namespace KXLayout;

namespace {
const TKXSecureKey kSecure = {
    {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xF1},
    {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78}};
constexpr std::size_t kBig = 4 * 1024 * 1024;
}  // namespace

// Plain and secure records of sizes around the cipher's block, and a 4 MB one,
// all in one archive, read back by key.
TEST_F(ArchiveTest, WriterToReaderRoundTrips) {
  const std::size_t kSizes[] = {1, 7, 8, 9, kBig};
  TKXDataWriter w;
  std::vector<std::pair<std::string, TBytes>> expected;
  for (bool secure : {false, true})
    for (std::size_t n : kSizes) {
      const std::string key = (secure ? "secure-" : "plain-") + std::to_string(n);
      expected.emplace_back(key, Pattern(n, static_cast<std::uint32_t>(n) + secure));
      w.Add(key, static_cast<std::uint16_t>(n & 0xFFFF), static_cast<double>(n) / 4, expected.back().second,
            secure ? &kSecure : nullptr);
    }
  TKXDb& db = Load(Save(w));
  db.SetKey(kSecure.Key);
  ASSERT_TRUE(db.Open());
  ASSERT_EQ(db.RecordCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [key, bytes] = expected[i];
    SCOPED_TRACE(key);
    const TRecordInfo& info = db.Records()[i];
    EXPECT_EQ(info.Key, key);
    EXPECT_EQ(info.InflatedSize, static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(info.RecordType, static_cast<std::int32_t>(bytes.size() & 0xFFFF));
    EXPECT_EQ(info.Stamp, static_cast<double>(bytes.size()) / 4);
    EXPECT_EQ(info.Secure, key.starts_with("secure"));
    TBytes data;
    ASSERT_EQ(db.ReadRecordChecked(key, data), krOk) << KXReadResultText(db.ReadRecordChecked(key, data));
    EXPECT_EQ(data, bytes);
  }
}

TEST_F(ArchiveTest, SecureRecordsNeedTheirKey) {
  TKXDataWriter w;
  const TBytes plain = Pattern(300);
  w.Add("s", 0, 0, plain, &kSecure);
  const TBytes archive = Save(w);
  EXPECT_EQ(Peek<std::uint16_t>(archive, kHeaderSize + kSecureAt), 1);
  EXPECT_EQ(std::memcmp(archive.data() + kHeaderSize + kInitVectorAt, kSecure.InitVector.data(), 8), 0);

  TBytes data;
  TKXDb& db = Load(archive);
  EXPECT_NE(db.ReadRecordChecked("s", data), krOk);  // no key: the stored bytes are no zlib stream
  TXteaKey wrong = kSecure.Key;
  wrong[15] ^= 1;
  db.SetKey(wrong);
  EXPECT_NE(db.ReadRecordChecked("s", data), krOk);
  db.SetKey(kSecure.Key);
  ASSERT_EQ(db.ReadRecordChecked("s", data), krOk);
  EXPECT_EQ(data, plain);
}

// Only the low byte of the secure word marks a record as encrypted.
TEST_F(ArchiveTest, SecureFlagIsTheLowByte) {
  TKXDataWriter w;
  w.Add("p", 0, 0, Bytes("plain text"));
  TBytes archive = Save(w);
  Poke<std::uint16_t>(archive, kHeaderSize + kSecureAt, 0x0100);
  TKXDb& db = Load(archive);
  db.SetKey(kSecure.Key);
  ASSERT_TRUE(db.Open());
  EXPECT_FALSE(db.Records()[0].Secure);
  TBytes data;
  EXPECT_TRUE(db.ReadRecordData("p", data));
}

TEST_F(ArchiveTest, WriterIsDeterministicAndPacksAtBestLevel) {
  auto build = [] {
    TKXDataWriter w;
    w.Add("one", 2, 3.25, Pattern(5000));
    w.Add("two", 0, 0, Pattern(9, 4), &kSecure);
    return Save(w);
  };
  const TBytes a = build();
  EXPECT_EQ(a, build());
  EXPECT_EQ(a[kHeaderSize + kRecordHeaderSize + 1] & 0xC0, 0xC0);  // zlib header: FLEVEL 3, maximum compression
  EXPECT_EQ(Peek<std::int32_t>(a, kCountAt), 2);

  TFileStreamEx probe;
  TKXDataWriter w;
  w.Add("one", 2, 3.25, Pattern(5000));
  w.Add("two", 0, 0, Pattern(9, 4), &kSecure);
  ASSERT_TRUE(w.SaveToFile(Path("f.kxdb")));
  EXPECT_EQ(ReadFile(Path("f.kxdb")), a);
  EXPECT_FALSE(w.SaveToFile(Path("no/such/dir/f.kxdb")));
}

TEST_F(ArchiveTest, WriterRefusesRecordsThatCouldNeverBeRead) {
  TKXDataWriter w;
  w.Add("Mesh", 0, 0, Bytes("x"));
  EXPECT_THROW(w.Add("empty", 0, 0, TBytes{}), std::invalid_argument);
  EXPECT_THROW(w.Add("mESH", 0, 0, Bytes("y")), std::invalid_argument);
  EXPECT_EQ(w.Count(), 1u);
}
