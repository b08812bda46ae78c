#include "tables/ColourModel.h"

#include <cmath>

#include "display/AsciiDraw.h"
#include "platform/ConsoleCells.h"

namespace {

constexpr double kByteMax = 255.0;
constexpr int kLevelMask = kTableChannelLevels - 1;
// An index stands for the two byte values 2i and 2i + 1.
constexpr double kCubeCentre = 0.5;
constexpr double kDarkLightness = 0.45;
constexpr double kGreyChroma = 0.03;

std::array<TLinearRgb, kPaletteColours> MakeLinearPalette() {
  std::array<TLinearRgb, kPaletteColours> Palette;
  for (int I = 0; I < kPaletteColours; ++I) {
    const TRgb& C = kConsolePalette[static_cast<std::size_t>(I)];
    Palette[I] = {SrgbToLinear(C.R / kByteMax), SrgbToLinear(C.G / kByteMax), SrgbToLinear(C.B / kByteMax)};
  }
  return Palette;
}

double LevelCentre(std::size_t Level) {
  return SrgbToLinear((2.0 * static_cast<double>(Level) + kCubeCentre) / kByteMax);
}

}  // namespace

double SrgbToLinear(double Value) { return Value <= 0.04045 ? Value / 12.92 : std::pow((Value + 0.055) / 1.055, 2.4); }

TOkLab LinearToOkLab(const TLinearRgb& C) {
  const double L = std::cbrt(0.4122214708 * C.R + 0.5363325363 * C.G + 0.0514459929 * C.B);
  const double M = std::cbrt(0.2119034982 * C.R + 0.6806995451 * C.G + 0.1073969566 * C.B);
  const double S = std::cbrt(0.0883024619 * C.R + 0.2817188376 * C.G + 0.6299787005 * C.B);
  return {0.2104542553 * L + 0.7936177850 * M - 0.0040720468 * S,
          1.9779984951 * L - 2.4285922050 * M + 0.4505937099 * S,
          0.0259040371 * L + 0.7827717662 * M - 0.8086757660 * S};
}

double DeltaE(const TOkLab& P, const TOkLab& Q) {
  return kDeltaEScale * std::sqrt((P.L - Q.L) * (P.L - Q.L) + (P.A - Q.A) * (P.A - Q.A) + (P.B - Q.B) * (P.B - Q.B));
}

bool IsDark(const TOkLab& Colour) { return Colour.L < kDarkLightness; }
bool IsNearlyGrey(const TOkLab& Colour) { return std::hypot(Colour.A, Colour.B) < kGreyChroma; }

const std::array<TLinearRgb, kPaletteColours>& LinearPalette() {
  static const auto Palette = MakeLinearPalette();
  return Palette;
}

TLinearRgb MixLinear(const TLinearRgb& Fore, const TLinearRgb& Back, double Coverage) {
  const double Rest = 1.0 - Coverage;
  return {Coverage * Fore.R + Rest * Back.R, Coverage * Fore.G + Rest * Back.G, Coverage * Fore.B + Rest * Back.B};
}

TLinearRgb IndexCentre(std::size_t Index) {
  return {LevelCentre(Index & kLevelMask), LevelCentre((Index >> kTableGreenShift) & kLevelMask),
          LevelCentre((Index >> kTableBlueShift) & kLevelMask)};
}
