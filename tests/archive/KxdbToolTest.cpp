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

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q.push_back(c);
    }
  }
  q.push_back('\'');
  return q;
}

const char kKey[] = "000102030405060708090a0b0c0d0e0f";
const char kIv[] = "f0e1d2c3b4a59687";
}  // namespace

class KxdbTool : public ArchiveTest {
protected:
  // Limits: a prefix for the shell, such as "ulimit -f N;". A blocked tool is
  // stopped after a while rather than hanging the suite.
  TRun Run(const std::vector<std::string>& args, const std::string& limits = "") {
    std::string command = limits + "exec timeout 60 " + Quote(Q9_KXDB);
    // Appended piece by piece: GCC 12 warns falsely on "literal" + std::string&&.
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    command.append(" >")
        .append(Quote(Path("stdout")))
        .append(" 2>")
        .append(Quote(Path("stderr")))
        .append(" </dev/null");
    const int status = std::system(command.c_str());
    TRun r;
    EXPECT_TRUE(WIFEXITED(status)) << command;  // a signal would mean a crash
    r.Exit = WEXITSTATUS(status);
    const TBytes out = ReadFile(Path("stdout")), err = ReadFile(Path("stderr"));
    r.Out.assign(out.begin(), out.end());
    r.Err.assign(err.begin(), err.end());
    return r;
  }

  // Three records: plain type 0, plain type 3, and a secure one with a newline in its key.
  std::string PackSample() {
    WriteFile(Path("one"), Bytes("first file"));
    WriteFile(Path("two"), Pattern(3000));
    WriteFile(Path("three"), Bytes("1234567"));
    const std::string archive = Path("s.kxdb");
    const TRun r = Run({"pack", archive, "one.txt=" + Path("one"), "--type", "3", "Two=" + Path("two"), "--key", kKey,
                        "--iv", kIv, "th\nree=" + Path("three")});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    return archive;
  }
};

TEST_F(KxdbTool, ListShowsEveryRecordInTableOrder) {
  const std::string archive = PackSample();
  TKXDb& db = FDb;
  db.SetFileName(archive);
  ASSERT_TRUE(db.Reload());
  const auto& r = db.Records();
  const TRun run = Run({"list", archive});
  EXPECT_EQ(run.Exit, 0);
  std::ostringstream expected;
  expected << "0 10 " << r[0].PackedSize << " one.txt\n"
           << "3 3000 " << r[1].PackedSize << " Two\n"
           << "3 7 " << r[2].PackedSize << " th\\x0Aree secure\n";
  EXPECT_EQ(run.Out, expected.str());
}

TEST_F(KxdbTool, ExtractWritesTheVerifiedRecord) {
  const std::string archive = PackSample();
  EXPECT_EQ(Run({"extract", archive, "TWO", Path("out")}).Exit, 0);
  EXPECT_EQ(ReadFile(Path("out")), Pattern(3000));
  EXPECT_EQ(Run({"extract", "--key", kKey, archive, "th\nree", Path("out3")}).Exit, 0);
  EXPECT_EQ(ReadFile(Path("out3")), Bytes("1234567"));

  const TRun noKey = Run({"extract", archive, "th\nree", Path("out4")});
  EXPECT_EQ(noKey.Exit, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("out4")));  // nothing written on failure
  const TRun missing = Run({"extract", archive, "four", Path("out4")});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_NE(missing.Err.find("no such record"), std::string::npos) << missing.Err;
}

TEST_F(KxdbTool, VerifyNamesEachDamagedRecord) {
  const std::string archive = PackSample();
  EXPECT_EQ(Run({"verify", "--key", kKey, archive}).Exit, 0);
  const TRun noKey = Run({"verify", archive});
  EXPECT_EQ(noKey.Exit, 1);
  EXPECT_EQ(noKey.Out.find("one.txt"), std::string::npos);
  EXPECT_NE(noKey.Out.find("th\\x0Aree: "), std::string::npos) << noKey.Out;

  TBytes b = ReadFile(archive);
  b[KXLayout::kHeaderSize + KXLayout::kChecksumAt] ^= 1;  // the first record
  WriteFile(archive, b);
  const TRun damaged = Run({"verify", "--key", kKey, archive});
  EXPECT_EQ(damaged.Exit, 1);
  EXPECT_EQ(damaged.Out, "one.txt: MD5 checksum mismatch\n3 records, 1 damaged\n");
}

TEST_F(KxdbTool, BadInvocationsAndFilesFailWithAReason) {
  const std::string archive = PackSample();
  WriteFile(Path("empty"), {});
  WriteFile(Path("short.kxdb"), Bytes("KXDb\x01"));
  WriteFile(Path("zeros"), TBytes(KXLayout::kHeaderSize, 0));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  TBytes forged = ReadFile(archive);
  Poke<std::int32_t>(forged, KXLayout::kCountAt, 0x7FFFFFFF);
  WriteFile(Path("forged.kxdb"), forged);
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
      {{"extract", archive, "one.txt"}, 2, "expected 3"},
      {{"extract", "--key", "abc", archive, "one.txt", Path("o")}, 2, "32 hexadecimal"},
      {{"extract", archive, "one.txt", Path("no/dir/o")}, 1, "cannot create"},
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
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Reason);
    const TRun r = Run(c.Args);
    EXPECT_EQ(r.Exit, c.Exit);
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    EXPECT_TRUE(r.Out.empty()) << r.Out;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("p.kxdb")));

  EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));

  const TRun help = Run({"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Out.find("kxdb pack ARCHIVE"), std::string::npos);
}

// On a disk without room (a file-size limit stands in for one) pack and
// extract fail with the reason; the old archive keeps its bytes and no part
// of the new file is left anywhere.
TEST_F(KxdbTool, AFullDiskLeavesTheOldFilesWhole) {
  const std::string archive = PackSample();
  const TBytes before = ReadFile(archive);
  WriteFile(Path("big"), Pattern(1 << 20, 7));
  const std::string kNoRoom = "trap '' XFSZ; ulimit -f 64; ";
  const TRun pack = Run({"pack", archive, "big=" + Path("big")}, kNoRoom);
  EXPECT_EQ(pack.Exit, 1);
  EXPECT_NE(pack.Err.find("cannot write"), std::string::npos) << pack.Err;
  EXPECT_EQ(ReadFile(archive), before);

  ASSERT_EQ(Run({"pack", Path("b.kxdb"), "big=" + Path("big")}).Exit, 0);
  const TRun extract = Run({"extract", Path("b.kxdb"), "big", Path("out")}, kNoRoom);
  EXPECT_EQ(extract.Exit, 1);
  EXPECT_NE(extract.Err.find("cannot create"), std::string::npos) << extract.Err;
  EXPECT_FALSE(std::filesystem::exists(Path("out")));
  for (const auto& entry : std::filesystem::directory_iterator(FDir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}
