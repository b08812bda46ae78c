#include "capture/CaptureShow.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "common/PngWriter.h"
#include "display/AsciiDraw.h"
#include "parts/DemoFrame.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "scene3d/FluxMeshes.h"
#include "shell/Main.h"
#include "shell/MainContent.h"

namespace {

constexpr const char* kTableKeys[] = {"ascii-basic.data", "ascii-refined.data"};
constexpr const char* kMusicKey = "quil9inv.it";
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kFramesPerTick = kSampleRate / 50;  // a demo tick is 20 ms
constexpr std::size_t kChunkFrames = 4096;

// The reader's own words for why a record did not come, read with the
// loader's bound.
std::string RecordProblem(TKXDb& Archive, const char* Key, std::size_t MaxSize) {
  std::vector<std::uint8_t> Data;
  const TKXReadResult R = Archive.ReadRecordChecked(Key, Data, MaxSize);
  if (R == krTooLarge) return Archive.Refusal();
  return std::string("\"") + Key + "\": " + (R == krOk ? "not in the expected format" : KXReadResultText(R));
}

template <typename T>
void Put(std::string& Out, T Value) {
  for (std::size_t I = 0; I < sizeof(T); ++I) Out += static_cast<char>((Value >> (8 * I)) & 0xFF);
}

}  // namespace

bool TShowCapture::Load(const std::string& ArchivePath, std::string& Error) {
  TKXDb& Archive = DemoMain->Archive();
  Archive.SetFileName(ArchivePath);
  if (!DemoMain->LoadTables()) {
    Error = "colour tables: " + RecordProblem(Archive, kTableKeys[0], kTableBytes) + "; " +
            RecordProblem(Archive, kTableKeys[1], kTableBytes);
    return false;
  }
  if (std::string FailedKey; !LoadFontsAndMeshes(*DemoMain, FailedKey)) {
    Error = FailedKey.empty() ? std::string("the font records do not load")
                              : "mesh " + RecordProblem(Archive, FailedKey.c_str(), kMaxMeshBytes);
    return false;
  }
  DemoMain->CreateParts();
  return true;
}

const TCharInfo* TShowCapture::Render(std::int32_t Tick) {
  DemoClock.store(Tick);
  DrawFrame();
  return Console->Cells();
}

void TShowCapture::Tick() { Parts->Update(); }

bool WriteCellsPng(const std::string& FileName, const TCellFont& Font, const TCharInfo* Cells, int Scale) {
  const int Width = kConsoleWidth * Font.Width * Scale;
  const int Height = kConsoleHeight * Font.Height * Scale;
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height));
  PaintCells(Font, Cells, Scale, Pixels.data(), Width);
  return WritePng(FileName, Width, Height, Pixels.data(), Width);
}

bool WriteCellsAnsi(const std::string& FileName, const TCharInfo* Cells, std::string& Error) {
  std::string Out;
  for (int Y = 0; Y < kConsoleHeight; ++Y) {
    int Shown = -1;  // attribute of the escapes in force
    for (int X = 0; X < kConsoleWidth; ++X) {
      const TCharInfo& Cell = Cells[Y * kConsoleWidth + X];
      const int Attr = Cell.Attributes & 0xFF;
      if (Attr != Shown) {
        const TRgb F = kConsolePalette[static_cast<std::size_t>(Attr & kAttrColorMask)];
        const TRgb B = kConsolePalette[static_cast<std::size_t>(Attr >> kAttrBackShift)];
        char Escape[48];
        const int N =
            std::snprintf(Escape, sizeof Escape, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", F.R, F.G, F.B, B.R, B.G, B.B);
        Out.append(Escape, static_cast<std::size_t>(N));
        Shown = Attr;
      }
      char Glyph[4];
      Out.append(Glyph, EncodeUtf8(Cp437ToUnicode(static_cast<std::uint8_t>(Cell.Char & 0xFF)), Glyph));
    }
    Out += "\x1b[0m\n";
  }
  return WriteWholeFile(FileName, Out, Error);
}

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
