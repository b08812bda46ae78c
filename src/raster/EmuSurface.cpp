#include "raster/EmuSurface.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "archive/StreamEx.h"
#include "raster/EmuCore.h"
#include "raster/EmuTexMap.h"
#include "raster/KestrixConv.h"

namespace {
constexpr int kFixShift = 16;
#if Q9_SIMD_SSE2
constexpr std::uint32_t kFixOne = 1u << kFixShift;
#endif
constexpr std::uint32_t kFixFracMask = 0xFFFFu;
constexpr int kWeightShift = 8;  // 16-bit fraction to a 0 ... 255 weight
constexpr std::uint32_t kColorMask = 0x00FFFFFFu;
constexpr std::uint32_t kAlphaMask = 0xFF000000u;
constexpr int kSkippedHeaderBytes = 12;

// 16.16 step of Span source units over Steps destination pixels.
std::int32_t FixStep(int Span, int Steps) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(Span) << kFixShift) / Steps);
}

std::uint32_t FixStart(int Pos) { return static_cast<std::uint32_t>(Pos) << kFixShift; }

// A smooth stretch whose samples, and the texels right and below them, all
// lie inside the source: destination pixel (i, j) samples at (U + i Du,
// V + j Dv), 16.16, between source rows y and y + 1.
struct TSmoothBlock {
  const std::uint32_t* Src;
  int SrcPitch;  // in pixels
  std::uint32_t* Dest;
  int DestPitch;
  int Width, Height;
  std::uint32_t U, Du, V, Dv;
};

void SmoothBlockPlain(const TSmoothBlock& B) {
  std::uint32_t v = B.V;
  for (int j = 0; j < B.Height; ++j, v += B.Dv) {
    const std::uint32_t* top = B.Src + static_cast<std::size_t>(v >> kFixShift) * B.SrcPitch;
    const std::uint32_t* bottom = top + B.SrcPitch;
    const int fv = static_cast<int>((v & kFixFracMask) >> kWeightShift);
    std::uint32_t* dest = B.Dest + static_cast<std::size_t>(j) * B.DestPitch;
    std::uint32_t u = B.U;
    for (int i = 0; i < B.Width; ++i, u += B.Du) {
      const std::uint32_t x = u >> kFixShift;
      const int fu = static_cast<int>((u & kFixFracMask) >> kWeightShift);
      dest[i] = LerpColor(LerpColor(bottom[x + 1], bottom[x], fu), LerpColor(top[x + 1], top[x], fu), fv);
    }
  }
}

#if Q9_SIMD_SSE2
// LerpColor(A, B, W) is ((A * wa + 128) >> 8) + ((B * wb + 128) >> 8) per
// byte with wa = W, wb = 255 - W; its end cases, which take one side whole,
// are the same sum with weights 256 and 0 (x * 256 + 128 stays below 2^16).
// Lanes 0 ... 3 hold wb, lanes 4 ... 7 wa, for the two pixels of a loaded
// pair, B first.
struct alignas(16) TLaneWeights {
  std::uint16_t Lanes[8];
};

constexpr TLaneWeights LaneWeights(int W) {
  constexpr int kFullWeight = 255, kWhole = 256;
  const int wa = W <= 0 ? 0 : W >= kFullWeight ? kWhole : W;
  const int wb = W <= 0 ? kWhole : W >= kFullWeight ? 0 : kFullWeight - W;
  TLaneWeights w{};
  for (int i = 0; i < 4; ++i) {
    w.Lanes[i] = static_cast<std::uint16_t>(wb);
    w.Lanes[i + 4] = static_cast<std::uint16_t>(wa);
  }
  return w;
}

constexpr int kWeightCount = 256;
struct TWeightTable {
  TLaneWeights W[kWeightCount];
};
constexpr TWeightTable MakeWeightTable() {
  TWeightTable t{};
  for (int i = 0; i < kWeightCount; ++i) t.W[i] = LaneWeights(i);
  return t;
}
constexpr TWeightTable kWeights = MakeWeightTable();

