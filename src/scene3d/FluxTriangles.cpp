#include "scene3d/FluxTriangles.h"

#include <algorithm>
#include <cmath>

// All stored quantities are int32 with two's-complement wrap-around: the
// arithmetic goes through int64 (or uint32 in the pixel loop) and is cut back,
// so an absurd triangle yields garbage coverage inside the clip box, never
// undefined behaviour or a write outside it.
namespace {
constexpr int kSubBits = 8;  // 24.8 coordinates, 8.8 channels
constexpr std::int32_t kOne = 1 << kSubBits;
constexpr std::int32_t kCeilBias = kOne - 1;
constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kByteMask = 0xFF;
constexpr int kChannels = 3;  // blue, green, red: bits 0, 8, 16
constexpr int kChannelShift[kChannels] = {0, 8, 16};

struct TTarget {
  std::uint8_t* Bits = nullptr;
  std::int32_t Pitch = 0;
  TRect Clip;
} Target;

std::int32_t Wrap(std::int64_t V) { return static_cast<std::int32_t>(V); }
std::int32_t Sub(std::int32_t A, std::int32_t B) { return Wrap(std::int64_t{A} - B); }
std::int32_t Mul(std::int32_t A, std::int32_t B) { return Wrap(std::int64_t{A} * B); }
std::int32_t FixMul(std::int32_t A, std::int32_t B) { return Wrap((std::int64_t{A} * B) >> kSubBits); }
// (A x 256) / B truncated toward zero; a quotient that does not fit 32 bits
// (a near-degenerate triangle) is clamped. Done in double, which is exact
// here and much faster than a 64-bit integer division: the dividend is below
// 2^39 in magnitude, so the quotient's rounding error stays below 2^-14 / |B|
// while a non-integral quotient lies at least 1 / |B| from the next integer.
std::int32_t FixDiv(std::int32_t A, std::int32_t B) {
  const auto q = static_cast<std::int64_t>(static_cast<double>(std::int64_t{A} << kSubBits) / B);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
}
std::int32_t FixCeil(std::int32_t A) { return Wrap(std::int64_t{A} + kCeilBias) >> kSubBits; }

// round(V x 256), ties to even, limited to int32; false for no number. The
// product is exact in double.
bool ToFixed(float V, std::int32_t& Out) {
  const double scaled = static_cast<double>(V) * kOne;
  if (std::isnan(scaled)) return false;
  Out = static_cast<std::int32_t>(RoundToInt(std::clamp<double>(scaled, INT32_MIN, INT32_MAX)));
  return true;
}

// One edge: the value at the box's top-left corner and its steps.
struct TEdge {
  std::int32_t DX, DY, Start;
};

// Edge from (XA, YA) to (XB, YB); pixels exactly on a top or left edge (DY < 0,
// or horizontal with DX > 0) get the bias of 1.0 and are filled.
TEdge MakeEdge(std::int32_t XA, std::int32_t YA, std::int32_t XB, std::int32_t YB, std::int32_t MinX,
               std::int32_t MinY) {
  TEdge e{Sub(XA, XB), Sub(YA, YB), 0};
  std::int32_t c = Sub(FixMul(e.DY, XA), FixMul(e.DX, YA));
  if (e.DY < 0 || (e.DY == 0 && e.DX > 0)) c = Wrap(std::int64_t{c} + kOne);
  e.Start = Wrap(std::int64_t{c} + Mul(e.DX, MinY) - Mul(e.DY, MinX));
  return e;
}

// Whether the edge value stays inside int32 over a Width x Height box. Then
// wrap-around never flips a sign, each edge test is a half-line along a row,
// and a row's covered pixels form a single run. Linear: the corners suffice.
bool NoWrapInBox(const TEdge& E, std::int32_t Width, std::int32_t Height) {
  for (std::int64_t dy : {std::int64_t{0}, std::int64_t{Height} - 1})
    for (std::int64_t dx : {std::int64_t{0}, std::int64_t{Width} - 1}) {
      const std::int64_t v = std::int64_t{E.Start} + E.DX * dy - E.DY * dx;
      if (v < INT32_MIN || v > INT32_MAX) return false;
    }
  return true;
}

struct TChannel {
  std::int32_t DCdx = 0, DCdy = 0, Start = 0, Lo = 0, Hi = 0;
};
}  // namespace

void SetTriangleTarget(std::uint32_t* Bits, std::int32_t Pitch, const TRect& Clip) {
  Target.Bits = reinterpret_cast<std::uint8_t*>(Bits);
  Target.Pitch = Pitch;
  // Rows are packed, so the pitch bounds the columns; the rows are the caller's.
  Target.Clip = TRect{std::max(Clip.Left, 0), std::max(Clip.Top, 0), std::min(Clip.Right, Pitch / 4), Clip.Bottom};
}

