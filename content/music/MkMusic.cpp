// mkmusic: writes the soundtrack module and, on demand, renders it the way
// the demo plays it (libopenmpt, 44.1 kHz stereo, default settings, up to
// the jump back) to a WAV, a spectrogram PNG (through sox) and a level table.
//   mkmusic --it OUT.it [--wav OUT.wav] [--png OUT.png] [--levels]
#include <libopenmpt/libopenmpt.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "music/LevelMeter.h"
#include "music/Soundtrack.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kChunkFrames = 4096;
constexpr std::size_t kFramesPerOrder = static_cast<std::size_t>(kMusicRows) * 3528;  // 3528 frames a row

bool WriteFile(const std::string& Path, const void* Data, std::size_t Size) {
  std::ofstream F(Path, std::ios::binary);
  F.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  return static_cast<bool>(F);
}

std::vector<float> Render(const std::vector<std::uint8_t>& Module) {
  openmpt_module* Mod = openmpt_module_create_from_memory2(Module.data(), Module.size(), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
  std::vector<float> Out;
  if (!Mod) return Out;
  std::vector<float> Chunk(2 * kChunkFrames);
  while (std::size_t N = openmpt_module_read_interleaved_float_stereo(Mod, kRate, kChunkFrames, Chunk.data()))
    Out.insert(Out.end(), Chunk.begin(), Chunk.begin() + static_cast<std::ptrdiff_t>(2 * N));
  openmpt_module_destroy(Mod);
  return Out;
}

bool WriteWav(const std::string& Path, const std::vector<float>& Stereo) {
  std::vector<std::uint8_t> B;
  auto U32 = [&](std::uint32_t V) { for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(V >> (8 * I))); };
  auto U16 = [&](unsigned V) { B.push_back(static_cast<std::uint8_t>(V)); B.push_back(static_cast<std::uint8_t>(V >> 8)); };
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
  for (float V : Stereo) U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(V, -1.0f, 1.0f) * 32767.0f))));
  return WriteFile(Path, B.data(), B.size());
}

bool Spectrogram(const std::string& Wav, const std::string& Png) {
  std::vector<std::string> Args = {"sox", Wav, "-n", "spectrogram", "-x", "1800", "-y", "513", "-t", "quil9inv.it", "-o", Png};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  pid_t Pid;
  if (posix_spawnp(&Pid, "sox", nullptr, nullptr, Argv.data(), environ) != 0) return false;
  int Status = 0;
  return waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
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
  for (std::size_t Start = 0, Order = 0; Start < Frames; Start += kFramesPerOrder, ++Order) {
    const std::string Name = "order " + std::to_string(Order);
    PrintRow(Name.c_str(), MeasureLevels(Stereo.data() + 2 * Start, std::min(kFramesPerOrder, Frames - Start), kRate));
  }
  for (const TMusicSection& S : kMusicSections) {
    const std::size_t First = static_cast<std::size_t>(S.First) * kFramesPerOrder;
    const std::size_t End = std::min(Frames, static_cast<std::size_t>(S.Last + 1) * kFramesPerOrder);
    if (First < End) PrintRow(S.Name, MeasureLevels(Stereo.data() + 2 * First, End - First, kRate));
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string It, Wav, Png;
  bool Levels = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    const bool HasValue = I + 1 < Argc;
    if (A == "--it" && HasValue) It = Argv[++I];
    else if (A == "--wav" && HasValue) Wav = Argv[++I];
    else if (A == "--png" && HasValue) Png = Argv[++I];
    else if (A == "--levels") Levels = true;
    else {
      std::fprintf(stderr, "usage: mkmusic --it OUT.it [--wav OUT.wav] [--png OUT.png] [--levels]\n");
      return 2;
    }
  }
  const std::vector<std::uint8_t> Module = BuildMusicModule();
  if (!It.empty() && !WriteFile(It, Module.data(), Module.size())) {
    std::fprintf(stderr, "mkmusic: cannot write %s\n", It.c_str());
    return 1;
  }
  if (Wav.empty() && Png.empty() && !Levels) return 0;
  const std::vector<float> Stereo = Render(Module);
  if (Stereo.empty()) {
    std::fprintf(stderr, "mkmusic: libopenmpt cannot play the module\n");
    return 1;
  }
  if (Levels) PrintLevels(Stereo);
  const std::string WavPath = !Wav.empty() ? Wav : Png + ".wav";
  if ((!Wav.empty() || !Png.empty()) && !WriteWav(WavPath, Stereo)) {
    std::fprintf(stderr, "mkmusic: cannot write %s\n", WavPath.c_str());
    return 1;
  }
  if (!Png.empty()) {
    const bool Ok = Spectrogram(WavPath, Png);
    if (Wav.empty()) std::remove(WavPath.c_str());
    if (!Ok) {
      std::fprintf(stderr, "mkmusic: sox could not draw %s\n", Png.c_str());
      return 1;
    }
  }
  return 0;
}
