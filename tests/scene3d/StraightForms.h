// The 3D pipeline's steps written the plain way, one rule after another as
// they are defined, with no shortcut: extended precision throughout, every
// pixel of a triangle's box tested, colour bytes one at a time, a quicksort
// of the visible faces. The faster forms in src/ must give the very same
// bits; the tests compare the two over large random inputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "raster/EmuSurface.h"
#include "scene3d/FluxLights.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/Matrices4.h"

namespace straight {

// This and the helpers below widen their operands, work in TExtended and round to float once per
// result. An extra rounding on the way could change the last bit and break the comparison with the
// faster forms.
inline float Sub(float A, float B) { return Round32(Extend(A) - B); }
inline TVector3 Sub(const TVector3& A, const TVector3& B) { return {Sub(A.X, B.X), Sub(A.Y, B.Y), Sub(A.Z, B.Z)}; }
inline float Length(const TVector3& V) {
  return Round32(std::sqrt(Extend(V.X) * V.X + Extend(V.Y) * V.Y + Extend(V.Z) * V.Z));
}
inline float Dot(const TVector3& A, const TVector3& B) {
  return Round32(Extend(A.X) * B.X + Extend(A.Y) * B.Y + Extend(A.Z) * B.Z);
}
inline TVector3 Cross(const TVector3& A, const TVector3& B) {
  return {Round32(Extend(A.Y) * B.Z - Extend(A.Z) * B.Y), Round32(Extend(A.Z) * B.X - Extend(A.X) * B.Z),
          Round32(Extend(A.X) * B.Y - Extend(A.Y) * B.X)};
}
inline TVector3 ToVec3(const TVector4& V) {
  return {Round32(Extend(V.X) / V.W), Round32(Extend(V.Y) / V.W), Round32(Extend(V.Z) / V.W)};
}
// The caller supplies both lengths, and neither may be zero for a meaningful result. Rounding can
// push the quotient just past 1, where acos would give NaN, hence the limits.
inline float Cosine(const TVector3& A, const TVector3& B, float LengthA, float LengthB) {
  float c = Round32(Extend(Dot(A, B)) / (Extend(LengthB) * LengthA));
  // Written as a negation so that NaN is caught too and becomes -1, the angle facing fully away.
  if (!(c >= -1.0f)) c = -1.0f;
  else if (c > 1.0f) c = 1.0f;
  return c;
}
inline float Angle(const TVector3& A, const TVector3& B, float LengthA, float LengthB) {
  return Round32(std::acos(Extend(Cosine(A, B, LengthA, LengthB))));
}

// Dividing by 256 rather than 255 darkens slightly: 255 * 255 >> 8 is 254, so white times white is
// not quite white.
inline std::uint32_t Modulate(std::uint32_t A, std::uint32_t B) {
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) out |= ((((A >> s) & 0xFF) * ((B >> s) & 0xFF)) >> 8) << s;
  return out;
}
// Intensity is cut to its low byte, so callers must stay within 0 to 255; 256 would count as 0.
// Sums stop at 255 per byte and do not carry into the next.
inline std::uint32_t AddScaled(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity) {
  const std::uint32_t k = static_cast<std::uint32_t>(Intensity) & 0xFF;
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8)
    out |= std::min<std::uint32_t>(255, ((Dest >> s) & 0xFF) + ((((Src >> s) & 0xFF) * k) >> 8)) << s;
  return out;
}
inline std::int32_t Intensity(double Factor) {
  const double v = Factor * 255.0;
  // The comparison is false for NaN and for huge values, which then give 0 instead of an undefined
  // conversion. In the default rounding mode halves go to even: 0.5 * 255 = 127.5 becomes 128.
  return std::fabs(v) < 1e9 ? static_cast<std::int32_t>(std::nearbyint(v)) : 0;
}

