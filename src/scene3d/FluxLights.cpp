#include "scene3d/FluxLights.h"

#include <cmath>
#include <numbers>

namespace {
constexpr int kByteShift = 8;
constexpr std::uint32_t kByteMask = 0xFF;
constexpr TExtended kHalfPi = std::numbers::pi_v<TExtended> / 2;
// Highlight: full within a tenth of a right angle, then the inverse square.
constexpr TExtended kHighlightScale = 0.01L;
constexpr double kHighlightFloor = 0.0001;
constexpr double kFullScale = 255.0;
constexpr double kIntensityLimit = 1e9;  // far beyond any factor the steps leave

// round(Factor x 255), ties to even; a factor that is no number adds nothing.
std::int32_t Intensity(double Factor) {
  const double v = Factor * kFullScale;
  return std::fabs(v) < kIntensityLimit ? static_cast<std::int32_t>(RoundToInt(v)) : 0;
}

// Linear fade over the outer half of the range.
double Faded(double Factor, float Dist, float Range) {
  if (Dist > Range * 0.5L)
    return static_cast<double>((Extend(Range) - Dist) / (Range * 0.5L) * Factor);
  return Factor;
}
}  // namespace

std::int32_t TFluxLights::Add(const TFluxLight& Light) {
  FLights.push_back(Light);
  return Count() - 1;
}

std::uint32_t ModulateColor(std::uint32_t A, std::uint32_t B) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += kByteShift)
    out |= ((((A >> shift) & kByteMask) * ((B >> shift) & kByteMask)) >> kByteShift) << shift;
  return out;
}

std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t k = static_cast<std::uint32_t>(Intensity) & kByteMask;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += kByteShift) {
    const std::uint32_t sum = ((Dest >> shift) & kByteMask) + ((((Src >> shift) & kByteMask) * k) >> kByteShift);
    out |= (sum < kByteMask ? sum : kByteMask) << shift;
  }
  return out;
}

std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base) {
  std::uint32_t color = 0;
  const float normalLength = Vec4Length(Normal);
  if (normalLength == 0.0f) return color;
  const TVector3 normal3 = Vec4ToVec3(Normal);
  for (std::int32_t i = 0; i < Lights.Count(); ++i) {
    const TFluxLight& light = *Lights.Items(i);
    const TVector4 toLight = Vec4Sub(light.Position, Position);
    const float dist = Vec4Length(toLight);
    // At distance 0 the direction, and so the angle, is undefined.
    if (dist >= light.Range || dist == 0.0f) continue;
    // toLight has W = 1, so its own XYZ is its divided form.
    const float angle = Vec4AngleOf(XYZ(toLight), normal3, dist, normalLength);

    double diffuse = static_cast<double>(1 - angle / kHalfPi);
    if (diffuse < 0) diffuse = 0;
    diffuse = Faded(diffuse, dist, light.Range);
    diffuse = diffuse + light.Ambient;
    if (diffuse > 1) diffuse = 1;
    color = AddScaledColor(color, ModulateColor(Base, light.Color), Intensity(diffuse));

    const TExtended ratio = angle / kHalfPi;
    double highlight = angle == 0.0f ? 1.0 : static_cast<double>(kHighlightScale / (ratio * ratio));
    if (highlight > kHighlightFloor) {
      if (highlight > 1) highlight = 1;
      highlight = Faded(highlight, dist, light.Range);
      color = AddScaledColor(color, light.HighlightColor, Intensity(highlight));
    }
  }
  return color;
}
