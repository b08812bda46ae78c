#include "archive/KestrixDb.h"

#include <filesystem>

#include "ArchiveFixture.h"

using namespace KXLayout;

namespace {
// Two small records: "Alpha" (type 3) at offset 12 and "beta" after it.
TBytes TwoRecords() {
  TKXDataWriter w;
  w.Add("Alpha", 3, 1.5, Bytes("first record"));
  w.Add("beta", 7, 0.0, Bytes("the second one"));
  return Save(w);
}

constexpr std::size_t kFirst = kHeaderSize;  // the first record's header
}  // namespace

TEST_F(ArchiveTest, EmptyArchiveReadsWithEmptyList) {
  TBytes b(kHeaderSize);
  std::memcpy(b.data(), "KXDb", 4);
  Poke<std::int32_t>(b, kTableAt, 12);
  TKXDb& db = Load(b);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(db.RecordCount(), 0);
  EXPECT_EQ(db.RecordKey(0), "[invalid-record-#]");
  EXPECT_EQ(db.RecordType(0), 0);
  EXPECT_EQ(db.IndexOf(""), -1);
}

TEST_F(ArchiveTest, ListsRecordsInTableOrder) {
  TKXDb& db = Load(TwoRecords());
  ASSERT_TRUE(db.Open());
  ASSERT_EQ(db.RecordCount(), 2);
  EXPECT_EQ(db.RecordKey(0), "Alpha");
  EXPECT_EQ(db.RecordKey(1), "beta");
  EXPECT_EQ(db.RecordType(0), 3);
  EXPECT_EQ(db.RecordType(1), 7);
  for (int bad : {-1, 2}) {
    EXPECT_EQ(db.RecordKey(bad), "[invalid-record-#]");
    EXPECT_EQ(db.RecordType(bad), 0);
  }
  EXPECT_EQ(db.Records()[0].Stamp, 1.5);
  EXPECT_EQ(db.Records()[0].InflatedSize, 12);
}

TEST_F(ArchiveTest, LookupFoldsOnlyAsciiLetters) {
  TBytes b = TwoRecords();
  TKXDb& db = Load(b);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(db.IndexOf("ALPHA"), 0);
  EXPECT_EQ(db.IndexOf("BeTa"), 1);
  EXPECT_EQ(db.IndexOf("alph"), -1);
  EXPECT_EQ(db.IndexOf("gamma"), -1);
  EXPECT_TRUE(KXSameKey("ascii-basic.data", "ASCII-Basic.DATA"));
  EXPECT_FALSE(KXSameKey("\xC4", "\xE4"));  // Latin-1 letters stay as they are
  EXPECT_FALSE(KXSameKey("@", "`"));        // neighbours of the letter ranges
  EXPECT_FALSE(KXSameKey("[", "{"));
}

TEST_F(ArchiveTest, FirstOfTwoKeysDifferingInCaseWins) {
  TKXDataWriter w;
  w.Add("key-a", 1, 0, Bytes("one"));
  w.Add("kez-a", 2, 0, Bytes("two"));
  TBytes b = Save(w);
  b[b.size() - 4 - 5 + 2] = 'Y';  // the second key, last in the table, becomes "keY-a"
  TKXDb& db = Load(b);
  ASSERT_TRUE(db.Open());
  EXPECT_EQ(db.RecordKey(1), "keY-a");
  EXPECT_EQ(db.IndexOf("KEY-A"), 0);
  TBytes data;
  ASSERT_TRUE(db.ReadRecordData("KEY-A", data));
  EXPECT_EQ(data, Bytes("one"));
  ASSERT_EQ(db.ReadRecordAt(1, data), krOk);  // still reachable by position
  EXPECT_EQ(data, Bytes("two"));
}

// A wrong magic is refused by every read, whatever follows it: a file of
// zeros is no empty archive, and update mode does not replace it.
TEST_F(ArchiveTest, WrongMagicIsRefused) {
  TBytes foreign = TwoRecords();
  std::memcpy(foreign.data(), "KXDB", 4);
  for (const TBytes& b : {foreign, TBytes(kHeaderSize, 0), TBytes(4096, 0)}) {
    TKXDb& db = Load(b);
    EXPECT_FALSE(db.Reload());
    EXPECT_EQ(db.OpenResult(), krBadMagic);
    TBytes data;
    EXPECT_EQ(db.ReadRecordChecked("beta", data), krBadMagic);
    EXPECT_EQ(db.ReadRecordAt(0, data), krBadMagic);
    db.OpenMode = opUpdate;
    EXPECT_FALSE(db.Reload());
    EXPECT_EQ(ReadFile(Path("a.kxdb")), b);
  }
}

