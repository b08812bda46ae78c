// Letter outlines from a freely licensed outline font, flattened into loops
// in the font's own units (y up): outer loops counter-clockwise, holes
// clockwise, each hole listed with the outline that encloses it.
#pragma once

#include "Extrude.h"

#include <string>
#include <vector>

namespace meshes {

struct TGlyphRegion {
  TLoop Outer;
  std::vector<TLoop> Holes;
};

struct TGlyphOutline {
  std::vector<TGlyphRegion> Regions;
  double CapHeight = 0;  // height of a capital above the baseline, same units
};

// Curves are cut into pieces no longer than Step x the cap height. Throws
// std::runtime_error when the font cannot be read or lacks the character.
TGlyphOutline LoadGlyphOutline(const std::string& FontFile, char Character, double Step);

}  // namespace meshes
