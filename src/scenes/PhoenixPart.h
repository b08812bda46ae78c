// The feedback-trail scene (ticks 5632 to 7936): a knot lit by three circling
// lights is drawn into Layer, blended into Trail, zoomed outwards and added
// back with a quarter-turned copy of the layer, so the knot leaves glowing,
// spreading trails. At order 26 knot, colour and light colours change; the
// camera swaps between two places at orders 24, 26 and 28.
// Trail lasts: it changes once per drawn frame (so trail length follows the
// frame rate) and is never cleared, not even when the show loops.
#pragma once

#include <cstdint>

#include "parts/DemoParts.h"
#include "raster/EmuSurface.h"

class TPhoenixPart : public TDemoPart3D {
public:
  static constexpr int kLightCount = 3;

  TPhoenixPart();

  void RenderScene(std::int32_t Time) override;

  // 0 for the red light knot, 1 from order 26 on for the blue medium knot.
  static int Phase(std::int32_t Time);
  static TVector4 Eye(std::int32_t Time);

  // Declared in creation order; destroyed Mix first.
  TEmuSurface Layer;  // this frame's knot
  TEmuSurface Trail;  // the feedback buffer
  TEmuSurface Mix;    // this frame's composed picture
};
