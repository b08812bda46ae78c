/*
 * Runs the same two resets at both ends of a TStageState's life, after CPU detection at the start.
 */
#include "shell/Globals.h"

#include "platform/CpuFeatures.h"
#include "raster/EmuTexMap.h"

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
