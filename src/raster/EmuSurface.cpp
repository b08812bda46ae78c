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

// A nearest stretch's block, its position steps as for TSmoothBlock;
// Distinct when source and destination are different surfaces.
struct TNearestBlock {
  const std::uint32_t* Src;
  int SrcPitch;
  std::uint32_t* Dest;
  int DestPitch;
  int Width, Height;
  std::uint32_t U, Du, V, Dv;
  bool Distinct;
};
}  // namespace

// The smooth and the nearest stretches' blocks, each chosen per call.
namespace scalar {
namespace {
void SmoothBlock(const TSmoothBlock& B) {
  std::uint32_t V = B.V;
  for (int J = 0; J < B.Height; ++J, V += B.Dv) {
    const std::uint32_t* Top = B.Src + static_cast<std::size_t>(V >> kFixShift) * B.SrcPitch;
    const std::uint32_t* Bottom = Top + B.SrcPitch;
    const int Fv = static_cast<int>((V & kFixFracMask) >> kWeightShift);
    std::uint32_t* Dest = B.Dest + static_cast<std::size_t>(J) * B.DestPitch;
    std::uint32_t U = B.U;
    for (int I = 0; I < B.Width; ++I, U += B.Du) {
      const std::uint32_t X = U >> kFixShift;
      const int Fu = static_cast<int>((U & kFixFracMask) >> kWeightShift);
      Dest[I] = LerpColor(LerpColor(Bottom[X + 1], Bottom[X], Fu), LerpColor(Top[X + 1], Top[X], Fu), Fv);
    }
  }
}

}  // namespace
}  // namespace scalar

namespace {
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
  const int Wa = W <= 0 ? 0 : W >= kFullWeight ? kWhole : W;
  const int Wb = W <= 0 ? kWhole : W >= kFullWeight ? 0 : kFullWeight - W;
  TLaneWeights Weights{};
  for (int I = 0; I < 4; ++I) {
    Weights.Lanes[I] = static_cast<std::uint16_t>(Wb);
    Weights.Lanes[I + 4] = static_cast<std::uint16_t>(Wa);
  }
  return Weights;
}

constexpr int kWeightCount = 256;
struct TWeightTable {
  TLaneWeights W[kWeightCount];
};
constexpr TWeightTable MakeWeightTable() {
  TWeightTable T{};
  for (int I = 0; I < kWeightCount; ++I) T.W[I] = LaneWeights(I);
  return T;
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
  const __m128i P = LoadPair(Row + X0), Q = LoadPair(Row + X1);
  return _mm_add_epi16(Part(_mm_unpacklo_epi64(P, Q), Wb), Part(_mm_unpackhi_epi64(P, Q), Wa));
}

}  // namespace

