#include "capture/MusicWav.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "archive/KestrixDb.h"
#include "parts/DemoTypes.h"
#include "platform/Files.h"
#include "shell/Main.h"

namespace {

constexpr const char* kMusicKey = "quil9inv.it";
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kFramesPerTick = kSampleRate / 50;  // a demo tick is 20 ms
constexpr std::size_t kChunkFrames = 4096;

template <typename T>
void Put(std::string& Out, T Value) {
  for (std::size_t I = 0; I < sizeof(T); ++I) Out += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

}  // namespace

bool WriteMusicWav(const std::string& ArchivePath, std::int32_t From, double Seconds, const std::string& FileName,
                   std::string& Error) {
  TKXDb Archive;
  Archive.SetFileName(ArchivePath);
  Archive.OpenMode = opReadOnly;
  std::vector<std::uint8_t> Module;
  if (const TKXReadResult R = Archive.ReadRecordChecked(kMusicKey, Module, TDemoMain::kMaxMusicBytes); R != krOk) {
    Error = std::string("music \"") + kMusicKey + "\": " + (R == krTooLarge ? Archive.Refusal() : KXReadResultText(R));
    return false;
  }
  std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)> Mod(
      openmpt_module_create_from_memory2(Module.data(), Module.size(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr),
      openmpt_module_destroy);
  if (!Mod) {
    Error = "music: libopenmpt does not accept the module";
    return false;
  }
  openmpt_module_set_repeat_count(Mod.get(), -1);
  const std::int32_t Start = std::max(From, 0);
  openmpt_module_set_position_order_row(Mod.get(), Start / kTicksPerOrder, Start % kTicksPerOrder / kTicksPerRow);

  const auto Total = static_cast<std::uint32_t>(std::llround(Seconds * kSampleRate));
  std::vector<std::int16_t> Samples(static_cast<std::size_t>(Total) * kChannels);
  // A start inside a row: render from the row and drop the ticks before.
  std::size_t Skip = static_cast<std::size_t>(Start % kTicksPerRow) * kFramesPerTick;
  std::vector<std::int16_t> Chunk(kChunkFrames * kChannels);
  std::size_t Done = 0;
  while (Done < Total) {
    const std::size_t Want = std::min<std::size_t>(kChunkFrames, Skip > 0 ? Skip : Total - Done);
    const std::size_t Got = openmpt_module_read_interleaved_stereo(Mod.get(), kSampleRate, Want, Chunk.data());
    if (Got == 0) break;
    if (Skip > 0) {
      Skip -= Got;
      continue;
    }
    std::copy_n(Chunk.begin(), Got * kChannels, Samples.begin() + static_cast<std::ptrdiff_t>(Done * kChannels));
    Done += Got;
  }

  std::string Out;
  const std::uint32_t DataBytes = Total * kChannels * sizeof(std::int16_t);
  Out += "RIFF";
  Put<std::uint32_t>(Out, 36 + DataBytes);
  Out += "WAVEfmt ";
  Put<std::uint32_t>(Out, 16);
  Put<std::uint16_t>(Out, 1);  // PCM
  Put<std::uint16_t>(Out, kChannels);
  Put<std::uint32_t>(Out, kSampleRate);
  Put<std::uint32_t>(Out, kSampleRate * kChannels * sizeof(std::int16_t));
  Put<std::uint16_t>(Out, kChannels * sizeof(std::int16_t));
  Put<std::uint16_t>(Out, 16);
  Out += "data";
  Put<std::uint32_t>(Out, DataBytes);
  for (const std::int16_t S : Samples) Put<std::uint16_t>(Out, static_cast<std::uint16_t>(S));
  if (WriteWholeFile(FileName, Out, Error)) return true;
  Error = FileName + ": " + Error;
  return false;
}