inline std::uint32_t Shade(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                           std::uint32_t Base) {
  constexpr TExtended kHalfPi = std::numbers::pi_v<TExtended> / 2;
  // Light adds up from black, so a vertex out of reach of every light returns 0, not its base
  // colour.
  std::uint32_t color = 0;
  const TVector3 normal = ToVec3(Normal);
  const float normalLength = Length(XYZ(Normal));
  if (normalLength == 0.0f) return 0;
  for (std::int32_t i = 0; i < Lights.Count(); ++i) {
    const TFluxLight& light = *Lights.Items(i);
    const TVector3 toLight = Sub(XYZ(light.Position), XYZ(Position));
    const float dist = Length(toLight);
    // Zero distance has no direction to measure an angle from, so such a light is skipped like one
    // out of range.
    if (dist >= light.Range || dist == 0.0f) continue;
    const float angle = Angle(toLight, normal, dist, normalLength);
    // Full strength up to half the range, then a straight fall to 0: with range 100 and distance
    // 75 the factor is (100 - 75) / 50 = 0.5.
    const bool fades = dist > light.Range * 0.5L;
    const auto faded = [&](double F) {
      return fades ? static_cast<double>((Extend(light.Range) - dist) / (light.Range * 0.5L) * F) : F;
    };
    double diffuse = static_cast<double>(1 - angle / kHalfPi);
    if (diffuse < 0) diffuse = 0;
    // The ambient part is added after fading, so it holds its full value right up to the range.
    // The sum is then capped at 1 to keep the intensity within a byte.
    diffuse = faded(diffuse) + light.Ambient;
    if (diffuse > 1) diffuse = 1;
    color = AddScaled(color, Modulate(Base, light.Color), Intensity(diffuse));
    const TExtended ratio = angle / kHalfPi;
    // The ratio is 0 when facing the light and 1 at a right angle. At 45 degrees it is 0.5 and the
    // highlight 0.01 / 0.25 = 0.04; below a ratio of 0.1 it exceeds 1 and is capped. Angle 0 is
    // set apart to avoid dividing by zero.
    double highlight = angle == 0.0f ? 1.0 : static_cast<double>(0.01L / (ratio * ratio));
    if (highlight > 0.0001) {
      if (highlight > 1) highlight = 1;
      color = AddScaled(color, light.HighlightColor, Intensity(faded(highlight)));
    }
  }
  return color;
}

