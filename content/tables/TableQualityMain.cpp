// tablequality [FONT]: builds both tables from a PSF console font and prints
// how closely they reproduce the colour cube.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/Psf.h"
#include "display/AsciiDraw.h"
#include "tables/AsciiTables.h"
#include "tables/TableQuality.h"

namespace {
void PrintFigures(const char* Name, const TErrorFigures& Figures) {
  std::printf("%-34s mean %5.2f   95th percentile %5.2f\n", Name, Figures.Mean, Figures.P95);
}

void PrintLooks(const char* Name, const std::vector<TGlyphCoverage>& Glyphs, const std::vector<double>& Shares) {
  std::printf("%s table:", Name);
  for (std::size_t g = 0; g < Glyphs.size(); ++g)
    std::printf("%s %s %.1f %%", g ? "," : "", GlyphName(Glyphs[g].Code), 100.0 * Shares[g]);
  std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: tablequality [PSF-FONT]\n"
      "  builds both colour tables and prints their error against the colour cube\n";
  if (argc > 1 && std::string(argv[1]) == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fputs(usage, stderr);
    return 2;
  }
  const char* fontPath = argc > 1 ? argv[1] : kTableFontPath;
  TPsfFont font;
  std::vector<TGlyphCoverage> glyphs;
  std::string error;
  if (!LoadPsf(fontPath, font, error) || !MeasureCoverage(font, glyphs, error)) {
    std::fprintf(stderr, "tablequality: %s\n", error.c_str());
    return 1;
  }
  std::printf("font %s (%d x %d)\n", fontPath, font.Width, font.Height);
  for (const TGlyphCoverage& glyph : glyphs) std::printf("  glyph 0x%02X coverage %.4f\n", glyph.Code, glyph.Coverage);

  std::vector<std::uint8_t> basic, refined;
  const auto start = std::chrono::steady_clock::now();
  BuildAsciiTables(glyphs, basic, refined);
  const std::chrono::duration<double> built = std::chrono::steady_clock::now() - start;
  std::printf("tables built in %.2f s\n", built.count());

  TTableQuality quality;
  if (!MeasureTableQuality(glyphs, basic.data(), refined.data(), quality, error)) {
    std::fprintf(stderr, "tablequality: %s\n", error.c_str());
    return 1;
  }
  std::printf("delta E (OKLab x 100) over all %zu colours:\n", kTableEntries);
  PrintFigures("basic table", quality.Basic);
  PrintFigures("basic/refined checkerboard", quality.Checkerboard);
  PrintFigures("nearest palette colour, full block", quality.Baseline);
  std::printf("refined cell differs from the basic one for %.1f %% of colours\n", 100.0 * quality.RefinedShare);
  std::printf("share of colours by look (a solid colour counts as blank):\n");
  PrintLooks("  basic", glyphs, quality.BasicLooks);
  PrintLooks("  refined", glyphs, quality.RefinedLooks);
  return 0;
}
