// The sound device, through SDL (SDL_AUDIODRIVER picks the driver). SDL and
// the libraries under it are kept off standard error while it is open.
#pragma once

#include <memory>

#include "AudioOutput.h"

std::unique_ptr<TAudioOutput> OpenSdlOutput(TMixer& Mixer, int Rate);
