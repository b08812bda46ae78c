// Spur gears with involute teeth, axis along Y, one hub boss each side and a
// bore. Wheels cut with the same module mesh at a centre distance of
// module x (teeth1 + teeth2) / 2.
#pragma once

#include "Extrude.h"
#include "MeshBuilder.h"

namespace meshes {

struct TGearShape {
  int Teeth;
  double Module;      // pitch diameter / teeth
  double ToothPhase;  // polar angle of the first tooth's centre line
  double Face;        // width of the toothed rim along the axis
  double HubRadius, HubLength, BoreRadius;
};

// The rim outline in the wheel's plane, counter-clockwise, starting at the
// middle of the gap before the first tooth. The mesh maps this plane's polar
// angle a to the direction (cos a, 0, -sin a), which turning the axis Y onto
// Z by a quarter turn about X brings back to (cos a, sin a, 0).
TLoop GearOutline(const TGearShape& Gear);
TMeshBuilder BuildGear(const TGearShape& Gear);

// The demo's wheels, 20 or 40 teeth: pitch radii 28.33 and 56.67, so 170
// apart once scaled by 2. The small one has a tooth on its +X axis and the
// large one a gap there, so that side by side along X, or with the small one
// straight above the large, they mesh under spins of a and -a / 2.
TGearShape PinionShape(int Teeth);

}  // namespace meshes