__m128i LoadWeights(int W) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.W[W].Lanes)); }

// One rounded half of LerpColor in every 16-bit lane.
__m128i Part(__m128i Lanes, __m128i Weights) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Lanes, Weights), _mm_set1_epi16(128)), 8);
}

__m128i LoadPair(const std::uint32_t* P) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)), _mm_setzero_si128());
}

// The across mixes of two samples, at X0 and X1 of one source row: the first
// sample's bytes in lanes 0 ... 3, the second's in 4 ... 7.
__m128i Across(const std::uint32_t* Row, std::uint32_t X0, std::uint32_t X1, __m128i Wb, __m128i Wa) {
  const __m128i p = LoadPair(Row + X0), q = LoadPair(Row + X1);
  return _mm_add_epi16(Part(_mm_unpacklo_epi64(p, q), Wb), Part(_mm_unpackhi_epi64(p, q), Wa));
}

// Two pixels at a time, an odd last pixel being a pair of itself; columns of
// up to 256 pixels at a time. The columns' positions and weights are found
// once, and each source row's across mixes once: consecutive destination
// rows of a zoom share their source rows.
void SmoothBlockSSE2(const TSmoothBlock& B) {
  constexpr int kPairs = 128;
  std::uint32_t x0[kPairs], x1[kPairs];
  __m128i wb[kPairs], wa[kPairs], across[2][kPairs];
  for (int c0 = 0; c0 < B.Width; c0 += 2 * kPairs) {
    const int n = std::min(B.Width - c0, 2 * kPairs), pairs = (n + 1) / 2;
    std::uint32_t u = B.U + static_cast<std::uint32_t>(c0) * B.Du;
    for (int g = 0; g < pairs; ++g, u += 2 * B.Du) {
      const std::uint32_t u1 = 2 * g + 1 < n ? u + B.Du : u;
      x0[g] = u >> kFixShift;
      x1[g] = u1 >> kFixShift;
      const __m128i w0 = LoadWeights(static_cast<int>((u & kFixFracMask) >> kWeightShift));
      const __m128i w1 = LoadWeights(static_cast<int>((u1 & kFixFracMask) >> kWeightShift));
      wb[g] = _mm_unpacklo_epi64(w0, w1);
      wa[g] = _mm_unpackhi_epi64(w0, w1);
    }
    const auto fill = [&](__m128i* Mixes, std::uint32_t Y) {
      const std::uint32_t* row = B.Src + static_cast<std::size_t>(Y) * B.SrcPitch;
      for (int g = 0; g < pairs; ++g) Mixes[g] = Across(row, x0[g], x1[g], wb[g], wa[g]);
    };
    std::int64_t held[2] = {-1, -1};  // the source row in each slot
    std::uint32_t v = B.V;
    for (int j = 0; j < B.Height; ++j, v += B.Dv) {
      const std::uint32_t y = v >> kFixShift;
      int top = held[0] == y ? 0 : held[1] == y ? 1 : -1;
      int bottom = held[0] == y + 1 ? 0 : held[1] == y + 1 ? 1 : -1;
      if (top < 0) {
        top = bottom == 0 ? 1 : 0;
        fill(across[top], y);
        held[top] = y;
      }
      if (bottom < 0) {
        bottom = 1 - top;
        fill(across[bottom], y + 1);
        held[bottom] = y + 1;
      }
      const __m128i down = LoadWeights(static_cast<int>((v & kFixFracMask) >> kWeightShift));
      const __m128i vb = _mm_unpacklo_epi64(down, down), va = _mm_unpackhi_epi64(down, down);
      std::uint32_t* dest = B.Dest + static_cast<std::size_t>(j) * B.DestPitch + c0;
      for (int g = 0; g < pairs; ++g) {
        const __m128i mixed = _mm_add_epi16(Part(across[top][g], vb), Part(across[bottom][g], va));
        const __m128i packed = _mm_packus_epi16(mixed, mixed);
        if (2 * g + 1 < n) _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + 2 * g), packed);
        else dest[2 * g] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
      }
    }
  }
}

