#include "raster/EmuSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/StreamEx.h"
#include "raster/KestrixDef.h"
#include "support/SimdPaths.h"

namespace {

// Members stand in the order the tests' brace initialisers give them: format, pattern size, block
// size, block count. The sizes are signed so that a test can declare negative ones.
struct TSection {
  std::uint8_t Format;
  std::int32_t PatternWidth, PatternHeight, Width, Height, Count;
};

// An image section header followed by the given row bytes.
TMemoryStreamEx Section(const TSection& S, const std::vector<std::uint8_t>& Rows) {
  TMemoryStreamEx Stream;
  Stream.Write(&S.Format, 1);
  WriteInt32(Stream, S.PatternWidth);
  WriteInt32(Stream, S.PatternHeight);
  const std::uint8_t Skipped[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Stream.Write(Skipped, sizeof Skipped);
  WriteInt32(Stream, S.Width);
  WriteInt32(Stream, S.Height);
  WriteInt32(Stream, S.Count);
  Stream.Write(Rows.data(), Rows.size());
  Stream.Rewind();
  return Stream;
}

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> W) {
  std::vector<std::uint8_t> B(W.size() * 4);
  std::memcpy(B.data(), W.begin(), B.size());
  return B;
}

TEST(EmuSurface, NewSurfaceIsEmpty) {
  TEmuSurface S;
  EXPECT_EQ(S.Bits(), nullptr);
  EXPECT_EQ(S.Width() | S.Height() | S.Pitch() | S.PatternWidth() | S.PatternHeight(), 0);
  EXPECT_EQ(S.ClipRect(), TRect{});
  EXPECT_EQ(S.ScanLine(0), nullptr);
  EXPECT_EQ(S.GetPixel(0, 0), 0u);
}

TEST(EmuSurface, SetSizeClearAndBounds) {
  TEmuSurface S;
  S.SetSize(80, 50);
  EXPECT_EQ(S.Pitch(), 320);
  EXPECT_EQ(S.ClipRect(), (TRect{0, 0, 80, 50}));
  EXPECT_EQ(S.GetPixel(79, 49), 0u);
  S.Clear(0x00FF0000u);  // interface blue
  EXPECT_EQ(S.GetPixel(79, 49), 0x000000FFu);
  EXPECT_EQ(S.GetPixel(0, 0), 0x000000FFu);
  EXPECT_EQ(S.GetPixel(-1, 0), 0u);
  EXPECT_EQ(S.GetPixel(80, 0), 0u);
  EXPECT_EQ(S.GetPixel(0, 50), 0u);
  EXPECT_EQ(S.ScanLine(50), nullptr);
  EXPECT_EQ(S.ScanLine(-1), nullptr);
  EXPECT_EQ(S.ScanLine(1), S.Bits() + 80);
  S.ScanLine(2)[3] = 0x01020304u;
  EXPECT_EQ(S.GetPixel(3, 2), 0x01020304u);

  S.SetSize(0, 7);
  EXPECT_EQ(S.Bits(), nullptr);
  EXPECT_EQ(S.ClipRect(), (TRect{0, 0, 0, 7}));
  S.Clear(0xFFFFFFFFu);
}

TEST(EmuSurface, AssignResizesOnlyWhenNeeded) {
  TEmuSurface A, B;
  A.SetSize(3, 2);
  A.ScanLine(1)[2] = 0xCAFEF00Du;
  B.SetSize(5, 5);
  B.Assign(A);
  EXPECT_EQ(B.Width(), 3);
  EXPECT_EQ(B.Height(), 2);
  EXPECT_EQ(B.GetPixel(2, 1), 0xCAFEF00Du);
  const std::uint32_t* Bits = B.Bits();
  A.ScanLine(0)[0] = 0x11u;
  B.Assign(A);
  EXPECT_EQ(B.Bits(), Bits);
  EXPECT_EQ(B.GetPixel(0, 0), 0x11u);
}

TEST(EmuSurface, MoveLeavesTheSourceEmpty) {
  TEmuSurface A;
  A.SetSize(3, 2);
  A.ScanLine(1)[1] = 0x42u;
  TEmuSurface B(std::move(A));
  EXPECT_EQ(B.GetPixel(1, 1), 0x42u);
  EXPECT_EQ(B.ClipRect(), (TRect{0, 0, 3, 2}));
  EXPECT_EQ(A.Bits(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(A.Width() | A.Height() | A.Pitch(), 0);
  EXPECT_EQ(A.GetPixel(1, 1), 0u);
}

TEST(EmuSurface, MakeOpaqueSetsOnlyAlpha) {
  TEmuSurface S;
  S.SetSize(2, 1);
  S.ScanLine(0)[0] = 0x00123456u;
  S.MakeOpaque();
  EXPECT_EQ(S.GetPixel(0, 0), 0xFF123456u);
  EXPECT_EQ(S.GetPixel(1, 0), 0xFF000000u);
}

TEST(EmuSurfaceLoad, DirectFormatsStackBlocks) {
  const std::vector<std::uint8_t> Rows =
      Words({0x01000001u, 0x02000002u, 0x03000003u, 0x04000004u, 0x05000005u, 0x06000006u});
  TMemoryStreamEx S5 = Section({pfA8R8G8B8, 4, 5, 2, 1, 3}, Rows);
  TEmuSurface A;
  ASSERT_TRUE(A.LoadFromStream(S5));
  EXPECT_EQ(A.Width(), 2);
  EXPECT_EQ(A.Height(), 3);
  EXPECT_EQ(A.PatternWidth(), 4);
  EXPECT_EQ(A.PatternHeight(), 5);
  EXPECT_EQ(A.GetPixel(1, 0), 0x02000002u);
  EXPECT_EQ(A.GetPixel(0, 2), 0x05000005u);
  EXPECT_EQ(S5.Position(), S5.Size());

  TMemoryStreamEx S2 = Section({pfX8R8G8B8, 0, 0, 2, 1, 3}, Rows);
  ASSERT_TRUE(A.LoadFromStream(S2));
  EXPECT_EQ(A.GetPixel(0, 0), 0xFF000001u);
  EXPECT_EQ(A.GetPixel(1, 2), 0xFF000006u);
}

TEST(EmuSurfaceLoad, PackedFormatsConvert) {
  TMemoryStreamEx S10 = Section({pfA8, 0, 0, 3, 1, 1}, {0x00, 0x7F, 0xFF, 0xEE});
  TEmuSurface A;
  ASSERT_TRUE(A.LoadFromStream(S10));
  EXPECT_EQ(A.GetPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(A.GetPixel(1, 0), 0x7FFFFFFFu);
  EXPECT_EQ(A.GetPixel(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(S10.Position(), 33u + 3);  // the trailing byte is not the section's

  TMemoryStreamEx S1 = Section({pfR5G6B5, 0, 0, 1, 2, 1}, {0x00, 0xF8, 0x1F, 0x00});
  ASSERT_TRUE(A.LoadFromStream(S1));
  EXPECT_EQ(A.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(A.GetPixel(0, 1), 0xFF0000FFu);
}

TEST(EmuSurfaceLoad, RefusesRowsTheStreamDoesNotHold) {
  // 2 x 2 of pfR5G6B5 needs 8 bytes, 2 x 2 of pfA8R8G8B8 16: one short of
  // each is refused before the surface is sized; the exact count loads.
  TMemoryStreamEx S = Section({pfR5G6B5, 0, 0, 2, 2, 1}, {0x1F, 0x00, 0xFF, 0, 0, 0, 0});
  TEmuSurface A;
  EXPECT_FALSE(A.LoadFromStream(S));
  EXPECT_EQ(A.Bits(), nullptr);
  std::vector<std::uint8_t> Rows(15, 7);
  TMemoryStreamEx D = Section({pfA8R8G8B8, 0, 0, 2, 2, 1}, Rows);
  EXPECT_FALSE(A.LoadFromStream(D));
  EXPECT_EQ(A.Bits(), nullptr);
  // A huge picture declared by a header alone allocates nothing.
  TMemoryStreamEx Big = Section({pfA8R8G8B8, 0, 0, 4096, 4096, 1}, Rows);
  EXPECT_FALSE(A.LoadFromStream(Big));
  EXPECT_EQ(A.Bits(), nullptr);
  Rows.push_back(0x09);
  TMemoryStreamEx E = Section({pfA8R8G8B8, 0, 0, 2, 2, 1}, Rows);
  ASSERT_TRUE(A.LoadFromStream(E));
  EXPECT_EQ(A.GetPixel(1, 1), 0x09070707u);
}

TEST(EmuSurfaceLoad, CutHeaderThrowsAfterPatternSize) {
  TMemoryStreamEx Full = Section({pfA8, 16, 8, 1, 1, 1}, {0x80});
  TMemoryStreamEx Cut;
  Cut.Write(Full.Bytes(), 9 + 5);
  Cut.Rewind();
  TEmuSurface A;
  EXPECT_THROW((void)A.LoadFromStream(Cut), EStreamReadError);
  EXPECT_EQ(A.PatternWidth(), 16);
  EXPECT_EQ(A.PatternHeight(), 8);
}

TEST(EmuSurfaceLoad, RefusesBadHeaders) {
  const TSection Bad[] = {
      {12, 0, 0, 1, 1, 1},    {255, 0, 0, 1, 1, 1},          {pfA8, 0, 0, -1, 1, 1},       {pfA8, 0, 0, 1, -1, 1},
      {pfA8, 0, 0, 1, 1, -1}, {pfA8, 0, 0, 65536, 65536, 1}, {pfA8, 0, 0, 0, 1 << 30, 16}, {pfA8, 0, 0, 1 << 30, 0, 1},
  };
  for (const TSection& B : Bad) {
    TMemoryStreamEx S = Section(B, {1, 2, 3, 4});
    TEmuSurface A;
    EXPECT_FALSE(A.LoadFromStream(S)) << int(B.Format) << " " << B.Width << " " << B.Height << " " << B.Count;
    EXPECT_EQ(A.Bits(), nullptr);
  }
  TMemoryStreamEx S11 = Section({pfUnknown, 0, 0, 1, 1, 1}, Words({0x89ABCDEFu}));
  TEmuSurface A;
  EXPECT_TRUE(A.LoadFromStream(S11));
  EXPECT_EQ(A.GetPixel(0, 0), 0x89ABCDEFu);
}

TEST(EmuSurfaceStretch, KeyedClipsLeftAndSkipsBlack) {
  TEmuSurface Src, Dst;
  Src.SetSize(40, 1);
  for (int X = 0; X < 40; ++X) Src.ScanLine(0)[X] = 0xAA000100u + static_cast<std::uint32_t>(X);
  Src.ScanLine(0)[12] = 0xFF000000u;
  Src.ScanLine(0)[13] = 0x00000000u;
  Dst.SetSize(30, 2);
  Dst.Clear(0x77777777u);
  Dst.StretchKeyed(Src, -10, 1, 25, 1, 0, 0, 25, 1);
  // Columns 0 ... 14 of row 1 show source columns 10 ... 24, alpha 0.
  EXPECT_EQ(Dst.GetPixel(0, 1), 0x0000010Au);
  EXPECT_EQ(Dst.GetPixel(1, 1), 0x0000010Bu);
  EXPECT_EQ(Dst.GetPixel(2, 1), 0x77777777u);
  EXPECT_EQ(Dst.GetPixel(3, 1), 0x77777777u);
  EXPECT_EQ(Dst.GetPixel(14, 1), 0x00000118u);
  EXPECT_EQ(Dst.GetPixel(15, 1), 0x77777777u);
  EXPECT_EQ(Dst.GetPixel(0, 0), 0x77777777u);
}

TEST(EmuSurfaceStretch, NearestScalesAndClipsRightBottom) {
  TEmuSurface Src, Dst;
  Src.SetSize(2, 2);
  Src.ScanLine(0)[0] = 0x10u;
  Src.ScanLine(0)[1] = 0x20u;
  Src.ScanLine(1)[0] = 0x30u;
  Src.ScanLine(1)[1] = 0x40u;
  Dst.SetSize(5, 3);
  Dst.StretchKeyed(Src, 1, 0, 4, 4, 0, 0, 2, 2);
  const std::uint32_t Expect[3][5] = {
      {0, 0x10, 0x10, 0x20, 0x20}, {0, 0x10, 0x10, 0x20, 0x20}, {0, 0x30, 0x30, 0x40, 0x40}};
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 5; ++X) EXPECT_EQ(Dst.GetPixel(X, Y), Expect[Y][X]) << X << "," << Y;
  Dst.StretchKeyed(Src, 0, 0, 0, 3, 0, 0, 2, 2);  // empty destination: nothing
  Dst.StretchKeyed(Src, 5, 0, 3, 3, 0, 0, 2, 2);
  EXPECT_EQ(Dst.GetPixel(0, 0), 0u);
}

TEST(EmuSurfaceStretch, AddSaturatesAndDropsAlpha) {
  TEmuSurface Src, Dst;
  Src.SetSize(2, 1);
  Src.ScanLine(0)[0] = 0x00808080u;
  Src.ScanLine(0)[1] = 0xFF000000u;
  Dst.SetSize(2, 1);
  Dst.ScanLine(0)[0] = 0xFF908070u;  // blue 112, green 128, red 144
  Dst.ScanLine(0)[1] = 0xFF000000u;
  Dst.StretchAdd(Src, 0, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(Dst.GetPixel(0, 0), 0x00FFFFF0u);
  EXPECT_EQ(Dst.GetPixel(1, 0), 0xFF000000u);  // black sum: kept
}

TEST(EmuSurfaceStretch, SmoothHalvesWithInteriorSamples) {
  TEmuSurface Src, Dst;
  Src.SetSize(160, 100);
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 160; ++X) Src.ScanLine(Y)[X] = static_cast<std::uint32_t>(X | Y << 8) | 0xFF000000u;
  Dst.SetSize(80, 50);
  Dst.Clear(0x12345678u);
  Dst.StretchSmooth(Src, 0, 0, 80, 50, 0, 0, 160, 100);
  for (int Y = 0; Y < 50; ++Y)
    for (int X = 0; X < 80; ++X) ASSERT_NE(Dst.GetPixel(X, Y), SwapRedBlue(0x12345678u)) << X << "," << Y;
  // Last column: U = 79 * (159 * 65536 div 80) lies in column 157, fraction
  // 0x32 / 256 of the way to 158; the last row likewise between rows 97 and 98.
  const std::uint32_t Du = 159u * 65536 / 80, Dv = 99u * 65536 / 50;
  const std::uint32_t U = 79 * Du, V = 49 * Dv;
  ASSERT_EQ(U >> 16, 157u);
  ASSERT_EQ(V >> 16, 97u);
  const std::uint32_t Last = Dst.GetPixel(79, 49);
  const std::uint32_t Fu = (U & 0xFFFF) >> 8, Fv = (V & 0xFFFF) >> 8;
  const auto Mix = [](std::uint32_t A, std::uint32_t B, std::uint32_t W) {
    return ((A * W + 128) >> 8) + ((B * (255 - W) + 128) >> 8);
  };
  const std::uint32_t Blue = Mix(158, 157, Fu);
  EXPECT_EQ(Last & 0xFF, Mix(Blue, Blue, Fv));
  EXPECT_NEAR(static_cast<double>((Last >> 8) & 0xFF), 97 + Fv / 255.0, 1.0);
  // A 1:1 copy of a 2 x 2 block samples the block itself where fractions are 0.
  TEmuSurface One;
  One.SetSize(1, 1);
  One.StretchSmooth(Src, 0, 0, 1, 1, 5, 7, 2, 2);
  EXPECT_EQ(One.GetPixel(0, 0), Src.GetPixel(5, 7));
}

class EmuSurfaceStretchOnPath : public TSimdPathTest {};
INSTANTIATE_TEST_SUITE_P(BothPaths, EmuSurfaceStretchOnPath, ::testing::ValuesIn(kBothPaths), SimdPathName);

// Random pictures and rectangles inside the source: every pixel is the two
// mixes across and the one down, taken the plain way.
// Random pictures and rectangles inside the source: every pixel is the two
// mixes across and the one down, taken the plain way. Some cases step by
// whole texels, so that every weight is an end weight; rows wider than 256
// pixels and zooms (rows sharing source rows) are among them, and pixels
// outside the destination rectangle stay as they were.
TEST_P(EmuSurfaceStretchOnPath, SmoothIsThePlainMixOfFourNeighbours) {
  struct TSizes {
    int SrcW, SrcH, DstW, DstH, Cases;
  } Sizes[] = {{160, 100, 80, 50, 300}, {700, 40, 600, 90, 40}};
  std::mt19937 Rng(7);
  for (const TSizes& Z : Sizes) {
    TEmuSurface Src, Dst;
    Src.SetSize(Z.SrcW, Z.SrcH);
    Dst.SetSize(Z.DstW, Z.DstH);
    for (int N = 0; N < Z.Cases; ++N) {
      for (int Y = 0; Y < Z.SrcH; ++Y)
        for (int X = 0; X < Z.SrcW; ++X)
          Src.ScanLine(Y)[X] = N % 3 ? static_cast<std::uint32_t>(Rng()) : 0xFF000000u | (Rng() & 0x0F0F0F);
      const int Sw = 2 + static_cast<int>(Rng() % static_cast<unsigned>(Z.SrcW - 1));
      const int Sh = 2 + static_cast<int>(Rng() % static_cast<unsigned>(Z.SrcH - 1));
      const int Sx = static_cast<int>(Rng() % static_cast<unsigned>(Z.SrcW + 1 - Sw));
      const int Sy = static_cast<int>(Rng() % static_cast<unsigned>(Z.SrcH + 1 - Sh));
      int Dw = 1 + static_cast<int>(Rng() % static_cast<unsigned>(Z.DstW));
      int Dh = 1 + static_cast<int>(Rng() % static_cast<unsigned>(Z.DstH));
      const int Dx = static_cast<int>(Rng() % static_cast<unsigned>(Z.DstW + 1 - Dw));
      const int Dy = static_cast<int>(Rng() % static_cast<unsigned>(Z.DstH + 1 - Dh));
      if (N % 5 == 0) {
        Dw = (Sw - 1) / (1 + (Sw - 1) / (Z.DstW - Dx));
        Dh = (Sh - 1) / (1 + (Sh - 1) / (Z.DstH - Dy));
        if ((Sw - 1) % Dw || (Sh - 1) % Dh) Dw = Dh = 1;
      }
      Dst.Clear(0x5A5A5A5Au);
      Dst.StretchSmooth(Src, Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh);
      for (int Y = 0; Y < Z.DstH; ++Y)
        for (int X = 0; X < Z.DstW; ++X) {
          const bool Outside = X < Dx || X >= Dx + Dw || Y < Dy || Y >= Dy + Dh;
          ASSERT_TRUE(!Outside || Dst.GetPixel(X, Y) == 0x5A5A5A5Au) << "case " << N << " outside at " << X << "," << Y;
        }
      const std::uint32_t Du = static_cast<std::uint32_t>((std::int64_t{Sw - 1} << 16) / Dw);
      const std::uint32_t Dv = static_cast<std::uint32_t>((std::int64_t{Sh - 1} << 16) / Dh);
      for (int J = 0; J < Dh; ++J) {
        const std::uint32_t V = (static_cast<std::uint32_t>(Sy) << 16) + static_cast<std::uint32_t>(J) * Dv;
        const std::uint32_t* Top = Src.ScanLine(static_cast<int>(V >> 16));
        const std::uint32_t* Bottom = Top + Z.SrcW;
        const int Fv = static_cast<int>((V & 0xFFFF) >> 8);
        for (int I = 0; I < Dw; ++I) {
          const std::uint32_t U = (static_cast<std::uint32_t>(Sx) << 16) + static_cast<std::uint32_t>(I) * Du;
          const std::uint32_t X = U >> 16;
          const int Fu = static_cast<int>((U & 0xFFFF) >> 8);
          const std::uint32_t Want =
              LerpColor(LerpColor(Bottom[X + 1], Bottom[X], Fu), LerpColor(Top[X + 1], Top[X], Fu), Fv);
          ASSERT_EQ(Dst.ScanLine(Dy + J)[Dx + I], Want) << "case " << N << " at " << I << "," << J;
        }
      }
    }
  }
}

// Random pictures, many of them black, stretched onto a smaller surface, half
// of the cases unscaled, with destinations reaching past every side: each
// covered pixel is its one sample combined the plain way, the rest unchanged.
TEST_P(EmuSurfaceStretchOnPath, NearestIsThePlainSampleCombined) {
  constexpr int kSrcW = 96, kSrcH = 64, kDstW = 80, kDstH = 50;
  const auto Keyed = [](std::uint32_t S, std::uint32_t D) { return (S & 0xFFFFFFu) ? S & 0xFFFFFFu : D; };
  const auto Added = [](std::uint32_t S, std::uint32_t D) {
    const std::uint32_t T = AddSaturatedScalar(S, D) & 0xFFFFFFu;
    return T ? T : D;
  };
  std::mt19937 Rng(22);
  const auto Pixel = [&] {
    const std::uint32_t R = static_cast<std::uint32_t>(Rng());
    switch (Rng() % 4) {
      case 0:
        return R & 0xFF000000u;
      case 1:
        return R & 0xFF7F7F7Fu;
      default:
        return R;
    }
  };
  TEmuSurface Src, Dst;
  Src.SetSize(kSrcW, kSrcH);
  Dst.SetSize(kDstW, kDstH);
  std::vector<std::uint32_t> Before(kDstW * kDstH);
  for (int N = 0; N < 2000; ++N) {
    for (int I = 0; I < kSrcW * kSrcH; ++I) Src.Bits()[I] = Pixel();
    for (int I = 0; I < kDstW * kDstH; ++I) Before[I] = Dst.Bits()[I] = Pixel();
    const int Sw = 1 + static_cast<int>(Rng() % kSrcW), Sh = 1 + static_cast<int>(Rng() % kSrcH);
    const int Sx = static_cast<int>(Rng() % static_cast<unsigned>(kSrcW + 1 - Sw));
    const int Sy = static_cast<int>(Rng() % static_cast<unsigned>(kSrcH + 1 - Sh));
    const bool Unscaled = N % 2 == 0;
    const int Dw = Unscaled ? Sw : 1 + static_cast<int>(Rng() % 120);
    const int Dh = Unscaled ? Sh : 1 + static_cast<int>(Rng() % 80);
    const int Dx = static_cast<int>(Rng() % (kDstW + 40)) - 30, Dy = static_cast<int>(Rng() % (kDstH + 30)) - 20;
    const bool Add = Rng() % 2;
    if (Add) Dst.StretchAdd(Src, Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh);
    else Dst.StretchKeyed(Src, Dx, Dy, Dw, Dh, Sx, Sy, Sw, Sh);
    const auto Du = static_cast<std::uint32_t>((std::int64_t{Sw} << 16) / Dw);
    const auto Dv = static_cast<std::uint32_t>((std::int64_t{Sh} << 16) / Dh);
    for (int Y = 0; Y < kDstH; ++Y)
      for (int X = 0; X < kDstW; ++X) {
        std::uint32_t Want = Before[Y * kDstW + X];
        if (X >= Dx && X < Dx + Dw && Y >= Dy && Y < Dy + Dh) {
          const std::uint32_t U = (static_cast<std::uint32_t>(Sx) << 16) + static_cast<std::uint32_t>(X - Dx) * Du;
          const std::uint32_t V = (static_cast<std::uint32_t>(Sy) << 16) + static_cast<std::uint32_t>(Y - Dy) * Dv;
          const std::uint32_t S = Src.GetPixel(static_cast<int>(U >> 16), static_cast<int>(V >> 16));
          Want = Add ? Added(S, Want) : Keyed(S, Want);
        }
        ASSERT_EQ(Dst.GetPixel(X, Y), Want) << "case " << N << (Add ? " add" : " keyed") << " at " << X << "," << Y;
      }
  }
}

// A source rectangle reaching past the source: neighbours outside count as 0.
TEST(EmuSurfaceStretch, SmoothOutsideNeighboursAreBlack) {
  TEmuSurface Src, Dst;
  Src.SetSize(2, 2);
  Src.Clear(0xFFFFFFFFu);
  Dst.SetSize(2, 1);
  Dst.StretchSmooth(Src, 0, 0, 2, 1, 0, 0, 4, 1);
  EXPECT_EQ(Dst.GetPixel(0, 0), 0xFFFFFFFFu);
  // x = 1 at weight 128 towards column 2: 0 + ((255 * 127 + 128) >> 8).
  EXPECT_EQ(Dst.GetPixel(1, 0), 0x7F7F7F7Fu);
}

TEST(EmuSurfaces, ClearFreesAll) {
  TEmuSurfaces List;
  List.Add(std::make_unique<TEmuSurface>());
  List.Add(nullptr);
  EXPECT_EQ(List.Count(), 2);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

}  // namespace
