// The sound device: through SDL on Linux (SDL_AUDIODRIVER picks the driver;
// SDL and the libraries under it are kept off standard error while it is
// open), through waveOut on Windows.
#pragma once

#include <memory>

#include "AudioOutput.h"

std::unique_ptr<TAudioOutput> OpenDeviceOutput(TMixer& Mixer, int Rate);
