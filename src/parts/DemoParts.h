// The show's timed parts and the list that draws them. A part draws while its
// window [StartTick, EndTick] (inclusive, demo ticks) contains DemoClock, and
// is handed the clock minus StartTick. List order is drawing order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/EmuSurface.h"
#include "scene3d/FluxMatrix.h"
#include "scene3d/FluxScene.h"
#include "text/LetterScript.h"

class TDemoPart {
public:
  TDemoPart() = default;
  virtual ~TDemoPart() = default;
  TDemoPart(const TDemoPart&) = delete;
  TDemoPart& operator=(const TDemoPart&) = delete;

  virtual void Render(std::int32_t Time) = 0;
  // Active: the window contains the clock. No part of the show reacts.
  virtual void Update(bool /*Active*/, std::int32_t /*Time*/) {}

  // A musical position (ExtraRows may be negative) relative to StartTick.
  std::int32_t RelativeTick(std::int32_t Order, std::int32_t Row, std::int32_t ExtraRows) const;

  std::int32_t StartTick = 0;
  std::int32_t EndTick = 0;
};

// The 3D parts share one scene workspace, alive while any of them lives: each
// part fills and draws its scene within its own Render, so two parts that
// draw in one frame take it in turn.
std::shared_ptr<TFluxScene::TWorkspace> SharedSceneWorkspace();

// Renders at twice the display resolution and lays the scaled-down picture
// over the display surface: black in the scene is transparent.
class TDemoPart3D : public TDemoPart {
public:
  static constexpr int kCanvasWidth = 160;
  static constexpr int kCanvasHeight = 100;
  static constexpr int kSmallWidth = 80;
  static constexpr int kSmallHeight = 50;
  static constexpr double kAspectRatio = 0.875;

  TDemoPart3D();

  void Render(std::int32_t Time) override;
  virtual void RenderScene(std::int32_t /*Time*/) {}
  virtual void RenderOverlay(std::int32_t /*Time*/) {}

  // Declared in creation order: destroyed Small first, Scene last.
  TFluxScene Scene;
  TFluxMatrix World;
  TFluxMatrix View;
  TEmuSurface Canvas;
  TEmuSurface Small;
};

// Plays its letter script onto the display surface. Setup sets the window
// and lays out every letter; MakeScript calls it once the object is whole.
class TDemoScript : public TDemoPart {
public:
  void Render(std::int32_t Time) override;
  virtual void Setup() = 0;

  TLetterScript Script;
};

template <class T>
std::unique_ptr<T> MakeScript() {
  auto Script = std::make_unique<T>();
  Script->Setup();
  return Script;
}

class TDemoParts {
public:
  TDemoParts() = default;
  ~TDemoParts() { Clear(); }
  TDemoParts(const TDemoParts&) = delete;
  TDemoParts& operator=(const TDemoParts&) = delete;

  // Takes ownership; returns the part's index.
  int Add(std::unique_ptr<TDemoPart> Part);
  // Destroys the parts in list order.
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TDemoPart* Items(int Index) const { return FItems[static_cast<std::size_t>(Index)].get(); }

  // Each part reads the clock once for its decision and its time.
  void Render();
  void Update();

private:
  std::vector<std::unique_ptr<TDemoPart>> FItems;
};

// Set by the owner of the globals (shell/Globals.h) while it lives.
extern TDemoParts* Parts;
