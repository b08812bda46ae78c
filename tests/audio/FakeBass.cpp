// Stand-ins for the audio library, built in variants by the tests: one
// lacking an entry point (Q9_FAKE_NO_SYNC), one reporting another version
// (Q9_FAKE_VERSION), one whose playback never starts. Each counts its
// BASS_MusicFree and BASS_Free calls for the tests to read.
#include "audio/BassApi.h"

#define Q9_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef Q9_FAKE_VERSION
#define Q9_FAKE_VERSION kBassVersion
#endif

namespace {
int MusicFrees = 0;
BassHandle LastFreed = 0;
int Frees = 0;
constexpr BassHandle kLoaded = 7;
}  // namespace

Q9_EXPORT BassDword BASS_GetVersion(void) { return Q9_FAKE_VERSION; }
Q9_EXPORT BassBool BASS_Init(std::int32_t, BassDword, BassDword, void*, const void*) { return 1; }
Q9_EXPORT BassHandle BASS_MusicLoad(BassBool, const void* File, BassQword, BassDword Length, BassDword, BassDword) {
  return File && Length ? kLoaded : 0;
}
Q9_EXPORT BassBool BASS_ChannelPlay(BassDword, BassBool) { return 0; }
#ifndef Q9_FAKE_NO_SYNC
Q9_EXPORT BassHandle BASS_ChannelSetSync(BassDword, BassDword, BassQword, TBassSyncProc*, void*) { return 1; }
#endif
Q9_EXPORT BassBool BASS_MusicFree(BassHandle Handle) {
  ++MusicFrees;
  LastFreed = Handle;
  return 1;
}
Q9_EXPORT BassBool BASS_Free(void) {
  ++Frees;
  return 1;
}

Q9_EXPORT int FakeBass_MusicFrees(BassHandle* Last) {
  *Last = LastFreed;
  return MusicFrees;
}
Q9_EXPORT int FakeBass_Frees(void) { return Frees; }
