#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "StraightForms.h"
#include "scene3d/FluxLights.h"
#include "support/SimdPaths.h"

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;

TEST(FluxLights, ColourOperationsWorkPerByteWithSaturation) {
  struct Case {
    std::uint32_t Got, Want;
  } Cases[] = {
      {ModulateColor(kWhite, kWhite), 0x00FEFEFE},
      {ModulateColor(0x80402010, 0xFF800040), 0x7F200004},
      {AddScaledColor(0, 0x00FEFEFE, 255), 0x00FDFDFD},
      {AddScaledColor(0x00FDFDFD, kWhite, 255), kWhite},
      // Only the low byte of the intensity counts.
      {AddScaledColor(0x01020304, 0xFF000080, 0x180), 0x80020344},
      {AddScaledColor(0x10FF2030, 0x10102030, 0), 0x10FF2030},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Got, C.Want) << std::hex << C.Got;
}

struct ShadeCase {
  const char* Name;
  TVector4 Position;  // the light sits at the origin, range 100
  TVector4 Normal;
  double Ambient;
  std::uint32_t Color, Highlight, Want;
};

TEST(FluxLights, ShadeVertexByDistanceAngleAndAmbient) {
  const ShadeCase Cases[] = {
      {"facing, near", {0, 0, 10, 1}, {0, 0, -1, 1}, 0, kWhite, kWhite, kWhite},
      // Diffuse 0.5 at 0.75 x range: intensity round(127.5) = 128.
      {"facing, 0.75 range diffuse", {0, 0, 75, 1}, {0, 0, -1, 1}, 0, kWhite, 0, 0x007F7F7F},
      {"facing, 0.75 range highlight", {0, 0, 75, 1}, {0, 0, -1, 1}, 0, 0, kWhite, 0x007F7F7F},
      {"at the range", {0, 0, 100, 1}, {0, 0, -1, 1}, 1, kWhite, kWhite, 0},
      {"facing away", {0, 0, 10, 1}, {0, 0, 1, 1}, 0, kWhite, kWhite, 0},
      // At a right angle only the tail of the highlight remains: 0.01 x 255.
      {"side on", {0, 0, 10, 1}, {1, 0, 0, 1}, 0, 0x000000FF, kWhite, 0x00020202},
      {"side on, ambient", {0, 0, 10, 1}, {1, 0, 0, 1}, 0.25, 0x00FF0000, 0, 0x003F0000},
      {"zero normal", {0, 0, 10, 1}, {0, 0, 0, 1}, 1, kWhite, kWhite, 0},
      {"on the light", {0, 0, 0, 1}, {0, 0, -1, 1}, 1, kWhite, kWhite, 0},
  };
  for (const ShadeCase& C : Cases) {
    TFluxLights Lights;
    Lights.Add(TFluxLight{OriginVector4, C.Ambient, 100.0f, C.Color, C.Highlight});
    EXPECT_EQ(ShadeVertex(Lights, C.Position, C.Normal, kWhite), C.Want)
        << C.Name << std::hex << " got " << ShadeVertex(Lights, C.Position, C.Normal, kWhite);
  }
}

TEST(FluxLights, NoLightsGiveBlack) {
  TFluxLights Lights;
  EXPECT_EQ(ShadeVertex(Lights, {0, 0, 10, 1}, {0, 0, -1, 1}, kWhite), 0u);
}

TEST(FluxLights, LightsAddInListOrderWithSaturation) {
  // A blue light at full strength, a red one at half, a green one that sits on
  // the vertex and is skipped, then blue again to saturate.
  TFluxLights Lights;
  Lights.Add(TFluxLight{Vector4(0, 0, 0), 0, 100, 0x000000C0, 0});
  Lights.Add(TFluxLight{Vector4(0, 0, -65), 0, 100, 0x00800000, 0});
  Lights.Add(TFluxLight{Vector4(0, 0, 10), 1, 100, 0x0000FF00, 0x0000FF00});
  const TVector4 Position{0, 0, 10, 1}, Normal{0, 0, -1, 1};
  // Material 0x00FFFFFF: blue 0xC0 x 255 >> 8 = 0xBF, scaled by 255 to 0xBE; red 0x7F at intensity
  // round(0.5 x 255) = 128, which gives 0x3F.
  EXPECT_EQ(ShadeVertex(Lights, Position, Normal, kWhite), 0x003F00BEu);
  Lights.Add(TFluxLight{Vector4(0, 0, 0), 0, 100, 0x000000C0, 0});
  EXPECT_EQ(ShadeVertex(Lights, Position, Normal, kWhite), 0x003F00FFu);
  // Lights can be moved through Items between frames.
  Lights.Items(1)->Range = 10;
  EXPECT_EQ(ShadeVertex(Lights, Position, Normal, kWhite), 0x000000FFu);
}

