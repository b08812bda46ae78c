/*
 * Loads the audio library at run time and fills the global function pointers through which the
 * program calls it. Library holds the handle and marks the loaded state: it is set only after
 * every required entry point is found, and cleared last on unloading. Callers must load
 * successfully before they use a pointer.
 */
#include "shell/Dynamic_Bass.h"

#include "platform/ProgramPath.h"
#include "platform/SharedLibrary.h"

TBASS_GetVersion* BASS_GetVersion = nullptr;
TBASS_Init* BASS_Init = nullptr;
TBASS_MusicLoad* BASS_MusicLoad = nullptr;
TBASS_ChannelPlay* BASS_ChannelPlay = nullptr;
TBASS_ChannelSetSync* BASS_ChannelSetSync = nullptr;
TBASS_MusicFree* BASS_MusicFree = nullptr;
TBASS_Free* BASS_Free = nullptr;

namespace {

void* Library = nullptr;

// TEntry is deduced from the pointer passed in, so the address is cast to the declared signature;
// nothing checks that the library's function really has it.
template <typename TEntry>
bool Resolve(void* Handle, const char* Name, TEntry*& Entry) {
  Entry = reinterpret_cast<TEntry*>(LibraryEntry(Handle, Name));
  return Entry != nullptr;
}

// Only what the program calls is bound: a library with more is fine.
bool ResolveAll(void* Handle) {
  // Stops at the first missing name, leaving earlier pointers set; LoadBassLibrary clears them
  // with ForgetAll.
  return Resolve(Handle, "BASS_GetVersion", BASS_GetVersion) && Resolve(Handle, "BASS_Init", BASS_Init) &&
         Resolve(Handle, "BASS_MusicLoad", BASS_MusicLoad) && Resolve(Handle, "BASS_ChannelPlay", BASS_ChannelPlay) &&
         Resolve(Handle, "BASS_ChannelSetSync", BASS_ChannelSetSync) &&
         Resolve(Handle, "BASS_MusicFree", BASS_MusicFree) && Resolve(Handle, "BASS_Free", BASS_Free);
}

void ForgetAll() {
  BASS_GetVersion = nullptr;
  BASS_Init = nullptr;
  BASS_MusicLoad = nullptr;
  BASS_ChannelPlay = nullptr;
  BASS_ChannelSetSync = nullptr;
  BASS_MusicFree = nullptr;
  BASS_Free = nullptr;
}

std::string ProgramDirectory() {
  const std::string Program = ProgramPath();
  // Keeps the final slash: "/a/bin/x" gives "/a/bin/". Without a slash, npos + 1 wraps to 0 and
  // the result is empty.
  return Program.substr(0, Program.rfind('/') + 1);
}

void* Open(const std::string& FileName) {
  if (FileName.find('/') != std::string::npos) return OpenSharedLibrary(FileName);
  const std::string Directory = ProgramDirectory();
  void* Handle = Directory.empty() ? nullptr : OpenSharedLibrary(Directory + FileName);
  return Handle ? Handle : OpenSharedLibrary(FileName);
}

}  // namespace

bool LoadBassLibrary(const std::string& FileName) {
  // FileName is not looked at in this case, so another library needs UnloadBassLibrary first.
  if (Library) return true;
  void* Handle = Open(FileName);
  if (!Handle) return false;
  if (!ResolveAll(Handle)) {
    ForgetAll();
    CloseSharedLibrary(Handle);
    return false;
  }
  Library = Handle;
  return true;
}

void UnloadBassLibrary() {
  if (!Library) return;
  // Must come first: ForgetAll clears this pointer, and closing the library removes the code
  // behind it.
  BASS_Free();
  ForgetAll();
  CloseSharedLibrary(Library);
  Library = nullptr;
}

bool BassLibraryLoaded() { return Library != nullptr; }

std::string BassErrorText() {
  // Looked up on each call into a local pointer, so a library without it still loads.
  TQ9Audio_ErrorText* ErrorText = nullptr;
  if (!Library || !Resolve(Library, "Q9Audio_ErrorText", ErrorText)) return {};
  return ErrorText();
}
