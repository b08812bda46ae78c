// The C interface of the audio library (libquil9audio.so), BASS-style names
// and meanings. Shared by the run-time loader and the library itself, so the
// signatures cannot drift apart. A music position is packed into 32 bits:
// order in the low 16, row in the high 16 (0xFFFF in a sync parameter matches
// every order or row).
#pragma once

#include <cstdint>

using BassDword = std::uint32_t;
using BassQword = std::uint64_t;
using BassBool = std::int32_t;
using BassHandle = std::uint32_t;

constexpr BassDword kBassVersion = 0x02030001;  // the interface version implemented
constexpr std::int32_t kBassDefaultDevice = -1;
constexpr BassDword kBassMusicRampS = 0x400;  // sensitive volume ramping
constexpr BassDword kBassSyncMusicPos = 10;   // a sync at each music position reached
constexpr BassQword kBassMatchAllPositions = ~BassQword{0};
constexpr BassDword kBassPosMusicOrder = 1;       // position query: packed order and row
constexpr BassDword kBassPositionField = 0xFFFF;  // the order's or the row's bits
constexpr int kBassPositionRowShift = 16;
constexpr int kBassPositionCountShift = 32;  // the notification count (position query)

extern "C" {
// Runs on a thread of the library, never the caller's.
typedef void TBassSyncProc(BassHandle Handle, BassDword Channel, BassDword Data, void* User);

// The entry points the program calls.
typedef BassDword TBASS_GetVersion(void);
typedef BassBool TBASS_Init(std::int32_t Device, BassDword Freq, BassDword Flags, void* Window, const void* ClassId);
typedef BassHandle TBASS_MusicLoad(BassBool Mem, const void* File, BassQword Offset, BassDword Length, BassDword Flags,
                                   BassDword Freq);
typedef BassBool TBASS_ChannelPlay(BassDword Handle, BassBool Restart);
typedef BassHandle TBASS_ChannelSetSync(BassDword Handle, BassDword Type, BassQword Param, TBassSyncProc* Proc,
                                        void* User);
typedef BassBool TBASS_MusicFree(BassHandle Handle);
typedef BassBool TBASS_Free(void);

// For tools and tests. The position being heard: the one last notified, in
// the low 32 bits; the high 32 bits count the notifications so far and are
// odd while one is being delivered, so a reader that gets the same even count
// before and after reading something else knows no notification came in
// between. -1 on error. Then the first error text of the latest failed call
// ("" if none).
typedef BassQword TBASS_ChannelGetPosition(BassDword Handle, BassDword Mode);
typedef const char* TQ9Audio_ErrorText(void);
}
