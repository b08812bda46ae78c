#include "scenes/AsciiStars.h"

#include <algorithm>
#include <cmath>

#include "display/Consoles.h"
#include "raster/Numeric.h"

namespace {

constexpr double kCentreX = kConsoleWidth / 2.0;
constexpr double kCentreY = kConsoleHeight / 2.0;
// Points nearer than this are neither projected nor drawn.
constexpr float kNearZ = 1.0f;
constexpr float kDepthStart = 2147483648.0f;
constexpr int kDepthSteps = 100;  // 0 nearest, 100 farthest

// By shade, farthest first: small dot, bullet operator, bullet, diamond, sun;
// dark grey, light grey, white.
constexpr std::uint8_t kStarGlyphs[] = {0xFA, 0xF9, 0x07, 0x04, 0x0F};
constexpr std::uint8_t kStarAttrs[] = {8, 7, 15};
constexpr int kGlyphSteps = 4;
constexpr int kAttrSteps = 2;

// Glyph and attribute of each depth step, rounded in double as drawn.
struct TShades {
  std::uint8_t Glyph[kDepthSteps + 1];
  std::uint8_t Attr[kDepthSteps + 1];
};
constexpr TShades kShades = [] {
  const auto Round = [](double V) { return static_cast<int>(RoundEvenSmall(V)); };
  TShades T{};
  for (int D = 0; D <= kDepthSteps; ++D) {
    T.Glyph[D] = kStarGlyphs[kGlyphSteps - Round(D * kGlyphSteps / double(kDepthSteps))];
    T.Attr[D] = kStarAttrs[kAttrSteps - Round(D * kAttrSteps / double(kDepthSteps))];
  }
  return T;
}();

constexpr float kExactRange = 0x1p28f;
constexpr double kHalfStep = 0.5;
constexpr double kNearHalf = 0x1p-40;

}  // namespace

TStarScene::TStarScene()
    : FSourceVertices(std::make_unique<TVector4[]>(kCapacity + 1)),
      FViewVertices(std::make_unique<TVector4[]>(kCapacity + 1)) {}

void TStarScene::AddMesh(const TFluxMesh4& Mesh, const TMatrix4& World) {
  const std::int32_t Count = Mesh.Vertices.Count();
  if (Count <= 0 || Count > kCapacity - FVertexCount) return;
  TransformVectors(Mesh.Vertices.Data(), FSourceVertices.get() + FVertexCount, (Count + 1) / 2, World);
  FVertexCount += Count;
}

void TStarScene::Transform(const TMatrix4& View) {
  if (FVertexCount > 0) TransformVectors(FSourceVertices.get(), FViewVertices.get(), (FVertexCount + 1) / 2, View);
}

void TStarScene::Project() {
  const TExtended F = 1.0L / std::tan(static_cast<TExtended>(FieldOfView) / 2);
  const TExtended KX = F * AspectRatio * kCentreX;
  const TExtended KY = -F * kCentreY;
  FNearest = kDepthStart;
  FFarthest = -kDepthStart;
  for (std::int32_t I = 0; I < FVertexCount; ++I) {
    TVector4& V = FViewVertices[static_cast<std::size_t>(I)];
    if (V.Z >= kNearZ) {
      V.X = Round32(KX * V.X / V.Z + kCentreX);
      V.Y = Round32(KY * V.Y / V.Z + kCentreY);
    }
    if (V.Z > kNearZ) {
      FNearest = std::min(FNearest, V.Z);
      FFarthest = std::max(FFarthest, V.Z);
    }
  }
}

void TStarScene::Render() {
  Project();
  // Out-of-range densities (or NaN) must not reach past the list.
  const double Share = std::clamp(std::isnan(Density) ? 0.0 : Density, 0.0, 1.0);
  const auto Drawn = static_cast<std::int32_t>(RoundEven(FVertexCount * Share));
  const TExtended Span = Extend(FFarthest) - FNearest;
  // Depth steps in double while the farthest lies within 2^28 of the nearest
  // (both above 1): the differences are then exact, and the product and the
  // quotient err by 2^-53 each, under 2^-45 at depths up to 100; a quotient
  // farther than 2^-40 from a half step rounds as the extended one does.
  const bool DoubleDepths = Span > 0 && FFarthest <= kExactRange * FNearest;
  const double DoubleSpan = static_cast<double>(FFarthest) - FNearest;
  for (std::int32_t I = 0; I < Drawn; ++I) {
    const TVector4& V = FViewVertices[static_cast<std::size_t>(I)];
    if (!(V.Z > kNearZ)) continue;
    const double X = RoundEven(V.X);
    const double Y = RoundEven(V.Y);
    // Compared as doubles first: a wild coordinate never reaches an int.
    if (!(X >= 0 && X < kConsoleWidth && Y >= 0 && Y < kConsoleHeight)) continue;
    int D = -1;
    if (DoubleDepths) {
      const double Q = (static_cast<double>(V.Z) - FNearest) * kDepthSteps / DoubleSpan;
      const double Step = RoundEven(Q);
      if (std::fabs(Q - Step) < kHalfStep - kNearHalf) D = static_cast<int>(Step);
    }
    if (D < 0) {
      const TExtended Depth = Span > 0 ? RoundEven((Extend(V.Z) - FNearest) * kDepthSteps / Span) : 0.0L;
      D = Depth >= 0 && Depth <= kDepthSteps ? static_cast<int>(Depth) : kDepthSteps;
    }
    Console->SetCell(static_cast<int>(X), static_cast<int>(Y), kShades.Glyph[D], kShades.Attr[D]);
  }
}
