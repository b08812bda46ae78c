#include "archive/KestrixDb.h"

#include <filesystem>

#include "ArchiveFixture.h"

using namespace KXLayout;

namespace {
// Two small records: "Alpha" (type 3) at offset 12 and "beta" after it.
TBytes TwoRecords() {
  TKXDataWriter W;
  W.Add("Alpha", 3, 1.5, Bytes("first record"));
  W.Add("beta", 7, 0.0, Bytes("the second one"));
  return Save(W);
}

constexpr std::size_t kFirst = kHeaderSize;  // the first record's header
}  // namespace

TEST_F(ArchiveTest, EmptyArchiveReadsWithEmptyList) {
  TBytes B(kHeaderSize);
  std::memcpy(B.data(), "KXDb", 4);
  Poke<std::int32_t>(B, kTableAt, 12);
  TKXDb& Db = Load(B);
  ASSERT_TRUE(Db.Open());
  EXPECT_EQ(Db.RecordCount(), 0);
  EXPECT_EQ(Db.RecordKey(0), "[invalid-record-#]");
  EXPECT_EQ(Db.RecordType(0), 0);
  EXPECT_EQ(Db.IndexOf(""), -1);
}

TEST_F(ArchiveTest, ListsRecordsInTableOrder) {
  TKXDb& Db = Load(TwoRecords());
  ASSERT_TRUE(Db.Open());
  ASSERT_EQ(Db.RecordCount(), 2);
  EXPECT_EQ(Db.RecordKey(0), "Alpha");
  EXPECT_EQ(Db.RecordKey(1), "beta");
  EXPECT_EQ(Db.RecordType(0), 3);
  EXPECT_EQ(Db.RecordType(1), 7);
  for (int Bad : {-1, 2}) {
    EXPECT_EQ(Db.RecordKey(Bad), "[invalid-record-#]");
    EXPECT_EQ(Db.RecordType(Bad), 0);
  }
  EXPECT_EQ(Db.Records()[0].Stamp, 1.5);
  EXPECT_EQ(Db.Records()[0].InflatedSize, 12);
}

TEST_F(ArchiveTest, LookupFoldsOnlyAsciiLetters) {
  TBytes B = TwoRecords();
  TKXDb& Db = Load(B);
  ASSERT_TRUE(Db.Open());
  EXPECT_EQ(Db.IndexOf("ALPHA"), 0);
  EXPECT_EQ(Db.IndexOf("BeTa"), 1);
  EXPECT_EQ(Db.IndexOf("alph"), -1);
  EXPECT_EQ(Db.IndexOf("gamma"), -1);
  EXPECT_TRUE(KXSameKey("ascii-basic.data", "ASCII-Basic.DATA"));
  EXPECT_FALSE(KXSameKey("\xC4", "\xE4"));  // Latin-1 letters stay as they are
  EXPECT_FALSE(KXSameKey("@", "`"));        // neighbours of the letter ranges
  EXPECT_FALSE(KXSameKey("[", "{"));
}

TEST_F(ArchiveTest, FirstOfTwoKeysDifferingInCaseWins) {
  TKXDataWriter W;
  W.Add("key-a", 1, 0, Bytes("one"));
  W.Add("kez-a", 2, 0, Bytes("two"));
  TBytes B = Save(W);
  B[B.size() - 4 - 5 + 2] = 'Y';  // the second key, last in the table, becomes "keY-a"
  TKXDb& Db = Load(B);
  ASSERT_TRUE(Db.Open());
  EXPECT_EQ(Db.RecordKey(1), "keY-a");
  EXPECT_EQ(Db.IndexOf("KEY-A"), 0);
  TBytes Data;
  ASSERT_TRUE(Db.ReadRecordData("KEY-A", Data));
  EXPECT_EQ(Data, Bytes("one"));
  ASSERT_EQ(Db.ReadRecordAt(1, Data), krOk);  // still reachable by position
  EXPECT_EQ(Data, Bytes("two"));
}

// A wrong magic is refused by every read, whatever follows it: a file of
// zeros is no empty archive, and update mode does not replace it.
TEST_F(ArchiveTest, WrongMagicIsRefused) {
  TBytes Foreign = TwoRecords();
  std::memcpy(Foreign.data(), "KXDB", 4);
  for (const TBytes& B : {Foreign, TBytes(kHeaderSize, 0), TBytes(4096, 0)}) {
    TKXDb& Db = Load(B);
    EXPECT_FALSE(Db.Reload());
    EXPECT_EQ(Db.OpenResult(), krBadMagic);
    TBytes Data;
    EXPECT_EQ(Db.ReadRecordChecked("beta", Data), krBadMagic);
    EXPECT_EQ(Db.ReadRecordAt(0, Data), krBadMagic);
    Db.OpenMode = opUpdate;
    EXPECT_FALSE(Db.Reload());
    EXPECT_EQ(ReadFile(Path("a.kxdb")), B);
  }
}

