// meshsheet: a contact sheet of the generated meshes, drawn by the demo's own
// scene pipeline at its 160 x 100 canvas size. Sixteen tiles in load order,
// then four frames that place the instances as the scenes do (the wreath of
// rings, the chain, the gears, the knot). --detail=N renders every canvas N
// times larger, for a closer look at the geometry.
// usage: meshsheet [--detail=N] [out.png]
#include "MeshRecords.h"
#include "common/PngWriter.h"
#include "common/ToolArgs.h"
#include "platform/ProgramOutput.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMatrix.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasWidth = 160, kCanvasHeight = 100;
constexpr int kColumns = 4, kRows = 5;
// At 8 the sheet is 5120 x 4000 pixels, about 82 MB at four bytes each, and Write holds a second
// buffer of that size.
constexpr int kMaxDetail = 8;

// Canvas size and how many sheet pixels show one canvas pixel each way.
int Detail = 1;
int TileWidth() { return kCanvasWidth * Detail; }
int TileHeight() { return kCanvasHeight * Detail; }
// Detail 1 doubles each pixel, so the file is 1280 x 1000; Detail 2 reaches the same size with
// real extra pixels.
int Zoom() { return Detail == 1 ? 2 : 1; }
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr double kPi = std::numbers::pi;

// Pixel store for all twenty tiles. Its size is taken from Detail on construction, so Detail must
// not change afterwards.
struct TSheet {
  std::vector<std::uint32_t> Pixels =
      std::vector<std::uint32_t>(static_cast<std::size_t>(kColumns * TileWidth() * kRows * TileHeight()), kBlack);
  void Place(const TEmuSurface& Tile, int Index) {
    // Tiles fill row by row: index 17 lands in column 1, row 4, with its corner at (160, 400) when
    // Detail is 1. An index past 19 would write outside Pixels.
    const int X0 = Index % kColumns * TileWidth(), Y0 = Index / kColumns * TileHeight();
    for (int Y = 0; Y < TileHeight(); ++Y)
      for (int X = 0; X < TileWidth(); ++X)
        Pixels[static_cast<std::size_t>((Y0 + Y) * kColumns * TileWidth() + X0 + X)] = Tile.GetPixel(X, Y);
  }
  bool Write(const char* File) const {
    const int W = kColumns * TileWidth(), H = kRows * TileHeight(), Z = Zoom();
    std::vector<std::uint32_t> Big(static_cast<std::size_t>(W * Z * H * Z));
    // Nearest-neighbour enlargement: integer division maps each Z x Z block of output to one sheet
    // pixel.
    for (int Y = 0; Y < H * Z; ++Y)
      for (int X = 0; X < W * Z; ++X)
        Big[static_cast<std::size_t>(Y * W * Z + X)] = Pixels[static_cast<std::size_t>(Y / Z * W + X / Z)];
    return WritePng(File, W * Z, H * Z, Big.data(), W * Z);
  }
};

TFluxLight Light(float X, float Y, float Z, std::uint32_t Color, double Ambient = 0.0) {
  TFluxLight L;
  L.Position = Vector4(X, Y, Z);
  L.Ambient = Ambient;
  L.Range = 40000.0f;
  L.Color = Color;
  L.HighlightColor = Color;
  return L;
}

// One scene with its camera and canvas. Callers add lights, call Begin, set World and add each
// mesh, then call Finish; they count on Scene.Clear in Begin leaving the lights in place.
struct TFrame {
  TFluxScene Scene;
  TFluxMatrix World, View;
  TEmuSurface Canvas;
  TFrame() {
    Canvas.SetSize(TileWidth(), TileHeight());
    Scene.ClipRect = {0, 0, TileWidth(), TileHeight()};
  }
  void Begin(float EyeX, float EyeY, float EyeZ) {
    Canvas.Clear(kBlack);
    Scene.Clear();
    View.LookAt(Vector4(EyeX, EyeY, EyeZ), OriginVector4, AxisYVector4);
    World.LoadIdentity();
  }
  void Finish() {
    Scene.Transform(View.Matrix());
    Scene.Render(Canvas);
  }
};

// Largest distance of a vertex from the origin rather than from the mesh's own centre, which suits
// DrawAlone because its camera looks at the origin.
double Radius(const TFluxMesh4& Mesh) {
  double R = 0;
  for (std::int32_t I = 0; I < Mesh.Vertices.Count(); ++I) {
    const TVector4& V = *Mesh.Vertices.Items(I);
    R = std::max(R, std::sqrt(double{V.X} * V.X + double{V.Y} * V.Y + double{V.Z} * V.Z));
  }
  return R;
}