void DrawShadedTriangle(const TVector3& P1, std::uint32_t Color1, const TVector3& P2, std::uint32_t Color2,
                        const TVector3& P3, std::uint32_t Color3) {
  if (!Target.Bits) return;
  std::int32_t x1, y1, x2, y2, x3, y3;
  if (!ToFixed(P1.X, x1) || !ToFixed(P1.Y, y1) || !ToFixed(P2.X, x2) || !ToFixed(P2.Y, y2) || !ToFixed(P3.X, x3) ||
      !ToFixed(P3.Y, y3))
    return;

  const std::int32_t minX = std::max(FixCeil(std::min({x1, x2, x3})), Target.Clip.Left);
  const std::int32_t maxX = std::min(FixCeil(std::max({x1, x2, x3})), Target.Clip.Right);
  const std::int32_t minY = std::max(FixCeil(std::min({y1, y2, y3})), Target.Clip.Top);
  const std::int32_t maxY = std::min(FixCeil(std::max({y1, y2, y3})), Target.Clip.Bottom);
  if (maxX <= minX || maxY <= minY) return;

  const TEdge e1 = MakeEdge(x1, y1, x2, y2, minX, minY);
  const TEdge e2 = MakeEdge(x2, y2, x3, y3, minX, minY);
  const TEdge e3 = MakeEdge(x3, y3, x1, y1, minX, minY);

  // Channel planes in 8.8 relative to P1; D is twice the signed area.
  const std::int32_t d = Sub(FixMul(Sub(x2, x1), Sub(y3, y1)), FixMul(Sub(x3, x1), Sub(y2, y1)));
  const std::int32_t tx = Sub(Mul(minX, kOne), x1);
  TChannel ch[kChannels];
  for (int k = 0; k < kChannels; ++k) {
    const auto value = [&](std::uint32_t c) {
      return static_cast<std::int32_t>(((c >> kChannelShift[k]) & kByteMask) << kSubBits);
    };
    const std::int32_t a = value(Color1), b = value(Color2), c = value(Color3);
    const std::int32_t e1v = Sub(FixMul(a - c, e1.DY), FixMul(b - a, e3.DY));
    const std::int32_t e2v = Wrap(std::int64_t{FixMul(e3.DX, b - a)} + FixMul(e1.DX, c - a));
    if (d != 0) {
      ch[k].DCdx = FixDiv(Sub(0, e1v), d);
      ch[k].DCdy = FixDiv(Sub(0, e2v), d);
    }
    ch[k].Start = Wrap(std::int64_t{FixMul(ch[k].DCdx, tx)} + a);
    ch[k].Lo = std::min({a, b, c});
    ch[k].Hi = std::max({a, b, c});
  }

  const std::int32_t width = maxX - minX, height = maxY - minY;
  const bool oneRunPerRow = NoWrapInBox(e1, width, height) && NoWrapInBox(e2, width, height) &&
                            NoWrapInBox(e3, width, height);
  std::uint8_t* row = Target.Bits + std::int64_t{minY} * Target.Pitch + std::int64_t{minX} * 4;
  std::uint32_t cy1 = static_cast<std::uint32_t>(e1.Start), cy2 = static_cast<std::uint32_t>(e2.Start),
                cy3 = static_cast<std::uint32_t>(e3.Start);
  for (std::int32_t y = minY; y < maxY; ++y, row += Target.Pitch) {
    std::uint32_t cx1 = cy1, cx2 = cy2, cx3 = cy3;
    const std::int32_t ty = Sub(Mul(y, kOne), y1);
    std::uint32_t rowStart[kChannels], v[kChannels] = {};
    for (int k = 0; k < kChannels; ++k)
      rowStart[k] = static_cast<std::uint32_t>(Wrap(std::int64_t{ch[k].Start} + FixMul(ch[k].DCdy, ty)));
    // The channels are stepped only across covered pixels; jumping to column
    // i by one product gives the same value as i additions, modulo 2^32.
    std::int32_t valueAt = -1;
    bool inRun = false;
    auto* pixel = reinterpret_cast<std::uint32_t*>(row);
    for (std::int32_t i = 0; i < width; ++i) {
      if (static_cast<std::int32_t>(cx1) > 0 && static_cast<std::int32_t>(cx2) > 0 &&
          static_cast<std::int32_t>(cx3) > 0) {
        if (valueAt != i)
          for (int k = 0; k < kChannels; ++k)
            v[k] = rowStart[k] + static_cast<std::uint32_t>(ch[k].DCdx) * static_cast<std::uint32_t>(i);
        std::uint32_t word = kOpaque;
        for (int k = 0; k < kChannels; ++k) {
          word |= static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(v[k]), ch[k].Lo, ch[k].Hi) >>
                                             kSubBits)
                  << kChannelShift[k];
          v[k] += static_cast<std::uint32_t>(ch[k].DCdx);
        }
        pixel[i] = word;
        valueAt = i + 1;
        inRun = true;
      } else if (inRun && oneRunPerRow) {
        break;
      }
      cx1 -= static_cast<std::uint32_t>(e1.DY);
      cx2 -= static_cast<std::uint32_t>(e2.DY);
      cx3 -= static_cast<std::uint32_t>(e3.DY);
    }
    cy1 += static_cast<std::uint32_t>(e1.DX);
    cy2 += static_cast<std::uint32_t>(e2.DX);
    cy3 += static_cast<std::uint32_t>(e3.DX);
  }
}
