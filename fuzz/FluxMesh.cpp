// Mesh records from outside: the loader must refuse or accept without fault,
// and whatever it accepts must go through the whole scene without a write
// outside its buffers or the canvas.
#include <cstddef>
#include <cstdint>

#include "archive/StreamEx.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMeshes.h"
#include "scene3d/FluxMeshes4.h"
#include "scene3d/FluxScene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  TMemoryStreamEx Stream;
  Stream.Write(Data, Size);
  Stream.Rewind();
  TFluxMesh Mesh;
  if (!Mesh.LoadFromStream(Stream)) return 0;
  TFluxMesh4 Mesh4("");
  Mesh4.ConvertFrom(Mesh);

  static TFluxScene Scene;
  static TEmuSurface Canvas;
  if (Canvas.Width() == 0) {
    Canvas.SetSize(160, 100);
    Scene.Lights.Add(TFluxLight{Vector4(0, 0, -50), 0.2, 500, 0x00FFFFFF, 0x00FFFFFF});
  }
  TFluxMatrix World, View;
  World.Scale(20, 20, 20);
  View.LookAt(Vector4(0, 0, -100), OriginVector4, AxisYVector4);
  Scene.Clear();
  Scene.AddMesh(Mesh4, World.Matrix(), 0x00C0C0C0);
  Scene.AddMesh(Mesh4, View.Matrix(), 0x00408040);
  Scene.Transform(View.Matrix());
  Scene.Render(Canvas);
  return 0;
}
