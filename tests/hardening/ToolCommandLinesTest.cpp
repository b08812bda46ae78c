// The tools as a careless user or a script meets them: every number checked
// whole and within its range, a one-line reason and status 2 for a bad
// command line, help that says what the tool does; and outputs written whole
// or not at all on a disk without room (a file-size limit stands in for
// one) or over a planted link.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "parts/DemoTypes.h"

namespace {

namespace fs = std::filesystem;

const std::string kBin = Q9_BINARY_DIR "/bin/";
// The music's 2272 rows at 4 ticks a row and 50 ticks a second: the length
// every text gives.
constexpr const char* kShowLength = "36 orders, 9088 ticks, 3 min 1.76 s";
const std::string kArchive = Q9_BINARY_DIR "/quil9inv";
// Writes past this many KiB fail as on a full disk (and SIGXFSZ is ignored).
const std::string kNoRoom = "trap '' XFSZ; ulimit -f 16; ";

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

std::string Read(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

class ToolTest : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directories(FDir); }
  void TearDown() override { fs::remove_all(FDir); }

  // Command: a tool in bin/ and its arguments, as shell words. A tool that
  // blocks is stopped after a while instead of hanging the suite.
  TRun Run(const std::string& Command, const std::string& Limits = "") const {
    return RunHere(kBin + Command, Limits, (FDir / ".out").string());
  }
  // Command as it stands, from the test folder, its output to Out.
  TRun RunHere(const std::string& Command, const std::string& Limits, const std::string& Out) const {
    const std::string Line = "cd " + FDir.string() + " && " + Limits + "exec timeout 120 " + Command + " >" + Out +
                             " 2>" + (FDir / ".err").string() + " </dev/null";
    const int Status = std::system(Line.c_str());
    TRun R;
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    R.Out = Read(FDir / ".out");
    R.Err = Read(FDir / ".err");
    fs::remove(FDir / ".out");
    fs::remove(FDir / ".err");
    return R;
  }
  fs::path Path(const char* Name) const { return FDir / Name; }
  // What the folder holds besides the named files: no temporary file may stay.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(FDir)) Names.push_back(Entry.path().filename().string());
    return Names;
  }

  fs::path FDir = fs::temp_directory_path() / ("q9-tools-" + std::to_string(getpid()));
};

