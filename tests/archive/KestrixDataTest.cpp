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
  TKXDataWriter W;
  std::vector<std::pair<std::string, TBytes>> Expected;
  for (bool Secure : {false, true})
    for (std::size_t N : kSizes) {
      const std::string Key = (Secure ? "secure-" : "plain-") + std::to_string(N);
      Expected.emplace_back(Key, Pattern(N, static_cast<std::uint32_t>(N) + Secure));
      W.Add(Key, static_cast<std::uint16_t>(N & 0xFFFF), static_cast<double>(N) / 4, Expected.back().second,
            Secure ? &kSecure : nullptr);
    }
  TKXDb& Db = Load(Save(W));
  Db.SetKey(kSecure.Key);
  ASSERT_TRUE(Db.Open());
  ASSERT_EQ(Db.RecordCount(), static_cast<int>(Expected.size()));
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    const auto& [Key, Payload] = Expected[I];
    SCOPED_TRACE(Key);
    const TRecordInfo& Info = Db.Records()[I];
    EXPECT_EQ(Info.Key, Key);
    EXPECT_EQ(Info.InflatedSize, static_cast<std::int32_t>(Payload.size()));
    EXPECT_EQ(Info.RecordType, static_cast<std::int32_t>(Payload.size() & 0xFFFF));
    EXPECT_EQ(Info.Stamp, static_cast<double>(Payload.size()) / 4);
    EXPECT_EQ(Info.Secure, Key.starts_with("secure"));
    TBytes Data;
    ASSERT_EQ(Db.ReadRecordChecked(Key, Data), krOk) << KXReadResultText(Db.ReadRecordChecked(Key, Data));
    EXPECT_EQ(Data, Payload);
  }
}

TEST_F(ArchiveTest, SecureRecordsNeedTheirKey) {
  TKXDataWriter W;
  const TBytes Plain = Pattern(300);
  W.Add("s", 0, 0, Plain, &kSecure);
  const TBytes Archive = Save(W);
  EXPECT_EQ(Peek<std::uint16_t>(Archive, kHeaderSize + kSecureAt), 1);
  EXPECT_EQ(std::memcmp(Archive.data() + kHeaderSize + kInitVectorAt, kSecure.InitVector.data(), 8), 0);

  TBytes Data;
  TKXDb& Db = Load(Archive);
  EXPECT_NE(Db.ReadRecordChecked("s", Data), krOk);  // no key: the stored bytes are no zlib stream
  TXteaKey Wrong = kSecure.Key;
  Wrong[15] ^= 1;
  Db.SetKey(Wrong);
  EXPECT_NE(Db.ReadRecordChecked("s", Data), krOk);
  Db.SetKey(kSecure.Key);
  ASSERT_EQ(Db.ReadRecordChecked("s", Data), krOk);
  EXPECT_EQ(Data, Plain);
}

// Only the low byte of the secure word marks a record as encrypted.
TEST_F(ArchiveTest, SecureFlagIsTheLowByte) {
  TKXDataWriter W;
  W.Add("p", 0, 0, Bytes("plain text"));
  TBytes Archive = Save(W);
  Poke<std::uint16_t>(Archive, kHeaderSize + kSecureAt, 0x0100);
  TKXDb& Db = Load(Archive);
  Db.SetKey(kSecure.Key);
  ASSERT_TRUE(Db.Open());
  EXPECT_FALSE(Db.Records()[0].Secure);
  TBytes Data;
  EXPECT_TRUE(Db.ReadRecordData("p", Data));
}

TEST_F(ArchiveTest, WriterIsDeterministicAndPacksAtBestLevel) {
  auto Build = [] {
    TKXDataWriter W;
    W.Add("one", 2, 3.25, Pattern(5000));
    W.Add("two", 0, 0, Pattern(9, 4), &kSecure);
    return Save(W);
  };
  const TBytes A = Build();
  EXPECT_EQ(A, Build());
  EXPECT_EQ(A[kHeaderSize + kRecordHeaderSize + 1] & 0xC0, 0xC0);  // zlib header: FLEVEL 3, maximum compression
  EXPECT_EQ(Peek<std::int32_t>(A, kCountAt), 2);

  TFileStreamEx Probe;
  TKXDataWriter W;
  W.Add("one", 2, 3.25, Pattern(5000));
  W.Add("two", 0, 0, Pattern(9, 4), &kSecure);
  ASSERT_TRUE(W.SaveToFile(Path("f.kxdb")));
  EXPECT_EQ(ReadFile(Path("f.kxdb")), A);
  EXPECT_FALSE(W.SaveToFile(Path("no/such/dir/f.kxdb")));
}

TEST_F(ArchiveTest, WriterRefusesRecordsThatCouldNeverBeRead) {
  TKXDataWriter W;
  W.Add("Mesh", 0, 0, Bytes("x"));
  EXPECT_THROW(W.Add("empty", 0, 0, TBytes{}), std::invalid_argument);
  EXPECT_THROW(W.Add("mESH", 0, 0, Bytes("y")), std::invalid_argument);
  EXPECT_EQ(W.Count(), 1u);
}
