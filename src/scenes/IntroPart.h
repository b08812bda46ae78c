// The chain scene (ticks 3072 to 4352): the star cloud behind a closed chain
// of twenty links circling a tilted axis, every link rolling about its own
// axis with a wave that runs round the chain. Stateless: every frame follows
// from its time.
#pragma once

#include <cstdint>

#include "parts/DemoParts.h"
#include "scenes/AsciiStars.h"

class TIntroPart : public TDemoPart3D {
public:
  static constexpr int kLinkCount = 20;

  TIntroPart();

  void Render(std::int32_t Time) override;
  void RenderScene(std::int32_t Time) override;

  // Radians about the link's own X axis; neighbours stand at right angles.
  static double RollAngle(std::int32_t Time, int Link);
  // Material colour, a stored pixel.
  static std::uint32_t LinkColor(int Link);

  TStarScene Stars;
};
