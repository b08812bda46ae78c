// The program's music calls: the row notification, every failure of the
// start-up with its message, its wait for Enter and the library's state
// after, FreeMusic, and the clock following a playing module.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AudioFixture.h"
#include "SyncCheck.h"
#include "archive/KestrixDb.h"
#include "parts/DemoTypes.h"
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
      {"other version", FakeLibrary("oldversion"), {},
       Failure("This program requires BASS.DLL version 2.3", "init=0 loaded=1 handle=0")},
      {"no device", RealLibrary(), {"SDL_AUDIODRIVER=q9-no-such-driver"},
       Failure("Failed to initialize audio settings in BASS.DLL. Try running this application again.",
               "init=0 loaded=1 handle=0")},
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
      case arNone: break;
      case arOtherRecord: WriteArchive(Run, {{"quil9inv.xm", Module}}); break;
      case arDamaged:
        WriteArchive(Run, {{"quil9inv.it", Module}});
        DamageFirstRecord(Run);
        break;
      case arGarbage: WriteArchive(Run, {{"quil9inv.it", {'n', 'o', 't', ' ', 'I', 'T'}}}); break;
      case arModule: WriteArchive(Run, {{"quil9inv.it", Module}}); break;
    }
    const TProbeResult Result = RunProbe(Run, {"music"}, kEnterThenMore);
    EXPECT_EQ(Result.Status, 0) << Case.Name;
    EXPECT_EQ(Result.Out, Case.Out) << Case.Name;
  }
}

TEST(FreeMusic, CallsTheLibraryOnlyForALoadedModule) {
  void* Fake = dlopen(FakeLibrary("noplay").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(Fake, nullptr);
  auto* MusicFrees = reinterpret_cast<int (*)(BassHandle*)>(dlsym(Fake, "FakeBass_MusicFrees"));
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
  dlclose(Fake);
}

class MusicClock : public TScratchTest {};

TEST_F(MusicClock, FollowsTheRowBeingHeardWithinARowThroughTheJumpsBack) {
  WriteArchive(Dir(), {{"quil9inv.it", TestModule::Bytes()}});
  TDemoMain Main;
  Main.Archive().SetFileName((Dir() / "quil9inv").string());
  ASSERT_TRUE(Main.InitAudio());
  ASSERT_TRUE(Main.LoadMusic());
  constexpr double kSeconds = 20.0;
  TSyncReport Report;
  ASSERT_TRUE(MeasureSync(kSeconds, Report));
  Main.FreeMusic();
  UnloadBassLibrary();
  // Within a row, but for a frame now and then: a tick due just before a row
  // is counted after it when a frame comes late, and a busy machine delays
  // the audio thread's callbacks too. Missed rows, a lost jump back or a
  // misread position would put the clock rows away, at many frames.
  int Beyond = 0;
  for (int D = -TSyncReport::kSpread; D <= TSyncReport::kSpread; ++D)
    if (std::abs(D) > kTicksPerRow) Beyond += Report.Spread[static_cast<std::size_t>(D + TSyncReport::kSpread)];
  EXPECT_LE(Report.LargestDifference, 2 * kTicksPerRow)
      << "clock " << Report.WorstClock << " while hearing " << Report.WorstHeard;
  EXPECT_LE(Beyond * 100, Report.Frames) << "more than 1% of frames off by more than a row";
  // 250 rows in 20 s, a pass of 28 rows: 8 jumps back (the dummy output runs a little fast).
  EXPECT_GE(Report.RowsHeard, 240);
  EXPECT_GE(Report.JumpsBack, 8);
  std::printf("synccheck on the test module: largest difference %d ticks over %d frames\n", Report.LargestDifference,
              Report.Frames);
}

}  // namespace