TEST(FluxLights, AddScaledColorIsThePlainPerByteSumOnBothPaths) {
  std::mt19937 Rng(1);
  for (int N = 0; N < 1000000; ++N) {
    const auto Dest = static_cast<std::uint32_t>(Rng()), Src = static_cast<std::uint32_t>(Rng());
    const auto K = static_cast<std::int32_t>(Rng() % 1024) - 512;
    const std::uint32_t Want = straight::AddScaled(Dest, Src, K);
    ASSERT_EQ(scalar::AddScaledColor(Dest, Src, K), Want) << std::hex << Dest << " " << Src << " " << K;
#if Q9_SIMD_SSE2
    ASSERT_EQ(sse2::AddScaledColor(Dest, Src, K), Want) << std::hex << Dest << " " << Src << " " << K;
#endif
  }
}

// Cosines spread over -1 .. 1, crowded towards 1 where the angle moves
// fastest, and their neighbouring floats.
float RandomCosine(std::mt19937& Rng) {
  std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
  float C = Unit(Rng);
  if (Rng() % 2) C = 1.0f - std::ldexp(std::fabs(C), -static_cast<int>(Rng() % 30));
  for (auto Steps = Rng() % 3; Steps-- > 0;) C = std::nextafter(C, Rng() % 2 ? 2.0f : -2.0f);
  return std::clamp(C, -1.0f, 1.0f);
}