namespace sse2 {
namespace {
// Two pixels at a time, an odd last pixel being a pair of itself; columns of
// up to 256 pixels at a time. The columns' positions and weights are found
// once, and each source row's across mixes once: consecutive destination
// rows of a zoom share their source rows.
void SmoothBlock(const TSmoothBlock& B) {
  constexpr int kPairs = 128;
  std::uint32_t X0[kPairs], X1[kPairs];
  __m128i Wb[kPairs], Wa[kPairs], RowMixes[2][kPairs];
  for (int C0 = 0; C0 < B.Width; C0 += 2 * kPairs) {
    const int N = std::min(B.Width - C0, 2 * kPairs), Pairs = (N + 1) / 2;
    std::uint32_t U = B.U + static_cast<std::uint32_t>(C0) * B.Du;
    for (int G = 0; G < Pairs; ++G, U += 2 * B.Du) {
      const std::uint32_t U1 = 2 * G + 1 < N ? U + B.Du : U;
      X0[G] = U >> kFixShift;
      X1[G] = U1 >> kFixShift;
      const __m128i W0 = LoadWeights(static_cast<int>((U & kFixFracMask) >> kWeightShift));
      const __m128i W1 = LoadWeights(static_cast<int>((U1 & kFixFracMask) >> kWeightShift));
      Wb[G] = _mm_unpacklo_epi64(W0, W1);
      Wa[G] = _mm_unpackhi_epi64(W0, W1);
    }
    const auto Fill = [&](__m128i* Mixes, std::uint32_t Y) {
      const std::uint32_t* Row = B.Src + static_cast<std::size_t>(Y) * B.SrcPitch;
      for (int G = 0; G < Pairs; ++G) Mixes[G] = Across(Row, X0[G], X1[G], Wb[G], Wa[G]);
    };
    std::int64_t Held[2] = {-1, -1};  // the source row in each slot
    std::uint32_t V = B.V;
    for (int J = 0; J < B.Height; ++J, V += B.Dv) {
      const std::uint32_t Y = V >> kFixShift;
      int Top = Held[0] == Y ? 0 : Held[1] == Y ? 1 : -1;
      int Bottom = Held[0] == Y + 1 ? 0 : Held[1] == Y + 1 ? 1 : -1;
      if (Top < 0) {
        Top = Bottom == 0 ? 1 : 0;
        Fill(RowMixes[Top], Y);
        Held[Top] = Y;
      }
      if (Bottom < 0) {
        Bottom = 1 - Top;
        Fill(RowMixes[Bottom], Y + 1);
        Held[Bottom] = Y + 1;
      }
      const __m128i Down = LoadWeights(static_cast<int>((V & kFixFracMask) >> kWeightShift));
      const __m128i Vb = _mm_unpacklo_epi64(Down, Down), Va = _mm_unpackhi_epi64(Down, Down);
      std::uint32_t* Dest = B.Dest + static_cast<std::size_t>(J) * B.DestPitch + C0;
      for (int G = 0; G < Pairs; ++G) {
        const __m128i Mixed = _mm_add_epi16(Part(RowMixes[Top][G], Vb), Part(RowMixes[Bottom][G], Va));
        const __m128i Packed = _mm_packus_epi16(Mixed, Mixed);
        if (2 * G + 1 < N) _mm_storel_epi64(reinterpret_cast<__m128i*>(Dest + 2 * G), Packed);
        else Dest[2 * G] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(Packed));
      }
    }
  }
}
}  // namespace
}  // namespace sse2

namespace {
// T where it is not black, else D, per pixel.
__m128i Choose(__m128i T, __m128i D) {
  const __m128i Black = _mm_cmpeq_epi32(T, _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(Black, D), _mm_andnot_si128(Black, T));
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
    const std::uint32_t T = AddSaturated(S, D) & kColorMask;
    return T ? T : D;
  }
#if Q9_SIMD_SSE2
  static __m128i Quad(__m128i S, __m128i D) {
    return Choose(_mm_and_si128(_mm_adds_epu8(S, D), _mm_set1_epi32(kColorMask)), D);
  }
#endif
};

}  // namespace

namespace scalar {
namespace {
template <class TCombine>
void NearestBlock(const TNearestBlock& B) {
  std::uint32_t V = B.V;
  for (int J = 0; J < B.Height; ++J, V += B.Dv) {
    const std::uint32_t* Src = B.Src + static_cast<std::size_t>(V >> kFixShift) * B.SrcPitch;
    std::uint32_t* Dest = B.Dest + static_cast<std::size_t>(J) * B.DestPitch;
    std::uint32_t U = B.U;
    for (int I = 0; I < B.Width; ++I, U += B.Du) Dest[I] = TCombine::Pixel(Src[U >> kFixShift], Dest[I]);
  }
}
}  // namespace
}  // namespace scalar

