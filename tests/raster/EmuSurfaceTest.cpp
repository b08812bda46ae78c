#include "raster/EmuSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/StreamEx.h"
#include "raster/KestrixDef.h"
#include "support/SimdPaths.h"

namespace {

struct TSection {
  std::uint8_t Format;
  std::int32_t PatternWidth, PatternHeight, Width, Height, Count;
};

// An image section header followed by the given row bytes.
TMemoryStreamEx Section(const TSection& S, const std::vector<std::uint8_t>& Rows) {
  TMemoryStreamEx s;
  s.Write(&S.Format, 1);
  WriteInt32(s, S.PatternWidth);
  WriteInt32(s, S.PatternHeight);
  const std::uint8_t skipped[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  s.Write(skipped, sizeof skipped);
  WriteInt32(s, S.Width);
  WriteInt32(s, S.Height);
  WriteInt32(s, S.Count);
  s.Write(Rows.data(), Rows.size());
  s.Rewind();
  return s;
}

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> W) {
  std::vector<std::uint8_t> b(W.size() * 4);
  std::memcpy(b.data(), W.begin(), b.size());
  return b;
}

TEST(EmuSurface, NewSurfaceIsEmpty) {
  TEmuSurface s;
  EXPECT_EQ(s.Bits(), nullptr);
  EXPECT_EQ(s.Width() | s.Height() | s.Pitch() | s.PatternWidth() | s.PatternHeight(), 0);
  EXPECT_EQ(s.ClipRect(), TRect{});
  EXPECT_EQ(s.ScanLine(0), nullptr);
  EXPECT_EQ(s.GetPixel(0, 0), 0u);
}

TEST(EmuSurface, SetSizeClearAndBounds) {
  TEmuSurface s;
  s.SetSize(80, 50);
  EXPECT_EQ(s.Pitch(), 320);
  EXPECT_EQ(s.ClipRect(), (TRect{0, 0, 80, 50}));
  EXPECT_EQ(s.GetPixel(79, 49), 0u);
  s.Clear(0x00FF0000u);  // interface blue
  EXPECT_EQ(s.GetPixel(79, 49), 0x000000FFu);
  EXPECT_EQ(s.GetPixel(0, 0), 0x000000FFu);
  EXPECT_EQ(s.GetPixel(-1, 0), 0u);
  EXPECT_EQ(s.GetPixel(80, 0), 0u);
  EXPECT_EQ(s.GetPixel(0, 50), 0u);
  EXPECT_EQ(s.ScanLine(50), nullptr);
  EXPECT_EQ(s.ScanLine(-1), nullptr);
  EXPECT_EQ(s.ScanLine(1), s.Bits() + 80);
  s.ScanLine(2)[3] = 0x01020304u;
  EXPECT_EQ(s.GetPixel(3, 2), 0x01020304u);

  s.SetSize(0, 7);
  EXPECT_EQ(s.Bits(), nullptr);
  EXPECT_EQ(s.ClipRect(), (TRect{0, 0, 0, 7}));
  s.Clear(0xFFFFFFFFu);
}

TEST(EmuSurface, AssignResizesOnlyWhenNeeded) {
  TEmuSurface a, b;
  a.SetSize(3, 2);
  a.ScanLine(1)[2] = 0xCAFEF00Du;
  b.SetSize(5, 5);
  b.Assign(a);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.GetPixel(2, 1), 0xCAFEF00Du);
  const std::uint32_t* bits = b.Bits();
  a.ScanLine(0)[0] = 0x11u;
  b.Assign(a);
  EXPECT_EQ(b.Bits(), bits);
  EXPECT_EQ(b.GetPixel(0, 0), 0x11u);
}

