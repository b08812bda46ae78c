// The audio thread's side of the library: the modules being played, their
// row syncs and the notifications waiting to be heard. Only the audio thread
// touches a module once it plays; the main thread reaches it through the
// command ring and learns of its release from TMusic::Retired. Nothing here
// waits for the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "SpscRing.h"
#include "audio/BassApi.h"

struct openmpt_module;

// Positions are packed as the sync callback gets them: order | row << 16.
constexpr BassDword PackPosition(std::int32_t Order, std::int32_t Row) {
  return (static_cast<BassDword>(Order) & kBassPositionField) |
         ((static_cast<BassDword>(Row) & kBassPositionField) << kBassPositionRowShift);
}

struct TSync {
  BassHandle Handle = 0;
  BassDword Match = 0;  // low 16 bits order, high 16 row; 0xFFFF matches all
  TBassSyncProc* Proc = nullptr;
  void* User = nullptr;
  std::unique_ptr<TSync> Next;

  bool Matches(BassDword Position) const;
};

class TMusic {
public:
  TMusic(BassHandle Handle, openmpt_module* Module);
  ~TMusic();
  TMusic(const TMusic&) = delete;
  TMusic& operator=(const TMusic&) = delete;

  BassHandle Handle() const { return FHandle; }
  openmpt_module* Module() const { return FModule; }
  // Its owner's thread: the main thread until played, the audio thread after.
  void AddSync(std::unique_ptr<TSync> Sync);
  const TSync* Syncs() const { return FSyncs.get(); }

  static constexpr BassDword kNoPosition = 0xFFFFFFFF;

  // Audio thread.
  bool Playing = false;
  BassDword Position = kNoPosition;  // of the last frame rendered

  // Main thread.
  bool HandedOver = false;

  std::atomic<bool> Retired{false};  // set by the audio thread once it let go
  // The position last notified in the low 32 bits; the high 32 count the
  // notifications, odd while one is being delivered.
  std::atomic<BassQword> Heard{0};

private:
  BassHandle FHandle;
  openmpt_module* FModule;
  std::unique_ptr<TSync> FSyncs;
  TSync* FLastSync = nullptr;
};

enum TMixerCommandKind : std::uint8_t { mcPlay, mcRestart, mcAddSync, mcRelease };

struct TMixerCommand {
  TMixerCommandKind Kind = mcPlay;
  TMusic* Music = nullptr;
  TSync* Sync = nullptr;  // mcAddSync: ownership passes with the command
};

class TMixer {
public:
  static constexpr int kMaxPlaying = 8;
  static constexpr int kChannels = 2;  // interleaved stereo
  // Rows are looked at after every sub-block: 64 frames are 1.45 ms at 44.1 kHz.
  static constexpr int kSubBlockFrames = 64;

  // Rate in frames per second.
  explicit TMixer(int Rate);
  ~TMixer();
  TMixer(const TMixer&) = delete;
  TMixer& operator=(const TMixer&) = delete;
  // How long after its Render a rendered frame is heard: the output's
  // buffer. Before the first Render only.
  void SetLatency(int LatencyFrames) { FLatency = LatencyFrames; }

  // Main thread; false when the ring is full.
  bool Post(const TMixerCommand& Command);
  // Audio thread: Frames interleaved stereo float frames into Out.
  void Render(float* Out, int Frames);
  // Once the audio thread has stopped: runs what it left in the ring here.
  void Drain() { RunCommands(); }

private:
  struct TEvent {
    std::uint64_t Frame = 0;
    TMusic* Music = nullptr;
    BassDword Position = 0;
  };
  // Rows rendered but not yet heard, for every playing module.
  static constexpr std::size_t kMaxEvents = 512;

  void RunCommands();
  void Run(const TMixerCommand& Command);
  void Release(TMusic* Music);
  void Deliver(int Frames);
  void Notify(TMusic& Music, BassDword Position);
  void RenderBlock(float* Out, int Offset, int Frames);
  void Notice(TMusic& Music, int Offset, int Frames);

  int FRate;
  int FLatency = 0;
  TSpscRing<TMixerCommand, 64> FCommands;
  std::array<TMusic*, kMaxPlaying> FPlaying{};
  int FPlayingCount = 0;
  std::array<TEvent, kMaxEvents> FEvents{};  // pending, oldest first
  std::size_t FEventCount = 0;
  std::uint64_t FFrames = 0;  // stream frames rendered so far
  std::array<float, kChannels * kSubBlockFrames> FScratch{};
};