#if Q9_SIMD_SSE2
namespace sse2 {
namespace {
// An unscaled row from another surface is combined four pixels at a time
// (the sample positions are then those of the row itself, none wrapping);
// the rest as the portable form does.
template <class TCombine>
void NearestBlock(const TNearestBlock& B) {
  if (!(B.Du == kFixOne && (B.U >> kFixShift) + static_cast<std::uint32_t>(B.Width) <= kFixOne && B.Distinct))
    return scalar::NearestBlock<TCombine>(B);
  std::uint32_t V = B.V;
  for (int J = 0; J < B.Height; ++J, V += B.Dv) {
    const std::uint32_t* Src = B.Src + static_cast<std::size_t>(V >> kFixShift) * B.SrcPitch + (B.U >> kFixShift);
    std::uint32_t* Dest = B.Dest + static_cast<std::size_t>(J) * B.DestPitch;
    int I = 0;
    for (; I + 4 <= B.Width; I += 4) {
      const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + I));
      auto* D = reinterpret_cast<__m128i*>(Dest + I);
      _mm_storeu_si128(D, TCombine::Quad(S, _mm_loadu_si128(D)));
    }
    for (; I < B.Width; ++I) Dest[I] = TCombine::Pixel(Src[I], Dest[I]);
  }
}
}  // namespace
}  // namespace sse2
#endif

