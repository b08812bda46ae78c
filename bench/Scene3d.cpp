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
  // Detection must come before the next line, which can only switch the shared flag off: without
  // SSE2 in the processor, both runs have it off.
  DetectCPUFeatures();
  CPUFeatures.HasSSE2 = CPUFeatures.HasSSE2 && UseSSE;
  std::vector<TVector4> src(kVectors), dest(kVectors);
  for (int i = 0; i < kVectors; ++i) src[static_cast<std::size_t>(i)] = Vector4(static_cast<float>(i), 1, -2);
  TFluxMatrix m;
  m.RotateX(0.4);
  m.RotateY(1.3);
  m.Translate(5, 6, 7);
  for (auto _ : State) {
    TransformVectors(src.data(), dest.data(), kVectors / 2, m.Matrix());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kVectors);
}
BENCHMARK_CAPTURE(TransformBatch, FourWide, true);
BENCHMARK_CAPTURE(TransformBatch, Scalar, false);

void SceneFrame(benchmark::State& State) {
  auto sphere = MakeSphere(20, 11, 12);
  TFluxScene scene;
  scene.Lights.Add(TFluxLight{Vector4(-80, 90, -120), 0.1, 600, 0x00FFE0C0, 0x00FFFFFF});
  TEmuSurface canvas;
  canvas.SetSize(160, 100);
  TFluxMatrix world, view;
  view.LookAt(Vector4(0, 40, -160), OriginVector4, AxisYVector4);
  double spin = 0;
  for (auto _ : State) {
    canvas.Clear(0xFF000000);
    scene.Clear();
    // Twenty steps of 0.314159 make one full turn, so the spheres are spread evenly; i % 3 tilts
    // them by 0, 0.2 or 0.4.
    for (int i = 0; i < 20; ++i) {
      world.LoadIdentity();
      world.Translate(60, 0, 0);
      world.RotateY(spin + i * 0.314159);
      world.RotateX(0.2 * (i % 3));
      scene.AddMesh(*sphere, world.Matrix(), 0x00C0C0FF);
    }
    scene.Transform(view.Matrix());
    scene.Render(canvas);
    benchmark::DoNotOptimize(canvas.Bits());
    spin += 0.01;
  }
}
BENCHMARK(SceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
