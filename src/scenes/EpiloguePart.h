// The closing scene (ticks 7936 to 8960): a white torus lit by three circling
// lights is drawn into Layer, then blended and added, once straight and once
// turned a quarter turn, into Echo, which keeps half of its last picture and
// is added onto the canvas. The camera moves after orders 32, 33 and 34.
// Echo lasts: it changes once per drawn frame (so its decay follows the frame
// rate) and is never cleared after construction, not even when the show loops.
#pragma once

#include <cstdint>

#include "parts/DemoParts.h"
#include "raster/EmuSurface.h"

class TEpiloguePart : public TDemoPart3D {
public:
  static constexpr int kLightCount = 3;

  TEpiloguePart();

  void RenderScene(std::int32_t Time) override;

  static TVector4 Eye(std::int32_t Time);

  // Declared in creation order; destroyed Echo first.
  TEmuSurface Layer;  // this frame's torus
  TEmuSurface Echo;   // the accumulation buffer
};
