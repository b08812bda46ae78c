// The 3D pipeline's hot paths: the batch transform on both paths, and one
// frame of a scene of twenty lit 400-face spheres into the 160 x 100 canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/scene3d/MeshFixtures.h"
#include "platform/CpuFeatures.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxScene.h"

namespace {

// Two costs are measured apart: transforming a plain array of vectors, and a whole frame from
// clearing to rendering. The batch runs once with SSE2 allowed and once with it switched off. A
// frame clears canvas and scene, adds every sphere with its own world matrix, transforms by the
// view and then renders; the light and the view are set up once before the loop.
constexpr int kVectors = 8192;

void TransformBatch(benchmark::State& State, bool UseSSE) {
  DetectCPUFeatures();
  CPUFeatures.HasSSE2 = CPUFeatures.HasSSE2 && UseSSE;
  std::vector<TVector4> Src(kVectors), Dest(kVectors);
  for (int I = 0; I < kVectors; ++I) Src[static_cast<std::size_t>(I)] = Vector4(static_cast<float>(I), 1, -2);
  TFluxMatrix M;
  M.RotateX(0.4);
  M.RotateY(1.3);
  M.Translate(5, 6, 7);
  for (auto _ : State) {
    TransformVectors(Src.data(), Dest.data(), kVectors / 2, M.Matrix());
    benchmark::DoNotOptimize(Dest.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kVectors);
}
BENCHMARK_CAPTURE(TransformBatch, FourWide, true);
BENCHMARK_CAPTURE(TransformBatch, Scalar, false);

void SceneFrame(benchmark::State& State) {
  auto Sphere = MakeSphere(20, 11, 12);
  TFluxScene Scene;
  Scene.Lights.Add(TFluxLight{Vector4(-80, 90, -120), 0.1, 600, 0x00FFE0C0, 0x00FFFFFF});
  TEmuSurface Canvas;
  Canvas.SetSize(160, 100);
  TFluxMatrix World, View;
  View.LookAt(Vector4(0, 40, -160), OriginVector4, AxisYVector4);
  double Spin = 0;
  for (auto _ : State) {
    Canvas.Clear(0xFF000000);
    Scene.Clear();
    for (int I = 0; I < 20; ++I) {
      World.LoadIdentity();
      World.Translate(60, 0, 0);
      World.RotateY(Spin + I * 0.314159);
      World.RotateX(0.2 * (I % 3));
      Scene.AddMesh(*Sphere, World.Matrix(), 0x00C0C0FF);
    }
    Scene.Transform(View.Matrix());
    Scene.Render(Canvas);
    benchmark::DoNotOptimize(Canvas.Bits());
    Spin += 0.01;
  }
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