void DrawAlone(const TFluxMesh4& Mesh, std::uint32_t Color, bool Letter, TSheet& Sheet, int Index) {
  TFrame F;
  const float R = static_cast<float>(Radius(Mesh));
  // Lights and eye scale with R, so meshes of different sizes fill their tiles alike: at R = 50
  // the eye sits at z = -115 and this light at (-75, 75, -150).
  F.Scene.Lights.Add(Light(-1.5f * R, 1.5f * R, -3 * R, 0xFFFFFF, 0.15));
  F.Scene.Lights.Add(Light(2 * R, -R, -R, 0x4060A0));
  F.Begin(0, 0, -2.3f * R);
  // Letters turn by only about 20 and 9 degrees, which keeps their front, on the -Z side, towards
  // the eye.
  F.World.RotateY(Letter ? -0.35 : 0.55);
  F.World.RotateX(Letter ? 0.15 : 0.4);
  F.Scene.AddMesh(Mesh, F.World.Matrix(), Color);
  F.Finish();
  Sheet.Place(F.Canvas, Index);
}

// Twenty rings on the wreath, as the prologue turns them at t = 700.
void DrawWreath(const TFluxMesh4& Ring, TSheet& Sheet, int Index) {
  const std::uint32_t Colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
  const double T = 700;
  TFrame F;
  F.Scene.Lights.Add(Light(0, 0, -400, 0xFFFFFF));
  F.Begin(0, 0, -400);
  for (int I = 0; I < 20; ++I) {
    F.World.LoadIdentity();
    // The calls stand in the order they act on the ring. It moves out by 150 first, so the X
    // rotation carries it round the wreath in steps of 18 degrees; the last two rotations are the
    // same for every ring and tilt the wreath as a whole.
    F.World.Translate(0, 150, 0);
    F.World.RotateX(T / 45 + I * 2 * kPi / 20);
    F.World.RotateZ(T / 57);
    F.World.RotateY(-T / 53);
    F.Scene.AddMesh(Ring, F.World.Matrix(), Colors[I % 5]);
  }
  F.Finish();
  Sheet.Place(F.Canvas, Index);
}

// The closed chain of twenty links, as the intro rolls them at t = 100.
void DrawChain(const TFluxMesh4& Link, TSheet& Sheet, int Index) {
  const std::uint32_t Colors[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF};
  const double T = 100;
  TFrame F;
  F.Scene.Lights.Add(Light(-200, 200, -400, 0xFFFFFF));
  F.Begin(0, 0, -350);
  for (int I = 0; I < 20; ++I) {
    const double P = 2 * kPi * I / 20;
    // P runs through one full turn over the twenty links, so the cosine wave of the roll closes
    // without a jump between link 19 and link 0.
    double Roll = std::cos(T / 25 + P) * 2 + T / 40;
    // Every other link gets a quarter turn more, so neighbours interlock crosswise. This closes up
    // only with an even number of links.
    if (I % 2 == 0) Roll += kPi / 2;
    F.World.LoadIdentity();
    F.World.Scale(0.7, 0.7, 0.7);
    F.World.RotateX(Roll);
    // The roll must come before this move, or the link would swing about the X axis instead of
    // turning about its own length. At radius 200 the links stand about 63 apart, which is 90 in
    // mesh units before the 0.7 scale, just under the inside length of 92.
    F.World.Translate(0, 0, 200);
    F.World.RotateY(P);
    F.World.RotateY(-T / 150);
    F.World.RotateX(-kPi / 4);
    F.World.Translate(0, 75, 0);
    F.Scene.AddMesh(Link, F.World.Matrix(), Colors[I % 6]);
  }
  F.Finish();
  Sheet.Place(F.Canvas, Index);
}

// The four wheels of the industry scene at t = 0 (no tumble yet).
void DrawGears(const TFluxMesh4& Small, const TFluxMesh4& Large, TSheet& Sheet, int Index) {
  struct TWheel {
    const TFluxMesh4* Mesh;
    float X, Y, Z;
    std::uint32_t Color;
  };
  const TWheel Wheels[] = {{&Small, -90, 0, 20, 0x0FF00000},
                           {&Large, 80, 0, 0, 0x00FF00},
                           {&Small, 80, 170, 20, 0x0000FF},
                           {&Large, -80, 170, 0, 0xFFE000}};
  TFrame F;
  F.Scene.Lights.Add(Light(-400, 400, -400, 0xFFFFFF));
  F.Scene.Lights.Add(Light(400, -400, 400, 0xFFFFFF));
  F.Begin(0, 0, -450);
  for (const TWheel& W : Wheels) {
    F.World.LoadIdentity();
    // Scaling before the translation keeps the positions in Wheels in scene units instead of
    // doubling them.
    F.World.Scale(2, 2, 2);
    F.World.RotateX(kPi / 2);
    F.World.Translate(W.X, W.Y, W.Z);
    F.Scene.AddMesh(*W.Mesh, F.World.Matrix(), W.Color);
  }
  F.Finish();
  Sheet.Place(F.Canvas, Index);
}

