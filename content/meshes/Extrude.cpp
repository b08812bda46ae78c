#include "Extrude.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace meshes {
namespace {

TVec2 operator-(TVec2 A, TVec2 B) { return {A.X - B.X, A.Y - B.Y}; }
double Cross2(TVec2 A, TVec2 B) { return A.X * B.Y - A.Y * B.X; }
double Len2(TVec2 A) { return std::hypot(A.X, A.Y); }
bool Same(TVec2 A, TVec2 B) { return A.X == B.X && A.Y == B.Y; }

// Closed triangle, either winding.
bool InTriangle(TVec2 P, TVec2 A, TVec2 B, TVec2 C) {
  const double D1 = Cross2(B - A, P - A), D2 = Cross2(C - B, P - B), D3 = Cross2(A - C, P - C);
  const bool Negative = D1 < 0 || D2 < 0 || D3 < 0;
  const bool Positive = D1 > 0 || D2 > 0 || D3 > 0;
  return !(Negative && Positive);
}

double Angle(TVec2 A, TVec2 B) { return std::atan2(std::abs(Cross2(A, B)), A.X * B.X + A.Y * B.Y); }

// Smallest corner angle: the ear clipper prefers round triangles.
double MinAngle(TVec2 A, TVec2 B, TVec2 C) {
  return std::min({Angle(B - A, C - A), Angle(C - B, A - B), Angle(A - C, B - C)});
}

// Whether direction D from V points into the polygon's interior at corner V
// (counter-clockwise polygon, neighbours Prev and Next).
bool IntoCorner(TVec2 Prev, TVec2 V, TVec2 Next, TVec2 D) {
  const TVec2 Out = Next - V, In = Prev - V;
  // At a convex corner D must lie in the wedge from Out round to In, borders included; at a reflex
  // one only the outside wedge from In round to Out is refused. With V (0,0), Next (1,0) and Prev
  // (0,1), D (1,1) gives two cross products of 1 and passes.
  if (Cross2(Out, In) >= 0) return Cross2(Out, D) >= 0 && Cross2(D, In) >= 0;
  return !(Cross2(In, D) > 0 && Cross2(D, Out) > 0);
}

// Splices Hole into Polygon through a bridge from the hole's rightmost point
// to a polygon vertex it can see (the ray-casting construction).
void Bridge(const std::vector<TVec2>& Pts, std::vector<int>& Polygon, const std::vector<int>& Hole) {
  std::size_t M = 0;
  for (std::size_t I = 1; I < Hole.size(); ++I)
    if (Pts[Hole[I]].X > Pts[Hole[M]].X) M = I;
  const TVec2 P = Pts[Hole[M]];
  const std::size_t N = Polygon.size();
  double BestX = std::numeric_limits<double>::infinity();
  std::size_t Edge = N;
  for (std::size_t I = 0; I < N; ++I) {
    const TVec2 A = Pts[Polygon[I]], B = Pts[Polygon[(I + 1) % N]];
    // Skipping horizontal edges also keeps the divisor below from being zero. An edge that touches
    // the ray's line with just one end gives a product of 0 and stays in.
    if (A.Y == B.Y || (A.Y - P.Y) * (B.Y - P.Y) > 0) continue;
    const double X = A.X + (P.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y);
    if (X >= P.X && X < BestX) {
      BestX = X;
      Edge = I;
    }
  }
  if (Edge == N) throw std::runtime_error("hole outside its outline");
  const TVec2 Hit{BestX, P.Y};
  const std::size_t A = Edge, B = (Edge + 1) % N;
  // The end further right is the first candidate, so the triangle tested below extends from Hit
  // away from P.
  std::size_t Seen = Pts[Polygon[A]].X > Pts[Polygon[B]].X ? A : B;
  if (Same(Pts[Polygon[A]], Hit)) Seen = A;
  else if (Same(Pts[Polygon[B]], Hit)) Seen = B;
  else {
    // A vertex inside the triangle (P, Hit, candidate) would block the view;
    // the one nearest the ray's direction is visible.
    const TVec2 C = Pts[Polygon[Seen]];
    double BestAngle = std::numeric_limits<double>::infinity(), BestDist = BestAngle;
    for (std::size_t I = 0; I < N; ++I) {
      const TVec2 V = Pts[Polygon[I]];
      if (I == Seen || Same(V, C) || !InTriangle(V, P, Hit, C)) continue;
      const double Ang = Angle({1, 0}, V - P), Dist = Len2(V - P);
      if (Ang < BestAngle || (Ang == BestAngle && Dist < BestDist)) {
        BestAngle = Ang;
        BestDist = Dist;
        Seen = I;
      }
    }
  }
  // A vertex used by an earlier bridge appears twice; take the copy whose
  // corner opens towards the hole.
  for (std::size_t I = 0; I < N; ++I)
    if (Polygon[I] == Polygon[Seen] &&
        IntoCorner(Pts[Polygon[(I + N - 1) % N]], Pts[Polygon[I]], Pts[Polygon[(I + 1) % N]], P - Pts[Polygon[I]])) {
      Seen = I;
      break;
    }
  // The walk goes to Seen, once round the hole back to its start, and back to Seen, so the polygon
  // grows by the hole's size plus two. Polygon 0 1 2 3 with hole 4 5 6, M = 1 and Seen = 2 becomes
  // 0 1 2 5 6 4 5 2 3.
  std::vector<int> Spliced(Polygon.begin(), Polygon.begin() + static_cast<std::ptrdiff_t>(Seen) + 1);
  for (std::size_t K = 0; K <= Hole.size(); ++K) Spliced.push_back(Hole[(M + K) % Hole.size()]);
  Spliced.push_back(Polygon[Seen]);
  Spliced.insert(Spliced.end(), Polygon.begin() + static_cast<std::ptrdiff_t>(Seen) + 1, Polygon.end());
  Polygon = std::move(Spliced);
}

bool IsEar(const std::vector<TVec2>& Pts, const std::vector<int>& Polygon, std::size_t I) {
  const std::size_t N = Polygon.size();
  const TVec2 A = Pts[Polygon[(I + N - 1) % N]], B = Pts[Polygon[I]], C = Pts[Polygon[(I + 1) % N]];
  // A straight corner is refused like a reflex one: its triangle would have no area.
  if (Cross2(B - A, C - B) <= 0) return false;
  for (std::size_t J = 0; J < N; ++J) {
    const TVec2 V = Pts[Polygon[J]];
    // Compared by position, not index, because a bridge puts the same point into the polygon twice
    // and the second copy would block its own ear.
    if (Same(V, A) || Same(V, B) || Same(V, C)) continue;
    if (InTriangle(V, A, B, C)) return false;
  }
  return true;
}

}  // namespace

