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
  TMemoryStreamEx stream;
  stream.Write(Data, Size);
  stream.Rewind();
  TFluxMesh mesh;
  if (!mesh.LoadFromStream(stream)) return 0;
  TFluxMesh4 mesh4("");
  mesh4.ConvertFrom(mesh);

  static TFluxScene scene;
  static TEmuSurface canvas;
  if (canvas.Width() == 0) {
    canvas.SetSize(160, 100);
    scene.Lights.Add(TFluxLight{Vector4(0, 0, -50), 0.2, 500, 0x00FFFFFF, 0x00FFFFFF});
  }
  TFluxMatrix world, view;
  world.Scale(20, 20, 20);
  view.LookAt(Vector4(0, 0, -100), OriginVector4, AxisYVector4);
  scene.Clear();
  scene.AddMesh(mesh4, world.Matrix(), 0x00C0C0C0);
  scene.AddMesh(mesh4, view.Matrix(), 0x00408040);
  scene.Transform(view.Matrix());
  scene.Render(canvas);
  return 0;
}
