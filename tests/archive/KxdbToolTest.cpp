#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "ArchiveFixture.h"

namespace {
struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

std::string Quote(const std::string& S) {
  std::string Q = "'";
  for (char C : S) {
    if (C == '\'') {
      Q += "'\\''";
    } else {
      Q.push_back(C);
    }
  }
  Q.push_back('\'');
  return Q;
}

const char kKey[] = "000102030405060708090a0b0c0d0e0f";
const char kIv[] = "f0e1d2c3b4a59687";
}  // namespace

class KxdbTool : public ArchiveTest {
protected:
  // Limits: a prefix for the shell, such as "ulimit -f N;". A blocked tool is
  // stopped after a while rather than hanging the suite.
  TRun Run(const std::vector<std::string>& Args, const std::string& Limits = "") {
    std::string Command = Limits + "exec timeout 60 " + Quote(Q9_KXDB);
    // Appended piece by piece: GCC 12 warns falsely on "literal" + std::string&&.
    for (const std::string& A : Args) Command.append(" ").append(Quote(A));
    Command.append(" >")
        .append(Quote(Path("stdout")))
        .append(" 2>")
        .append(Quote(Path("stderr")))
        .append(" </dev/null");
    const int Status = std::system(Command.c_str());
    TRun R;
    EXPECT_TRUE(WIFEXITED(Status)) << Command;  // a signal would mean a crash
    R.Exit = WEXITSTATUS(Status);
    const TBytes Out = ReadFile(Path("stdout")), Err = ReadFile(Path("stderr"));
    R.Out.assign(Out.begin(), Out.end());
    R.Err.assign(Err.begin(), Err.end());
    return R;
  }

  // Three records: plain type 0, plain type 3, and a secure one with a newline in its key.
  std::string PackSample() {
    WriteFile(Path("one"), Bytes("first file"));
    WriteFile(Path("two"), Pattern(3000));
    WriteFile(Path("three"), Bytes("1234567"));
    const std::string Archive = Path("s.kxdb");
    const TRun R = Run({"pack", Archive, "one.txt=" + Path("one"), "--type", "3", "Two=" + Path("two"), "--key", kKey,
                        "--iv", kIv, "th\nree=" + Path("three")});
    EXPECT_EQ(R.Exit, 0) << R.Err;
    return Archive;
  }
};

TEST_F(KxdbTool, ListShowsEveryRecordInTableOrder) {
  const std::string Archive = PackSample();
  TKXDb& Db = FDb;
  Db.SetFileName(Archive);
  ASSERT_TRUE(Db.Reload());
  const auto& R = Db.Records();
  const TRun Listed = Run({"list", Archive});
  EXPECT_EQ(Listed.Exit, 0);
  std::ostringstream Expected;
  Expected << "0 10 " << R[0].PackedSize << " one.txt\n"
           << "3 3000 " << R[1].PackedSize << " Two\n"
           << "3 7 " << R[2].PackedSize << " th\\x0Aree secure\n";
  EXPECT_EQ(Listed.Out, Expected.str());
}

TEST_F(KxdbTool, ExtractWritesTheVerifiedRecord) {
  const std::string Archive = PackSample();
  EXPECT_EQ(Run({"extract", Archive, "TWO", Path("out")}).Exit, 0);
  EXPECT_EQ(ReadFile(Path("out")), Pattern(3000));
  EXPECT_EQ(Run({"extract", "--key", kKey, Archive, "th\nree", Path("out3")}).Exit, 0);
  EXPECT_EQ(ReadFile(Path("out3")), Bytes("1234567"));

  const TRun NoKey = Run({"extract", Archive, "th\nree", Path("out4")});
  EXPECT_EQ(NoKey.Exit, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("out4")));  // nothing written on failure
  const TRun Missing = Run({"extract", Archive, "four", Path("out4")});
  EXPECT_EQ(Missing.Exit, 1);
  EXPECT_NE(Missing.Err.find("no such record"), std::string::npos) << Missing.Err;
}

TEST_F(KxdbTool, VerifyNamesEachDamagedRecord) {
  const std::string Archive = PackSample();
  EXPECT_EQ(Run({"verify", "--key", kKey, Archive}).Exit, 0);
  const TRun NoKey = Run({"verify", Archive});
  EXPECT_EQ(NoKey.Exit, 1);
  EXPECT_EQ(NoKey.Out.find("one.txt"), std::string::npos);
  EXPECT_NE(NoKey.Out.find("th\\x0Aree: "), std::string::npos) << NoKey.Out;

  TBytes B = ReadFile(Archive);
  B[KXLayout::kHeaderSize + KXLayout::kChecksumAt] ^= 1;  // the first record
  WriteFile(Archive, B);
  const TRun Damaged = Run({"verify", "--key", kKey, Archive});
  EXPECT_EQ(Damaged.Exit, 1);
  EXPECT_EQ(Damaged.Out, "one.txt: MD5 checksum mismatch\n3 records, 1 damaged\n");
}