TEST(FluxLights, CosineStepsGiveTheExactIntensitiesByBothLookups) {
  std::mt19937 Rng(2);
  for (const double Ambient : {0.0, 0.25, -0.3, 1.0, 1.75, -2.0}) {
    TCosineSteps Steps;
    ASSERT_TRUE(Steps.Build(Ambient)) << Ambient;
    ASSERT_TRUE(Steps.BuiltFor(Ambient));
    std::vector<float> Cosines{-1.0f, 1.0f, 0.0f, -0.0f};
    for (int N = 0; N < 200000; ++N) Cosines.push_back(RandomCosine(Rng));
    // Every float where the steps crowd the buckets most: the highlight's
    // tail, and the diffuse steps near 1.
    if (Ambient == 0.0)
      for (float C = 0.96f; C <= 1.0f; C = std::nextafter(C, 2.0f)) Cosines.push_back(C);
    std::vector<TLightIntensity> Exact;
    for (const float C : Cosines) Exact.push_back(LightIntensities(Acos32(C), 0.0f, 1.0f, Ambient));
    for (std::size_t I = 0; I < Cosines.size(); ++I)
      ASSERT_EQ(Steps.At(Cosines[I]), Exact[I]) << Ambient << " " << std::hexfloat << Cosines[I];
#if Q9_SIMD_SSE2
    // Four at a time: the intensities' low bytes, lane by lane.
    for (std::size_t I = 0; I + 4 <= Cosines.size(); I += 4) {
      const TCosineSteps::TFour Four = Steps.At4(_mm_loadu_ps(&Cosines[I]));
      alignas(16) std::int32_t Got[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(Got), Four.Low);
      _mm_store_si128(reinterpret_cast<__m128i*>(Got + 4), Four.High);
      for (std::size_t Lane = 0; Lane < 4; ++Lane) {
        const TLightIntensity& Want = Exact[I + Lane];
        ASSERT_EQ(Got[2 * Lane], Want.Diffuse & 0xFF) << Ambient << " " << std::hexfloat << Cosines[I + Lane];
        ASSERT_EQ(Got[2 * Lane + 1], Want.Highlight & 0xFF) << Ambient << " " << std::hexfloat << Cosines[I + Lane];
      }
    }
#endif
  }
  TCosineSteps Steps;
  for (const double Ambient : {2.5, -1e12, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(Steps.Build(Ambient)) << Ambient;
    EXPECT_FALSE(Steps.BuiltFor(Ambient));
  }
}

// Random lights of every kind (faded ones, ones without steps, a stale
// ambient) over random vertices, the used ones in batches; now and then a
// vertex on the first light, a zero normal, or one square to the direction
// of a light, whose cosine is exactly 0 and takes the extended route.
TEST(FluxLights, ShadingIsThePlainExtendedFormForRandomLightsAndVertices) {
  std::mt19937 Rng(3);
  std::uniform_real_distribution<float> Coord(-300, 300), Unit(-1, 1);
  const double Ambients[] = {0.0, 0.0, 0.5, -0.25, 3.0, std::numeric_limits<double>::quiet_NaN()};
  constexpr int kVertices = 150;  // more than two batches
  for (int Scene = 0; Scene < 400; ++Scene) {
    TFluxLights Lights;
    for (int I = 0, Count = static_cast<int>(Rng() % 4); I < Count; ++I)
      Lights.Add(TFluxLight{Vector4(Coord(Rng), Coord(Rng), Coord(Rng)), Ambients[Rng() % 6],
                            Rng() % 3 ? 4000.0f : 300.0f * (1 + Unit(Rng)), static_cast<std::uint32_t>(Rng()),
                            static_cast<std::uint32_t>(Rng())});
    // A light whose ambient changes after it was added, before and after Prepare.
    if (Lights.Count() > 0 && Rng() % 2) Lights.Items(0)->Ambient = 0.125;
    for (int Pass = 0; Pass < 2; ++Pass) {
      std::vector<TVector4> Positions, Normals;
      std::vector<std::uint32_t> Bases, Colors;
      std::vector<char> Used;
      for (int N = 0; N < kVertices; ++N) {
        TVector4 Position = Vector4(Coord(Rng), Coord(Rng), Coord(Rng));
        TVector4 Normal{Unit(Rng), Unit(Rng), Unit(Rng), Rng() % 10 ? 1.0f : 0.5f + Unit(Rng)};
        if (Lights.Count() > 0 && Rng() % 50 == 0) Position = Lights.Items(0)->Position;
        if (Lights.Count() > 0 && Rng() % 20 == 0) {
          Position.Z = Lights.Items(0)->Position.Z;
          Normal = TVector4{0, 0, Unit(Rng), 1};
        }
        if (Rng() % 40 == 0) Normal = TVector4{0, 0, 0, 1};
        Positions.push_back(Position);
        Normals.push_back(Normal);
        Bases.push_back(static_cast<std::uint32_t>(Rng() % 4 ? 0x00C08040u : Rng()));
        Used.push_back(Rng() % 8 != 0);
      }
      for (const bool Sse : kBothPaths) {
        TSimdPaths Path(Sse);
        Colors = Bases;
        ShadeVertices(Lights, Positions.data(), Normals.data(), reinterpret_cast<const bool*>(Used.data()),
                      Colors.data(), kVertices);
        for (int N = 0; N < kVertices; ++N) {
          const auto K = static_cast<std::size_t>(N);
          const std::uint32_t Want = Used[K] ? straight::Shade(Lights, Positions[K], Normals[K], Bases[K]) : Bases[K];
          ASSERT_EQ(Colors[K], Want) << "scene " << Scene << " vertex " << N << " sse " << Sse;
          ASSERT_EQ(ShadeVertex(Lights, Positions[K], Normals[K], Bases[K]),
                    straight::Shade(Lights, Positions[K], Normals[K], Bases[K]))
              << "scene " << Scene << " vertex " << N << " sse " << Sse;
        }
      }
      Lights.Prepare();
    }
  }
}

TEST(FluxLights, ShadeVerticesLightsOnlyTheUsedOnes) {
  TFluxLights Lights;
  Lights.Add(TFluxLight{Vector4(0, 0, -50), 0.1, 400, 0x00C08040, 0x00FFFFFF});
  const TVector4 Positions[3] = {Vector4(0, 0, 0), Vector4(5, 0, 0), Vector4(0, 5, 0)};
  const TVector4 Normals[3] = {{0, 0, -1, 1}, {1, 0, -1, 1}, {0, 1, -1, 1}};
  const bool Used[3] = {true, false, true};
  std::uint32_t Colors[3] = {kWhite, kWhite, 0x00808080};
  ShadeVertices(Lights, Positions, Normals, Used, Colors, 3);
  EXPECT_EQ(Colors[0], ShadeVertex(Lights, Positions[0], Normals[0], kWhite));
  EXPECT_EQ(Colors[1], kWhite);
  EXPECT_EQ(Colors[2], ShadeVertex(Lights, Positions[2], Normals[2], 0x00808080));
}

}  // namespace
