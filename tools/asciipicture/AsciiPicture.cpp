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
#include "tables/AsciiTables.h"

namespace {
constexpr int kGap = 16;
constexpr std::uint32_t kOpaque = 0xFF000000;

std::uint32_t Rgb(double R, double G, double B) {
  auto byte = [](double V) {
    return static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(V, 0.0), 1.0) * 255.0));
  };
  return kOpaque | (byte(R) << 16) | (byte(G) << 8) | byte(B);
}

// Fully saturated hue H in 0..1 at value V.
std::uint32_t Hue(double H, double V) {
  auto channel = [&](double Offset) {
    return V * std::fmin(std::fmax(std::fabs(std::fmod(H * 6.0 + Offset, 6.0) - 3.0) - 1.0, 0.0), 1.0);
  };
  return Rgb(channel(0.0), channel(4.0), channel(2.0));
}

void PaintTestImage(TEmuSurface& Surface) {
  for (int y = 0; y < kConsoleHeight; ++y) {
    std::uint32_t* row = Surface.ScanLine(y);
    for (int x = 0; x < kConsoleWidth; ++x) {
      const double u = x / 79.0, v = y / 49.0;
      std::uint32_t pixel;
      if (y < 10) pixel = Hue(u, 1.0 - y / 12.0);                             // spectrum, darkening
      else if (y < 14) pixel = Rgb(u, u, u);                                  // grey ramp
      else pixel = Rgb(0.9 * u * (v - 0.2), 0.35 * v, 0.55 * (1.0 - u) * v);  // dusk gradient
      const double dx = x - 16.0, dy = y - 32.0;
      if (dx * dx + dy * dy < 81.0) pixel = Rgb(1.0, 0.1, 0.05);                              // red disc
      if (x >= 32 && x < 46 && y >= 24 && y < 38) pixel = Rgb(1.0, 0.85, 0.0);                // yellow square
      if (y >= 22 && y < 46 && std::abs(x - 60) <= (y - 22) / 2) pixel = Rgb(0.1, 0.9, 0.3);  // green triangle
      const double rx = x - 72.0, ry = y - 40.0, ring = std::sqrt(rx * rx + ry * ry);
      if (ring > 4.0 && ring < 7.0) pixel = Rgb(0.8, 0.2, 1.0);     // violet ring
      if (y >= 44 && x >= 4 && x < 28) pixel = Rgb(0.2, 0.9, 1.0);  // cyan bar
      row[x] = pixel;
    }
  }
}

bool LoadTables(const std::vector<std::uint8_t>& Basic, const std::vector<std::uint8_t>& Refined) {
  TMemoryStreamEx basic, refined;
  basic.Write(Basic.data(), Basic.size());
  refined.Write(Refined.data(), Refined.size());
  basic.Rewind();
  refined.Rewind();
  return LoadBasicTable(basic) && LoadRefinedTable(refined);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: asciipicture OUT.png [FONT]\n"
      "  a test image converted to cells beside the image scaled up\n";
  if (argc >= 2 && std::string(argv[1]) == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs(usage, stderr);
    return 2;
  }
  std::vector<std::uint8_t> basic, refined;
  std::string error;
  TCellFont cellFont;
  if (!BuildAsciiTables(argc > 2 ? argv[2] : kTableFontPath, basic, refined, error) ||
      !LoadSquareCellFont(cellFont, error) || !LoadTables(basic, refined)) {
    std::fprintf(stderr, "asciipicture: %s\n", error.empty() ? "tables did not load" : error.c_str());
    return 1;
  }

  std::vector<TCharInfo> cells(kConsoleCells, TCharInfo{0x20, 0x07});
  TAsciiDevice device(cells.data());
  PaintTestImage(device.Surface());
  device.Convert();

  const int panelWidth = kConsoleWidth * cellFont.Width, panelHeight = kConsoleHeight * cellFont.Height;
  const int width = 2 * panelWidth + kGap;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * panelHeight, kOpaque);
  for (int y = 0; y < panelHeight; ++y)
    for (int x = 0; x < panelWidth; ++x)
      pixels[static_cast<std::size_t>(y) * width + x] =
          device.Surface().GetPixel(x / cellFont.Width, y / cellFont.Height);
  PaintCells(cellFont, cells.data(), 1, pixels.data() + panelWidth + kGap, width);
  if (!WritePng(argv[1], width, panelHeight, pixels.data(), width)) {
    std::fprintf(stderr, "asciipicture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