TEST_F(KxdbTool, BadInvocationsAndFilesFailWithAReason) {
  const std::string Archive = PackSample();
  WriteFile(Path("empty"), {});
  WriteFile(Path("short.kxdb"), Bytes("KXDb\x01"));
  WriteFile(Path("zeros"), TBytes(KXLayout::kHeaderSize, 0));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  TBytes Forged = ReadFile(Archive);
  Poke<std::int32_t>(Forged, KXLayout::kCountAt, 0x7FFFFFFF);
  WriteFile(Path("forged.kxdb"), Forged);
  struct TCase {
    std::vector<std::string> Args;
    int Exit;
    const char* Reason;
  };
  const TCase kCases[] = {
      {{}, 2, "no command"},
      {{"frob"}, 2, "unknown command"},
      {{"list"}, 2, "one archive"},
      {{"list", Path("missing")}, 1, "cannot open"},
      {{"list", FDir.string()}, 1, "cannot open"},
      {{"list", Path("short.kxdb")}, 1, "damaged"},
      {{"list", Path("zeros")}, 1, "wrong magic"},
      {{"verify", Path("zeros")}, 1, "wrong magic"},
      {{"list", Path("fifo")}, 1, "not a regular file"},
      {{"verify", Path("fifo")}, 1, "not a regular file"},
      {{"pack", Path("fifo"), "a=" + Path("one")}, 1, "not a regular file"},
      {{"pack", Path("p.kxdb"), "a=" + Path("fifo")}, 1, "not a regular file"},
      {{"verify", Path("forged.kxdb")}, 1, "damaged"},
      {{"extract", Archive, "one.txt"}, 2, "expected 3"},
      {{"extract", "--key", "abc", Archive, "one.txt", Path("o")}, 2, "32 hexadecimal"},
      {{"extract", Archive, "one.txt", Path("no/dir/o")}, 1, "cannot create"},
      {{"pack", Path("p.kxdb")}, 2, "at least one"},
      {{"pack", Path("p.kxdb"), "novalue"}, 2, "KEY=FILE"},
      {{"pack", Path("p.kxdb"), "=" + Path("one")}, 2, "KEY=FILE"},
      {{"pack", Path("p.kxdb"), "--type", "-1", "a=" + Path("one")}, 2, "--type"},
      {{"pack", Path("p.kxdb"), "--type", "65536", "a=" + Path("one")}, 2, "--type"},
      {{"pack", Path("p.kxdb"), "--type"}, 2, "needs a value"},
      {{"pack", Path("p.kxdb"), "--key", kKey, "a=" + Path("one")}, 2, "go together"},
      {{"pack", Path("p.kxdb"), "--iv", "00112233445566zz", "a=" + Path("one")}, 2, "16 hexadecimal"},
      {{"pack", Path("p.kxdb"), "a=" + Path("empty")}, 1, "empty"},
      {{"pack", Path("p.kxdb"), "a=" + Path("one"), "A=" + Path("one")}, 1, "twice"},
      {{"pack", Path("p.kxdb"), "a=" + Path("missing")}, 1, "cannot read"},
      {{"pack", Path("no/dir/p.kxdb"), "a=" + Path("one")}, 1, "cannot write"},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Reason);
    const TRun R = Run(C.Args);
    EXPECT_EQ(R.Exit, C.Exit);
    EXPECT_NE(R.Err.find(C.Reason), std::string::npos) << R.Err;
    EXPECT_TRUE(R.Out.empty()) << R.Out;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("p.kxdb")));

  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));

  const TRun Help = Run({"--help"});
  EXPECT_EQ(Help.Exit, 0);
  EXPECT_NE(Help.Out.find("kxdb pack ARCHIVE"), std::string::npos);
}

// On a disk without room (a file-size limit stands in for one) pack and
// extract fail with the reason; the old archive keeps its bytes and no part
// of the new file is left anywhere.
TEST_F(KxdbTool, AFullDiskLeavesTheOldFilesWhole) {
  const std::string Archive = PackSample();
  const TBytes Before = ReadFile(Archive);
  WriteFile(Path("big"), Pattern(1 << 20, 7));
  const std::string kNoRoom = "trap '' XFSZ; ulimit -f 64; ";
  const TRun Pack = Run({"pack", Archive, "big=" + Path("big")}, kNoRoom);
  EXPECT_EQ(Pack.Exit, 1);
  EXPECT_NE(Pack.Err.find("cannot write"), std::string::npos) << Pack.Err;
  EXPECT_EQ(ReadFile(Archive), Before);

  ASSERT_EQ(Run({"pack", Path("b.kxdb"), "big=" + Path("big")}).Exit, 0);
  const TRun Extract = Run({"extract", Path("b.kxdb"), "big", Path("out")}, kNoRoom);
  EXPECT_EQ(Extract.Exit, 1);
  EXPECT_NE(Extract.Err.find("cannot create"), std::string::npos) << Extract.Err;
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  for (const auto& Entry : std::filesystem::directory_iterator(FDir))
    EXPECT_EQ(Entry.path().filename().string().find(".tmp"), std::string::npos) << Entry.path();
}
