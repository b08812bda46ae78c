#include "parts/ContentMeshes.h"

const std::array<const char*, kMeshCount> MeshNames = {
    "sphere50.mesh", "hedra50.mesh",   "letterQ.mesh",  "letterU.mesh",  "letterI.mesh",      "letterL.mesh",
    "letter9.mesh",  "chamfer50.mesh", "torus60.mesh",  "knot60.mesh",   "lightknot100.mesh", "mediumknot100.mesh",
    "ring50.mesh",   "chain40.mesh",   "pinion20.mesh", "pinion40.mesh",
};
