// Run-time binding of the audio library (kBassLibraryFile): LoadBassLibrary
// loads it and resolves by name the entry points the program calls; all of
// them are null while it is not loaded, and all are set while it is.
#pragma once

#include <string>

#include "audio/BassApi.h"

// The file the program (and synccheck) loads its audio library from.
#ifdef _WIN32
constexpr const char* kBassLibraryFile = "libquil9audio.dll";
#else
constexpr const char* kBassLibraryFile = "libquil9audio.so";
#endif

extern TBASS_GetVersion* BASS_GetVersion;
extern TBASS_Init* BASS_Init;
extern TBASS_MusicLoad* BASS_MusicLoad;
extern TBASS_ChannelPlay* BASS_ChannelPlay;
extern TBASS_ChannelSetSync* BASS_ChannelSetSync;
extern TBASS_MusicFree* BASS_MusicFree;
extern TBASS_Free* BASS_Free;

// True at once when a library is loaded already. A bare file name is looked
// for in the program's own directory first, then on the system's search
// path; a name with a slash is loaded as given. False, with nothing left
// loaded, when the file does not load or lacks an entry point.
[[nodiscard]] bool LoadBassLibrary(const std::string& FileName);
// When loaded: BASS_Free, then unload and forget every entry point.
void UnloadBassLibrary();
bool BassLibraryLoaded();
// The loaded library's reason for its latest failure; "" when none is loaded
// or it gives none (the entry point is optional: it is not part of BASS).
std::string BassErrorText();
