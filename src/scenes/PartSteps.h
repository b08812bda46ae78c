// Steps the 3D scenes share: meshes by library index, camera cuts by part
// time, lights swung about the origin by chains of turns, one mesh drawn
// alone into a surface, and the star clouds. Nothing here
// allocates; every step is recomputed from the part's time.
#pragma once

#include <cstdint>
#include <span>

#include "parts/ContentMeshes.h"
#include "raster/EmuTypeDef.h"
#include "scene3d/FluxLights.h"
#include "scene3d/FluxMatrix.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxScene.h"
#include "scenes/AsciiStars.h"

class TEmuSurface;

// Null when the library is missing or does not hold Index.
const TFluxMesh4* LibraryMesh(TMeshIndex Index);

// A camera position that holds from part time From on.
struct TCameraCut {
  std::int32_t From;
  TVector4 Eye;
};
// Cuts ascend by From and the first one starts at or before any time asked.
const TVector4& EyeAt(std::span<const TCameraCut> Cuts, std::int32_t Time);

enum class TAxis : std::uint8_t { X, Y, Z };
// A rotation by Time / Divisor radians; a negative divisor turns backwards.
struct TTurn {
  TAxis Axis;
  double Divisor;
};
void AppendTurn(TFluxMatrix& M, const TTurn& Turn, std::int32_t Time);

constexpr int kOrbitTurns = 3;
// A light's place: Base turned by the chain, the first turn applied first.
struct TOrbit {
  TVector4 Base;
  TTurn Turns[kOrbitTurns];
};
TVector4 OrbitPoint(const TOrbit& Orbit, std::int32_t Time);
// Light i goes to Orbits[i]; Lights holds at least as many lights.
void PlaceLights(TFluxLights& Lights, std::span<const TOrbit> Orbits, std::int32_t Time);

// Clears the scene and draws Mesh (when there is one) into Dest with Color
// (a stored pixel), World and View.
void DrawAlone(TFluxScene& Scene, const TFluxMesh4* Mesh, const TMatrix4& World, std::uint32_t Color,
               const TMatrix4& View, TEmuSurface& Dest);

// A full 160 x 100 quad whose first corner is the top-right one: a texture
// mapped on it is turned a quarter turn clockwise and stretched to fill.
TQuad TurnedQuad();

// Appends what follows the scaling of a star mesh; Size is that scale, which
// the prologue's tumble reuses.
using TStarChain = void (*)(TFluxMatrix& M, std::int32_t Time, double Size);
// The two-mesh star cloud behind the prologue, intro and industry scenes, seen from
// (0, 0, -100): the hedra scaled by sin(t / 50) / 2 + 2, the sphere by the
// cosine, each then moved by its chain. Density ramps with the demo clock.
void RenderStars(TStarScene& Stars, TFluxMatrix& World, TFluxMatrix& View, std::int32_t Time, TStarChain HedraChain,
                 TStarChain SphereChain);
