#include "parts/DemoParts.h"

#include <memory>

#include "parts/DemoTypes.h"
#include "raster/EmuTypeDef.h"

TDemoParts* Parts = nullptr;

namespace {

// Wrapping difference: a clock far from a part's window must not overflow.
std::int32_t TicksSince(std::int32_t Tick, std::int32_t Start) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Tick) - static_cast<std::uint32_t>(Start));
}

bool InWindow(const TDemoPart& Part, std::int32_t Tick) { return Part.StartTick <= Tick && Tick <= Part.EndTick; }

}  // namespace

std::int32_t TDemoPart::RelativeTick(std::int32_t Order, std::int32_t Row, std::int32_t ExtraRows) const {
  // With StartTick 512, order 2, row 3 and ExtraRows -1 give 512 + 12 - 4 - 512 = 8 ticks.
  return TicksSince(PackTick(Order, Row) + kTicksPerRow * ExtraRows, StartTick);
}

std::shared_ptr<TFluxScene::TWorkspace> SharedSceneWorkspace() {
  static std::weak_ptr<TFluxScene::TWorkspace> Shared;
  std::shared_ptr<TFluxScene::TWorkspace> Workspace = Shared.lock();
  if (!Workspace) Shared = Workspace = TFluxScene::NewWorkspace();
  return Workspace;
}

TDemoPart3D::TDemoPart3D() : Scene(SharedSceneWorkspace()) {
  Scene.AspectRatio = kAspectRatio;
  Canvas.SetSize(kCanvasWidth, kCanvasHeight);
  Small.SetSize(kSmallWidth, kSmallHeight);
}

void TDemoPart3D::Render(std::int32_t Time) {
  Canvas.Clear(kOpaqueBlack);
  RenderScene(Time);
  RenderOverlay(Time);
  Small.StretchSmooth(Canvas, 0, 0, kSmallWidth, kSmallHeight, 0, 0, kCanvasWidth, kCanvasHeight);
  DisplaySurface->StretchKeyed(Small, 0, 0, kSmallWidth, kSmallHeight, 0, 0, kSmallWidth, kSmallHeight);
}

void TDemoScript::Render(std::int32_t Time) { Script.Render(*DisplaySurface, Time); }

int TDemoParts::Add(std::unique_ptr<TDemoPart> Part) {
  // Part must not be null: Render and Update dereference the items unchecked.
  FItems.push_back(std::move(Part));
  return Count() - 1;
}

void TDemoParts::Clear() {
  // Reset one by one because vector::clear promises no destruction order.
  for (auto& Item : FItems) Item.reset();
  FItems.clear();
}

void TDemoParts::Render() {
  for (auto& Item : FItems) {
    // One load serves both the test and the time, since the audio thread may move the clock in
    // between.
    const std::int32_t Tick = DemoClock.load();
    if (InWindow(*Item, Tick)) Item->Render(TicksSince(Tick, Item->StartTick));
  }
}

void TDemoParts::Update() {
  for (auto& Item : FItems) {
    const std::int32_t Tick = DemoClock.load();
    Item->Update(InWindow(*Item, Tick), TicksSince(Tick, Item->StartTick));
  }
}
