// How a console cell looks from a distance: its two palette colours mixed in
// linear light by the glyph's ink coverage, compared in OKLab. Colour channels
// here are 0..1; OKLab distances are reported x 100 (delta E).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TLinearRgb {
  double R = 0, G = 0, B = 0;
};

struct TOkLab {
  double L = 0, A = 0, B = 0;
};

constexpr int kPaletteColours = 16;
constexpr double kDeltaEScale = 100.0;

double SrgbToLinear(double Value);
TOkLab LinearToOkLab(const TLinearRgb& Colour);
double DeltaE(const TOkLab& P, const TOkLab& Q);
// Dark (lightness under 0.45) and nearly grey (chroma under 0.03) colours:
// where the two looks of a checkerboard show most as a pattern.
bool IsDark(const TOkLab& Colour);
bool IsNearlyGrey(const TOkLab& Colour);
// The console palette by attribute index, in linear light.
const std::array<TLinearRgb, kPaletteColours>& LinearPalette();
// Coverage of Fore, the rest Back.
TLinearRgb MixLinear(const TLinearRgb& Fore, const TLinearRgb& Back, double Coverage);
// The colour a table index stands for: the centre of its 2 x 2 x 2 cube.
TLinearRgb IndexCentre(std::size_t Index);
