// mkmusic: writes the soundtrack module and, on demand, renders it the way
// the demo plays it (libopenmpt, 44.1 kHz stereo, default settings, up to
// the jump back) to a WAV, a spectrogram PNG (through sox) and a level table.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ToolArgs.h"
#include "music/LevelMeter.h"
#include "music/Soundtrack.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProgramOutput.h"

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kChunkFrames = 4096;
// A row lasts speed * 2.5 / tempo seconds, so 3528 frames (0.08 s) hold for one ratio of speed to
// tempo. Change either in the module and this figure must follow, or the rows printed per order
// drift off the orders.
constexpr std::size_t kFramesPerOrder = static_cast<std::size_t>(kMusicRows) * 3528;  // 3528 frames a row

constexpr const char* kUsage =
    "usage: mkmusic [--it OUT.it] [--wav OUT.wav] [--png OUT.png] [--levels]\n"
    "Composes the show's soundtrack (an Impulse Tracker module) and writes what is asked:\n"
    "  --it FILE    the module itself, as the content build stores it\n"
    "  --wav FILE   the module rendered as the show plays it, up to its jump back\n"
    "               (libopenmpt, 44.1 kHz, 16-bit stereo)\n"
    "  --png FILE   a spectrogram of that rendering (needs sox)\n"
    "  --levels     peak, RMS and loudness of the whole and of each order, on standard output\n"
    "At least one is needed. Files are written whole or not at all.\n"
    "Exit status: 0 success, 1 a failure, 2 a usage error.\n";

// Returns the exit status, so that main can report and leave in one statement.
int Fail(const std::string& Path, const std::string& Why) {
  std::fprintf(stderr, "mkmusic: %s: %s\n", Path.c_str(), Why.c_str());
  return 1;
}

// A view, not a copy: Bytes must outlive it and stay unchanged meanwhile.
std::string_view Chars(const std::vector<std::uint8_t>& Bytes) {
  return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()};
}

// An empty result means that the module did not load or gave no sound; main treats both as a
// failure.
std::vector<float> Render(const std::vector<std::uint8_t>& Module) {
  openmpt_module* Mod = openmpt_module_create_from_memory2(Module.data(), Module.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  std::vector<float> Out;
  if (!Mod) return Out;
  std::vector<float> Chunk(2 * kChunkFrames);
  // N counts frames of two floats each, and the last chunk may be short. A count of 0 marks the
  // end of the song.
  while (std::size_t N = openmpt_module_read_interleaved_float_stereo(Mod, kRate, kChunkFrames, Chunk.data()))
    Out.insert(Out.end(), Chunk.begin(), Chunk.begin() + static_cast<std::ptrdiff_t>(2 * N));
  openmpt_module_destroy(Mod);
  return Out;
}

std::vector<std::uint8_t> WavBytes(const std::vector<float>& Stereo) {
  std::vector<std::uint8_t> B;
  auto U32 = [&](std::uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(V >> (8 * I)));
  };
  auto U16 = [&](unsigned V) {
    B.push_back(static_cast<std::uint8_t>(V));
    B.push_back(static_cast<std::uint8_t>(V >> 8));
  };
  const std::uint32_t Bytes = static_cast<std::uint32_t>(Stereo.size() * 2);
  B.insert(B.end(), {'R', 'I', 'F', 'F'});
  U32(36 + Bytes);
  B.insert(B.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  U32(16);
  U16(1);  // PCM
  U16(2);
  U32(kRate);
  U32(kRate * 4);
  U16(4);
  U16(16);
  B.insert(B.end(), {'d', 'a', 't', 'a'});
  U32(Bytes);
  for (float V : Stereo)
    U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(V, -1.0f, 1.0f) * 32767.0f))));
  return B;
}

// The first -t names the input format, so that sox need not go by a file name that may be a
// temporary path; the second is the picture's title.
bool Spectrogram(const std::string& Wav, const std::string& Png) {
  return RunProgram(
      {"sox", "-t", "wav", Wav, "-n", "spectrogram", "-x", "1800", "-y", "513", "-t", "quil9inv.it", "-o", Png});
}

