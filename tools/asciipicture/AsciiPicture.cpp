// asciipicture OUT.png [FONT]: builds the tables from FONT (console-data's
// 8 x 16 font by default), converts an 80 x 50 picture of gradients and
// saturated shapes, and writes the source scaled up beside the cells drawn
// with the square 8 x 8 font.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/StreamEx.h"
#include "common/CellPainter.h"
#include "common/PngWriter.h"
#include "display/AsciiDraw.h"
#include "platform/ProgramOutput.h"
#include "tables/AsciiTables.h"

namespace {
constexpr int kGap = 16;
constexpr std::uint32_t kOpaque = 0xFF000000;

std::uint32_t Rgb(double R, double G, double B) {
  auto Byte = [](double V) {
    return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(V, 0.0), 1.0) * 255.0));
  };
  return kOpaque | (Byte(R) << 16) | (Byte(G) << 8) | Byte(B);
}

// Fully saturated hue H in 0..1 at value V.
std::uint32_t Hue(double H, double V) {
  auto Channel = [&](double Offset) {
    return V * std::fmin(std::fmax(std::fabs(std::fmod(H * 6.0 + Offset, 6.0) - 3.0) - 1.0, 0.0), 1.0);
  };
  return Rgb(Channel(0.0), Channel(4.0), Channel(2.0));
}

void PaintTestImage(TEmuSurface& Surface) {
  for (int Y = 0; Y < kConsoleHeight; ++Y) {
    std::uint32_t* Row = Surface.ScanLine(Y);
    for (int X = 0; X < kConsoleWidth; ++X) {
      const double U = X / 79.0, V = Y / 49.0;
      std::uint32_t Pixel;
      if (Y < 10) Pixel = Hue(U, 1.0 - Y / 12.0);                             // spectrum, darkening
      else if (Y < 14) Pixel = Rgb(U, U, U);                                  // grey ramp
      else Pixel = Rgb(0.9 * U * (V - 0.2), 0.35 * V, 0.55 * (1.0 - U) * V);  // dusk gradient
      const double Dx = X - 16.0, Dy = Y - 32.0;
      if (Dx * Dx + Dy * Dy < 81.0) Pixel = Rgb(1.0, 0.1, 0.05);                              // red disc
      if (X >= 32 && X < 46 && Y >= 24 && Y < 38) Pixel = Rgb(1.0, 0.85, 0.0);                // yellow square
      if (Y >= 22 && Y < 46 && std::abs(X - 60) <= (Y - 22) / 2) Pixel = Rgb(0.1, 0.9, 0.3);  // green triangle
      const double Rx = X - 72.0, Ry = Y - 40.0, Ring = std::sqrt(Rx * Rx + Ry * Ry);
      if (Ring > 4.0 && Ring < 7.0) Pixel = Rgb(0.8, 0.2, 1.0);     // violet ring
      if (Y >= 44 && X >= 4 && X < 28) Pixel = Rgb(0.2, 0.9, 1.0);  // cyan bar
      Row[X] = Pixel;
    }
  }
}

bool LoadTables(const std::vector<std::uint8_t>& Basic, const std::vector<std::uint8_t>& Refined) {
  TMemoryStreamEx BasicStream, RefinedStream;
  BasicStream.Write(Basic.data(), Basic.size());
  RefinedStream.Write(Refined.data(), Refined.size());
  BasicStream.Rewind();
  RefinedStream.Rewind();
  return LoadBasicTable(BasicStream) && LoadRefinedTable(RefinedStream);
}

}  // namespace

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "asciipicture"));
  const char* Usage =
      "usage: asciipicture OUT.png [FONT]\n"
      "  a test image converted to cells beside the image scaled up\n";
  if (Argc >= 2 && std::string(Argv[1]) == "--help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (Argc < 2 || Argc > 3 || Argv[1][0] == '-') {
    std::fputs(Usage, stderr);
    return 2;
  }
  std::vector<std::uint8_t> Basic, Refined;
  std::string Error;
  TCellFont CellFont;
  if (!BuildAsciiTables(Argc > 2 ? Argv[2] : kTableFontPath, Basic, Refined, Error) ||
      !LoadSquareCellFont(CellFont, Error) || !LoadTables(Basic, Refined)) {
    std::fprintf(stderr, "asciipicture: %s\n", Error.empty() ? "tables did not load" : Error.c_str());
    return 1;
  }

  std::vector<TCharInfo> Cells(kConsoleCells, TCharInfo{0x20, 0x07});
  TAsciiDevice Device(Cells.data());
  PaintTestImage(Device.Surface());
  Device.Convert();

  const int PanelWidth = kConsoleWidth * CellFont.Width, PanelHeight = kConsoleHeight * CellFont.Height;
  const int Width = 2 * PanelWidth + kGap;
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Width) * PanelHeight, kOpaque);
  for (int Y = 0; Y < PanelHeight; ++Y)
    for (int X = 0; X < PanelWidth; ++X)
      Pixels[static_cast<std::size_t>(Y) * Width + X] =
          Device.Surface().GetPixel(X / CellFont.Width, Y / CellFont.Height);
  PaintCells(CellFont, Cells.data(), 1, Pixels.data() + PanelWidth + kGap, Width);
  if (!WritePng(Argv[1], Width, PanelHeight, Pixels.data(), Width)) {
    std::fprintf(stderr, "asciipicture: cannot write %s\n", Argv[1]);
    return 1;
  }
  return 0;
}
