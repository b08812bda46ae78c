// The program's music calls: the row notification, every failure of the
// start-up with its message, its wait for Enter and the library's state
// after, FreeMusic, and the clock following a playing module.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AudioFixture.h"
#include "SyncCheck.h"
#include "archive/KestrixDb.h"
#include "parts/DemoTypes.h"
#include "platform/SharedLibrary.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Main.h"

namespace {

namespace fs = std::filesystem;

TEST(MusicRowSync, SetsTheClockToThePackedPositionOfTheRow) {
  EXPECT_EQ(PackTick(1, 0), 256);
  EXPECT_EQ(PackTick(0, 1), 4);
  struct TCase {
    std::uint32_t Data;  // order low, row high
    std::int32_t Before, After;
  };
  const TCase Cases[] = {
      {5 | 16u << 16, 0, 1344},
      {0, 8900, 0},  // back to the top: the first parts play again
      {1 | 63u << 16, -3, 508},
      {16 | 5u << 16, 7, 4116},  // order and row not swapped
  };
  for (const TCase& Case : Cases) {
    DemoClock.store(Case.Before);
    TDemoMain::MusicRowSync(1, 2, Case.Data, nullptr);
    EXPECT_EQ(DemoClock.load(), Case.After) << std::hex << Case.Data;
  }
}

const std::string kEnterThenMore = "\nafter\n";

std::string Failure(const std::string& Message, const std::string& Outcome) {
  return Message + "\nPress return key to exit.\n" + Outcome + "\nrest=after\n";
}

class MusicStartUp : public TScratchTest {
protected:
  // Puts Library beside the probe as the library it looks for.
  void Place(const std::string& Library, const fs::path& Where) {
    fs::create_directories(Where);
    fs::copy_file(Library, Where / "libquil9audio.so", fs::copy_options::overwrite_existing);
  }
};

TEST_F(MusicStartUp, InitAudioReportsEachFailureAndLeavesTheLibraryAsStated) {
  const std::string kNoLibrary = "Could not load BASS.DLL properly. Make sure it is located in the same directory.";
  struct TCase {
    const char* Name;
    std::string Library;  // put beside the program, or none
    std::vector<std::string> Env;
    std::string Out;
  };
  const std::string Elsewhere = (Dir() / "elsewhere").string();
  const TCase Cases[] = {
      {"missing", "", {}, Failure(kNoLibrary, "init=0 loaded=0 handle=0")},
      {"no sync entry", FakeLibrary("nosync"), {}, Failure(kNoLibrary, "init=0 loaded=0 handle=0")},
      {"other version",
       FakeLibrary("oldversion"),
       {},
       Failure("This program requires BASS.DLL version 2.3", "init=0 loaded=1 handle=0")},
      {"beside the program", RealLibrary(), {}, "init=1 loaded=1 handle=0\nrest=" + kEnterThenMore},
      {"on the search path", "", {"LD_LIBRARY_PATH=" + Elsewhere}, "init=1 loaded=1 handle=0\nrest=" + kEnterThenMore},
  };
  Place(RealLibrary(), Elsewhere);
  for (const TCase& Case : Cases) {
    const fs::path Run = Dir() / Case.Name;
    fs::create_directories(Run);
    if (!Case.Library.empty()) Place(Case.Library, Run);
    const TProbeResult Result = RunProbe(Run, {"init"}, kEnterThenMore, Case.Env);
    EXPECT_EQ(Result.Status, 0) << Case.Name;
    EXPECT_EQ(Result.Out, Case.Out) << Case.Name;
  }
}

TEST_F(MusicStartUp, NoSoundDeviceSaysWhyAndHowToPlaySilently) {
  const std::string kAdvice = "). To play silently, run it again with SDL_AUDIODRIVER=dummy or QUIL9_AUDIO=silent set.";
  const std::string kRest =
      Failure("Failed to initialize audio settings in BASS.DLL. Try running this application again.",
              "init=0 loaded=1 handle=0");
  struct TCase {
    const char* Name;
    std::vector<std::string> Env;
    const char* Named;  // in the library's reason
  };
  const TCase Cases[] = {
      {"no such driver", {"SDL_AUDIODRIVER=q9-no-such-driver"}, "q9-no-such-driver"},
      {"no such device", {"SDL_AUDIODRIVER=alsa", "AUDIODEV=q9-no-such-pcm"}, "ALSA: "},
  };
  for (const TCase& Case : Cases) {
    const fs::path Run = Dir() / Case.Name;
    Place(RealLibrary(), Run);
    const TProbeResult Result = RunProbe(Run, {"init"}, kEnterThenMore, Case.Env);
    EXPECT_EQ(Result.Status, 0) << Case.Name;
    const std::size_t Line = Result.Out.find('\n');
    ASSERT_NE(Line, std::string::npos) << Result.Out;
    const std::string First = Result.Out.substr(0, Line);
    EXPECT_EQ(First.rfind("No sound output (", 0), 0u) << First;
    EXPECT_NE(First.find(Case.Named), std::string::npos) << First;
    EXPECT_TRUE(First.ends_with(kAdvice)) << First;
    EXPECT_EQ(Result.Out.substr(Line + 1), kRest) << Case.Name;
  }
}

TEST_F(MusicStartUp, LoadMusicReportsEachFailureAndUnloadsTheLibrary) {
  const std::string kNoRecord = "Failed loading music file.";
  const std::string kGone = "music=0 loaded=0 handle=0";
  enum TArchive { arNone, arOtherRecord, arDamaged, arGarbage, arModule };
  struct TCase {
    const char* Name;
    TArchive Archive;
    std::string Library;
    std::string Out;
  };
  const TCase Cases[] = {
      {"no archive", arNone, RealLibrary(), Failure(kNoRecord, kGone)},
      {"no record", arOtherRecord, RealLibrary(), Failure(kNoRecord, kGone)},
      {"damaged record", arDamaged, RealLibrary(), Failure(kNoRecord, kGone)},
      {"not a module", arGarbage, RealLibrary(), Failure("Failed loading BASS music module.", kGone)},
      {"no playback", arModule, FakeLibrary("noplay"), Failure("Failed playing BASS music module.", kGone)},
      {"playing", arModule, RealLibrary(), "music=1 loaded=1 handle=1\nrest=" + kEnterThenMore},
  };
  const TBytes Module = TestModule::Bytes();
  for (const TCase& Case : Cases) {
    const fs::path Run = Dir() / Case.Name;
    Place(Case.Library, Run);
    switch (Case.Archive) {
      case arNone:
        break;
      case arOtherRecord:
        WriteArchive(Run, {{"quil9inv.xm", Module}});
        break;
      case arDamaged:
        WriteArchive(Run, {{"quil9inv.it", Module}});
        DamageFirstRecord(Run);
        break;
      case arGarbage:
        WriteArchive(Run, {{"quil9inv.it", {'n', 'o', 't', ' ', 'I', 'T'}}});
        break;
      case arModule:
        WriteArchive(Run, {{"quil9inv.it", Module}});
        break;
    }
    const TProbeResult Result = RunProbe(Run, {"music"}, kEnterThenMore);
    EXPECT_EQ(Result.Status, 0) << Case.Name;
    EXPECT_EQ(Result.Out, Case.Out) << Case.Name;
  }
}

TEST(FreeMusic, CallsTheLibraryOnlyForALoadedModule) {
  void* Fake = OpenSharedLibrary(FakeLibrary("noplay"));
  ASSERT_NE(Fake, nullptr);
  auto* MusicFrees = reinterpret_cast<int (*)(BassHandle*)>(LibraryEntry(Fake, "FakeBass_MusicFrees"));
  ASSERT_NE(MusicFrees, nullptr);
  ASSERT_TRUE(LoadBassLibrary(FakeLibrary("noplay")));
  TDemoMain Main;
  BassHandle Last = 0;
  Main.FreeMusic();
  EXPECT_EQ(MusicFrees(&Last), 0);
  MusicHandle = 9;
  Main.FreeMusic();
  EXPECT_EQ(MusicFrees(&Last), 1);
  EXPECT_EQ(Last, 9u);
  EXPECT_EQ(MusicHandle, 0u);
  Main.FreeMusic();
  EXPECT_EQ(MusicFrees(&Last), 1);
  UnloadBassLibrary();
  CloseSharedLibrary(Fake);
}

// The silent output keeps to the clock on the wall, so real time says which
// row is being heard: these run it and judge what a fault would change.
class MusicClock : public TScratchTest {};

// The test module's play order in ticks from the top of a pass: order 1's
// rows follow order 0's 16, and a clock counting on past a row carries on.
std::int32_t PassTick(std::int32_t Packed) {
  const std::int32_t Order = Packed / kTicksPerOrder, Within = Packed % kTicksPerOrder;
  return Order == 0 ? Within : TestModule::kRows[0] * kTicksPerRow + Within;
}

// A - B in ticks, the shorter way round a pass.
std::int32_t AroundThePass(std::int32_t A, std::int32_t B) {
  constexpr std::int32_t kPass = TestModule::kPassRows * kTicksPerRow;
  const std::int32_t D = ((A - B) % kPass + kPass) % kPass;
  return D > kPass / 2 ? D - kPass : D;
}

TEST_F(MusicClock, FollowsTheRowBeingHeardWithinARowThroughTheJumpsBackAndAStall) {
  WriteArchive(Dir(), {{"quil9inv.it", TestModule::Bytes()}});
  TDemoMain Main;
  Main.Archive().SetFileName((Dir() / "quil9inv").string());
  ASSERT_TRUE(Main.InitAudio());
  ASSERT_TRUE(Main.LoadMusic());
  // Registered after the program's own sync: the clock is set before the
  // stall. A second of it leaves 12 rows to catch up, 5 % of the run.
  TSyncLog Log;
  TStall Stall;
  Stall.AtNotification = 80;
  Stall.Length = std::chrono::seconds(1);
  ASSERT_NE(BASS_ChannelSetSync(MusicHandle, kBassSyncMusicPos, kBassMatchAllPositions, TSyncLog::Proc, &Log), 0u);
  ASSERT_NE(BASS_ChannelSetSync(MusicHandle, kBassSyncMusicPos, kBassMatchAllPositions, TStall::Proc, &Stall), 0u);
  constexpr double kSeconds = 20.0;
  TSyncReport Report;
  ASSERT_TRUE(MeasureSync(kSeconds, Report));
  Main.FreeMusic();
  UnloadBassLibrary();
  ASSERT_TRUE(Stall.Done());

  // Over the run: rows heard as real time made them due, stall included.
  EXPECT_NEAR(static_cast<double>(Report.RowsHeard), Report.RowsDue, 0.02 * Report.RowsDue);
  // Every row in order, the jumps back from order 1's last row to the top.
  const std::vector<std::uint32_t> Seen = Log.Seen();
  const std::vector<std::uint32_t> Passes = TestModule::PlayedPositions(Seen.size() + TestModule::kPassRows);
  ASSERT_FALSE(Seen.empty());
  const auto First = std::find(Passes.begin(), Passes.end(), Seen.front());
  ASSERT_NE(First, Passes.end());
  EXPECT_TRUE(std::equal(Seen.begin(), Seen.end(), First)) << "a row lost, repeated or out of place";
  EXPECT_NEAR(Report.JumpsBack, Report.RowsDue / TestModule::kPassRows, 1.0);
  // At every frame, the clock in the row being heard, or at most a row off;
  // while the audio thread stands, the clock runs on alone.
  const TSteadyClock::time_point RowZero = Log.RowZeroDue(static_cast<int>(First - Passes.begin()));
  constexpr auto kSettle = std::chrono::milliseconds(250);
  int Worst = 0, Judged = 0;
  double WorstAt = 0.0;
  for (const TSyncSample& Sample : Report.Samples) {
    if (Sample.At >= Stall.BeganAt() && Sample.At < Stall.EndedAt() + kSettle) continue;
    const std::chrono::duration<double> Since = Sample.At - RowZero;
    const auto Due = static_cast<std::int32_t>(std::floor(Since.count() * TDemoMain::kTickRate));
    const std::int32_t Off = AroundThePass(PassTick(Sample.Clock), Due);
    ++Judged;
    if (std::abs(Off) > std::abs(Worst)) {
      Worst = Off;
      WorstAt = Since.count();
    }
  }
  EXPECT_GT(Judged * 10, Report.Frames * 9);
  EXPECT_LE(std::abs(Worst), kTicksPerRow) << "clock " << Worst << " ticks from the row heard at " << WorstAt << " s";
  std::printf(
      "on the test module: %lld rows heard of %.1f due, the clock at most %d ticks from the row heard, "
      "%d jumps back\n",
      static_cast<long long>(Report.RowsHeard), Report.RowsDue, Worst, Report.JumpsBack);
}

}  // namespace
