#include "AudioOutput.h"

#include <strings.h>

#include <cstdlib>

#include "DeviceOutput.h"
#include "SilentOutput.h"

namespace {

bool Named(const char* Variable, const char* Value) {
  const char* Set = std::getenv(Variable);
  return Set && strcasecmp(Set, Value) == 0;
}

// SDL's dummy driver sleeps a buffer at a time and falls behind real time on
// a busy machine; those who ask for it get the paced output instead.
bool SilenceChosen() { return Named("QUIL9_AUDIO", "silent") || Named("SDL_AUDIODRIVER", "dummy"); }

}  // namespace

std::unique_ptr<TAudioOutput> OpenAudioOutput(TMixer& Mixer, int Rate) {
  if (SilenceChosen()) return std::make_unique<TSilentOutput>(Mixer, Rate);
  return OpenDeviceOutput(Mixer, Rate);
}
