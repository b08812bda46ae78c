#include "DeviceOutput.h"

#include <SDL.h>

#include "AudioMixer.h"
#include "QuietOutput.h"

namespace {

// About 11.6 ms at 44.1 kHz: half of it bounds how far a row notification
// strays from the moment the row is heard. SDL may pick another size; a
// power of two, because SDL 2.26 corrupts its heap on close when asked for
// another size that it may change (504 frames, dummy output).
constexpr Uint16 kDeviceFrames = 512;
constexpr int kChannels = TMixer::kChannels;

void SDLCALL AudioCallback(void* User, Uint8* Stream, int Length) {
  const int Frames = Length / static_cast<int>(kChannels * sizeof(float));
  static_cast<TMixer*>(User)->Render(reinterpret_cast<float*>(Stream), Frames);
}

class TSdlOutput final : public TAudioOutput {
public:
  TSdlOutput(SDL_AudioDeviceID Device, const SDL_AudioSpec& Have) : FDevice(Device), FHave(Have) {}
  ~TSdlOutput() override {
    SDL_CloseAudioDevice(FDevice);  // returns once the audio thread has stopped
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    RestoreOutput();
  }
  TSdlOutput(const TSdlOutput&) = delete;
  TSdlOutput& operator=(const TSdlOutput&) = delete;

  int Rate() const override { return FHave.freq; }
  int BufferFrames() const override { return FHave.samples; }
  void Start() override { SDL_PauseAudioDevice(FDevice, 0); }

private:
  SDL_AudioDeviceID FDevice;
  SDL_AudioSpec FHave;
};

}  // namespace

std::unique_ptr<TAudioOutput> OpenDeviceOutput(TMixer& Mixer, int Rate) {
  SilenceOutput();
  // The program keeps its own signal handlers (it restores the terminal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    NoteError(SDL_GetError());
    RestoreOutput();
    return nullptr;
  }
  SDL_AudioSpec Want{};
  Want.freq = Rate;
  Want.format = AUDIO_F32SYS;
  Want.channels = kChannels;
  Want.samples = kDeviceFrames;
  Want.callback = AudioCallback;
  Want.userdata = &Mixer;
  SDL_AudioSpec Have{};
  // Opened paused: the latency is known before the first callback runs.
  const SDL_AudioDeviceID Device = SDL_OpenAudioDevice(nullptr, 0, &Want, &Have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (Device == 0) {
    NoteError(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    RestoreOutput();
    return nullptr;
  }
  return std::make_unique<TSdlOutput>(Device, Have);
}
