#include "WebAudio.h"

#include <cstring>
#include <vector>

#include <emscripten.h>

#include "audio/BassApi.h"

// The page's side (quil9web.js): the player lives there, one module at a
// time; positions come back through q9web_audio_heard when they are heard.
extern "C" {
bool q9web_audio_open(BassDword Rate);
bool q9web_audio_ready();
void q9web_audio_close();
bool q9web_audio_load(const void* Module, BassDword Length);
void q9web_audio_play(bool Restart);
void q9web_audio_stop();
}

namespace {

constexpr BassBool kTrue = 1;
constexpr BassBool kFalse = 0;
// The page's player starts its worklet asynchronously.
constexpr int kReadyPollMs = 10;
constexpr BassHandle kTheMusic = 1;

struct TPageSync {
  BassHandle Handle;
  TBassSyncProc* Proc;
  void* User;
};

struct TPageLibrary {
  bool Open = false;
  bool Loaded = false;
  std::vector<TPageSync> Syncs;
  BassHandle NextSync = 1;
};
TPageLibrary Library;

BassDword GetVersion(void) { return kBassVersion; }

BassBool Init(std::int32_t Device, BassDword Freq, BassDword, void*, const void*) {
  if (Library.Open || Device != kBassDefaultDevice || Freq == 0) return kFalse;
  if (!q9web_audio_open(Freq)) return kFalse;
  while (!q9web_audio_ready()) emscripten_sleep(kReadyPollMs);
  Library.Open = true;
  return kTrue;
}

BassHandle MusicLoad(BassBool Mem, const void* File, BassQword Offset, BassDword Length, BassDword, BassDword) {
  if (!Library.Open || Library.Loaded || !Mem || !File || Length == 0) return 0;
  if (!q9web_audio_load(static_cast<const std::uint8_t*>(File) + Offset, Length)) return 0;
  Library.Loaded = true;
  return kTheMusic;
}

BassBool ChannelPlay(BassDword Handle, BassBool Restart) {
  if (!Library.Loaded || Handle != kTheMusic) return kFalse;
  q9web_audio_play(Restart != 0);
  return kTrue;
}

// The page reports every position heard, so only syncs on all of them exist.
BassHandle ChannelSetSync(BassDword Handle, BassDword Type, BassQword Param, TBassSyncProc* Proc, void* User) {
  if (!Library.Loaded || Handle != kTheMusic || Type != kBassSyncMusicPos || !Proc) return 0;
  if (static_cast<BassDword>(Param) != static_cast<BassDword>(kBassMatchAllPositions)) return 0;
  Library.Syncs.push_back({Library.NextSync, Proc, User});
  return Library.NextSync++;
}

BassBool MusicFree(BassHandle Handle) {
  if (!Library.Loaded || Handle != kTheMusic) return kFalse;
  q9web_audio_stop();
  Library.Loaded = false;
  Library.Syncs.clear();
  return kTrue;
}

BassBool Free(void) {
  if (!Library.Open) return kFalse;
  if (Library.Loaded) MusicFree(kTheMusic);
  q9web_audio_close();
  Library.Open = false;
  return kTrue;
}

struct TEntry {
  const char* Name;
  void* Address;
};

// Typed through the shared signatures, so an entry point that drifts from
// them fails to compile.
template <typename TSignature>
void* Entry(TSignature* Function) {
  return reinterpret_cast<void*>(Function);
}

const TEntry kEntries[] = {
    {"BASS_GetVersion", Entry<TBASS_GetVersion>(GetVersion)},
    {"BASS_Init", Entry<TBASS_Init>(Init)},
    {"BASS_MusicLoad", Entry<TBASS_MusicLoad>(MusicLoad)},
    {"BASS_ChannelPlay", Entry<TBASS_ChannelPlay>(ChannelPlay)},
    {"BASS_ChannelSetSync", Entry<TBASS_ChannelSetSync>(ChannelSetSync)},
    {"BASS_MusicFree", Entry<TBASS_MusicFree>(MusicFree)},
    {"BASS_Free", Entry<TBASS_Free>(Free)},
};

}  // namespace

// Called by the page when the position packed as order | row << 16 is heard.
extern "C" EMSCRIPTEN_KEEPALIVE void q9web_audio_heard(BassDword Position) {
  if (!Library.Loaded) return;
  for (const TPageSync& Sync : Library.Syncs) Sync.Proc(Sync.Handle, kTheMusic, Position, Sync.User);
}

void* WebAudioEntry(const char* Name) {
  for (const TEntry& E : kEntries)
    if (std::strcmp(E.Name, Name) == 0) return E.Address;
  return nullptr;
}