TEST(EmuSurface, MoveLeavesTheSourceEmpty) {
  TEmuSurface a;
  a.SetSize(3, 2);
  a.ScanLine(1)[1] = 0x42u;
  TEmuSurface b(std::move(a));
  EXPECT_EQ(b.GetPixel(1, 1), 0x42u);
  EXPECT_EQ(b.ClipRect(), (TRect{0, 0, 3, 2}));
  EXPECT_EQ(a.Bits(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.Width() | a.Height() | a.Pitch(), 0);
  EXPECT_EQ(a.GetPixel(1, 1), 0u);
}

TEST(EmuSurface, MakeOpaqueSetsOnlyAlpha) {
  TEmuSurface s;
  s.SetSize(2, 1);
  s.ScanLine(0)[0] = 0x00123456u;
  s.MakeOpaque();
  EXPECT_EQ(s.GetPixel(0, 0), 0xFF123456u);
  EXPECT_EQ(s.GetPixel(1, 0), 0xFF000000u);
}

TEST(EmuSurfaceLoad, DirectFormatsStackBlocks) {
  const std::vector<std::uint8_t> rows =
      Words({0x01000001u, 0x02000002u, 0x03000003u, 0x04000004u, 0x05000005u, 0x06000006u});
  TMemoryStreamEx s5 = Section({pfA8R8G8B8, 4, 5, 2, 1, 3}, rows);
  TEmuSurface a;
  ASSERT_TRUE(a.LoadFromStream(s5));
  EXPECT_EQ(a.Width(), 2);
  EXPECT_EQ(a.Height(), 3);
  EXPECT_EQ(a.PatternWidth(), 4);
  EXPECT_EQ(a.PatternHeight(), 5);
  EXPECT_EQ(a.GetPixel(1, 0), 0x02000002u);
  EXPECT_EQ(a.GetPixel(0, 2), 0x05000005u);
  EXPECT_EQ(s5.Position(), s5.Size());

  TMemoryStreamEx s2 = Section({pfX8R8G8B8, 0, 0, 2, 1, 3}, rows);
  ASSERT_TRUE(a.LoadFromStream(s2));
  EXPECT_EQ(a.GetPixel(0, 0), 0xFF000001u);
  EXPECT_EQ(a.GetPixel(1, 2), 0xFF000006u);
}

TEST(EmuSurfaceLoad, PackedFormatsConvert) {
  TMemoryStreamEx s10 = Section({pfA8, 0, 0, 3, 1, 1}, {0x00, 0x7F, 0xFF, 0xEE});
  TEmuSurface a;
  ASSERT_TRUE(a.LoadFromStream(s10));
  EXPECT_EQ(a.GetPixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(a.GetPixel(1, 0), 0x7FFFFFFFu);
  EXPECT_EQ(a.GetPixel(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s10.Position(), 33u + 3);  // the trailing byte is not the section's

  TMemoryStreamEx s1 = Section({pfR5G6B5, 0, 0, 1, 2, 1}, {0x00, 0xF8, 0x1F, 0x00});
  ASSERT_TRUE(a.LoadFromStream(s1));
  EXPECT_EQ(a.GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(a.GetPixel(0, 1), 0xFF0000FFu);
}

TEST(EmuSurfaceLoad, RefusesRowsTheStreamDoesNotHold) {
  // 2 x 2 of pfR5G6B5 needs 8 bytes, 2 x 2 of pfA8R8G8B8 16: one short of
  // each is refused before the surface is sized; the exact count loads.
  TMemoryStreamEx s = Section({pfR5G6B5, 0, 0, 2, 2, 1}, {0x1F, 0x00, 0xFF, 0, 0, 0, 0});
  TEmuSurface a;
  EXPECT_FALSE(a.LoadFromStream(s));
  EXPECT_EQ(a.Bits(), nullptr);
  std::vector<std::uint8_t> rows(15, 7);
  TMemoryStreamEx d = Section({pfA8R8G8B8, 0, 0, 2, 2, 1}, rows);
  EXPECT_FALSE(a.LoadFromStream(d));
  EXPECT_EQ(a.Bits(), nullptr);
  // A huge picture declared by a header alone allocates nothing.
  TMemoryStreamEx big = Section({pfA8R8G8B8, 0, 0, 4096, 4096, 1}, rows);
  EXPECT_FALSE(a.LoadFromStream(big));
  EXPECT_EQ(a.Bits(), nullptr);
  rows.push_back(0x09);
  TMemoryStreamEx e = Section({pfA8R8G8B8, 0, 0, 2, 2, 1}, rows);
  ASSERT_TRUE(a.LoadFromStream(e));
  EXPECT_EQ(a.GetPixel(1, 1), 0x09070707u);
}

TEST(EmuSurfaceLoad, CutHeaderThrowsAfterPatternSize) {
  TMemoryStreamEx full = Section({pfA8, 16, 8, 1, 1, 1}, {0x80});
  TMemoryStreamEx cut;
  cut.Write(full.Bytes(), 9 + 5);
  cut.Rewind();
  TEmuSurface a;
  EXPECT_THROW((void)a.LoadFromStream(cut), EStreamReadError);
  EXPECT_EQ(a.PatternWidth(), 16);
  EXPECT_EQ(a.PatternHeight(), 8);
}

TEST(EmuSurfaceLoad, RefusesBadHeaders) {
  const TSection bad[] = {
      {12, 0, 0, 1, 1, 1},    {255, 0, 0, 1, 1, 1},          {pfA8, 0, 0, -1, 1, 1},       {pfA8, 0, 0, 1, -1, 1},
      {pfA8, 0, 0, 1, 1, -1}, {pfA8, 0, 0, 65536, 65536, 1}, {pfA8, 0, 0, 0, 1 << 30, 16}, {pfA8, 0, 0, 1 << 30, 0, 1},
  };
  for (const TSection& b : bad) {
    TMemoryStreamEx s = Section(b, {1, 2, 3, 4});
    TEmuSurface a;
    EXPECT_FALSE(a.LoadFromStream(s)) << int(b.Format) << " " << b.Width << " " << b.Height << " " << b.Count;
    EXPECT_EQ(a.Bits(), nullptr);
  }
  TMemoryStreamEx s11 = Section({pfUnknown, 0, 0, 1, 1, 1}, Words({0x89ABCDEFu}));
  TEmuSurface a;
  EXPECT_TRUE(a.LoadFromStream(s11));
  EXPECT_EQ(a.GetPixel(0, 0), 0x89ABCDEFu);
}

TEST(EmuSurfaceStretch, KeyedClipsLeftAndSkipsBlack) {
  TEmuSurface src, dst;
  src.SetSize(40, 1);
  for (int x = 0; x < 40; ++x) src.ScanLine(0)[x] = 0xAA000100u + static_cast<std::uint32_t>(x);
  src.ScanLine(0)[12] = 0xFF000000u;
  src.ScanLine(0)[13] = 0x00000000u;
  dst.SetSize(30, 2);
  dst.Clear(0x77777777u);
  dst.StretchKeyed(src, -10, 1, 25, 1, 0, 0, 25, 1);
  // Columns 0 ... 14 of row 1 show source columns 10 ... 24, alpha 0.
  EXPECT_EQ(dst.GetPixel(0, 1), 0x0000010Au);
  EXPECT_EQ(dst.GetPixel(1, 1), 0x0000010Bu);
  EXPECT_EQ(dst.GetPixel(2, 1), 0x77777777u);
  EXPECT_EQ(dst.GetPixel(3, 1), 0x77777777u);
  EXPECT_EQ(dst.GetPixel(14, 1), 0x00000118u);
  EXPECT_EQ(dst.GetPixel(15, 1), 0x77777777u);
  EXPECT_EQ(dst.GetPixel(0, 0), 0x77777777u);
}

TEST(EmuSurfaceStretch, NearestScalesAndClipsRightBottom) {
  TEmuSurface src, dst;
  src.SetSize(2, 2);
  src.ScanLine(0)[0] = 0x10u;
  src.ScanLine(0)[1] = 0x20u;
  src.ScanLine(1)[0] = 0x30u;
  src.ScanLine(1)[1] = 0x40u;
  dst.SetSize(5, 3);
  dst.StretchKeyed(src, 1, 0, 4, 4, 0, 0, 2, 2);
  const std::uint32_t expect[3][5] = {
      {0, 0x10, 0x10, 0x20, 0x20}, {0, 0x10, 0x10, 0x20, 0x20}, {0, 0x30, 0x30, 0x40, 0x40}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst.GetPixel(x, y), expect[y][x]) << x << "," << y;
  dst.StretchKeyed(src, 0, 0, 0, 3, 0, 0, 2, 2);  // empty destination: nothing
  dst.StretchKeyed(src, 5, 0, 3, 3, 0, 0, 2, 2);
  EXPECT_EQ(dst.GetPixel(0, 0), 0u);
}

TEST(EmuSurfaceStretch, AddSaturatesAndDropsAlpha) {
  TEmuSurface src, dst;
  src.SetSize(2, 1);
  src.ScanLine(0)[0] = 0x00808080u;
  src.ScanLine(0)[1] = 0xFF000000u;
  dst.SetSize(2, 1);
  dst.ScanLine(0)[0] = 0xFF908070u;  // blue 112, green 128, red 144
  dst.ScanLine(0)[1] = 0xFF000000u;
  dst.StretchAdd(src, 0, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(dst.GetPixel(0, 0), 0x00FFFFF0u);
  EXPECT_EQ(dst.GetPixel(1, 0), 0xFF000000u);  // black sum: kept
}

TEST(EmuSurfaceStretch, SmoothHalvesWithInteriorSamples) {
  TEmuSurface src, dst;
  src.SetSize(160, 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 160; ++x) src.ScanLine(y)[x] = static_cast<std::uint32_t>(x | y << 8) | 0xFF000000u;
  dst.SetSize(80, 50);
  dst.Clear(0x12345678u);
  dst.StretchSmooth(src, 0, 0, 80, 50, 0, 0, 160, 100);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_NE(dst.GetPixel(x, y), SwapRedBlue(0x12345678u)) << x << "," << y;
  // Last column: U = 79 * (159 * 65536 div 80) lies in column 157, fraction
  // 0x32 / 256 of the way to 158; the last row likewise between rows 97 and 98.
  const std::uint32_t du = 159u * 65536 / 80, dv = 99u * 65536 / 50;
  const std::uint32_t u = 79 * du, v = 49 * dv;
  ASSERT_EQ(u >> 16, 157u);
  ASSERT_EQ(v >> 16, 97u);
  const std::uint32_t last = dst.GetPixel(79, 49);
  const std::uint32_t fu = (u & 0xFFFF) >> 8, fv = (v & 0xFFFF) >> 8;
  const auto mix = [](std::uint32_t A, std::uint32_t B, std::uint32_t W) {
    return ((A * W + 128) >> 8) + ((B * (255 - W) + 128) >> 8);
  };
  const std::uint32_t blue = mix(158, 157, fu);
  EXPECT_EQ(last & 0xFF, mix(blue, blue, fv));
  EXPECT_NEAR(static_cast<double>((last >> 8) & 0xFF), 97 + fv / 255.0, 1.0);
  // A 1:1 copy of a 2 x 2 block samples the block itself where fractions are 0.
  TEmuSurface one;
  one.SetSize(1, 1);
  one.StretchSmooth(src, 0, 0, 1, 1, 5, 7, 2, 2);
  EXPECT_EQ(one.GetPixel(0, 0), src.GetPixel(5, 7));
}

// Random pictures and rectangles inside the source: every pixel is the two
// mixes across and the one down, taken the plain way.
// Random pictures and rectangles inside the source: every pixel is the two
// mixes across and the one down, taken the plain way. Some cases step by
// whole texels, so that every weight is an end weight; rows wider than 256
// pixels and zooms (rows sharing source rows) are among them, and pixels
// outside the destination rectangle stay as they were.
TEST(EmuSurfaceStretch, SmoothIsThePlainMixOfFourNeighbours) {
  struct TSizes {
    int SrcW, SrcH, DstW, DstH, Cases;
  } sizes[] = {{160, 100, 80, 50, 300}, {700, 40, 600, 90, 40}};
  for (bool sse : kBothPaths) {
    SCOPED_TRACE(sse ? "SSE2 path" : "portable path");
    TSimdPaths path(sse);
    std::mt19937 rng(7);
    for (const TSizes& z : sizes) {
      TEmuSurface src, dst;
      src.SetSize(z.SrcW, z.SrcH);
      dst.SetSize(z.DstW, z.DstH);
      for (int n = 0; n < z.Cases; ++n) {
        for (int y = 0; y < z.SrcH; ++y)
          for (int x = 0; x < z.SrcW; ++x)
            src.ScanLine(y)[x] = n % 3 ? static_cast<std::uint32_t>(rng()) : 0xFF000000u | (rng() & 0x0F0F0F);
        const int sw = 2 + static_cast<int>(rng() % static_cast<unsigned>(z.SrcW - 1));
        const int sh = 2 + static_cast<int>(rng() % static_cast<unsigned>(z.SrcH - 1));
        const int sx = static_cast<int>(rng() % static_cast<unsigned>(z.SrcW + 1 - sw));
        const int sy = static_cast<int>(rng() % static_cast<unsigned>(z.SrcH + 1 - sh));
        int dw = 1 + static_cast<int>(rng() % static_cast<unsigned>(z.DstW));
        int dh = 1 + static_cast<int>(rng() % static_cast<unsigned>(z.DstH));
        const int dx = static_cast<int>(rng() % static_cast<unsigned>(z.DstW + 1 - dw));
        const int dy = static_cast<int>(rng() % static_cast<unsigned>(z.DstH + 1 - dh));
        if (n % 5 == 0) {
          dw = (sw - 1) / (1 + (sw - 1) / (z.DstW - dx));
          dh = (sh - 1) / (1 + (sh - 1) / (z.DstH - dy));
          if ((sw - 1) % dw || (sh - 1) % dh) dw = dh = 1;
        }
        dst.Clear(0x5A5A5A5Au);
        dst.StretchSmooth(src, dx, dy, dw, dh, sx, sy, sw, sh);
        for (int y = 0; y < z.DstH; ++y)
          for (int x = 0; x < z.DstW; ++x) {
            const bool outside = x < dx || x >= dx + dw || y < dy || y >= dy + dh;
            ASSERT_TRUE(!outside || dst.GetPixel(x, y) == 0x5A5A5A5Au)
                << "case " << n << " outside at " << x << "," << y;
          }
        const std::uint32_t du = static_cast<std::uint32_t>((std::int64_t{sw - 1} << 16) / dw);
        const std::uint32_t dv = static_cast<std::uint32_t>((std::int64_t{sh - 1} << 16) / dh);
        for (int j = 0; j < dh; ++j) {
          const std::uint32_t v = (static_cast<std::uint32_t>(sy) << 16) + static_cast<std::uint32_t>(j) * dv;
          const std::uint32_t* top = src.ScanLine(static_cast<int>(v >> 16));
          const std::uint32_t* bottom = top + z.SrcW;
          const int fv = static_cast<int>((v & 0xFFFF) >> 8);
          for (int i = 0; i < dw; ++i) {
            const std::uint32_t u = (static_cast<std::uint32_t>(sx) << 16) + static_cast<std::uint32_t>(i) * du;
            const std::uint32_t x = u >> 16;
            const int fu = static_cast<int>((u & 0xFFFF) >> 8);
            const std::uint32_t want =
                LerpColor(LerpColor(bottom[x + 1], bottom[x], fu), LerpColor(top[x + 1], top[x], fu), fv);
            ASSERT_EQ(dst.ScanLine(dy + j)[dx + i], want) << "case " << n << " at " << i << "," << j;
          }
        }
      }
    }
  }
}

// Random pictures, many of them black, stretched onto a smaller surface, half
// of the cases unscaled, with destinations reaching past every side: each
// covered pixel is its one sample combined the plain way, the rest unchanged.
TEST(EmuSurfaceStretch, NearestIsThePlainSampleCombined) {
  constexpr int kSrcW = 96, kSrcH = 64, kDstW = 80, kDstH = 50;
  const auto keyed = [](std::uint32_t S, std::uint32_t D) { return (S & 0xFFFFFFu) ? S & 0xFFFFFFu : D; };
  const auto added = [](std::uint32_t S, std::uint32_t D) {
    const std::uint32_t t = AddSaturatedScalar(S, D) & 0xFFFFFFu;
    return t ? t : D;
  };
  for (bool sse : kBothPaths) {
    SCOPED_TRACE(sse ? "SSE2 path" : "portable path");
    TSimdPaths path(sse);
    std::mt19937 rng(22);
    const auto pixel = [&] {
      const std::uint32_t r = static_cast<std::uint32_t>(rng());
      switch (rng() % 4) {
        case 0:
          return r & 0xFF000000u;
        case 1:
          return r & 0xFF7F7F7Fu;
        default:
          return r;
      }
    };
    TEmuSurface src, dst;
    src.SetSize(kSrcW, kSrcH);
    dst.SetSize(kDstW, kDstH);
    std::vector<std::uint32_t> before(kDstW * kDstH);
    for (int n = 0; n < 2000; ++n) {
      for (int i = 0; i < kSrcW * kSrcH; ++i) src.Bits()[i] = pixel();
      for (int i = 0; i < kDstW * kDstH; ++i) before[i] = dst.Bits()[i] = pixel();
      const int sw = 1 + static_cast<int>(rng() % kSrcW), sh = 1 + static_cast<int>(rng() % kSrcH);
      const int sx = static_cast<int>(rng() % static_cast<unsigned>(kSrcW + 1 - sw));
      const int sy = static_cast<int>(rng() % static_cast<unsigned>(kSrcH + 1 - sh));
      const bool unscaled = n % 2 == 0;
      const int dw = unscaled ? sw : 1 + static_cast<int>(rng() % 120);
      const int dh = unscaled ? sh : 1 + static_cast<int>(rng() % 80);
      const int dx = static_cast<int>(rng() % (kDstW + 40)) - 30, dy = static_cast<int>(rng() % (kDstH + 30)) - 20;
      const bool add = rng() % 2;
      if (add) dst.StretchAdd(src, dx, dy, dw, dh, sx, sy, sw, sh);
      else dst.StretchKeyed(src, dx, dy, dw, dh, sx, sy, sw, sh);
      const auto du = static_cast<std::uint32_t>((std::int64_t{sw} << 16) / dw);
      const auto dv = static_cast<std::uint32_t>((std::int64_t{sh} << 16) / dh);
      for (int y = 0; y < kDstH; ++y)
        for (int x = 0; x < kDstW; ++x) {
          std::uint32_t want = before[y * kDstW + x];
          if (x >= dx && x < dx + dw && y >= dy && y < dy + dh) {
            const std::uint32_t u = (static_cast<std::uint32_t>(sx) << 16) + static_cast<std::uint32_t>(x - dx) * du;
            const std::uint32_t v = (static_cast<std::uint32_t>(sy) << 16) + static_cast<std::uint32_t>(y - dy) * dv;
            const std::uint32_t s = src.GetPixel(static_cast<int>(u >> 16), static_cast<int>(v >> 16));
            want = add ? added(s, want) : keyed(s, want);
          }
          ASSERT_EQ(dst.GetPixel(x, y), want) << "case " << n << (add ? " add" : " keyed") << " at " << x << "," << y;
        }
    }
  }
}

// A source rectangle reaching past the source: neighbours outside count as 0.
TEST(EmuSurfaceStretch, SmoothOutsideNeighboursAreBlack) {
  TEmuSurface src, dst;
  src.SetSize(2, 2);
  src.Clear(0xFFFFFFFFu);
  dst.SetSize(2, 1);
  dst.StretchSmooth(src, 0, 0, 2, 1, 0, 0, 4, 1);
  EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFFFFFFu);
  // x = 1 at weight 128 towards column 2: 0 + ((255 * 127 + 128) >> 8).
  EXPECT_EQ(dst.GetPixel(1, 0), 0x7F7F7F7Fu);
}

TEST(EmuSurfaces, ClearFreesAll) {
  TEmuSurfaces list;
  list.Add(std::make_unique<TEmuSurface>());
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
