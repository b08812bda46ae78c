#include "AudioMixer.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

bool TSync::Matches(BassDword Position) const {
  const BassDword Order = Match & kBassPositionField;
  const BassDword Row = Match >> kBassPositionRowShift;
  return (Order == kBassPositionField || Order == (Position & kBassPositionField)) &&
         (Row == kBassPositionField || Row == Position >> kBassPositionRowShift);
}

TMusic::TMusic(BassHandle Handle, openmpt_module* Module) : FHandle(Handle), FModule(Module) {}

TMusic::~TMusic() {
  // Unlinked one by one: a long chain must not recurse.
  while (FSyncs) FSyncs = std::move(FSyncs->Next);
  openmpt_module_destroy(FModule);
}

void TMusic::AddSync(std::unique_ptr<TSync> Sync) {
  TSync* Added = Sync.get();
  if (FLastSync) FLastSync->Next = std::move(Sync);
  else FSyncs = std::move(Sync);
  FLastSync = Added;
}

TMixer::TMixer(int Rate) : FRate(Rate) {}

TMixer::~TMixer() {
  TMixerCommand Left;
  while (FCommands.Pop(Left)) delete Left.Sync;
}

bool TMixer::Post(const TMixerCommand& Command) { return FCommands.Push(Command); }

void TMixer::RunCommands() {
  TMixerCommand Command;
  while (FCommands.Pop(Command)) Run(Command);
}

void TMixer::Run(const TMixerCommand& Command) {
  TMusic& Music = *Command.Music;
  switch (Command.Kind) {
    case mcRestart:
      openmpt_module_set_position_order_row(Music.Module(), 0, 0);
      Music.Position = TMusic::kNoPosition;
      [[fallthrough]];
    case mcPlay:
      // The main thread never posts more plays than there are slots.
      if (!Music.Playing && FPlayingCount < kMaxPlaying) {
        FPlaying[FPlayingCount++] = &Music;
        Music.Playing = true;
      }
      break;
    case mcAddSync:
      Music.AddSync(std::unique_ptr<TSync>(Command.Sync));
      break;
    case mcRelease:
      Release(&Music);
      break;
  }
}

void TMixer::Release(TMusic* Music) {
  TMusic** End = FPlaying.begin() + FPlayingCount;
  FPlayingCount = static_cast<int>(std::remove(FPlaying.begin(), End, Music) - FPlaying.begin());
  TEvent* Events = FEvents.data();
  FEventCount = static_cast<std::size_t>(
      std::remove_if(Events, Events + FEventCount, [Music](const TEvent& E) { return E.Music == Music; }) - Events);
  Music->Playing = false;
  Music->Retired.store(true, std::memory_order_release);
}

void TMixer::Deliver(int Frames) {
  // A frame rendered now is heard FLatency frames on. Each row is told at the
  // callback nearest to the moment it is heard: at most half a buffer early
  // or late.
  const std::uint64_t Horizon = FFrames + static_cast<std::uint64_t>(Frames / 2);
  std::size_t Due = 0;
  while (Due < FEventCount && FEvents[Due].Frame + static_cast<std::uint64_t>(FLatency) < Horizon) ++Due;
  for (std::size_t Index = 0; Index < Due; ++Index) Notify(*FEvents[Index].Music, FEvents[Index].Position);
  std::copy(FEvents.begin() + static_cast<std::ptrdiff_t>(Due),
            FEvents.begin() + static_cast<std::ptrdiff_t>(FEventCount), FEvents.begin());
  FEventCount -= Due;
}

void TMixer::Notify(TMusic& Music, BassDword Position) {
  const BassQword Count = (Music.Heard.load() >> kBassPositionCountShift) + 1;
  Music.Heard.store(Count << kBassPositionCountShift | Position);
  for (const TSync* Sync = Music.Syncs(); Sync; Sync = Sync->Next.get())
    if (Sync->Matches(Position)) Sync->Proc(Sync->Handle, Music.Handle(), Position, Sync->User);
  Music.Heard.store((Count + 1) << kBassPositionCountShift | Position);
}

void TMixer::Render(float* Out, int Frames) {
  RunCommands();
  Deliver(Frames);
  std::fill(Out, Out + kChannels * Frames, 0.0f);
  for (int Offset = 0; Offset < Frames; Offset += kSubBlockFrames)
    RenderBlock(Out + kChannels * Offset, Offset, std::min(kSubBlockFrames, Frames - Offset));
  FFrames += static_cast<std::uint64_t>(Frames);
}

void TMixer::RenderBlock(float* Out, int Offset, int Frames) {
  for (int Index = 0; Index < FPlayingCount; ++Index) {
    TMusic& Music = *FPlaying[Index];
    const std::size_t Got = openmpt_module_read_interleaved_float_stereo(
        Music.Module(), FRate, static_cast<std::size_t>(Frames), FScratch.data());
    for (std::size_t Sample = 0; Sample < kChannels * Got; ++Sample) Out[Sample] += FScratch[Sample];
    Notice(Music, Offset, Frames);
  }
}

void TMixer::Notice(TMusic& Music, int Offset, int Frames) {
  // After a read the module stands at the row of the last frame rendered: the
  // row began somewhere in this sub-block, taken as its middle.
  const BassDword Position =
      PackPosition(openmpt_module_get_current_order(Music.Module()), openmpt_module_get_current_row(Music.Module()));
  if (Position == Music.Position) return;
  Music.Position = Position;
  const int Into = Offset + Frames / 2;
  // A row lasts at least a tick (about 10 ms at the fastest tempo), so the
  // few buffers in flight cannot fill the queue; if they did, drop the row.
  if (FEventCount < kMaxEvents) FEvents[FEventCount++] = {FFrames + static_cast<std::uint64_t>(Into), &Music, Position};
}