// The triangle filler, every pixel of the clipped box tested; 32-bit values
// wrap, the gradient quotient is clamped to int32.
inline void Triangle(TEmuSurface& Dest, const TRect& Clip, const TVector3 (&P)[3], const std::uint32_t (&C)[3]) {
  using i64 = std::int64_t;
  // Coordinates, edge values and colours are int32 with 8 fraction bits. Sums and products are
  // formed in 64 bits and then cut to 32, which gives wrapping without signed overflow.
  const auto wrap = [](i64 V) { return static_cast<std::int32_t>(V); };
  // The shift rounds down, not towards zero: fixMul(-1, 1) is -1, while -fixMul(1, 1) is 0. Moving
  // a sign in or out of a product therefore changes results.
  const auto fixMul = [&](std::int32_t A, std::int32_t B) { return wrap((i64{A} * B) >> 8); };
  const auto fixDiv = [](std::int32_t A, std::int32_t B) {
    // A tiny divisor can overflow: 10251000 * 256 / -1 is about -2.6e9 and is held at INT32_MIN. B
    // must not be 0.
    return static_cast<std::int32_t>(std::clamp<i64>((i64{A} * 256) / B, INT32_MIN, INT32_MAX));
  };
  // First whole pixel at or after A: 2560 (10.0) gives 10 and 2561 gives 11.
  const auto fixCeil = [&](std::int32_t A) { return wrap(i64{A} + 255) >> 8; };
  std::int32_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    // NaN has to leave before the conversion, since clamp passes it through and casting it to an
    // integer is undefined.
    if (std::isnan(P[i].X) || std::isnan(P[i].Y)) return;
    x[i] = static_cast<std::int32_t>(std::nearbyint(std::clamp<double>(P[i].X * 256.0, INT32_MIN, INT32_MAX)));
    y[i] = static_cast<std::int32_t>(std::nearbyint(std::clamp<double>(P[i].Y * 256.0, INT32_MIN, INT32_MAX)));
  }
  const std::int32_t right = std::min(Clip.Right, Dest.Width()), bottom = std::min(Clip.Bottom, Dest.Height());
  // The box is half open: rounding both ends up keeps a pixel exactly on the smallest x and drops
  // one exactly on the largest.
  const std::int32_t minX = std::max(fixCeil(std::min({x[0], x[1], x[2]})), std::max(Clip.Left, 0));
  const std::int32_t maxX = std::min(fixCeil(std::max({x[0], x[1], x[2]})), right);
  const std::int32_t minY = std::max(fixCeil(std::min({y[0], y[1], y[2]})), std::max(Clip.Top, 0));
  const std::int32_t maxY = std::min(fixCeil(std::max({y[0], y[1], y[2]})), bottom);
  if (maxX <= minX || maxY <= minY) return;
  std::int32_t dx[3], dy[3], cy[3];
  for (int e = 0; e < 3; ++e) {
    const int a = e, b = (e + 1) % 3;
    dx[e] = wrap(i64{x[a]} - x[b]);
    dy[e] = wrap(i64{y[a]} - y[b]);
    std::int32_t c = wrap(i64{fixMul(dy[e], x[a])} - fixMul(dx[e], y[a]));
    // Left edges (going down) and top edges (going left) get one unit extra, because the test
    // below is strictly > 0. For (10, 10) to (10, 30), pixel x = 10 would give 0; with the bias it
    // gives 256 and is filled.
    if (dy[e] < 0 || (dy[e] == 0 && dx[e] > 0)) c = wrap(i64{c} + 256);
    cy[e] = wrap(i64{c} + wrap(i64{dx[e]} * minY) - wrap(i64{dy[e]} * minX));
  }
  // Twice the signed area, negative when counter-clockwise on screen: (10, 10), (10, 30), (40, 10)
  // gives 0 - 30 * 20 = -600, stored as -153600.
  const std::int32_t d = wrap(i64{fixMul(wrap(i64{x[1]} - x[0]), wrap(i64{y[2]} - y[0]))} -
                              fixMul(wrap(i64{x[2]} - x[0]), wrap(i64{y[1]} - y[0])));
  std::int32_t dcdx[3] = {}, dcdy[3] = {}, at1[3], lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    const auto value = [&](int i) { return static_cast<std::int32_t>(((C[i] >> (8 * k)) & 0xFF) << 8); };
    const std::int32_t a = value(0), b = value(1), c = value(2);
    const std::int32_t e1 = wrap(i64{fixMul(a - c, dy[0])} - fixMul(b - a, dy[2]));
    const std::int32_t e2 = wrap(i64{fixMul(dx[2], b - a)} + fixMul(dx[0], c - a));
    // With no area left after rounding, the gradients stay 0 and the pixels take the first
    // vertex's colour. Otherwise, for blue 0, 0, 255 at (0, 0), (0, 100), (160, 0), dcdx is
    // -6528000 * 256 / -4096000 = 408, or 255 / 160 per pixel.
    if (d != 0) {
      dcdx[k] = fixDiv(wrap(-i64{e1}), d);
      dcdy[k] = fixDiv(wrap(-i64{e2}), d);
    }
    at1[k] = a;
    lo[k] = std::min({a, b, c});
    hi[k] = std::max({a, b, c});
  }
  const std::int32_t tx = wrap(i64{minX} * 256 - x[0]);
  for (std::int32_t py = minY; py < maxY; ++py) {
    std::int32_t cx[3] = {cy[0], cy[1], cy[2]};
    const std::int32_t ty = wrap(i64{py} * 256 - y[0]);
    std::int32_t v[3];
    // Each row starts afresh from the first vertex; only the steps within a row are added up.
    for (int k = 0; k < 3; ++k) v[k] = wrap(i64{fixMul(dcdx[k], tx)} + at1[k] + fixMul(dcdy[k], ty));
    for (std::int32_t px = minX; px < maxX; ++px) {
      if (cx[0] > 0 && cx[1] > 0 && cx[2] > 0) {
        std::uint32_t word = 0xFF000000u;
        // The clamp must come before the shift: a value of 65536 would become 256 and spill into
        // the next colour, and a negative one would set the bits above.
        for (int k = 0; k < 3; ++k) word |= static_cast<std::uint32_t>(std::clamp(v[k], lo[k], hi[k]) >> 8) << (8 * k);
        Dest.ScanLine(py)[px] = word;
      }
      for (int k = 0; k < 3; ++k) v[k] = wrap(i64{v[k]} + dcdx[k]);
      for (int e = 0; e < 3; ++e) cx[e] = wrap(i64{cx[e]} - dy[e]);
    }
    for (int e = 0; e < 3; ++e) cy[e] = wrap(i64{cy[e]} + dx[e]);
  }
}