// Shoelace sum, positive for counter-clockwise loops. The unit square from (0,0) sums 0 + 1 + 1 +
// 0 and gives 1; an empty loop gives 0.
double SignedArea(const TLoop& Loop) {
  double Sum = 0;
  for (std::size_t I = 0; I < Loop.size(); ++I) Sum += Cross2(Loop[I], Loop[(I + 1) % Loop.size()]);
  return Sum / 2;
}

bool Contains(const TLoop& Loop, TVec2 P) {
  bool Inside = false;
  for (std::size_t I = 0, J = Loop.size() - 1; I < Loop.size(); J = I++) {
    const TVec2 A = Loop[I], B = Loop[J];
    // Even-odd count of the edges crossed by a ray towards +X. The half-open test on Y counts a
    // vertex shared by a rising pair of edges once, and it leaves out horizontal edges, so the
    // division has no zero divisor.
    if ((A.Y > P.Y) != (B.Y > P.Y) && P.X < A.X + (P.Y - A.Y) * (B.X - A.X) / (B.Y - A.Y)) Inside = !Inside;
  }
  return Inside;
}

TLoop Simplified(const TLoop& Loop) {
  constexpr double kStraight = 1e-9;  // |sin| of the turn below which a point is dropped
  TLoop Out = Loop;
  for (bool Changed = true; Changed && Out.size() > 3;) {
    Changed = false;
    for (std::size_t I = 0; I < Out.size() && Out.size() > 3; ++I) {
      const TVec2 A = Out[(I + Out.size() - 1) % Out.size()], B = Out[I], C = Out[(I + 1) % Out.size()];
      const double L1 = Len2(B - A), L2 = Len2(C - B);
      if (L1 == 0 || L2 == 0 ||
          (std::abs(Cross2(B - A, C - B)) <= kStraight * L1 * L2 &&
           (B - A).X * (C - B).X + (B - A).Y * (C - B).Y > 0)) {
        Out.erase(Out.begin() + static_cast<std::ptrdiff_t>(I));
        Changed = true;
      }
    }
  }
  return Out;
}

