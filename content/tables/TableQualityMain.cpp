// tablequality [FONT]: builds both tables from a PSF console font and prints
// how closely they reproduce the colour cube.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/Psf.h"
#include "display/AsciiDraw.h"
#include "platform/ProgramOutput.h"
#include "tables/AsciiTables.h"
#include "tables/TableQuality.h"

namespace {
void PrintFigures(const char* Name, const TErrorFigures& Figures) {
  std::printf("%-36s mean %5.2f   95th percentile %5.2f\n", Name, Figures.Mean, Figures.P95);
}

void PrintLooks(const char* Name, const std::vector<TGlyphCoverage>& Glyphs, const std::vector<double>& Shares) {
  std::printf("%s table:", Name);
  for (std::size_t G = 0; G < Glyphs.size(); ++G)
    std::printf("%s %s %.1f %%", G ? "," : "", GlyphName(Glyphs[G].Code), 100.0 * Shares[G]);
  std::printf("\n");
}
}  // namespace

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "tablequality"));
  const char* Usage =
      "usage: tablequality [PSF-FONT]\n"
      "  builds both colour tables and prints their error against the colour cube\n";
  if (Argc > 1 && std::string(Argv[1]) == "--help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (Argc > 2 || (Argc == 2 && Argv[1][0] == '-')) {
    std::fputs(Usage, stderr);
    return 2;
  }
  const char* FontPath = Argc > 1 ? Argv[1] : kTableFontPath;
  TPsfFont Font;
  std::vector<TGlyphCoverage> Glyphs;
  std::string Error;
  if (!LoadPsf(FontPath, Font, Error) || !MeasureCoverage(Font, Glyphs, Error)) {
    std::fprintf(stderr, "tablequality: %s\n", Error.c_str());
    return 1;
  }
  std::printf("font %s (%d x %d)\n", FontPath, Font.Width, Font.Height);
  for (const TGlyphCoverage& Glyph : Glyphs) std::printf("  glyph 0x%02X coverage %.4f\n", Glyph.Code, Glyph.Coverage);

  std::vector<std::uint8_t> Basic, Refined;
  const auto Start = std::chrono::steady_clock::now();
  BuildAsciiTables(Glyphs, Basic, Refined);
  const std::chrono::duration<double> Built = std::chrono::steady_clock::now() - Start;
  std::printf("tables built in %.2f s\n", Built.count());

  TTableQuality Quality;
  if (!MeasureTableQuality(Glyphs, Basic.data(), Refined.data(), Quality, Error)) {
    std::fprintf(stderr, "tablequality: %s\n", Error.c_str());
    return 1;
  }
  std::printf("delta E (OKLab x 100) over all %zu colours:\n", kTableEntries);
  PrintFigures("basic table", Quality.Basic);
  PrintFigures("basic/refined checkerboard", Quality.Checkerboard);
  PrintFigures("nearest palette colour, full block", Quality.Baseline);
  PrintFigures("basic to refined look, dark and grey", Quality.DarkPairContrast);
  std::printf("refined cell differs from the basic one for %.1f %% of colours\n", 100.0 * Quality.RefinedShare);
  std::printf("share of colours by look (a solid colour counts as blank):\n");
  PrintLooks("  basic", Glyphs, Quality.BasicLooks);
  PrintLooks("  refined", Glyphs, Quality.RefinedLooks);
  return 0;
}
