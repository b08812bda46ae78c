// The sound device on Windows: waveOut, 16-bit stereo, a few buffers queued
// and each refilled by the output's thread as the device hands it back.
#include <windows.h>
// needs windows.h first
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "AudioMixer.h"
#include "DeviceOutput.h"
#include "ErrorText.h"

namespace {

constexpr int kChannels = TMixer::kChannels;
// 4 x 512 frames, about 46 ms at 44.1 kHz: enough that a late wake-up of the
// thread never lets the device run dry.
constexpr int kBufferFrames = 512;
constexpr int kBuffers = 4;
constexpr float kFullScale = 32767.0f;
constexpr DWORD kWakeMs = 100;

std::string WaveError(MMRESULT Code) {
  char Text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextA(Code, Text, sizeof Text);
  return std::string("waveOut: ") + Text;
}

class TWaveOutOutput final : public TAudioOutput {
public:
  TWaveOutOutput(TMixer& Mixer, int Rate, HWAVEOUT Device, HANDLE Done)
      : FMixer(Mixer),
        FRate(Rate),
        FDevice(Device),
        FDone(Done),
        FMix(static_cast<std::size_t>(kBufferFrames * kChannels)) {
    for (int I = 0; I < kBuffers; ++I) {
      FSamples[I].resize(static_cast<std::size_t>(kBufferFrames * kChannels));
      FHeaders[I] = WAVEHDR{};
      FHeaders[I].lpData = reinterpret_cast<LPSTR>(FSamples[I].data());
      FHeaders[I].dwBufferLength = static_cast<DWORD>(FSamples[I].size() * sizeof(std::int16_t));
      waveOutPrepareHeader(FDevice, &FHeaders[I], sizeof(WAVEHDR));
    }
  }

  ~TWaveOutOutput() override {
    if (FThread.joinable()) {
      FStopping = true;
      SetEvent(FDone);
      FThread.join();
    }
    waveOutReset(FDevice);  // hands every queued buffer back
    for (WAVEHDR& Header : FHeaders) waveOutUnprepareHeader(FDevice, &Header, sizeof(WAVEHDR));
    waveOutClose(FDevice);
    CloseHandle(FDone);
  }
  TWaveOutOutput(const TWaveOutOutput&) = delete;
  TWaveOutOutput& operator=(const TWaveOutOutput&) = delete;

  int Rate() const override { return FRate; }
  // A buffer filled now is heard once the others queued before it have played.
  int BufferFrames() const override { return (kBuffers - 1) * kBufferFrames; }
  void Start() override {
    for (WAVEHDR& Header : FHeaders) Queue(Header);
    FThread = std::thread([this] { Run(); });
  }

private:
  void Queue(WAVEHDR& Header) {
    FMixer.Render(FMix.data(), kBufferFrames);
    auto* Out = reinterpret_cast<std::int16_t*>(Header.lpData);
    for (std::size_t I = 0; I < FMix.size(); ++I)
      Out[I] = static_cast<std::int16_t>(std::lrint(std::clamp(FMix[I], -1.0f, 1.0f) * kFullScale));
    Header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    waveOutWrite(FDevice, &Header, sizeof(WAVEHDR));
  }

  // The device signals the event as it finishes each buffer.
  void Run() {
    while (!FStopping) {
      WaitForSingleObject(FDone, kWakeMs);
      for (WAVEHDR& Header : FHeaders)
        if (!FStopping && (Header.dwFlags & WHDR_DONE)) Queue(Header);
    }
  }

  TMixer& FMixer;
  int FRate;
  HWAVEOUT FDevice;
  HANDLE FDone;
  std::vector<float> FMix;
  std::array<std::vector<std::int16_t>, kBuffers> FSamples;
  std::array<WAVEHDR, kBuffers> FHeaders{};
  std::atomic<bool> FStopping{false};
  std::thread FThread;
};

}  // namespace

std::unique_ptr<TAudioOutput> OpenDeviceOutput(TMixer& Mixer, int Rate) {
  if (waveOutGetNumDevs() == 0) {
    NoteError("waveOut: no sound device");
    return nullptr;
  }
  WAVEFORMATEX Format{};
  Format.wFormatTag = WAVE_FORMAT_PCM;
  Format.nChannels = kChannels;
  Format.nSamplesPerSec = static_cast<DWORD>(Rate);
  Format.wBitsPerSample = 16;
  Format.nBlockAlign = static_cast<WORD>(kChannels * sizeof(std::int16_t));
  Format.nAvgBytesPerSec = Format.nSamplesPerSec * Format.nBlockAlign;
  HANDLE Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT Device = nullptr;
  const MMRESULT Opened =
      waveOutOpen(&Device, WAVE_MAPPER, &Format, reinterpret_cast<DWORD_PTR>(Done), 0, CALLBACK_EVENT);
  if (Opened != MMSYSERR_NOERROR) {
    NoteError(WaveError(Opened));
    CloseHandle(Done);
    return nullptr;
  }
  return std::make_unique<TWaveOutOutput>(Mixer, Rate, Device, Done);
}
