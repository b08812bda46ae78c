// The audio library on its own: what it refuses, that it stays off standard
// error, that its row syncs follow the module (jump back included) on the
// audio thread, and that what it plays is the module.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "AudioFixture.h"
#include "audio/BassApi.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t Pos(std::uint32_t Order, std::uint32_t Row) { return Order | Row << 16; }

class AudioLibrary : public TAudioLibraryTest {
protected:
  // Disk output, paced at 1 ms per device buffer: about ten times real time.
  std::string UseDiskOutput() {
    const std::string File = (Dir() / "out.raw").string();
    Env.Set("SDL_AUDIODRIVER", "disk");
    Env.Set("SDL_DISKAUDIOFILE", File);
    Env.Set("SDL_DISKAUDIODELAY", "1");
    return File;
  }
};

TEST_F(AudioLibrary, RefusesWhatItCannotDoAndSaysWhy) {
  EXPECT_EQ(GetVersion(), 0x02030001u);
  const TBytes Garbage = {'I', 'M', 'P', 'M', 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(MusicLoad(kTrue, Garbage.data(), 0, 12, 0, 0), 0u) << "before init";
  EXPECT_STRNE(ErrorText(), "");
  EXPECT_EQ(Free(), kFalse) << "before init";
  EXPECT_EQ(Init(1, 44100, 0, nullptr, nullptr), kFalse) << "only the default device";
  ASSERT_EQ(Init(kBassDefaultDevice, 44100, 0, nullptr, nullptr), kTrue) << ErrorText();
  EXPECT_STREQ(ErrorText(), "");
  EXPECT_EQ(Init(kBassDefaultDevice, 44100, 0, nullptr, nullptr), kFalse) << "twice";

  EXPECT_EQ(MusicLoad(kTrue, Garbage.data(), 0, 12, 0, 0), 0u);
  EXPECT_STRNE(ErrorText(), "") << "libopenmpt's reason is kept";
  EXPECT_EQ(MusicLoad(kFalse, "quil9inv.it", 0, 0, 0, 0), 0u) << "files are not loaded";
  const BassHandle Music = LoadTestModule();
  ASSERT_NE(Music, 0u) << ErrorText();
  EXPECT_EQ(LoadTestModule(22050), 0u) << "another rate";

  EXPECT_EQ(ChannelPlay(Music + 1, kTrue), kFalse);
  EXPECT_EQ(ChannelSetSync(Music + 1, kBassSyncMusicPos, kBassMatchAllPositions, TSyncLog::Proc, nullptr), 0u);
  EXPECT_EQ(ChannelSetSync(Music, kBassSyncMusicPos + 1, kBassMatchAllPositions, TSyncLog::Proc, nullptr), 0u);
  EXPECT_EQ(GetPosition(Music, kBassPosMusicOrder + 1), ~BassQword{0});
  EXPECT_EQ(GetPosition(Music, kBassPosMusicOrder), 0u) << "nothing heard yet: the start";

  EXPECT_EQ(MusicFree(Music), kTrue);
  EXPECT_EQ(MusicFree(Music), kFalse);
  EXPECT_EQ(ChannelPlay(Music, kTrue), kFalse);
  EXPECT_EQ(Free(), kTrue);
  EXPECT_EQ(Free(), kFalse);
}

TEST_F(AudioLibrary, NoDeviceFailsWithoutWritingToStandardError) {
  struct TCase {
    const char* Driver;
    const char* Device;  // SDL's name for the output device, if any
    const char* Named;   // what the kept error text must mention
  };
  const TCase Cases[] = {
      {"q9-no-such-driver", nullptr, "q9-no-such-driver"},
      {"alsa", "q9-no-such-pcm", "ALSA: "},  // libasound prints several lines by default
  };
  for (const TCase& Case : Cases) {
    Env.Set("SDL_AUDIODRIVER", Case.Driver);
    if (Case.Device) Env.Set("AUDIODEV", Case.Device);
    const std::string ErrPath = (Dir() / "stderr.txt").string();
    const int Saved = dup(2);
    const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(Err, 2);
    close(Err);
    const BassBool Result = Init(kBassDefaultDevice, 44100, 0, nullptr, nullptr);
    dup2(Saved, 2);
    close(Saved);
    Env.Unset("AUDIODEV");
    std::ifstream In(ErrPath);
    const std::string Written(std::istreambuf_iterator<char>(In), {});
    EXPECT_EQ(Result, kFalse) << Case.Driver;
    EXPECT_EQ(Written, "") << Case.Driver;
    EXPECT_NE(std::string(ErrorText()).find(Case.Named), std::string::npos) << ErrorText();
  }
}

// The positions a sync with Match should see over the passes of Seen.
std::vector<std::uint32_t> Expected(std::uint32_t Match, std::size_t Count) {
  std::vector<std::uint32_t> Result;
  const std::vector<std::uint32_t> Pass = TestModule::PassPositions();
  for (std::size_t I = 0; Result.size() < Count; ++I) {
    const std::uint32_t P = Pass[I % Pass.size()];
    const bool OrderOk = (Match & 0xFFFF) == 0xFFFF || (Match & 0xFFFF) == (P & 0xFFFF);
    const bool RowOk = (Match >> 16) == 0xFFFF || (Match >> 16) == (P >> 16);
    if (OrderOk && RowOk) Result.push_back(P);
  }
  return Result;
}

// Frames where sound starts after at least a quarter row of silence.
std::vector<std::size_t> Onsets(const std::vector<float>& Stereo) {
  constexpr float kSounding = 1e-3f;
  constexpr std::size_t kQuiet = TestModule::kRowFrames / 4;
  std::vector<std::size_t> Result;
  std::size_t Silent = kQuiet;
  for (std::size_t Frame = 0; 2 * Frame + 1 < Stereo.size(); ++Frame) {
    const bool Sounding = std::max(std::fabs(Stereo[2 * Frame]), std::fabs(Stereo[2 * Frame + 1])) > kSounding;
    if (Sounding && Silent >= kQuiet) Result.push_back(Frame);
    Silent = Sounding ? 0 : Silent + 1;
  }
  return Result;
}

TEST_F(AudioLibrary, SyncsFollowTheRowsAndTheJumpBackAndTheRecordingIsTheModule) {
  const std::string Recording = UseDiskOutput();
  ASSERT_EQ(Init(kBassDefaultDevice, 44100, 0, nullptr, nullptr), kTrue) << ErrorText();
  const BassHandle Music = LoadTestModule();
  ASSERT_NE(Music, 0u) << ErrorText();
  // Registered before and after playback starts.
  TSyncLog All, SecondOrder, FifthRow;
  ASSERT_NE(ChannelSetSync(Music, kBassSyncMusicPos, kBassMatchAllPositions, TSyncLog::Proc, &All), 0u);
  ASSERT_EQ(ChannelPlay(Music, kTrue), kTrue);
  ASSERT_NE(ChannelSetSync(Music, kBassSyncMusicPos, 0xFFFF0001, TSyncLog::Proc, &SecondOrder), 0u);
  ASSERT_NE(ChannelSetSync(Music, kBassSyncMusicPos, 0x0004FFFF, TSyncLog::Proc, &FifthRow), 0u);
  const int Passes = 3;
  ASSERT_TRUE(All.WaitFor(Passes * TestModule::kPassRows + 1));
  ASSERT_EQ(Free(), kTrue);

  const std::vector<std::uint32_t> Seen = All.Seen();
  EXPECT_EQ(Seen, Expected(0xFFFFFFFF, Seen.size()));
  EXPECT_TRUE(All.OffMainThread);
  // These two began a little later: match the tail of the expected run.
  for (const TSyncLog* Log : {&SecondOrder, &FifthRow}) {
    const std::vector<std::uint32_t> Part = Log->Seen();
    ASSERT_GE(Part.size(), 3u);
    const std::uint32_t Match = Log == &SecondOrder ? 0xFFFF0001 : 0x0004FFFF;
    const std::vector<std::uint32_t> Whole = Expected(Match, Part.size() + 4);
    EXPECT_NE(std::search(Whole.begin(), Whole.end(), Part.begin(), Part.end()), Whole.end()) << Match;
  }

  std::ifstream In(Recording, std::ios::binary);
  const std::string Raw(std::istreambuf_iterator<char>(In), {});
  std::vector<float> Stereo(Raw.size() / sizeof(float));
  std::copy_n(Raw.data(), Stereo.size() * sizeof(float), reinterpret_cast<char*>(Stereo.data()));
  const std::size_t PassFrames = TestModule::kPassRows * TestModule::kRowFrames;
  ASSERT_GE(Stereo.size() / 2, Passes * PassFrames) << "at least what was heard";
  const std::vector<std::size_t> Heard = Onsets(Stereo);
  ASSERT_GE(Heard.size(), 2u * Passes);
  float Peak = 0.0f;
  for (std::size_t I = 0; I < 2 * TestModule::kBurstFrames; ++I)
    Peak = std::max(Peak, std::fabs(Stereo[2 * Heard[0] + I]));
  EXPECT_GT(Peak, 0.05f);
  // Notes at module rows 0 and 20 of every pass; the unreached order never sounds.
  constexpr std::size_t kTolerance = 64;
  for (std::size_t I = 0; I < 2 * Passes; ++I) {
    const std::size_t Want =
        (I / 2) * PassFrames + static_cast<std::size_t>(TestModule::kNoteRows[I % 2] * TestModule::kRowFrames);
    const std::size_t Got = Heard[I] - Heard[0];
    EXPECT_LE(Got, Want + kTolerance) << I;
    EXPECT_GE(Got + kTolerance, Want) << I;
  }
}

TEST_F(AudioLibrary, RestartPlaysFromTheTopAndFreeEndsTheSyncs) {
  // Real time (dummy output): a late test thread cannot miss a whole pass.
  ASSERT_EQ(Init(kBassDefaultDevice, 44100, 0, nullptr, nullptr), kTrue) << ErrorText();
  const BassHandle Music = LoadTestModule();
  TSyncLog Log;
  ASSERT_NE(ChannelSetSync(Music, kBassSyncMusicPos, kBassMatchAllPositions, TSyncLog::Proc, &Log), 0u);
  ASSERT_EQ(ChannelPlay(Music, kFalse), kTrue);
  ASSERT_TRUE(Log.WaitFor(6));  // order 0 row 5 heard
  const int AtRestart = Log.Count.load();
  ASSERT_EQ(ChannelPlay(Music, kTrue), kTrue);
  ASSERT_TRUE(Log.WaitFor(AtRestart + 4));
  const std::vector<std::uint32_t> After = Log.Seen();
  // What was on its way to the ear still comes, then the top again, from
  // within order 0 (a natural pass would come from order 1's last row).
  const auto Top = std::find(After.begin() + AtRestart, After.end(), Pos(0, 0));
  ASSERT_NE(Top, After.end());
  ASSERT_GE(After.end() - Top, 3);
  EXPECT_EQ(Top[-1] & 0xFFFF, 0u) << std::hex << Top[-1];
  EXPECT_GE(Top[-1] >> 16, 5u);
  EXPECT_EQ(Top[1], Pos(0, 1));
  EXPECT_EQ(Top[2], Pos(0, 2));

  ASSERT_EQ(MusicFree(Music), kTrue);
  const int AtFree = Log.Count.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Log.Count.load(), AtFree);
}

}  // namespace
