#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>

#include "scene3d/FluxMatrix.h"

namespace {

TEST(FluxMatrix, StartsAsAlignedIdentity) {
  auto M = std::make_unique<TFluxMatrix>();
  EXPECT_EQ(M->Matrix(), IdentityMatrix);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&M->Matrix()) % 16, 0u);
}

TEST(FluxMatrix, StepsActInCallOrder) {
  TFluxMatrix M;
  M.Scale(2, 2, 2);
  M.Translate(1, 0, 0);
  EXPECT_EQ(Vec4Transform({1, 0, 0, 1}, M.Matrix()), (TVector4{3, 0, 0, 1}));
  M.LoadIdentity();
  M.Translate(1, 0, 0);
  M.Scale(2, 2, 2);
  EXPECT_EQ(Vec4Transform({1, 0, 0, 1}, M.Matrix()), (TVector4{4, 0, 0, 1}));

  M.LoadIdentity();
  M.Translate(0, 150, 0);
  M.RotateZ(std::numbers::pi / 2);
  const TVector4 P = Vec4Transform(OriginVector4, M.Matrix());
  EXPECT_NEAR(P.X, -150, 1e-4);
  EXPECT_NEAR(P.Y, 0, 1e-4);
}

TEST(FluxMatrix, ArgumentsAreRoundedTo32Bits) {
  TFluxMatrix M;
  M.Translate(0.1, 1e-50, 3);
  EXPECT_EQ(M.Matrix().M[3][0], 0.1f);
  EXPECT_EQ(M.Matrix().M[3][1], 0.0f);
}

TEST(FluxMatrix, LoadRotationDropsTranslationAndColumnThree) {
  TMatrix4 Source{{{1, 2, 3, 0.5f}, {4, 5, 6, 0.25f}, {7, 8, 9, 2}, {5, 6, 7, 3}}};
  TFluxMatrix M;
  M.LoadRotation(Source);
  const TMatrix4 Expected{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(M.Matrix(), Expected);
}

TEST(FluxMatrix, LookAtReplacesAndDividesByW) {
  TFluxMatrix M;
  M.Translate(9, 9, 9);
  M.LookAt(TVector4{0, 0, -200, 2}, OriginVector4, AxisYVector4);
  TMatrix4 Expected = IdentityMatrix;
  Expected.M[3][2] = 100;
  EXPECT_EQ(M.Matrix(), Expected);
}

}  // namespace
