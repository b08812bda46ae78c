// The one owner of the global objects: creates them in the show's order and
// frees them in reverse, setting and clearing each global pointer with its
// object. The program, the tools and the tests each hold one while they run.
#pragma once

#include <memory>
#include <utility>

#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"
#include "scene3d/FluxMeshes4.h"
#include "shell/Main.h"
#include "text/EmuFonts.h"

// One global object: created and published on construction, unpublished
// after it is destroyed.
template <class T>
class TOwnedGlobal {
public:
  template <class... TArgs>
  explicit TOwnedGlobal(T*& Global, TArgs&&... Args)
      : FGlobal(Global), FObject(std::make_unique<T>(std::forward<TArgs>(Args)...)) {
    FGlobal = FObject.get();
  }
  ~TOwnedGlobal() {
    FObject.reset();
    FGlobal = nullptr;
  }
  TOwnedGlobal(const TOwnedGlobal&) = delete;
  TOwnedGlobal& operator=(const TOwnedGlobal&) = delete;
  T& operator*() const { return *FObject; }
  T* operator->() const { return FObject.get(); }

private:
  T*& FGlobal;
  std::unique_ptr<T> FObject;
};

// The stages' module state that no object of the list holds: the CPU's
// features detected and each stage's state reset before the first object
// exists; each stage reset again after the last one is gone.
class TStageState {
public:
  TStageState();
  ~TStageState();
  TStageState(const TStageState&) = delete;
  TStageState& operator=(const TStageState&) = delete;
};

// Members are created in declaration order and destroyed in reverse: add
// each global at its place in the list.
class TGlobals {
public:
  // DisplaySurface is the ASCII device's surface while both live.
  TGlobals() { DisplaySurface = &FAsciiDevice->Surface(); }
  ~TGlobals() { DisplaySurface = nullptr; }
  TGlobals(const TGlobals&) = delete;
  TGlobals& operator=(const TGlobals&) = delete;

private:
  TStageState FStages;
  TOwnedGlobal<TConsole> FConsole{Console};
  TOwnedGlobal<TAsciiDevice> FAsciiDevice{AsciiDevice, FConsole->Cells()};
  TOwnedGlobal<TEmuFonts> FFonts{Fonts};
  TOwnedGlobal<TEmuSurfaces> FSurfaces{Surfaces};
  TOwnedGlobal<TFluxMeshes4> FFluxMeshes{FluxMeshes};
  TOwnedGlobal<TDemoParts> FParts{Parts};
  TOwnedGlobal<TDemoMain> FDemoMain{DemoMain};
};
