// The music calls of TDemoMain: starting the audio library, loading and
// playing the module from the archive, and the row notification that keeps
// DemoClock on the music. Every failure is reported here, once.
#include <cstdint>
#include <string>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"
#include "parts/DemoTypes.h"
#include "shell/Dynamic_Bass.h"
#include "shell/Main.h"

namespace {

constexpr const char* kMusicKey = "quil9inv.it";
constexpr BassDword kOutputRate = 44100;
constexpr BassBool kFromMemory = 1;
constexpr BassBool kRestart = 1;
constexpr BassDword kDeviceRate = 0;

// Failure texts: fixed, word for word.
constexpr const char* kNoLibrary = "Could not load BASS.DLL properly. Make sure it is located in the same directory.";
constexpr const char* kWrongVersion = "This program requires BASS.DLL version 2.3";
constexpr const char* kNoDevice =
    "Failed to initialize audio settings in BASS.DLL. Try running this application again.";
constexpr const char* kNoMusicRecord = "Failed loading music file.";
constexpr const char* kModuleRejected = "Failed loading BASS music module.";
constexpr const char* kNoPlayback = "Failed playing BASS music module.";
constexpr const char* kPlaySilently =
    "To play silently, run it again with SDL_AUDIODRIVER=dummy or QUIL9_AUDIO=silent set.";

// The line before the fixed message: the library's reason, and the way on
// without a sound device.
std::string NoDeviceAdvice() {
  const std::string Reason = BassErrorText();
  return "No sound output" + (Reason.empty() ? std::string() : " (" + Reason + ")") + ". " + kPlaySilently;
}

// After a failed load the library goes again, and with it any handle it gave;
// the message comes last.
bool FailMusic(const std::string& Text) {
  UnloadBassLibrary();
  MusicHandle = 0;
  FatalMessage(Text);
  return false;
}

}  // namespace

bool TDemoMain::InitAudio() {
  if (!LoadBassLibrary(kBassLibraryFile)) {
    FatalMessage(kNoLibrary);
    return false;
  }
  if (BASS_GetVersion() != kBassVersion) {
    FatalMessage(kWrongVersion);
    return false;
  }
  if (!BASS_Init(kBassDefaultDevice, kOutputRate, 0, nullptr, nullptr)) {
    FatalMessage(NoDeviceAdvice() + '\n' + kNoDevice);
    return false;
  }
  return true;
}

bool TDemoMain::LoadMusic() {
  bool Read = false;
  {
    TMemoryStreamEx Module;
    Read = Archive().ReadRecord(kMusicKey, Module, kMaxMusicBytes);
    // The library keeps its own copy: the stream goes at the end of this block.
    if (Read)
      MusicHandle = BASS_MusicLoad(kFromMemory, Module.Bytes(), 0, static_cast<BassDword>(Module.Size()),
                                   kBassMusicRampS, kDeviceRate);
  }
  if (!Read) return FailMusic(WithRefusal(kNoMusicRecord));
  if (MusicHandle == 0) return FailMusic(kModuleRejected);
  if (!BASS_ChannelPlay(MusicHandle, kRestart)) return FailMusic(kNoPlayback);
  // Unchecked: without it the clock runs on the update ticks alone.
  BASS_ChannelSetSync(MusicHandle, kBassSyncMusicPos, kBassMatchAllPositions, &TDemoMain::MusicRowSync, nullptr);
  return true;
}

void TDemoMain::FreeMusic() {
  if (MusicHandle == 0) return;
  BASS_MusicFree(MusicHandle);
  MusicHandle = 0;
}

void TDemoMain::MusicRowSync(std::uint32_t, std::uint32_t, std::uint32_t Data, void*) {
  const auto Order = static_cast<std::int32_t>(Data & kBassPositionField);
  const auto Row = static_cast<std::int32_t>(Data >> kBassPositionRowShift);
  DemoClock.store(PackTick(Order, Row));
}