TEST_F(ArchiveTest, ReadRecordAppendsAtThePosition) {
  TKXDb& db = Load(TwoRecords());
  TMemoryStreamEx stream;
  stream.Write("<", 1);
  ASSERT_TRUE(db.ReadRecord("alpha", stream));
  ASSERT_TRUE(db.ReadRecord("BETA", stream));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Bytes()), stream.Size()), "<first recordthe second one");
  EXPECT_FALSE(db.ReadRecord("gamma", stream));
  EXPECT_EQ(stream.Size(), 27u);
}

TEST_F(ArchiveTest, OpenModes) {
  const std::string missing = Path("missing.kxdb");
  TKXDb db;
  db.SetFileName(missing);
  db.OpenMode = opReadOnly;
  EXPECT_FALSE(db.Open());
  EXPECT_FALSE(std::filesystem::exists(missing));

  db.OpenMode = opUpdate;
  ASSERT_TRUE(db.Open());
  TBytes empty(kHeaderSize);
  std::memcpy(empty.data(), "KXDb", 4);
  Poke<std::int32_t>(empty, kTableAt, 12);
  EXPECT_EQ(ReadFile(missing), empty);

  // An existing archive is read, not replaced, in update mode; overwrite empties it.
  WriteFile(missing, TwoRecords());
  ASSERT_TRUE(db.Reload());
  EXPECT_EQ(db.RecordCount(), 2);
  db.OpenMode = opOverwrite;
  ASSERT_TRUE(db.Reload());
  EXPECT_EQ(db.RecordCount(), 0);
  EXPECT_EQ(ReadFile(missing), empty);

  // An unknown mode succeeds without touching anything.
  db.SetFileName(Path("nowhere/x"));
  db.OpenMode = static_cast<TOpenModes>(7);
  EXPECT_TRUE(db.Open());
}

TEST_F(ArchiveTest, OpenKeepsItsResultUntilTheNameChanges) {
  TKXDb& db = Load(TwoRecords());
  ASSERT_TRUE(db.Open());
  std::filesystem::remove(Path("a.kxdb"));
  EXPECT_TRUE(db.Open());     // ready: no file access
  EXPECT_FALSE(db.Reload());  // a fresh look fails
  EXPECT_FALSE(db.Open());
  db.SetFileName(Path("a.kxdb"));
  WriteFile(Path("a.kxdb"), TwoRecords());
  EXPECT_TRUE(db.Open());
}

TEST_F(ArchiveTest, UpdateModeDoesNotReplaceAnUnreadableFile) {
  std::filesystem::create_directory(Path("dir.kxdb"));
  TKXDb db;
  db.SetFileName(Path("dir.kxdb"));
  EXPECT_FALSE(db.Open());
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir.kxdb")));
}

// A writer never replaces a file that a reader holds, and readers go on
// seeing the old file until the new one is complete.
TEST_F(ArchiveTest, ReadersAndWritersExcludeEachOther) {
  TKXDb& db = Load(TwoRecords());
  const TBytes original = ReadFile(Path("a.kxdb"));
  {
    TFileStreamEx reader;
    ASSERT_TRUE(reader.Open(Path("a.kxdb"), fmOpenRead));
    TFileStreamEx writer;
    ASSERT_TRUE(writer.Open(Path("a.kxdb"), fmCreate));
    EXPECT_EQ(writer.Write("x", 1), 1u);
    EXPECT_FALSE(writer.Commit());
    TKXDb other;
    other.SetFileName(Path("a.kxdb"));
    other.OpenMode = opOverwrite;
    EXPECT_FALSE(other.Open());
    EXPECT_EQ(ReadFile(Path("a.kxdb")), original);
    TBytes data;
    EXPECT_TRUE(db.ReadRecordData("beta", data));  // other readers are welcome
  }
  TFileStreamEx writer;
  ASSERT_TRUE(writer.Open(Path("a.kxdb"), fmCreate));
  EXPECT_EQ(writer.Write("KXDb", 4), 4u);
  TBytes data;
  EXPECT_TRUE(db.ReadRecordData("beta", data));                                // the old file, whole
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 2);  // the old file and the new one
  writer.Close();
  EXPECT_EQ(ReadFile(Path("a.kxdb")), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), {}), 1);  // closed uncommitted: nothing left
}