namespace {

TColor4 StoredColors(const TColor4& Colors) {
  TColor4 C;
  for (int I = 0; I < 4; ++I) C.Colors[I] = SwapRedBlue(Colors.Colors[I]);
  return C;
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
  const std::size_t OldCount = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
  const std::size_t Count = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  if (Count == 0) FBits.reset();
  else if (Count != OldCount || !FBits)
    FBits.reset(new std::uint32_t[Count]);  // left uninitialised: every caller fills it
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
  std::uint32_t* P = FBits.get();
  for (int I = 0, N = FWidth * FHeight; I < N; ++I) P[I] |= kAlphaMask;
}

bool TEmuSurface::LoadFromStream(TStreamEx& Stream) {
  std::uint8_t Format = 0;
  Stream.ReadBuffer(&Format, 1);
  FPatternWidth = ReadInt32(Stream);
  FPatternHeight = ReadInt32(Stream);
  Stream.Skip(kSkippedHeaderBytes);
  const std::int32_t W = ReadInt32(Stream), H = ReadInt32(Stream), N = ReadInt32(Stream);
  if (Format >= kPixelFormatCount || W < 0 || H < 0 || N < 0 || W > kMaxLoadPixels ||
      static_cast<std::int64_t>(H) * N > kMaxLoadPixels || static_cast<std::int64_t>(W) * H * N > kMaxLoadPixels)
    return false;

  const auto F = static_cast<TPixelFormat>(Format);
  // Formats 2 and 5 are already in stored layout; pfUnknown rows are read the
  // same way, four bytes a pixel.
  const bool Direct = F == pfX8R8G8B8 || F == pfA8R8G8B8 || F == pfUnknown;
  const std::size_t BytesPerPixel = Direct ? 4 : PixelFormatBytes[F];
  const std::size_t RowBytes = BytesPerPixel * static_cast<std::size_t>(W);
  // Nothing is sized by the header until the stream shows it holds the rows.
  if (static_cast<std::uint64_t>(RowBytes) * static_cast<std::uint64_t>(H) * static_cast<std::uint64_t>(N) >
      Stream.Remaining())
    return false;
  std::vector<std::uint8_t> Row(Direct ? 0 : RowBytes);

  SetSize(W, H * N);
  // Rows of no pixels hold nothing to read, however many are declared.
  for (int Y = 0; FWidth > 0 && Y < FHeight; ++Y) {
    if (Direct) {
      Stream.ReadBuffer(ScanLine(Y), RowBytes);
    } else {
      Stream.ReadBuffer(Row.data(), RowBytes);
      ConvertPixels(Row.data(), ScanLine(Y), W, F);
    }
  }
  if (F == pfX8R8G8B8) MakeOpaque();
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
  const TRect Area = PatternSourceRect(Source, Pattern);
  DrawQuadInt(*this, &Source, RoundQuad(Quad), StoredColors(Colors), FClipRect, Area, Flags);
}

void TEmuSurface::StretchSmooth(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                                int SrcX, int SrcY, int SrcWidth, int SrcHeight) {
  if (DestWidth < 1 || DestHeight < 1) return;
  assert(DestX >= 0 && DestY >= 0 && DestX + DestWidth <= FWidth && DestY + DestHeight <= FHeight);
  const auto Du = static_cast<std::uint32_t>(FixStep(SrcWidth - 1, DestWidth));
  const auto Dv = static_cast<std::uint32_t>(FixStep(SrcHeight - 1, DestHeight));
  // Samples stay below SrcX + SrcWidth - 1 (and likewise in y), so when the
  // rectangle, widened to two texels, lies inside Source, every neighbour
  // does too and needs no test.
  const bool Inside = SrcWidth >= 1 && SrcHeight >= 1 && SrcX >= 0 && SrcY >= 0 &&
                      SrcX + std::max(SrcWidth, 2) <= Source.FWidth && SrcY + std::max(SrcHeight, 2) <= Source.FHeight;
  if (Inside) {
    const TSmoothBlock Block{Source.FBits.get(),
                             Source.FWidth,
                             ScanLine(DestY) + DestX,
                             FWidth,
                             DestWidth,
                             DestHeight,
                             FixStart(SrcX),
                             Du,
                             FixStart(SrcY),
                             Dv};
#if Q9_SIMD_SSE2
    if (CPUFeatures.HasSSE2) return sse2::SmoothBlock(Block);
#endif
    return scalar::SmoothBlock(Block);
  }
  std::uint32_t V = FixStart(SrcY);
  for (int J = 0; J < DestHeight; ++J, V += Dv) {
    std::uint32_t* Dest = ScanLine(DestY + J) + DestX;
    const int Y = static_cast<int>(V >> kFixShift);
    const int Fv = static_cast<int>((V & kFixFracMask) >> kWeightShift);
    std::uint32_t U = FixStart(SrcX);
    for (int I = 0; I < DestWidth; ++I, U += Du) {
      const int X = static_cast<int>(U >> kFixShift);
      const int Fu = static_cast<int>((U & kFixFracMask) >> kWeightShift);
      const std::uint32_t Top = LerpColor(Source.GetPixel(X + 1, Y), Source.GetPixel(X, Y), Fu);
      const std::uint32_t Bottom = LerpColor(Source.GetPixel(X + 1, Y + 1), Source.GetPixel(X, Y + 1), Fu);
      Dest[I] = LerpColor(Bottom, Top, Fv);
    }
  }
}

template <class TCombine>
void TEmuSurface::StretchNearest(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight,
                                 int SrcX, int SrcY, int SrcWidth, int SrcHeight, TCombine) {
  if (DestWidth < 1 || DestHeight < 1) return;
  const auto Du = static_cast<std::uint32_t>(FixStep(SrcWidth, DestWidth));
  const auto Dv = static_cast<std::uint32_t>(FixStep(SrcHeight, DestHeight));
  std::uint32_t U0 = FixStart(SrcX), V = FixStart(SrcY);
  if (DestX < 0) {
    U0 += static_cast<std::uint32_t>(-DestX) * Du;
    DestWidth += DestX;
    DestX = 0;
  }
  if (DestY < 0) {
    V += static_cast<std::uint32_t>(-DestY) * Dv;
    DestHeight += DestY;
    DestY = 0;
  }
  if (DestX + DestWidth >= FWidth) DestWidth = FWidth - DestX;
  if (DestY + DestHeight >= FHeight) DestHeight = FHeight - DestY;
  if (DestWidth < 1 || DestHeight < 1) return;
  const TNearestBlock Block{
      Source.FBits.get(), Source.FWidth, ScanLine(DestY) + DestX, FWidth, DestWidth, DestHeight, U0, Du, V, Dv,
      &Source != this};
#if Q9_SIMD_SSE2
  if (CPUFeatures.HasSSE2) return sse2::NearestBlock<TCombine>(Block);
#endif
  scalar::NearestBlock<TCombine>(Block);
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