// T where it is not black, else D, per pixel.
__m128i Choose(__m128i T, __m128i D) {
  const __m128i black = _mm_cmpeq_epi32(T, _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(black, D), _mm_andnot_si128(black, T));
}
#endif

// The nearest stretches' pixel rules; both write alpha 0 where they write.
struct TKeyed {
  static std::uint32_t Pixel(std::uint32_t S, std::uint32_t D) { return (S & kColorMask) ? S & kColorMask : D; }
#if Q9_SIMD_SSE2
  static __m128i Quad(__m128i S, __m128i D) { return Choose(_mm_and_si128(S, _mm_set1_epi32(kColorMask)), D); }
#endif
};

// Black sums keep the destination.
struct TAdded {
  static std::uint32_t Pixel(std::uint32_t S, std::uint32_t D) {
    const std::uint32_t t = AddSaturated(S, D) & kColorMask;
    return t ? t : D;
  }
#if Q9_SIMD_SSE2
  static __m128i Quad(__m128i S, __m128i D) {
    return Choose(_mm_and_si128(_mm_adds_epu8(S, D), _mm_set1_epi32(kColorMask)), D);
  }
#endif
};

#if Q9_SIMD_SSE2
template <class TCombine>
void CombineRow(const std::uint32_t* Src, std::uint32_t* Dest, int Count) {
  int i = 0;
  for (; i + 4 <= Count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + i));
    auto* d = reinterpret_cast<__m128i*>(Dest + i);
    _mm_storeu_si128(d, TCombine::Quad(s, _mm_loadu_si128(d)));
  }
  for (; i < Count; ++i) Dest[i] = TCombine::Pixel(Src[i], Dest[i]);
}
#endif

TColor4 StoredColors(const TColor4& Colors) {
  TColor4 c;
  for (int i = 0; i < 4; ++i) c.Colors[i] = SwapRedBlue(Colors.Colors[i]);
  return c;
}
}  // namespace

TEmuSurface& TEmuSurface::operator=(TEmuSurface&& Other) noexcept {
  if (&Other == this) return *this;
  FBits = std::move(Other.FBits);
  FPitch = std::exchange(Other.FPitch, 0);
  FWidth = std::exchange(Other.FWidth, 0);
  FHeight = std::exchange(Other.FHeight, 0);
  FClipRect = std::exchange(Other.FClipRect, TRect{});
  FPatternWidth = std::exchange(Other.FPatternWidth, 0);
  FPatternHeight = std::exchange(Other.FPatternHeight, 0);
  return *this;
}

void TEmuSurface::SetSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  const std::size_t oldCount = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
  const std::size_t count = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  if (count == 0) FBits.reset();
  else if (count != oldCount || !FBits)
    FBits.reset(new std::uint32_t[count]);  // left uninitialised: every caller fills it
  FWidth = Width;
  FHeight = Height;
  FPitch = 4 * Width;
  FClipRect = TRect{0, 0, Width, Height};
  Clear(0);
}

void TEmuSurface::Clear(std::uint32_t Color) { FillPixels(FBits.get(), FWidth * FHeight, SwapRedBlue(Color)); }

std::uint32_t TEmuSurface::GetPixel(int X, int Y) const {
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) return 0;
  return FBits[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) + static_cast<std::size_t>(X)];
}

std::uint32_t* TEmuSurface::ScanLine(int Y) {
  if (Y < 0 || Y >= FHeight) return nullptr;
  return FBits.get() + static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth);
}

const std::uint32_t* TEmuSurface::ScanLine(int Y) const { return const_cast<TEmuSurface*>(this)->ScanLine(Y); }

void TEmuSurface::Assign(const TEmuSurface& Source) {
  if (&Source == this) return;
  if (Source.FWidth != FWidth || Source.FHeight != FHeight) SetSize(Source.FWidth, Source.FHeight);
  if (FBits) std::memcpy(FBits.get(), Source.FBits.get(), static_cast<std::size_t>(FWidth) * FHeight * 4);
}

