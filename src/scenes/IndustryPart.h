// The gear scene (ticks 2048 to 3072): the star cloud behind four meshing
// gear wheels, two small and two large, turning 2 : 1 while the whole machine
// tumbles. Stateless: every frame follows from its time.
#pragma once

#include <cstdint>

#include "parts/DemoParts.h"
#include "scene3d/Vectors3.h"
#include "scenes/AsciiStars.h"

class TIndustryPart : public TDemoPart3D {
public:
  static constexpr int kGearCount = 4;

  TIndustryPart();

  void Render(std::int32_t Time) override;
  void RenderScene(std::int32_t Time) override;

  // Where gear Gear (0 to 3) sits before the common tumble.
  static TVector3 GearPosition(int Gear, std::int32_t Time);

  TStarScene Stars;
};