void AddWall(TMeshBuilder& Mesh, const TLoop& Loop, double Z0, double Z1, double HardTurn) {
  const std::size_t N = Loop.size();
  const auto EdgeNormal = [&](std::size_t I) {
    const TVec2 D = Loop[(I + 1) % N] - Loop[I];
    // The edge direction turned a quarter clockwise, which points away from a solid on the left:
    // an edge along +X gets the normal -Y.
    return Normalized(TVec3{D.Y, -D.X, 0});
  };
  // Per corner: the bottom vertex of the copy that the incoming and the
  // outgoing edge use (the same one where the corner is smooth); top = +1.
  std::vector<int> In(N), Out(N);
  for (std::size_t I = 0; I < N; ++I) {
    const TVec3 NIn = EdgeNormal((I + N - 1) % N), NOut = EdgeNormal(I);
    const TVec3 Bottom{Loop[I].X, Loop[I].Y, Z0}, Top{Loop[I].X, Loop[I].Y, Z1};
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN and the corner would never split.
    if (std::acos(std::clamp(Dot(NIn, NOut), -1.0, 1.0)) > HardTurn) {
      In[I] = Mesh.AddVertex(Bottom, NIn);
      Mesh.AddVertex(Top, NIn);
      Out[I] = Mesh.AddVertex(Bottom, NOut);
      Mesh.AddVertex(Top, NOut);
    } else {
      In[I] = Out[I] = Mesh.AddVertex(Bottom, NIn + NOut);
      Mesh.AddVertex(Top, NIn + NOut);
    }
  }
  for (std::size_t I = 0; I < N; ++I) {
    const int A = Out[I], B = In[(I + 1) % N];
    // Only bottom indices are stored, so each top vertex has to be added directly after its bottom
    // one. The order bottom, bottom, top, top runs counter-clockwise seen from outside.
    Mesh.AddQuad(A, B, B + 1, A + 1);
  }
}

