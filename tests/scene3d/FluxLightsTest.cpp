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
  } cases[] = {
      {ModulateColor(kWhite, kWhite), 0x00FEFEFE},
      {ModulateColor(0x80402010, 0xFF800040), 0x7F200004},
      {AddScaledColor(0, 0x00FEFEFE, 255), 0x00FDFDFD},
      {AddScaledColor(0x00FDFDFD, kWhite, 255), kWhite},
      // Only the low byte of the intensity counts.
      {AddScaledColor(0x01020304, 0xFF000080, 0x180), 0x80020344},
      {AddScaledColor(0x10FF2030, 0x10102030, 0), 0x10FF2030},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want) << std::hex << c.Got;
}

struct ShadeCase {
  const char* Name;
  TVector4 Position;  // the light sits at the origin, range 100
  TVector4 Normal;
  double Ambient;
  std::uint32_t Color, Highlight, Want;
};

TEST(FluxLights, ShadeVertexByDistanceAngleAndAmbient) {
  const ShadeCase cases[] = {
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
  for (const ShadeCase& c : cases) {
    TFluxLights lights;
    lights.Add(TFluxLight{OriginVector4, c.Ambient, 100.0f, c.Color, c.Highlight});
    EXPECT_EQ(ShadeVertex(lights, c.Position, c.Normal, kWhite), c.Want)
        << c.Name << std::hex << " got " << ShadeVertex(lights, c.Position, c.Normal, kWhite);
  }
}

TEST(FluxLights, NoLightsGiveBlack) {
  TFluxLights lights;
  EXPECT_EQ(ShadeVertex(lights, {0, 0, 10, 1}, {0, 0, -1, 1}, kWhite), 0u);
}

TEST(FluxLights, LightsAddInListOrderWithSaturation) {
  // A blue light at full strength, a red one at half, a green one that sits on
  // the vertex and is skipped, then blue again to saturate.
  TFluxLights lights;
  lights.Add(TFluxLight{Vector4(0, 0, 0), 0, 100, 0x000000C0, 0});
  lights.Add(TFluxLight{Vector4(0, 0, -65), 0, 100, 0x00800000, 0});
  lights.Add(TFluxLight{Vector4(0, 0, 10), 1, 100, 0x0000FF00, 0x0000FF00});
  const TVector4 position{0, 0, 10, 1}, normal{0, 0, -1, 1};
  // Material 0x00FFFFFF: blue 0xC0 x 255 >> 8 = 0xBF, scaled by 255 to 0xBE; red 0x7F at intensity
  // round(0.5 x 255) = 128, which gives 0x3F.
  EXPECT_EQ(ShadeVertex(lights, position, normal, kWhite), 0x003F00BEu);
  lights.Add(TFluxLight{Vector4(0, 0, 0), 0, 100, 0x000000C0, 0});
  EXPECT_EQ(ShadeVertex(lights, position, normal, kWhite), 0x003F00FFu);
  // Lights can be moved through Items between frames.
  lights.Items(1)->Range = 10;
  EXPECT_EQ(ShadeVertex(lights, position, normal, kWhite), 0x000000FFu);
}

TEST(FluxLights, AddScaledColorIsThePlainPerByteSum) {
  std::mt19937 rng(1);
  for (int n = 0; n < 1000000; ++n) {
    const auto dest = static_cast<std::uint32_t>(rng()), src = static_cast<std::uint32_t>(rng());
    const auto k = static_cast<std::int32_t>(rng() % 1024) - 512;
    ASSERT_EQ(AddScaledColor(dest, src, k), straight::AddScaled(dest, src, k)) << std::hex << dest << " " << src;
  }
}

// Cosines spread over -1 .. 1, crowded towards 1 where the angle moves
// fastest, and their neighbouring floats.
float RandomCosine(std::mt19937& Rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  float c = unit(Rng);
  if (Rng() % 2) c = 1.0f - std::ldexp(std::fabs(c), -static_cast<int>(Rng() % 30));
  for (auto steps = Rng() % 3; steps-- > 0;) c = std::nextafter(c, Rng() % 2 ? 2.0f : -2.0f);
  return std::clamp(c, -1.0f, 1.0f);
}

TEST(FluxLights, CosineStepsGiveTheExactIntensitiesByBothLookups) {
  std::mt19937 rng(2);
  for (const double ambient : {0.0, 0.25, -0.3, 1.0, 1.75, -2.0}) {
    TCosineSteps steps;
    ASSERT_TRUE(steps.Build(ambient)) << ambient;
    ASSERT_TRUE(steps.BuiltFor(ambient));
    std::vector<float> cosines{-1.0f, 1.0f, 0.0f, -0.0f};
    for (int n = 0; n < 200000; ++n) cosines.push_back(RandomCosine(rng));
    // Every float where the steps crowd the buckets most: the highlight's
    // tail, and the diffuse steps near 1.
    if (ambient == 0.0)
      for (float c = 0.96f; c <= 1.0f; c = std::nextafter(c, 2.0f)) cosines.push_back(c);
    std::vector<TLightIntensity> exact;
    for (const float c : cosines) exact.push_back(LightIntensities(Acos32(c), 0.0f, 1.0f, ambient));
    for (const bool sse : kBothPaths) {
      TSimdPaths path(sse);
      for (std::size_t i = 0; i < cosines.size(); ++i) {
        ASSERT_EQ(steps.At(cosines[i]), exact[i]) << ambient << " " << sse << " " << std::hexfloat << cosines[i];
        ASSERT_EQ(steps.AtPortable(cosines[i]), exact[i]) << ambient << " " << std::hexfloat << cosines[i];
      }
    }
#if Q9_SIMD_SSE2
    // Four at a time: the intensities' low bytes, lane by lane.
    for (std::size_t i = 0; i + 4 <= cosines.size(); i += 4) {
      const TCosineSteps::TFour four = steps.At4(_mm_loadu_ps(&cosines[i]));
      alignas(16) std::int32_t got[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(got), four.Low);
      _mm_store_si128(reinterpret_cast<__m128i*>(got + 4), four.High);
      for (std::size_t lane = 0; lane < 4; ++lane) {
        const TLightIntensity& want = exact[i + lane];
        ASSERT_EQ(got[2 * lane], want.Diffuse & 0xFF) << ambient << " " << std::hexfloat << cosines[i + lane];
        ASSERT_EQ(got[2 * lane + 1], want.Highlight & 0xFF) << ambient << " " << std::hexfloat << cosines[i + lane];
      }
    }
#endif
  }
  TCosineSteps steps;
  for (const double ambient : {2.5, -1e12, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(steps.Build(ambient)) << ambient;
    EXPECT_FALSE(steps.BuiltFor(ambient));
  }
}

// Random lights of every kind (faded ones, ones without steps, a stale
// ambient) over random vertices, the used ones in batches; now and then a
// vertex on the first light, a zero normal, or one square to the direction
// of a light, whose cosine is exactly 0 and takes the extended route.
TEST(FluxLights, ShadingIsThePlainExtendedFormForRandomLightsAndVertices) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-300, 300), unit(-1, 1);
  const double ambients[] = {0.0, 0.0, 0.5, -0.25, 3.0, std::numeric_limits<double>::quiet_NaN()};
  constexpr int kVertices = 150;  // more than two batches
  for (int scene = 0; scene < 400; ++scene) {
    TFluxLights lights;
    for (int i = 0, count = static_cast<int>(rng() % 4); i < count; ++i)
      lights.Add(TFluxLight{Vector4(coord(rng), coord(rng), coord(rng)), ambients[rng() % 6],
                            rng() % 3 ? 4000.0f : 300.0f * (1 + unit(rng)), static_cast<std::uint32_t>(rng()),
                            static_cast<std::uint32_t>(rng())});
    // A light whose ambient changes after it was added, before and after Prepare.
    if (lights.Count() > 0 && rng() % 2) lights.Items(0)->Ambient = 0.125;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<TVector4> positions, normals;
      std::vector<std::uint32_t> bases, colors;
      std::vector<char> used;
      for (int n = 0; n < kVertices; ++n) {
        TVector4 position = Vector4(coord(rng), coord(rng), coord(rng));
        TVector4 normal{unit(rng), unit(rng), unit(rng), rng() % 10 ? 1.0f : 0.5f + unit(rng)};
        if (lights.Count() > 0 && rng() % 50 == 0) position = lights.Items(0)->Position;
        if (lights.Count() > 0 && rng() % 20 == 0) {
          position.Z = lights.Items(0)->Position.Z;
          normal = TVector4{0, 0, unit(rng), 1};
        }
        if (rng() % 40 == 0) normal = TVector4{0, 0, 0, 1};
        positions.push_back(position);
        normals.push_back(normal);
        bases.push_back(static_cast<std::uint32_t>(rng() % 4 ? 0x00C08040u : rng()));
        used.push_back(rng() % 8 != 0);
      }
      for (const bool sse : kBothPaths) {
        TSimdPaths path(sse);
        colors = bases;
        ShadeVertices(lights, positions.data(), normals.data(), reinterpret_cast<const bool*>(used.data()),
                      colors.data(), kVertices);
        for (int n = 0; n < kVertices; ++n) {
          const auto k = static_cast<std::size_t>(n);
          const std::uint32_t want = used[k] ? straight::Shade(lights, positions[k], normals[k], bases[k]) : bases[k];
          ASSERT_EQ(colors[k], want) << "scene " << scene << " vertex " << n << " sse " << sse;
          ASSERT_EQ(ShadeVertex(lights, positions[k], normals[k], bases[k]),
                    straight::Shade(lights, positions[k], normals[k], bases[k]))
              << "scene " << scene << " vertex " << n << " sse " << sse;
        }
      }
      lights.Prepare();
    }
  }
}

TEST(FluxLights, ShadeVerticesLightsOnlyTheUsedOnes) {
  TFluxLights lights;
  lights.Add(TFluxLight{Vector4(0, 0, -50), 0.1, 400, 0x00C08040, 0x00FFFFFF});
  const TVector4 positions[3] = {Vector4(0, 0, 0), Vector4(5, 0, 0), Vector4(0, 5, 0)};
  const TVector4 normals[3] = {{0, 0, -1, 1}, {1, 0, -1, 1}, {0, 1, -1, 1}};
  const bool used[3] = {true, false, true};
  std::uint32_t colors[3] = {kWhite, kWhite, 0x00808080};
  ShadeVertices(lights, positions, normals, used, colors, 3);
  EXPECT_EQ(colors[0], ShadeVertex(lights, positions[0], normals[0], kWhite));
  EXPECT_EQ(colors[1], kWhite);
  EXPECT_EQ(colors[2], ShadeVertex(lights, positions[2], normals[2], 0x00808080));
}

}  // namespace