TEST_F(ArchiveTest, ReadRecordAppendsAtThePosition) {
  TKXDb& Db = Load(TwoRecords());
  TMemoryStreamEx Stream;
  Stream.Write("<", 1);
  ASSERT_TRUE(Db.ReadRecord("alpha", Stream));
  ASSERT_TRUE(Db.ReadRecord("BETA", Stream));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Stream.Bytes()), Stream.Size()), "<first recordthe second one");
  EXPECT_FALSE(Db.ReadRecord("gamma", Stream));
  EXPECT_EQ(Stream.Size(), 27u);
}

TEST_F(ArchiveTest, OpenModes) {
  const std::string Missing = Path("missing.kxdb");
  TKXDb Db;
  Db.SetFileName(Missing);
  Db.OpenMode = opReadOnly;
  EXPECT_FALSE(Db.Open());
  EXPECT_FALSE(std::filesystem::exists(Missing));

  Db.OpenMode = opUpdate;
  ASSERT_TRUE(Db.Open());
  TBytes Empty(kHeaderSize);
  std::memcpy(Empty.data(), "KXDb", 4);
  Poke<std::int32_t>(Empty, kTableAt, 12);
  EXPECT_EQ(ReadFile(Missing), Empty);

  // An existing archive is read, not replaced, in update mode; overwrite empties it.
  WriteFile(Missing, TwoRecords());
  ASSERT_TRUE(Db.Reload());
  EXPECT_EQ(Db.RecordCount(), 2);
  Db.OpenMode = opOverwrite;
  ASSERT_TRUE(Db.Reload());
  EXPECT_EQ(Db.RecordCount(), 0);
  EXPECT_EQ(ReadFile(Missing), Empty);

  // An unknown mode succeeds without touching anything.
  Db.SetFileName(Path("nowhere/x"));
  Db.OpenMode = static_cast<TOpenModes>(7);
  EXPECT_TRUE(Db.Open());
}

TEST_F(ArchiveTest, OpenKeepsItsResultUntilTheNameChanges) {
  TKXDb& Db = Load(TwoRecords());
  ASSERT_TRUE(Db.Open());
  std::filesystem::remove(Path("a.kxdb"));
  EXPECT_TRUE(Db.Open());     // ready: no file access
  EXPECT_FALSE(Db.Reload());  // a fresh look fails
  EXPECT_FALSE(Db.Open());
  Db.SetFileName(Path("a.kxdb"));
  WriteFile(Path("a.kxdb"), TwoRecords());
  EXPECT_TRUE(Db.Open());
}

TEST_F(ArchiveTest, UpdateModeDoesNotReplaceAnUnreadableFile) {
  std::filesystem::create_directory(Path("dir.kxdb"));
  TKXDb Db;
  Db.SetFileName(Path("dir.kxdb"));
  EXPECT_FALSE(Db.Open());
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir.kxdb")));
}

// A writer never replaces a file that a reader holds, and readers go on
// seeing the old file until the new one is complete.
TEST_F(ArchiveTest, ReadersAndWritersExcludeEachOther) {
  TKXDb& Db = Load(TwoRecords());
  const TBytes Original = ReadFile(Path("a.kxdb"));
  {
    TFileStreamEx Reader;
    ASSERT_TRUE(Reader.Open(Path("a.kxdb"), fmOpenRead));
    TFileStreamEx Writer;
    ASSERT_TRUE(Writer.Open(Path("a.kxdb"), fmCreate));
    EXPECT_EQ(Writer.Write("x", 1), 1u);
    EXPECT_FALSE(Writer.Commit());
    TKXDb Other;
    Other.SetFileName(Path("a.kxdb"));
    Other.OpenMode = opOverwrite;
    EXPECT_FALSE(Other.Open());
    EXPECT_EQ(ReadFile(Path("a.kxdb")), Original);
    TBytes Data;
    EXPECT_TRUE(Db.ReadRecordData("beta", Data));  // other readers are welcome
  }
  TFileStreamEx Writer;
  ASSERT_TRUE(Writer.Open(Path("a.kxdb"), fmCreate));
  EXPECT_EQ(Writer.Write("KXDb", 4), 4u);
  TBytes Data;
  EXPECT_TRUE(Db.ReadRecordData("beta", Data));                                // the old file, whole
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 2);  // the old file and the new one
  Writer.Close();
  EXPECT_EQ(ReadFile(Path("a.kxdb")), Original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);  // closed uncommitted: nothing left
}