// The techno knot under its three coloured lights at t = 0.
void DrawKnot(const TFluxMesh4& Knot, TSheet& Sheet, int Index) {
  TFrame F;
  F.Scene.Lights.Add(Light(400, 0, 0, 0xFF0000));
  F.Scene.Lights.Add(Light(0, 400, 0, 0x00FF00));
  F.Scene.Lights.Add(Light(0, 0, 400, 0x0000FF));
  // Light set a range of 40000 and a highlight in the light's own colour; here the range drops to
  // 4000 and the highlights turn white, while the diffuse colours stay red, green and blue.
  for (std::int32_t L = 0; L < 3; ++L) {
    F.Scene.Lights.Items(L)->Range = 4000.0f;
    F.Scene.Lights.Items(L)->HighlightColor = 0xFFFFFF;
  }
  F.Begin(0, 0, -200);
  F.Scene.AddMesh(Knot, F.World.Matrix(), 0xFFFFFF);
  F.Finish();
  Sheet.Place(F.Canvas, Index);
}

// Sends each mesh through its record bytes and the demo's loader, so a record the loader rejects
// stops the tool. The result keeps load order, which DrawSheet uses for tiles and colours.
std::vector<std::unique_ptr<TFluxMesh4>> LoadMeshes() {
  std::vector<std::unique_ptr<TFluxMesh4>> Meshes;
  for (const auto& [Key, Bytes] : BuildMeshRecords()) {
    TMemoryStreamEx S;
    S.Write(Bytes.data(), Bytes.size());
    S.Rewind();
    TFluxMesh Mesh;
    if (!Mesh.LoadFromStream(S)) throw std::runtime_error(Key + " does not load");
    Meshes.push_back(std::make_unique<TFluxMesh4>(Key));
    Meshes.back()->ConvertFrom(Mesh);
  }
  return Meshes;
}

void DrawSheet(const std::vector<std::unique_ptr<TFluxMesh4>>& Meshes, TSheet& Sheet) {
  const std::uint32_t Palette[] = {0xE0E0E0, 0xA0C0FF, 0xFF6060, 0xFFA040, 0xFFE040, 0x60FF60, 0x40E0E0, 0xC0A0FF,
                                   0xFFFFFF, 0xFFFFFF, 0xFF4040, 0x4080FF, 0xFF40FF, 0xF0F0F0, 0xF00000, 0x00FF00};
  for (std::size_t I = 0; I < Meshes.size(); ++I) {
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    const bool Letter = Meshes[I]->Name.rfind("letter", 0) == 0;
    DrawAlone(*Meshes[I], Palette[I % std::size(Palette)], Letter, Sheet, static_cast<int>(I));
  }
  // Returns a reference into Meshes, valid while that vector keeps its elements. A missing key
  // throws, so the scene functions need no null check.
  const auto Find = [&](const char* Key) -> const TFluxMesh4& {
    for (const auto& M : Meshes)
      if (M->Name == Key) return *M;
    throw std::runtime_error(std::string("no ") + Key);
  };
  // Indices 16 to 19 are the fifth row; more than sixteen meshes would have their tiles overdrawn
  // here.
  DrawWreath(Find("ring50.mesh"), Sheet, 16);
  DrawChain(Find("chain40.mesh"), Sheet, 17);
  DrawGears(Find("pinion20.mesh"), Find("pinion40.mesh"), Sheet, 18);
  DrawKnot(Find("knot60.mesh"), Sheet, 19);
}

}  // namespace

int main(int Argc, char** Argv) {
  FailExitOnLostOutput(RunName(Argv[0], "meshsheet"));
  const char* Out = "meshsheet.png";
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "--help") {
      std::printf(
          "usage: meshsheet [--detail=N] [OUT.png]\n"
          "  renders all sixteen meshes, lit, into a contact sheet (default meshsheet.png)\n");
      return 0;
    }
    if (Arg.rfind("--detail=", 0) == 0) {
      const std::string Value = Arg.substr(9);
      const auto Parsed = ParseWholeNumber(Value, 1, kMaxDetail);
      if (!Parsed) {
        return UsageError("meshsheet", WholeNumberReason("--detail", 1, kMaxDetail, Value));
      }
      Detail = static_cast<int>(*Parsed);
    } else if (Arg.rfind("-", 0) == 0) {
      return UsageError("meshsheet", "unknown option " + Arg);
    } else {
      Out = Argv[I];
    }
  }
  TSheet Sheet;
  try {
    DrawSheet(LoadMeshes(), Sheet);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "meshsheet: %s\n", E.what());
    return 1;
  }
  if (!Sheet.Write(Out)) {
    std::fprintf(stderr, "meshsheet: cannot write %s\n", Out);
    return 1;
  }
  std::printf("%s\n", Out);
  return 0;
}
