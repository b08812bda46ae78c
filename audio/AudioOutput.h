// Where the mixed frames go: a sound device (DeviceOutput.h), or a silent output
// paced by the monotonic clock. Either pulls frames from the mixer on a
// thread of its own from Start until it is destroyed; the destructor returns
// once that thread has stopped. Chosen by the environment: QUIL9_AUDIO=silent
// or SDL_AUDIODRIVER=dummy select the silent one.
#pragma once

#include <memory>

class TMixer;

class TAudioOutput {
public:
  virtual ~TAudioOutput() = default;
  // What the output settled on: frames per second, and frames per pull,
  // which is also how long after its pull a frame is heard.
  virtual int Rate() const = 0;
  virtual int BufferFrames() const = 0;
  virtual void Start() = 0;
};

// Null, with the reason noted (ErrorText.h), when no output opens.
std::unique_ptr<TAudioOutput> OpenAudioOutput(TMixer& Mixer, int Rate);