// Each kind of damage, made to the two-record archive, fails with its reason
// and leaves the caller's buffer alone.
TEST_F(ArchiveTest, DamagedArchivesFailCleanly) {
  const TBytes Good = TwoRecords();
  const auto Packed0 = static_cast<std::size_t>(Peek<std::int32_t>(Good, kFirst + kPackedAt));
  const std::size_t Data0 = kFirst + kRecordHeaderSize;
  const auto Table = static_cast<std::size_t>(Peek<std::int32_t>(Good, kTableAt));
  struct TDamage {
    const char* Name;
    void (*Apply)(TBytes&, std::size_t, std::size_t, std::size_t);
    TKXReadResult Expected;
  };
  const TDamage kDamage[] = {
      {"short header", [](TBytes& B, std::size_t, std::size_t, std::size_t) { B.resize(11); }, krBadTable},
      {"short key table", [](TBytes& B, std::size_t, std::size_t, std::size_t) { B.pop_back(); }, krBadTable},
      {"negative count", [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kCountAt, -1); },
       krBadTable},
      {"count beyond the file",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kCountAt, 0x7FFFFFFF); },
       krBadTable},
      {"negative table offset",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kTableAt, -8); }, krBadTable},
      {"table offset past the end",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kTableAt, 0x7FFFFFF0); },
       krBadTable},
      {"negative key length", [](TBytes& B, std::size_t, std::size_t, std::size_t T) { Poke<std::int32_t>(B, T, -5); },
       krBadTable},
      {"key length past the end",
       [](TBytes& B, std::size_t, std::size_t, std::size_t T) { Poke<std::int32_t>(B, T, 0x40000000); }, krBadTable},
      {"negative record offset",
       [](TBytes& B, std::size_t, std::size_t, std::size_t T) { Poke<std::int32_t>(B, T + 4 + 5, -44); }, krBadTable},
      {"record header past the end",
       [](TBytes& B, std::size_t, std::size_t, std::size_t T) {
         Poke<std::int32_t>(B, T + 4 + 5, static_cast<std::int32_t>(B.size() - kRecordHeaderSize + 1));
       },
       krBadTable},
      {"packed size past the end",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kPackedAt, 0x7FFFFFFF); },
       krPastEnd},
      {"negative packed size",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kPackedAt, -1); },
       krBadSizes},
      {"packed size cut short",
       [](TBytes& B, std::size_t P, std::size_t, std::size_t) {
         Poke<std::int32_t>(B, kFirst + kPackedAt, static_cast<std::int32_t>(P - 5));
       },
       krBadStream},
      {"broken zlib header", [](TBytes& B, std::size_t, std::size_t D, std::size_t) { B[D] ^= 0x01; }, krBadStream},
      {"broken Adler-32 trailer", [](TBytes& B, std::size_t P, std::size_t D, std::size_t) { B[D + P - 1] ^= 0x80; },
       krBadStream},
      {"inflated size one more",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kInflatedAt, 13); },
       krWrongSize},
      {"inflated size one less",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kInflatedAt, 11); },
       krWrongSize},
      {"inflated size of 2 GB",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) {
         Poke<std::int32_t>(B, kFirst + kInflatedAt, 0x7FFFFFFF);
       },
       krWrongSize},
      {"inflated size of 0",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kInflatedAt, 0); },
       krBadSizes},
      {"negative inflated size",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(B, kFirst + kInflatedAt, -12); },
       krBadSizes},
      {"one checksum byte flipped",
       [](TBytes& B, std::size_t, std::size_t, std::size_t) { B[kFirst + kChecksumAt + 9] ^= 0x10; }, krBadChecksum},
  };
  for (const TDamage& D : kDamage) {
    SCOPED_TRACE(D.Name);
    TBytes B = Good;
    D.Apply(B, Packed0, Data0, Table);
    TKXDb& Db = Load(B);
    TBytes Data = Bytes("untouched");
    EXPECT_EQ(Db.ReadRecordChecked("Alpha", Data), D.Expected) << KXReadResultText(Db.ReadRecordChecked("Alpha", Data));
    EXPECT_EQ(Data, Bytes("untouched"));
    EXPECT_FALSE(Db.ReadRecordData("Alpha", Data));
    TMemoryStreamEx Stream;
    EXPECT_FALSE(Db.ReadRecord("Alpha", Stream));
    EXPECT_EQ(Stream.Size(), 0u);
    if (D.Expected == krBadTable) {
      EXPECT_FALSE(Db.Reload());
      EXPECT_EQ(Db.RecordCount(), 0);
    } else {  // damage inside one record spares the others
      ASSERT_TRUE(Db.Reload());
      EXPECT_TRUE(Db.ReadRecordData("beta", Data));
    }
  }
}
