// The audio library of the page: the entry points of audio/BassApi.h over
// chiptune3 (libopenmpt in an AudioWorklet), linked into the program and
// found by name like the shared library's.
#pragma once

// The entry point called Name, null when the page's library has none.
void* WebAudioEntry(const char* Name);
