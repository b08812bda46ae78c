#include "QuietOutput.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

// libasound's error handler type and setter, looked up at run time: SDL loads
// libasound itself, and we must not link it.
using TAlsaErrorHandler = void (*)(const char* File, int Line, const char* Function, int Err, const char* Format, ...);
using TAlsaSetHandler = int (*)(TAlsaErrorHandler Handler);
constexpr const char* kAlsaLibrary = "libasound.so.2";

void* AlsaLibrary = nullptr;
SDL_LogOutputFunction SavedLogOutput = nullptr;
void* SavedLogUser = nullptr;
bool Silenced = false;

void AlsaError(const char*, int, const char*, int, const char* Format, ...) {
  char Text[256];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Text, sizeof Text, Format, Args);
  va_end(Args);
  NoteError(std::string("ALSA: ") + Text);
}

void SdlLog(void*, int, SDL_LogPriority Priority, const char* Message) {
  if (Priority >= SDL_LOG_PRIORITY_ERROR) NoteError(std::string("SDL: ") + Message);
}

TAlsaSetHandler AlsaSetHandler() {
  return AlsaLibrary ? reinterpret_cast<TAlsaSetHandler>(dlsym(AlsaLibrary, "snd_lib_error_set_handler")) : nullptr;
}

}  // namespace

void SilenceOutput() {
  if (Silenced) return;
  Silenced = true;
  SDL_LogGetOutputFunction(&SavedLogOutput, &SavedLogUser);
  SDL_LogSetOutputFunction(SdlLog, nullptr);
  // Kept mapped: its configuration cache lives as long as the process.
  AlsaLibrary = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (TAlsaSetHandler Set = AlsaSetHandler()) Set(AlsaError);
}

void RestoreOutput() {
  if (!Silenced) return;
  Silenced = false;
  // libasound must not keep a handler that points into a library about to go.
  if (TAlsaSetHandler Set = AlsaSetHandler()) Set(nullptr);
  if (AlsaLibrary) dlclose(AlsaLibrary);
  AlsaLibrary = nullptr;
  SDL_LogSetOutputFunction(SavedLogOutput, SavedLogUser);
}
