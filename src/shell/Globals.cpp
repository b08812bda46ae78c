#include "shell/Globals.h"

#include "raster/EmuTexMap.h"
#include "scene3d/Matrices4.h"

namespace {

void ResetStages() {
  ResetQuadState();
  ResetDemoClock();
}

}  // namespace

TStageState::TStageState() {
  DetectCPUFeatures();
  ResetStages();
}

TStageState::~TStageState() { ResetStages(); }