void TEmuSurface::MakeOpaque() {
  std::uint32_t* p = FBits.get();
  for (int i = 0, n = FWidth * FHeight; i < n; ++i) p[i] |= kAlphaMask;
}

bool TEmuSurface::LoadFromStream(TStreamEx& Stream) {
  std::uint8_t format = 0;
  Stream.ReadBuffer(&format, 1);
  FPatternWidth = ReadInt32(Stream);
  FPatternHeight = ReadInt32(Stream);
  Stream.Skip(kSkippedHeaderBytes);
  const std::int32_t w = ReadInt32(Stream), h = ReadInt32(Stream), n = ReadInt32(Stream);
  if (format >= kPixelFormatCount || w < 0 || h < 0 || n < 0 || w > kMaxLoadPixels ||
      static_cast<std::int64_t>(h) * n > kMaxLoadPixels || static_cast<std::int64_t>(w) * h * n > kMaxLoadPixels)
    return false;

  const auto f = static_cast<TPixelFormat>(format);
  // Formats 2 and 5 are already in stored layout; pfUnknown rows are read the
  // same way, four bytes a pixel.
  const bool direct = f == pfX8R8G8B8 || f == pfA8R8G8B8 || f == pfUnknown;
  const std::size_t bytesPerPixel = direct ? 4 : PixelFormatBytes[f];
  const std::size_t rowBytes = bytesPerPixel * static_cast<std::size_t>(w);
  // Nothing is sized by the header until the stream shows it holds the rows.
  if (static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(n) >
      Stream.Remaining())
    return false;
  std::vector<std::uint8_t> row(direct ? 0 : rowBytes);

  SetSize(w, h * n);
  // Rows of no pixels hold nothing to read, however many are declared.
  for (int y = 0; FWidth > 0 && y < FHeight; ++y) {
    if (direct) {
      Stream.ReadBuffer(ScanLine(y), rowBytes);
    } else {
      Stream.ReadBuffer(row.data(), rowBytes);
      ConvertPixels(row.data(), ScanLine(y), w, f);
    }
  }
  if (f == pfX8R8G8B8) MakeOpaque();
  return true;
}

void TEmuSurface::DrawColorQuad(const TQuad& Quad, const TColor4& Colors, std::uint16_t Flags) {
  DrawQuadInt(*this, nullptr, RoundQuad(Quad), StoredColors(Colors), FClipRect, TRect{},
              static_cast<std::uint16_t>(Flags | dfNoTexture | dfDiffuse));
}

void TEmuSurface::DrawTexQuad(const TEmuSurface& Source, const TQuad& Quad, const TColor4& Colors,
                              const TPatternRect& Pattern, std::uint16_t Flags) {
  // A texture without pixels has nothing to show.
  if (!Source.Bits() && !(Flags & dfNoTexture)) return;
  const TRect area = PatternSourceRect(Source, Pattern);
  DrawQuadInt(*this, &Source, RoundQuad(Quad), StoredColors(Colors), FClipRect, area, Flags);
}