void PrintRow(const char* Name, const TLevels& L) {
  std::printf("%-12s peak %6.2f  rms %6.2f  lufs %6.2f  side/mid %6.1f  centroid %5.0f Hz\n", Name, L.PeakDb, L.RmsDb,
              L.Lufs, L.SideToMidDb, L.CentroidHz);
}

void PrintLevels(const std::vector<float>& Stereo) {
  const std::size_t Frames = Stereo.size() / 2;
  const TLevels All = MeasureLevels(Stereo.data(), Frames, kRate);
  std::printf("length %.2f s  peak %.2f dBFS  rms %.2f dBFS  loudness %.2f LUFS  longest silence %.2f s\n",
              static_cast<double>(Frames) / kRate, All.PeakDb, All.RmsDb, All.Lufs, All.LongestSilence);
  // Cutting by equal lengths works because only the last order is shorter; min covers that one.
  // Each slice is measured alone, with the loudness filters starting from rest.
  for (std::size_t Start = 0, Order = 0; Start < Frames; Start += kFramesPerOrder, ++Order) {
    const std::string Name = "order " + std::to_string(Order);
    PrintRow(Name.c_str(), MeasureLevels(Stereo.data() + 2 * Start, std::min(kFramesPerOrder, Frames - Start), kRate));
  }
  for (const TMusicSection& S : kMusicSections) {
    const std::size_t First = static_cast<std::size_t>(S.First) * kFramesPerOrder;
    // Last is inclusive, hence the + 1. A section that starts past the end of the rendering is not
    // printed.
    const std::size_t End = std::min(Frames, static_cast<std::size_t>(S.Last + 1) * kFramesPerOrder);
    if (First < End) PrintRow(S.Name, MeasureLevels(Stereo.data() + 2 * First, End - First, kRate));
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "mkmusic"));
  std::string It, Wav, Png;
  bool Levels = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    if (A == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::string* Target = A == "--it" ? &It : A == "--wav" ? &Wav : A == "--png" ? &Png : nullptr;
    if (Target) {
      if (I + 1 >= Argc || Argv[I + 1][0] == '\0') return UsageError("mkmusic", A + " needs a file name");
      *Target = Argv[++I];
    } else if (A == "--levels") {
      Levels = true;
    } else {
      return UsageError("mkmusic", "unknown argument '" + A + "'");
    }
  }
  if (It.empty() && Wav.empty() && Png.empty() && !Levels) return UsageError("mkmusic", "nothing to do");
  const std::vector<std::uint8_t> Module = BuildMusicModule();
  std::string Error;
  if (!It.empty() && !WriteWholeFile(It, Chars(Module), Error)) return Fail(It, Error);
  if (Wav.empty() && Png.empty() && !Levels) return 0;
  const std::vector<float> Stereo = Render(Module);
  if (Stereo.empty()) {
    std::fprintf(stderr, "mkmusic: libopenmpt cannot play the module\n");
    return 1;
  }
  if (Levels) PrintLevels(Stereo);
  if (Wav.empty() && Png.empty()) return 0;
  const std::vector<std::uint8_t> WavFile = WavBytes(Stereo);
  if (!Wav.empty() && !WriteWholeFile(Wav, Chars(WavFile), Error)) return Fail(Wav, Error);
  if (!Png.empty()) {
    // sox reads a WAV of its own and writes the picture where we say; both
    // are files of ours until the picture is complete.
    TOutputFile Input, Picture;
    if (Wav.empty() && (!Input.Create(Png + ".wav") || !Input.Append(Chars(WavFile))))
      return Fail(Png + ".wav", Input.Error());
    if (!Picture.Create(Png)) return Fail(Png, Picture.Error());
    if (!Spectrogram(Wav.empty() ? Input.TemporaryPath() : Wav, Picture.TemporaryPath()))
      return Fail(Png, "sox could not draw it");
    if (!Picture.Commit()) return Fail(Png, Picture.Error());
  }
  return 0;
}