// Mesh is borrowed and must outlive the call; Color is the unlit colour of all its vertices.
struct TInstance {
  const TFluxMesh4* Mesh;
  TMatrix4 World;
  std::uint32_t Color;
};

// The scene's frame: world and view transforms, back-face and near culling,
// lighting of used vertices, a quicksort of the visible faces by centre
// depth, projection, and the faces drawn farthest first.
inline void Scene(const std::vector<TInstance>& Instances, const TMatrix4& View, const TFluxLights& Lights,
                  double FieldOfView, double AspectRatio, const TRect& Clip, TEmuSurface& Dest) {
  // V indexes the vertex lists joined over all instances, not those of one mesh.
  struct TFace {
    std::int32_t V[3];
    bool Visible;
  };
  // The batch transform is the scene's own; it is not what is compared here.
  const auto transformed = [](const TVector4* Src, std::int32_t Count, const TMatrix4& M) {
    // TransformVectors works on pairs, so both buffers have one spare element: 3 vectors make 2
    // pairs and touch 4. The spare result is dropped afterwards.
    std::vector<TVector4> in(Src, Src + Count), out(static_cast<std::size_t>(Count + 1));
    in.emplace_back();
    TransformVectors(in.data(), out.data(), (Count + 1) / 2, M);
    out.pop_back();
    return out;
  };
  const auto transform = [&](const TVectors4& List, const TMatrix4& M) {
    return transformed(List.Data(), List.Count(), M);
  };
  std::vector<TVector4> world, normals, centres;
  std::vector<std::uint32_t> colors;
  std::vector<TFace> faces;
  for (const TInstance& I : Instances) {
    // Taken before this mesh's vertices are appended: after a mesh of 8 vertices, face 0, 1, 2
    // becomes 8, 9, 10.
    const auto base = static_cast<std::int32_t>(world.size());
    for (const TVector4& v : transform(I.Mesh->Vertices, I.World)) world.push_back(v);
    TMatrix4 rotation = I.World;
    // Normals are directions, so the translation in row 3 must not move them.
    for (int i = 0; i < 3; ++i) rotation.M[3][i] = rotation.M[i][3] = 0.0f;
    rotation.M[3][3] = 1.0f;
    for (const TVector4& n : transform(I.Mesh->Normals, rotation)) normals.push_back(n);
    for (const TVector4& c : transform(I.Mesh->FaceCentres, I.World)) centres.push_back(c);
    for (std::int32_t k = 0; k < I.Mesh->Faces.Count(); ++k) {
      const TFluxFace& f = *I.Mesh->Faces.Items(k);
      faces.push_back({{f.Indices[0] + base, f.Indices[1] + base, f.Indices[2] + base}, false});
    }
    colors.insert(colors.end(), static_cast<std::size_t>(I.Mesh->Vertices.Count()), I.Color);
  }
  std::vector<TVector4> view = transformed(world.data(), static_cast<std::int32_t>(world.size()), View);
  centres = transformed(centres.data(), static_cast<std::int32_t>(centres.size()), View);
  std::vector<bool> used(world.size());
  for (TFace& f : faces) {
    const TVector3 p0 = XYZ(view[static_cast<std::size_t>(f.V[0])]), p1 = XYZ(view[static_cast<std::size_t>(f.V[1])]),
                   p2 = XYZ(view[static_cast<std::size_t>(f.V[2])]);
    // The eye is at the origin of view space, so p2 itself is the line of sight. A face seen
    // edge-on (0) stays visible. All three corners must lie beyond z = 1; nothing is cut at the
    // near plane.
    f.Visible = !(Dot(p2, Cross(Sub(p2, p0), Sub(p2, p1))) > 0.0f) && std::min({p2.Z, p0.Z, p1.Z}) > 1.0f;
    if (f.Visible)
      for (std::int32_t v : f.V) used[static_cast<std::size_t>(v)] = true;
  }
  for (std::size_t i = 0; i < world.size(); ++i)
    if (used[i]) colors[i] = Shade(Lights, world[i], normals[i], colors[i]);

  std::vector<std::pair<std::int32_t, float>> order;
  for (std::size_t k = 0; k < faces.size(); ++k)
    if (faces[k].Visible) order.emplace_back(static_cast<std::int32_t>(k), centres[k].Z);
  // Sorts nearest first. It is not stable, so the middle pivot and the swapping of equal depths
  // decide the order of ties, and with it which face ends on top.
  const auto quickSort = [&](auto& Self, std::int32_t L, std::int32_t R) -> void {
    std::int32_t i = L, j = R;
    const float pivot = order[static_cast<std::size_t>((L + R) / 2)].second;
    do {
      while (order[static_cast<std::size_t>(i)].second < pivot) ++i;
      while (pivot < order[static_cast<std::size_t>(j)].second) --j;
      if (i <= j) std::swap(order[static_cast<std::size_t>(i++)], order[static_cast<std::size_t>(j--)]);
    } while (i <= j);
    if (L < j) Self(Self, L, j);
    if (i < R) Self(Self, i, R);
  };
  // An empty list would make R -1 and read a pivot that does not exist.
  if (order.size() > 1) quickSort(quickSort, 0, static_cast<std::int32_t>(order.size()) - 1);

  const double focal = static_cast<double>(1.0L / std::tan(static_cast<TExtended>(FieldOfView) * 0.5L));
  const double cx = Dest.Width() * 0.5, cy = Dest.Height() * 0.5;
  const double sx = static_cast<double>(static_cast<TExtended>(focal) * AspectRatio * static_cast<float>(cx));
  // Negative because view y points up and screen rows count down.
  const double sy = static_cast<double>(-static_cast<TExtended>(focal) * static_cast<float>(cy));
  for (TVector4& v : view)
    if (v.Z >= 1.0f) {
      v.X = Round32(static_cast<TExtended>(sx) * v.X / v.Z + static_cast<float>(cx));
      v.Y = Round32(static_cast<TExtended>(sy) * v.Y / v.Z + static_cast<float>(cy));
    }
  // Walks from the far end, and testing before the decrement keeps the unsigned index correct for
  // an empty list.
  for (auto k = order.size(); k-- > 0;) {
    const TFace& f = faces[static_cast<std::size_t>(order[k].first)];
    // The corners are reversed because front faces are clockwise while Triangle fills
    // counter-clockwise ones.
    const TVector3 p[3] = {XYZ(view[static_cast<std::size_t>(f.V[2])]), XYZ(view[static_cast<std::size_t>(f.V[1])]),
                           XYZ(view[static_cast<std::size_t>(f.V[0])])};
    const std::uint32_t c[3] = {colors[static_cast<std::size_t>(f.V[2])], colors[static_cast<std::size_t>(f.V[1])],
                                colors[static_cast<std::size_t>(f.V[0])]};
    Triangle(Dest, Clip, p, c);
  }
}

}  // namespace straight

namespace straight {

// Whether a double rounds to a float as any value within a few of its ulps
// does: a normal float's size, and more than 16 of its ulps from the nearest
// point halfway between two floats.
inline bool RoundsLikeExact(double V) {
  // Negated as a whole so that NaN gives false, as do zero, subnormal sizes and values past the
  // largest float.
  if (!(std::fabs(V) >= 0x1p-126 && std::fabs(V) <= 0x1.fffffep127)) return false;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &V, sizeof bits);
  // A double has 52 fraction bits and a float 23, so 29 are dropped and 2^28 is the tie. For 1 +
  // 2^-24 the distance is 0 and the answer false; adding 2^-47 moves it 32 ulps away and gives
  // true.
  const std::uint64_t low = bits & ((std::uint64_t{1} << 29) - 1), halfway = std::uint64_t{1} << 28;
  return (low > halfway ? low - halfway : halfway - low) > 16;
}

}  // namespace straight
