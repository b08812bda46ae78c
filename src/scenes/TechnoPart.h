// The twin-knot scene (ticks 4352 to 5632): a white knot lit by three
// circling lights, drawn a second time, spinning the other way and lit from
// other places, into Glow and added on top, so the copies glow where they
// overlap. The camera jumps two rows before orders 18, 19 and 20. Stateless:
// the lights are placed anew before each drawing.
#pragma once

#include <cstdint>

#include "parts/DemoParts.h"
#include "raster/EmuSurface.h"

class TTechnoPart : public TDemoPart3D {
public:
  static constexpr int kLightCount = 3;
  static constexpr int kPassCount = 2;

  TTechnoPart();

  void RenderScene(std::int32_t Time) override;

  static TVector4 Eye(std::int32_t Time);
  // Light Light's place for the drawing Pass (0: into Canvas, 1: into Glow).
  static TVector4 LightPosition(int Pass, int Light, std::int32_t Time);

  TEmuSurface Glow;
};
