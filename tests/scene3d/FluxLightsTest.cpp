#include <gtest/gtest.h>

#include <cstdint>

#include "scene3d/FluxLights.h"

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
    EXPECT_EQ(ShadeVertex(lights, c.Position, c.Normal, kWhite), c.Want) << c.Name << std::hex << " got "
                                                                          << ShadeVertex(lights, c.Position,
                                                                                         c.Normal, kWhite);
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

}  // namespace
