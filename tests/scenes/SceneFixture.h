// The globals with the show's sixteen meshes from the built archive in the
// library and the display surface pointed at the device, for the scene
// tests; plus small readers of surfaces.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "archive/KestrixDb.h"
#include "display/AsciiDraw.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMeshes4.h"
#include "shell/Globals.h"
#include "shell/MainContent.h"

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    FGlobals = std::make_unique<TGlobals>();
    DisplaySurface->Clear(kOpaqueBlack);
    DemoMain->Archive().SetFileName((std::filesystem::path(Q9_BINARY_DIR) / "quil9inv").string());
    for (const char* Key : MeshNames) ASSERT_TRUE(DemoMain->LoadMesh(Key)) << Key;
  }
  void TearDown() override { FGlobals.reset(); }

  static std::int32_t VertexCount(int Mesh) { return FluxMeshes->Items(Mesh)->Vertices.Count(); }

  std::unique_ptr<TGlobals> FGlobals;
};

// Byte Channel (0 blue, 1 green, 2 red, 3 alpha) of a stored pixel.
inline int Channel(std::uint32_t Pixel, int C) { return static_cast<int>((Pixel >> (8 * C)) & 0xFF); }

// Pixels with any colour bit set.
inline int LitPixels(const TEmuSurface& S) {
  int N = 0;
  for (int Y = 0; Y < S.Height(); ++Y)
    for (int X = 0; X < S.Width(); ++X) N += (S.GetPixel(X, Y) & 0x00FFFFFFu) != 0;
  return N;
}

// The largest difference of a colour byte between two surfaces of one size.
inline int MaxColorDifference(const TEmuSurface& A, const TEmuSurface& B) {
  int D = 0;
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X)
      for (int C = 0; C < 3; ++C) D = std::max(D, std::abs(Channel(A.GetPixel(X, Y), C) - Channel(B.GetPixel(X, Y), C)));
  return D;
}
