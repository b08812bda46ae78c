/*
 * Checks that TFluxMatrix gathers transform steps in call order for row vectors, with translation
 * in row 3. Steps are applied to points to show their order, while the loading calls are compared
 * as whole matrices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>

#include "scene3d/FluxMatrix.h"

namespace {

TEST(FluxMatrix, StartsAsAlignedIdentity) {
  auto m = std::make_unique<TFluxMatrix>();
  EXPECT_EQ(m->Matrix(), IdentityMatrix);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&m->Matrix()) % 16, 0u);
}

TEST(FluxMatrix, StepsActInCallOrder) {
  TFluxMatrix m;
  m.Scale(2, 2, 2);
  m.Translate(1, 0, 0);
  // Scaling first gives 1 * 2 + 1 = 3, and moving first gives (1 + 1) * 2 = 4.
  EXPECT_EQ(Vec4Transform({1, 0, 0, 1}, m.Matrix()), (TVector4{3, 0, 0, 1}));
  m.LoadIdentity();
  m.Translate(1, 0, 0);
  m.Scale(2, 2, 2);
  EXPECT_EQ(Vec4Transform({1, 0, 0, 1}, m.Matrix()), (TVector4{4, 0, 0, 1}));

  m.LoadIdentity();
  m.Translate(0, 150, 0);
  m.RotateZ(std::numbers::pi / 2);
  const TVector4 p = Vec4Transform(OriginVector4, m.Matrix());
  EXPECT_NEAR(p.X, -150, 1e-4);
  EXPECT_NEAR(p.Y, 0, 1e-4);
}

TEST(FluxMatrix, ArgumentsAreRoundedTo32Bits) {
  TFluxMatrix m;
  m.Translate(0.1, 1e-50, 3);
  // 1e-50 is below the smallest float and becomes 0.
  EXPECT_EQ(m.Matrix().M[3][0], 0.1f);
  EXPECT_EQ(m.Matrix().M[3][1], 0.0f);
}

TEST(FluxMatrix, LoadRotationDropsTranslationAndColumnThree) {
  TMatrix4 source{{{1, 2, 3, 0.5f}, {4, 5, 6, 0.25f}, {7, 8, 9, 2}, {5, 6, 7, 3}}};
  TFluxMatrix m;
  m.LoadRotation(source);
  const TMatrix4 expected{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(m.Matrix(), expected);
}

TEST(FluxMatrix, LookAtReplacesAndDividesByW) {
  TFluxMatrix m;
  m.Translate(9, 9, 9);
  // The eye is (0, 0, -100) after division by its W of 2, so the origin ends up at Z 100. Nothing
  // of the earlier translation may remain.
  m.LookAt(TVector4{0, 0, -200, 2}, OriginVector4, AxisYVector4);
  TMatrix4 expected = IdentityMatrix;
  expected.M[3][2] = 100;
  EXPECT_EQ(m.Matrix(), expected);
}

}  // namespace
