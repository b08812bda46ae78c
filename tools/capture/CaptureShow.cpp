#include "capture/CaptureShow.h"

#include <cstdio>
#include <string>
#include <vector>

#include "archive/KestrixDb.h"
#include "common/PngWriter.h"
#include "display/AsciiDraw.h"
#include "parts/DemoFrame.h"
#include "parts/DemoParts.h"
#include "platform/Cp437.h"
#include "platform/Files.h"
#include "scene3d/FluxMeshes.h"
#include "shell/Main.h"
#include "shell/MainContent.h"

namespace {

constexpr const char* kTableKeys[] = {"ascii-basic.data", "ascii-refined.data"};

// The reader's own words for why a record did not come, read with the
// loader's bound.
std::string RecordProblem(TKXDb& Archive, const char* Key, std::size_t MaxSize) {
  std::vector<std::uint8_t> Data;
  const TKXReadResult R = Archive.ReadRecordChecked(Key, Data, MaxSize);
  if (R == krTooLarge) return Archive.Refusal();
  return std::string("\"") + Key + "\": " + (R == krOk ? "not in the expected format" : KXReadResultText(R));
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
