// The opening scene (ticks 0 to 2048): a slowly turning star cloud that
// thickens over the first 300 ticks, and in front of it a wreath of coloured
// rings that builds ring by ring, spins, then folds shut and open to the
// music. Stateless: every frame is computed from its time and the clock.
#pragma once

#include "parts/DemoParts.h"
#include "scenes/AsciiStars.h"

class TProloguePart : public TDemoPart3D {
public:
  TProloguePart();

  void Render(std::int32_t Time) override;
  void RenderScene(std::int32_t Time) override;

  // The highest ring index drawn at Time (-1: none) and their spacing angle.
  static int LastRing(std::int32_t Time);
  static double RingSpacing(std::int32_t Time);

  TStarScene Stars;
};
