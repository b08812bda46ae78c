// The one owner of the global objects: creates them in the show's order and
// frees them in reverse, setting and clearing each global pointer with its
// object. The program, the tools and the tests each hold one while they run.
#pragma once

#include <memory>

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
  explicit TOwnedGlobal(T*& Global) : FGlobal(Global), FObject(std::make_unique<T>()) { FGlobal = FObject.get(); }
  ~TOwnedGlobal() {
    FObject.reset();
    FGlobal = nullptr;
  }
  TOwnedGlobal(const TOwnedGlobal&) = delete;
  TOwnedGlobal& operator=(const TOwnedGlobal&) = delete;

private:
  T*& FGlobal;
  std::unique_ptr<T> FObject;
};

// Members are created in declaration order and destroyed in reverse: add
// each global at its place in the list.
class TGlobals {
public:
  TGlobals() = default;
  // The entry points DisplaySurface into the device; it must not outlive it.
  ~TGlobals() { DisplaySurface = nullptr; }
  TGlobals(const TGlobals&) = delete;
  TGlobals& operator=(const TGlobals&) = delete;

private:
  TOwnedGlobal<TConsole> FConsole{Console};
  TOwnedGlobal<TAsciiDevice> FAsciiDevice{AsciiDevice};
  TOwnedGlobal<TEmuFonts> FFonts{Fonts};
  TOwnedGlobal<TEmuSurfaces> FSurfaces{Surfaces};
  TOwnedGlobal<TFluxMeshes4> FFluxMeshes{FluxMeshes};
  TOwnedGlobal<TDemoParts> FParts{Parts};
  TOwnedGlobal<TDemoMain> FDemoMain{DemoMain};
};