TEST_F(ToolTest, BadNumbersAndArgumentsAreUsageErrorsWithOneLineOfReason) {
  const struct {
    const char* Command;
    const char* Says;
  } Cases[] = {
      {"capture --wav w.wav --from 0 --to 2147483647", "--to needs a whole number from 0 to 8960"},
      {"capture --ticks 9000 --png p", "--ticks needs a whole number from 0 to 8960, not '9000'"},
      {"capture --ticks -5 --ansi a", "not '-5'"},
      {"capture --frames f --fps 1e3", "--fps"},
      {"soak --loops 99999999999", "--loops needs a whole number from 1 to 10000"},
      {"soak --loops 2x", "not '2x'"},
      {"soak --loops", "--loops needs a value"},
      {"synccheck nan", "SECONDS needs a number from 0.1 to 3600, not 'nan'"},
      {"synccheck 0", "not '0'"},
      {"synccheck 5s", "not '5s'"},
      {"synccheck 5 6", "at most one argument"},
      {"mkmusic", "nothing to do"},
      {"mkmusic --wav", "--wav needs a file name"},
      {"mkmusic --speed 3", "unknown argument"},
      {"mkcontent", "one argument"},
      {"mkcontent -o x", "one argument"},
      {"mkcontent -o", "unknown option -o"},
      {"meshsheet --detail=3x", "--detail needs a whole number from 1 to 8"},
      {"kxdb pack p.kxdb --type ' 5' a=b", "--type needs a whole number from 0 to 65535"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Command);
    const TRun R = Run(C.Command);
    EXPECT_EQ(R.Exit, 2);
    const std::string First = R.Err.substr(0, R.Err.find('\n'));
    EXPECT_NE(First.find(C.Says), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("--help"), std::string::npos) << "no pointer to the help: " << R.Err;
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(ToolTest, HelpSaysWhatEachToolDoesAndTheShowsLengthWhereItMatters) {
  const struct {
    const char* Tool;
    std::vector<const char*> Says;
  } Cases[] = {
      {"capture", {"Renders the show", "--ticks", "--wav", "--fps", "tick 8960", kShowLength}},
      {"soak", {"Renders the whole show", "--loops", "8959", kShowLength}},
      {"synccheck", {"Plays the music", "SECONDS", "./quil9inv, else the build tree's", kShowLength}},
      {"mkmusic", {"soundtrack", "--it", "--wav", "--png", "--levels"}},
      {"mkcontent", {"content archive", "OUT"}},
      {"kxdb", {"list", "extract", "verify", "pack"}},
      {"quil9inv", {"--cells", "--colors", "--version"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Tool);
    const TRun R = Run(std::string(C.Tool) + " --help");
    EXPECT_EQ(R.Exit, 0) << R.Err;
    for (const char* Text : C.Says) EXPECT_NE(R.Out.find(Text), std::string::npos) << Text << " in\n" << R.Out;
  }
}

TEST_F(ToolTest, TheShowsLengthIsStatedOnceAndTheReadmeSaysTheSame) {
  EXPECT_EQ(ShowLengthText(), kShowLength);
  EXPECT_NE(Read(Q9_SOURCE_DIR "/README.md").find(kShowLength), std::string::npos);
}

// A listing or a help text cut short by a full disk is a failure, said once.
TEST_F(ToolTest, StandardOutputThatCannotBeWrittenFailsWithAMessage) {
  for (const std::string& Command : std::vector<std::string>{
           "kxdb list " + kArchive, "kxdb verify " + kArchive, "kxdb --help", "capture --help", "synccheck --help",
           "mkmusic --help", "tablequality --help", "soak --help", "quil9inv --help", "quil9inv --version"}) {
    SCOPED_TRACE(Command);
    const TRun R = RunHere(kBin + Command, "", "/dev/full");
    EXPECT_EQ(R.Exit, 1);
    EXPECT_NE(R.Err.find(": cannot write standard output: No space left on device\n"), std::string::npos) << R.Err;
  }
}

// Installed under other names, the tools say the name they were run by.
TEST_F(ToolTest, UsageLinesAndMessagesUseTheNameTheToolWasRunBy) {
  for (const char* Tool : {"kxdb", "capture", "synccheck"}) {
    const std::string Name = std::string("quil9inv-") + Tool;
    SCOPED_TRACE(Name);
    fs::create_symlink(kBin + Tool, Path(Name.c_str()));
    const TRun Help = RunHere("./" + Name + " --help", "", (FDir / ".out").string());
    EXPECT_EQ(Help.Exit, 0);
    EXPECT_TRUE(Help.Out.starts_with("usage: " + Name + " ")) << Help.Out;
    EXPECT_EQ(Help.Out.find(std::string(" ") + Tool + " "), std::string::npos) << Help.Out;
    const TRun Wrong = RunHere("./" + Name + " --no-such-option", "", (FDir / ".out").string());
    EXPECT_EQ(Wrong.Exit, 2);
    EXPECT_TRUE(Wrong.Err.starts_with(Name + ": ")) << Wrong.Err;
    EXPECT_NE(Wrong.Err.find("Try '" + Name + " --help'"), std::string::npos) << Wrong.Err;
    fs::remove(Path(Name.c_str()));
  }
}

TEST_F(ToolTest, OutputsOnAFullDiskLeaveNothingAndOldFilesKeepTheirBytes) {
  const std::string Archive = " --archive " + kArchive;
  const struct {
    const char* Name;
    std::string Command;
    const char* Output;  // a file, or the only file of a folder
  } Cases[] = {
      {"capture --wav", "capture --wav out.wav --from 0 --to 512" + Archive, "out.wav"},
      {"capture --ansi", "capture --ticks 4096 --ansi pics" + Archive, "pics"},
      {"capture --png", "capture --ticks 4096 --png pics --scale 4" + Archive, "pics"},
      {"mkmusic --it", "mkmusic --it out.it", "out.it"},
      {"mkmusic --wav", "mkmusic --wav out.wav", "out.wav"},
      {"mkcontent", "mkcontent out.kxdb", "out.kxdb"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRun R = Run(C.Command, kNoRoom);
    EXPECT_EQ(R.Exit, 1) << R.Err;
    EXPECT_FALSE(R.Err.empty());
    const fs::path Out = Path(C.Output);
    if (fs::is_directory(Out)) {
      EXPECT_TRUE(fs::is_empty(Out)) << "a partial picture";
      fs::remove(Out);
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  // Over an existing file: the old bytes stay.
  std::ofstream(Path("out.it")) << "the old module";
  EXPECT_EQ(Run("mkmusic --it out.it", kNoRoom).Exit, 1);
  EXPECT_EQ(Read(Path("out.it")), "the old module");
}

// An archive whose table records are the real tables followed by zeros, with
// valid checksums, claims far more than a table can be: refused unread, with
// the bound, in a small memory.
TEST_F(ToolTest, RecordsClaimingMoreThanTheirReadersNeedAreRefusedInLittleMemory) {
  constexpr std::uintmax_t kClaimed = 256u << 20;
  constexpr long kMaxResidentKiB = 128 << 10;
  for (const char* Table : {"ascii-basic.data", "ascii-refined.data"}) {
    ASSERT_EQ(Run(std::string("kxdb extract ") + kArchive + " " + Table + " " + Table).Exit, 0);
    fs::resize_file(Path(Table), kClaimed);
  }
  ASSERT_EQ(
      Run("kxdb pack hostile --type 1 ascii-basic.data=ascii-basic.data ascii-refined.data=ascii-refined.data").Exit,
      0);
  fs::remove(Path("ascii-basic.data"));
  fs::remove(Path("ascii-refined.data"));

  const std::string Err = (FDir / ".err").string();
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    const std::string Capture = kBin + "capture";
    if (chdir(FDir.c_str()) == 0 && freopen(Err.c_str(), "w", stderr) && freopen("/dev/null", "w", stdout))
      execl(Capture.c_str(), Capture.c_str(), "--archive", "hostile", "--ticks", "0", "--ansi", "pics", nullptr);
    _exit(127);
  }
  int Status = 0;
  rusage Usage{};
  ASSERT_EQ(wait4(Child, &Status, 0, &Usage), Child);
  const std::string Said = Read(Err);
  fs::remove(Err);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 1) << Said;
  EXPECT_NE(Said.find("ascii-basic.data claims " + std::to_string(kClaimed) + " bytes; at most 4194304 are read"),
            std::string::npos)
      << Said;
  EXPECT_LT(Usage.ru_maxrss, kMaxResidentKiB) << "KiB resident at most";
  fs::remove(Path("hostile"));
}

// A log gets capture's progress a line at a time, never redrawn with \r.
TEST_F(ToolTest, CaptureProgressIntoALogIsWholeLines) {
  const TRun R = Run("capture --frames f --from 0 --to 30 --archive " + kArchive);
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Err.find('\r'), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("capture: frame 1 of 31 (tick 0)\n"), std::string::npos) << R.Err;
  EXPECT_TRUE(R.Err.ends_with("capture: frame 31 of 31 (tick 30)\n")) << R.Err;
  fs::remove_all(Path("f"));
}

// An archive that is a FIFO or a directory is refused at once with the
// reason, never waited on.
TEST_F(ToolTest, ArchivesThatAreNoFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  for (const char* Archive : {"fifo", "."}) {
    for (const std::string Command :
         {"capture --ticks 0 --ansi pics --archive ", "soak --loops 1 --archive ", "kxdb list "}) {
      SCOPED_TRACE(Command + Archive);
      const TRun R = Run(Command + Archive);
      EXPECT_EQ(R.Exit, 1) << R.Err;
      EXPECT_NE(R.Err.find("cannot open"), std::string::npos) << R.Err;
    }
  }
}

// The content build's old temporary name, planted as a link, must not lead
// it to write elsewhere; a link under the archive's own name is refused.
TEST_F(ToolTest, ContentBuildNeverWritesThroughAPlantedLink) {
  std::ofstream(Path("victim")) << "keep me";
  fs::create_symlink(Path("victim"), Path("quil9inv.part"));
  const TRun Built = Run("mkcontent quil9inv");
  EXPECT_EQ(Built.Exit, 0) << Built.Err;
  EXPECT_EQ(Read(Path("victim")), "keep me");
  EXPECT_EQ(Read(Path("quil9inv")), Read(kArchive));

  fs::create_symlink(Path("victim"), Path("linked"));
  const TRun Refused = Run("mkcontent linked");
  EXPECT_EQ(Refused.Exit, 1);
  EXPECT_NE(Refused.Err.find("not a regular file"), std::string::npos) << Refused.Err;
  EXPECT_EQ(Read(Path("victim")), "keep me");
  EXPECT_TRUE(fs::is_symlink(Path("linked")));
}

}  // namespace