// Each kind of damage, made to the two-record archive, fails with its reason
// and leaves the caller's buffer alone.
TEST_F(ArchiveTest, DamagedArchivesFailCleanly) {
  const TBytes good = TwoRecords();
  const auto packed0 = static_cast<std::size_t>(Peek<std::int32_t>(good, kFirst + kPackedAt));
  const std::size_t data0 = kFirst + kRecordHeaderSize;
  const auto table = static_cast<std::size_t>(Peek<std::int32_t>(good, kTableAt));
  struct TDamage {
    const char* Name;
    void (*Apply)(TBytes&, std::size_t, std::size_t, std::size_t);
    TKXReadResult Expected;
  };
  const TDamage kDamage[] = {
      {"short header", [](TBytes& b, std::size_t, std::size_t, std::size_t) { b.resize(11); }, krBadTable},
      {"short key table", [](TBytes& b, std::size_t, std::size_t, std::size_t) { b.pop_back(); }, krBadTable},
      {"negative count", [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kCountAt, -1); },
       krBadTable},
      {"count beyond the file",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kCountAt, 0x7FFFFFFF); },
       krBadTable},
      {"negative table offset",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kTableAt, -8); }, krBadTable},
      {"table offset past the end",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kTableAt, 0x7FFFFFF0); },
       krBadTable},
      {"negative key length", [](TBytes& b, std::size_t, std::size_t, std::size_t t) { Poke<std::int32_t>(b, t, -5); },
       krBadTable},
      {"key length past the end",
       [](TBytes& b, std::size_t, std::size_t, std::size_t t) { Poke<std::int32_t>(b, t, 0x40000000); }, krBadTable},
      {"negative record offset",
       [](TBytes& b, std::size_t, std::size_t, std::size_t t) { Poke<std::int32_t>(b, t + 4 + 5, -44); }, krBadTable},
      {"record header past the end",
       [](TBytes& b, std::size_t, std::size_t, std::size_t t) {
         Poke<std::int32_t>(b, t + 4 + 5, static_cast<std::int32_t>(b.size() - kRecordHeaderSize + 1));
       },
       krBadTable},
      {"packed size past the end",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kPackedAt, 0x7FFFFFFF); },
       krPastEnd},
      {"negative packed size",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kPackedAt, -1); },
       krBadSizes},
      {"packed size cut short",
       [](TBytes& b, std::size_t p, std::size_t, std::size_t) {
         Poke<std::int32_t>(b, kFirst + kPackedAt, static_cast<std::int32_t>(p - 5));
       },
       krBadStream},
      {"broken zlib header", [](TBytes& b, std::size_t, std::size_t d, std::size_t) { b[d] ^= 0x01; }, krBadStream},
      {"broken Adler-32 trailer", [](TBytes& b, std::size_t p, std::size_t d, std::size_t) { b[d + p - 1] ^= 0x80; },
       krBadStream},
      {"inflated size one more",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kInflatedAt, 13); },
       krWrongSize},
      {"inflated size one less",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kInflatedAt, 11); },
       krWrongSize},
      {"inflated size of 2 GB",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) {
         Poke<std::int32_t>(b, kFirst + kInflatedAt, 0x7FFFFFFF);
       },
       krWrongSize},
      {"inflated size of 0",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kInflatedAt, 0); },
       krBadSizes},
      {"negative inflated size",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { Poke<std::int32_t>(b, kFirst + kInflatedAt, -12); },
       krBadSizes},
      {"one checksum byte flipped",
       [](TBytes& b, std::size_t, std::size_t, std::size_t) { b[kFirst + kChecksumAt + 9] ^= 0x10; }, krBadChecksum},
  };
  for (const TDamage& d : kDamage) {
    SCOPED_TRACE(d.Name);
    TBytes b = good;
    d.Apply(b, packed0, data0, table);
    TKXDb& db = Load(b);
    TBytes data = Bytes("untouched");
    EXPECT_EQ(db.ReadRecordChecked("Alpha", data), d.Expected) << KXReadResultText(db.ReadRecordChecked("Alpha", data));
    EXPECT_EQ(data, Bytes("untouched"));
    EXPECT_FALSE(db.ReadRecordData("Alpha", data));
    TMemoryStreamEx stream;
    EXPECT_FALSE(db.ReadRecord("Alpha", stream));
    EXPECT_EQ(stream.Size(), 0u);
    if (d.Expected == krBadTable) {
      EXPECT_FALSE(db.Reload());
      EXPECT_EQ(db.RecordCount(), 0);
    } else {  // damage inside one record spares the others
      ASSERT_TRUE(db.Reload());
      EXPECT_TRUE(db.ReadRecordData("beta", data));
    }
  }
}
