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

#if Q9_SIMD_SSE2
constexpr int kFullWeight = 255;

// LerpColor's per-byte sum of two rounded products, for two pixels' bytes in
// the low and high halves of 16-bit lanes (products stay below 2^16).
__m128i MixHalves(__m128i Lanes, __m128i Weights) {
  const __m128i mixed = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(Lanes, Weights), _mm_set1_epi16(128)), 8);
  return _mm_add_epi16(mixed, _mm_srli_si128(mixed, 8));
}

__m128i HalfWeights(int W) {
  return _mm_set_epi16(static_cast<short>(W), static_cast<short>(W), static_cast<short>(W), static_cast<short>(W),
                       static_cast<short>(kFullWeight - W), static_cast<short>(kFullWeight - W),
                       static_cast<short>(kFullWeight - W), static_cast<short>(kFullWeight - W));
}

// The smooth stretch's sample, LerpColor(LerpColor(Bottom[1], Bottom[0], Fu),
// LerpColor(Top[1], Top[0], Fu), Fv), with the top and bottom mixes side by
// side; the end weights take one side whole, as LerpColor does.
std::uint32_t Bilinear(const std::uint32_t* Top, const std::uint32_t* Bottom, int Fu, int Fv) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Top)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Bottom)), zero);
  __m128i rows;  // the top mix in lanes 0 .. 3, the bottom one in 4 .. 7
  if (Fu <= 0)
    rows = _mm_unpacklo_epi64(top, bottom);
  else if (Fu >= kFullWeight)
    rows = _mm_unpackhi_epi64(top, bottom);
  else {
    const __m128i w = HalfWeights(Fu);
    rows = _mm_unpacklo_epi64(MixHalves(top, w), MixHalves(bottom, w));
  }
  __m128i out;
  if (Fv <= 0)
    out = rows;
  else if (Fv >= kFullWeight)
    out = _mm_srli_si128(rows, 8);
  else
    out = MixHalves(rows, HalfWeights(Fv));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
}
#else
std::uint32_t Bilinear(const std::uint32_t* Top, const std::uint32_t* Bottom, int Fu, int Fv) {
  return LerpColor(LerpColor(Bottom[1], Bottom[0], Fu), LerpColor(Top[1], Top[0], Fu), Fv);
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
  if (count == 0)
    FBits.reset();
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
  std::uint32_t v = FixStart(SrcY);
  for (int j = 0; j < DestHeight; ++j, v += dv) {
    std::uint32_t* dest = ScanLine(DestY + j) + DestX;
    const int y = static_cast<int>(v >> kFixShift);
    const int fv = static_cast<int>((v & kFixFracMask) >> kWeightShift);
    std::uint32_t u = FixStart(SrcX);
    if (inside) {
      const std::uint32_t* top = Source.ScanLine(y);
      const std::uint32_t* bottom = top + Source.FWidth;
      for (int i = 0; i < DestWidth; ++i, u += du) {
        const std::uint32_t x = u >> kFixShift;
        const int fu = static_cast<int>((u & kFixFracMask) >> kWeightShift);
        dest[i] = Bilinear(top + x, bottom + x, fu, fv);
      }
    } else {
      for (int i = 0; i < DestWidth; ++i, u += du) {
        const int x = static_cast<int>(u >> kFixShift);
        const int fu = static_cast<int>((u & kFixFracMask) >> kWeightShift);
        const std::uint32_t top = LerpColor(Source.GetPixel(x + 1, y), Source.GetPixel(x, y), fu);
        const std::uint32_t bottom = LerpColor(Source.GetPixel(x + 1, y + 1), Source.GetPixel(x, y + 1), fu);
        dest[i] = LerpColor(bottom, top, fv);
      }
    }
  }
}

template <class TCombine>
void TEmuSurface::StretchNearest(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                                 int SrcX, int SrcY, int SrcWidth, int SrcHeight, TCombine Combine) {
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
  for (int j = 0; j < DestHeight; ++j, v += dv) {
    const std::uint32_t* src = Source.FBits.get() + static_cast<std::size_t>(v >> kFixShift) * Source.FWidth;
    std::uint32_t* dest = ScanLine(DestY + j) + DestX;
    std::uint32_t u = u0;
    for (int i = 0; i < DestWidth; ++i, u += du) dest[i] = Combine(src[u >> kFixShift], dest[i]);
  }
}

// Black (any alpha) is transparent.
void TEmuSurface::StretchKeyed(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                               int SrcX, int SrcY, int SrcWidth, int SrcHeight) {
  StretchNearest(Source, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight,
                 [](std::uint32_t S, std::uint32_t D) { return (S & kColorMask) ? S & kColorMask : D; });
}

void TEmuSurface::StretchAdd(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX,
                             int SrcY, int SrcWidth, int SrcHeight) {
  StretchNearest(Source, DestX, DestY, DestWidth, DestHeight, SrcX, SrcY, SrcWidth, SrcHeight,
                 [](std::uint32_t S, std::uint32_t D) {
                   const std::uint32_t t = AddSaturated(S, D) & kColorMask;
                   return t ? t : D;
                 });
}
