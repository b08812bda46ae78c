#include "Glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace meshes {
namespace {

struct TFlattener {
  std::vector<TLoop> Loops;
  TVec2 Pen;
  double Step = 1;

  void Close() {
    if (!Loops.empty() && Loops.back().size() > 1 && Loops.back().back().X == Loops.back().front().X &&
        Loops.back().back().Y == Loops.back().front().Y)
      Loops.back().pop_back();
  }
  void Line(TVec2 P) {
    Loops.back().push_back(P);
    Pen = P;
  }
  // Quadratic (Control2 == nullptr) or cubic Bezier from the pen to P.
  void Curve(TVec2 C1, const TVec2* C2, TVec2 P) {
    const double Reach = std::hypot(C1.X - Pen.X, C1.Y - Pen.Y) +
                         (C2 ? std::hypot(C2->X - C1.X, C2->Y - C1.Y) + std::hypot(P.X - C2->X, P.Y - C2->Y)
                             : std::hypot(P.X - C1.X, P.Y - C1.Y));
    const int Pieces = std::max(2, static_cast<int>(std::ceil(Reach / Step)));
    const TVec2 P0 = Pen;
    for (int I = 1; I <= Pieces; ++I) {
      const double T = static_cast<double>(I) / Pieces, U = 1 - T;
      if (C2)
        Loops.back().push_back({U * U * U * P0.X + 3 * U * U * T * C1.X + 3 * U * T * T * C2->X + T * T * T * P.X,
                                U * U * U * P0.Y + 3 * U * U * T * C1.Y + 3 * U * T * T * C2->Y + T * T * T * P.Y});
      else
        Loops.back().push_back(
            {U * U * P0.X + 2 * U * T * C1.X + T * T * P.X, U * U * P0.Y + 2 * U * T * C1.Y + T * T * P.Y});
    }
    Loops.back().back() = P;
    Pen = P;
  }
};

TVec2 V(const FT_Vector* P) { return {static_cast<double>(P->x), static_cast<double>(P->y)}; }
TFlattener& Of(void* User) { return *static_cast<TFlattener*>(User); }

const FT_Outline_Funcs kFlattenFuncs = {[](const FT_Vector* To, void* User) {
                                          Of(User).Close();
                                          Of(User).Loops.emplace_back();
                                          Of(User).Line(V(To));
                                          return 0;
                                        },
                                        [](const FT_Vector* To, void* User) {
                                          Of(User).Line(V(To));
                                          return 0;
                                        },
                                        [](const FT_Vector* C, const FT_Vector* To, void* User) {
                                          Of(User).Curve(V(C), nullptr, V(To));
                                          return 0;
                                        },
                                        [](const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User) {
                                          const TVec2 Second = V(C2);
                                          Of(User).Curve(V(C1), &Second, V(To));
                                          return 0;
                                        },
                                        0,
                                        0};

struct TFreeType {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  // The face goes first, because closing the library also destroys its faces. The null checks
  // cover a constructor sequence that failed halfway.
  ~TFreeType() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

void LoadOutline(TFreeType& FT, char Character) {
  constexpr FT_Int32 kUnscaled = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
  if (FT_Load_Char(FT.Face, static_cast<unsigned char>(Character), kUnscaled) != 0 ||
      FT.Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    throw std::runtime_error(std::string("no outline for ") + Character);
}

}  // namespace

TGlyphOutline LoadGlyphOutline(const std::string& FontFile, char Character, double Step) {
  TFreeType FT;
  if (FT_Init_FreeType(&FT.Library) != 0 || FT_New_Face(FT.Library, FontFile.c_str(), 0, &FT.Face) != 0)
    throw std::runtime_error("cannot open font " + FontFile);

  TGlyphOutline Result;
  LoadOutline(FT, 'I');
  FT_BBox Box;
  FT_Outline_Get_CBox(&FT.Face->glyph->outline, &Box);
  Result.CapHeight = static_cast<double>(Box.yMax);

  LoadOutline(FT, Character);
  TFlattener Flat;
  Flat.Step = Step * Result.CapHeight;
  if (FT_Outline_Decompose(&FT.Face->glyph->outline, &kFlattenFuncs, &Flat) != 0)
    throw std::runtime_error(std::string("bad outline for ") + Character);
  Flat.Close();

  std::vector<TLoop> Loops;
  for (const TLoop& L : Flat.Loops) {
    TLoop S = Simplified(L);
    if (S.size() >= 3 && SignedArea(S) != 0) Loops.push_back(std::move(S));
  }
  // Nesting decides the role, whatever the font's own direction convention:
  // inside an even number of loops is solid outline, odd is a hole.
  std::vector<int> Depth(Loops.size(), 0);
  for (std::size_t I = 0; I < Loops.size(); ++I)
    for (std::size_t J = 0; J < Loops.size(); ++J)
      if (I != J && Contains(Loops[J], Loops[I][0])) ++Depth[I];
  for (std::size_t I = 0; I < Loops.size(); ++I) {
    const bool Hole = Depth[I] % 2 == 1;
    if ((SignedArea(Loops[I]) > 0) == Hole) std::reverse(Loops[I].begin(), Loops[I].end());
    if (!Hole) Result.Regions.push_back({Loops[I], {}});
  }
  for (std::size_t I = 0; I < Loops.size(); ++I) {
    if (Depth[I] % 2 == 0) continue;
    // The enclosing outline is the one of depth one less that contains it.
    for (TGlyphRegion& R : Result.Regions)
      if (Contains(R.Outer, Loops[I][0])) {
        bool Innermost = true;
        for (const TGlyphRegion& Other : Result.Regions)
          if (&Other != &R && Contains(Other.Outer, Loops[I][0]) && Contains(R.Outer, Other.Outer[0]))
            Innermost = false;
        if (Innermost) {
          R.Holes.push_back(Loops[I]);
          break;
        }
      }
  }
  return Result;
}

}  // namespace meshes