void TEmuSurface::StretchSmooth(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                                int SrcX, int SrcY, int SrcWidth, int SrcHeight) {
  if (DestWidth < 1 || DestHeight < 1) return;
  assert(DestX >= 0 && DestY >= 0 && DestX + DestWidth <= FWidth && DestY + DestHeight <= FHeight);
  const auto du = static_cast<std::uint32_t>(FixStep(SrcWidth - 1, DestWidth));
  const auto dv = static_cast<std::uint32_t>(FixStep(SrcHeight - 1, DestHeight));
  // Samples stay below SrcX + SrcWidth - 1 (and likewise in y), so when the
  // rectangle, widened to two texels, lies inside Source, every neighbour
  // does too and needs no test.
  const bool inside = SrcWidth >= 1 && SrcHeight >= 1 && SrcX >= 0 && SrcY >= 0 &&
                      SrcX + std::max(SrcWidth, 2) <= Source.FWidth && SrcY + std::max(SrcHeight, 2) <= Source.FHeight;
  if (inside) {
    const TSmoothBlock block{Source.FBits.get(),
                             Source.FWidth,
                             ScanLine(DestY) + DestX,
                             FWidth,
                             DestWidth,
                             DestHeight,
                             FixStart(SrcX),
                             du,
                             FixStart(SrcY),
                             dv};
#if Q9_SIMD_SSE2
    if (CPUFeatures.HasSSE2) return SmoothBlockSSE2(block);
#endif
    return SmoothBlockPlain(block);
  }
  std::uint32_t v = FixStart(SrcY);
  for (int j = 0; j < DestHeight; ++j, v += dv) {
    std::uint32_t* dest = ScanLine(DestY + j) + DestX;
    const int y = static_cast<int>(v >> kFixShift);
    const int fv = static_cast<int>((v & kFixFracMask) >> kWeightShift);
    std::uint32_t u = FixStart(SrcX);
    for (int i = 0; i < DestWidth; ++i, u += du) {
      const int x = static_cast<int>(u >> kFixShift);
      const int fu = static_cast<int>((u & kFixFracMask) >> kWeightShift);
      const std::uint32_t top = LerpColor(Source.GetPixel(x + 1, y), Source.GetPixel(x, y), fu);
      const std::uint32_t bottom = LerpColor(Source.GetPixel(x + 1, y + 1), Source.GetPixel(x, y + 1), fu);
      dest[i] = LerpColor(bottom, top, fv);
    }
  }
}

template <class TCombine>
void TEmuSurface::StretchNearest(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                                 int SrcX, int SrcY, int SrcWidth, int SrcHeight, TCombine) {
  if (DestWidth < 1 || DestHeight < 1) return;
  const auto du = static_cast<std::uint32_t>(FixStep(SrcWidth, DestWidth));
  const auto dv = static_cast<std::uint32_t>(FixStep(SrcHeight, DestHeight));
  std::uint32_t u0 = FixStart(SrcX), v = FixStart(SrcY);
  if (DestX < 0) {
    u0 += static_cast<std::uint32_t>(-DestX) * du;
    DestWidth += DestX;
    DestX = 0;
  }
  if (DestY < 0) {
    v += static_cast<std::uint32_t>(-DestY) * dv;
    DestHeight += DestY;
    DestY = 0;
  }
  if (DestX + DestWidth >= FWidth) DestWidth = FWidth - DestX;
  if (DestY + DestHeight >= FHeight) DestHeight = FHeight - DestY;
  if (DestWidth < 1 || DestHeight < 1) return;
#if Q9_SIMD_SSE2
  // An unscaled row from another surface is combined four pixels at a time
  // (the sample positions are then those of the row itself, none wrapping).
  const bool quads = du == kFixOne && (u0 >> kFixShift) + static_cast<std::uint32_t>(DestWidth) <= kFixOne &&
                     &Source != this && CPUFeatures.HasSSE2;
#endif
  for (int j = 0; j < DestHeight; ++j, v += dv) {
    const std::uint32_t* src = Source.FBits.get() + static_cast<std::size_t>(v >> kFixShift) * Source.FWidth;
    std::uint32_t* dest = ScanLine(DestY + j) + DestX;
#if Q9_SIMD_SSE2
    if (quads) {
      CombineRow<TCombine>(src + (u0 >> kFixShift), dest, DestWidth);
      continue;
    }
#endif
    std::uint32_t u = u0;
    for (int i = 0; i < DestWidth; ++i, u += du) dest[i] = TCombine::Pixel(src[u >> kFixShift], dest[i]);
  }
}

// Black (any alpha) is transparent.
void TEmuSurface::StretchKeyed(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX,
                               int SrcY, int SrcWidth, int SrcHeight) {
  StretchNearest(Source, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight, TKeyed{});
}

void TEmuSurface::StretchAdd(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX,
                             int SrcY, int SrcWidth, int SrcHeight) {
  StretchNearest(Source, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight, TAdded{});
}