TTriangles2 TriangulateRegion(const TLoop& Outer, const std::vector<TLoop>& Holes) {
  // Points are laid out in the caller's order and stay there; the sort below moves only index
  // lists, so the returned indices still fit the caller's points.
  std::vector<TVec2> Pts(Outer);
  std::vector<int> Polygon(Outer.size());
  for (std::size_t I = 0; I < Outer.size(); ++I) Polygon[I] = static_cast<int>(I);
  std::vector<std::vector<int>> HoleIdx;
  for (const TLoop& H : Holes) {
    std::vector<int> Idx;
    for (const TVec2& P : H) {
      Idx.push_back(static_cast<int>(Pts.size()));
      Pts.push_back(P);
    }
    HoleIdx.push_back(std::move(Idx));
  }
  const auto RightMost = [&](const std::vector<int>& H) {
    double X = -std::numeric_limits<double>::infinity();
    for (int I : H) X = std::max(X, Pts[I].X);
    return X;
  };
  // Rightmost hole first: each bridge looks towards +X, so a hole that could stand in its way must
  // already be part of the polygon.
  std::sort(HoleIdx.begin(), HoleIdx.end(), [&](const auto& A, const auto& B) { return RightMost(A) > RightMost(B); });
  for (const auto& H : HoleIdx) Bridge(Pts, Polygon, H);

  TTriangles2 Triangles;
  // Each round clips the ear with the largest smallest angle, which avoids slivers, and removes
  // one entry. A square with one triangular hole has 4 + 3 + 2 = 9 entries and gives 7 triangles.
  while (Polygon.size() > 3) {
    const std::size_t N = Polygon.size();
    std::size_t Best = N;
    double BestScore = -1;
    for (std::size_t I = 0; I < N; ++I) {
      if (!IsEar(Pts, Polygon, I)) continue;
      const double Score = MinAngle(Pts[Polygon[(I + N - 1) % N]], Pts[Polygon[I]], Pts[Polygon[(I + 1) % N]]);
      if (Score > BestScore) {
        BestScore = Score;
        Best = I;
      }
    }
    if (Best == N) throw std::runtime_error("outline cannot be triangulated");
    Triangles.push_back({Polygon[(Best + N - 1) % N], Polygon[Best], Polygon[(Best + 1) % N]});
    Polygon.erase(Polygon.begin() + static_cast<std::ptrdiff_t>(Best));
  }
  Triangles.push_back({Polygon[0], Polygon[1], Polygon[2]});
  return Triangles;
}

TTriangles2 ZipRing(const TLoop& Outer, const TLoop& Inner) {
  // Polar angles unwrapped to rise from the shared start through one turn.
  const auto Unwrapped = [](const TLoop& Loop) {
    std::vector<double> A;
    for (const TVec2& P : Loop) {
      double V = std::atan2(P.Y, P.X);
      // atan2 jumps from pi to -pi, so a falling angle gets a full turn added. The tolerance keeps
      // a drop of mere rounding size from counting as a turn.
      if (!A.empty())
        while (V < A.back() - 1e-12) V += 2 * std::numbers::pi;
      A.push_back(V);
    }
    // One extra entry for the return to the start, so that index I + 1 is valid on the last edge.
    A.push_back(A.front() + 2 * std::numbers::pi);
    return A;
  };
  const std::vector<double> AO = Unwrapped(Outer), AI = Unwrapped(Inner);
  const int NO = static_cast<int>(Outer.size()), NI = static_cast<int>(Inner.size());
  const auto O = [&](int I) { return I % NO; };
  const auto In = [&](int J) { return NO + J % NI; };
  TTriangles2 Triangles;
  for (int I = 0, J = 0; I < NO || J < NI;) {
    // Advances the loop whose next point comes first, the outer one on a tie, and the other once
    // one is used up. Every step adds one triangle, NO + NI in total.
    if (J == NI || (I < NO && AO[I + 1] <= AI[J + 1])) {
      Triangles.push_back({In(J), O(I), O(I + 1)});
      ++I;
    } else {
      Triangles.push_back({In(J), O(I), In(J + 1)});
      ++J;
    }
  }
  return Triangles;
}

void AddCap(TMeshBuilder& Mesh, const std::vector<TVec2>& Points, const TTriangles2& Triangles, double Z, bool Up) {
  const int First = static_cast<int>(Mesh.Positions().size());
  // The cap gets its own vertices rather than sharing the wall's, so its flat normal does not
  // blend into theirs.
  for (const TVec2& P : Points) Mesh.AddVertex({P.X, P.Y, Z}, {0, 0, Up ? 1.0 : -1.0});
  for (const auto& T : Triangles)
    if (Up) Mesh.AddTriangle(First + T[0], First + T[1], First + T[2]);
    else Mesh.AddTriangle(First + T[0], First + T[2], First + T[1]);
}

}  // namespace meshes
