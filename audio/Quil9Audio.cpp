// The exported entry points. One mutex serialises the callers among
// themselves; the audio callback never takes it.
#include <libopenmpt/libopenmpt.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioMixer.h"
#include "AudioOutput.h"
#include "ErrorText.h"
#include "audio/BassApi.h"

// A DLL exports only what is marked so; everything else stays inside.
#ifdef _WIN32
#define Q9_EXPORT __declspec(dllexport)
#else
#define Q9_EXPORT __attribute__((visibility("default")))
#endif

// Declared through the shared types, so a definition that drifts from them
// fails to compile.
extern "C" {
Q9_EXPORT TBASS_GetVersion BASS_GetVersion;
Q9_EXPORT TBASS_Init BASS_Init;
Q9_EXPORT TBASS_MusicLoad BASS_MusicLoad;
Q9_EXPORT TBASS_ChannelPlay BASS_ChannelPlay;
Q9_EXPORT TBASS_ChannelSetSync BASS_ChannelSetSync;
Q9_EXPORT TBASS_MusicFree BASS_MusicFree;
Q9_EXPORT TBASS_Free BASS_Free;
Q9_EXPORT TBASS_ChannelGetPosition BASS_ChannelGetPosition;
Q9_EXPORT TQ9Audio_ErrorText Q9Audio_ErrorText;
}

namespace {

constexpr BassBool kTrue = 1;
constexpr BassBool kFalse = 0;
constexpr BassQword kNoPosition = ~BassQword{0};
// How long a free waits for the audio thread to let go of a module before
// leaving it for the final free (a stalled device).
constexpr auto kReleaseWait = std::chrono::seconds(1);

struct TLibrary {
  std::unique_ptr<TMixer> Mixer;  // made before the output that pulls from it
  std::unique_ptr<TAudioOutput> Output;
  std::vector<std::unique_ptr<TMusic>> Musics;
  // Freed by the caller but maybe still held by a stalled audio thread.
  std::vector<std::unique_ptr<TMusic>> Orphans;
  BassHandle NextMusic = 1;
  BassHandle NextSync = 1;
};

std::mutex ApiMutex;
TLibrary Library;

#ifdef _WIN32
std::atomic<bool> ProcessEnding{false};
#endif

TMusic* FindMusic(BassHandle Handle) {
  for (const auto& Music : Library.Musics)
    if (Music->Handle() == Handle) return Music.get();
  return nullptr;
}

BassBool Fail(const char* Text) {
  NoteError(Text);
  return kFalse;
}

void CloseOutput() {
  Library.Output.reset();  // returns once the audio thread has stopped
  Library.Mixer->Drain();
  Library.Musics.clear();
  Library.Orphans.clear();
  Library.Mixer.reset();
}

bool WaitRetired(const TMusic& Music) {
  const auto Deadline = std::chrono::steady_clock::now() + kReleaseWait;
  while (!Music.Retired.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The audio thread must stop before the decoder it runs goes at exit: a
// static made at the first init is destroyed before libopenmpt's, which were
// made when it was loaded.
struct TShutDown {
  ~TShutDown() {
    std::lock_guard Lock(ApiMutex);
#ifdef _WIN32
    // At process exit Windows has ended every other thread before this runs,
    // under the loader's lock that a thread's end also needs: the output is
    // left as it is, never joined.
    if (ProcessEnding) {
      static_cast<void>(Library.Output.release());
      return;
    }
#endif
    if (Library.Output) CloseOutput();
  }
};

void RegisterShutDown() { static TShutDown ShutDown; }

}  // namespace

BassDword BASS_GetVersion(void) { return kBassVersion; }

BassBool BASS_Init(std::int32_t Device, BassDword Freq, BassDword, void*, const void*) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  if (Library.Output) return Fail("already initialised");
  if (Device != kBassDefaultDevice) return Fail("only the default device (-1) is available");
  if (Freq == 0) return Fail("no sample rate");
  auto Mixer = std::make_unique<TMixer>(static_cast<int>(Freq));
  std::unique_ptr<TAudioOutput> Output = OpenAudioOutput(*Mixer, static_cast<int>(Freq));
  if (!Output) return kFalse;
  // Not pulling yet: the latency is known before the first render.
  Mixer->SetLatency(Output->BufferFrames());
  Library.Mixer = std::move(Mixer);
  Library.Output = std::move(Output);
  RegisterShutDown();
  Library.Output->Start();
  return kTrue;
}

BassHandle BASS_MusicLoad(BassBool Mem, const void* File, BassQword Offset, BassDword Length, BassDword Flags,
                          BassDword Freq) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  if (!Library.Output) return Fail("not initialised");
  if (!Mem) return Fail("modules load from memory only");
  if (!File || Length == 0) return Fail("no module data");
  // One output rate: the device's.
  if (Freq != 0 && Freq != static_cast<BassDword>(Library.Output->Rate()))
    return Fail("a module plays at the device's rate only");
  const char* Message = nullptr;
  openmpt_module* Module = openmpt_module_create_from_memory2(
      static_cast<const std::uint8_t*>(File) + Offset, Length, openmpt_log_func_silent, nullptr,
      openmpt_error_func_store, nullptr, nullptr, &Message, nullptr);
  if (!Module) {
    NoteError(Message ? Message : "module rejected");
    openmpt_free_string(Message);
    return kFalse;
  }
  openmpt_free_string(Message);
  // Jumps back are followed forever: the end libopenmpt detects is no end here.
  openmpt_module_set_repeat_count(Module, -1);
  constexpr std::int32_t kRampDefault = -1;
  constexpr std::int32_t kRampOff = 0;
  openmpt_module_set_render_param(Module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                  (Flags & kBassMusicRampS) ? kRampDefault : kRampOff);
  const BassHandle Handle = Library.NextMusic++;
  Library.Musics.push_back(std::make_unique<TMusic>(Handle, Module));
  return Handle;
}

BassBool BASS_ChannelPlay(BassDword Handle, BassBool Restart) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  TMusic* Music = FindMusic(Handle);
  if (!Music) return Fail("no such music");
  if (!Music->HandedOver) {
    const auto Playing = std::count_if(Library.Musics.begin(), Library.Musics.end(),
                                       [](const auto& Other) { return Other->HandedOver; });
    if (Playing >= TMixer::kMaxPlaying) return Fail("too many musics playing");
  }
  if (!Library.Mixer->Post({Restart ? mcRestart : mcPlay, Music, nullptr})) return Fail("audio thread not responding");
  Music->HandedOver = true;
  return kTrue;
}

BassHandle BASS_ChannelSetSync(BassDword Handle, BassDword Type, BassQword Param, TBassSyncProc* Proc, void* User) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  TMusic* Music = FindMusic(Handle);
  if (!Music) return Fail("no such music");
  if (Type != kBassSyncMusicPos) return Fail("only music position syncs are available");
  if (!Proc) return Fail("no sync procedure");
  auto Sync = std::make_unique<TSync>();
  Sync->Handle = Library.NextSync++;
  Sync->Match = static_cast<BassDword>(Param);
  Sync->Proc = Proc;
  Sync->User = User;
  const BassHandle SyncHandle = Sync->Handle;
  if (!Music->HandedOver) {
    Music->AddSync(std::move(Sync));
  } else {
    if (!Library.Mixer->Post({mcAddSync, Music, Sync.get()})) return Fail("audio thread not responding");
    Sync.release();  // the command owns it now
  }
  return SyncHandle;
}

BassBool BASS_MusicFree(BassHandle Handle) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  const auto Found = std::find_if(Library.Musics.begin(), Library.Musics.end(),
                                  [Handle](const auto& Music) { return Music->Handle() == Handle; });
  if (Found == Library.Musics.end()) return Fail("no such music");
  std::unique_ptr<TMusic> Music = std::move(*Found);
  Library.Musics.erase(Found);
  if (Music->HandedOver && !(Library.Mixer->Post({mcRelease, Music.get(), nullptr}) && WaitRetired(*Music)))
    Library.Orphans.push_back(std::move(Music));
  return kTrue;
}

BassBool BASS_Free(void) {
  std::lock_guard Lock(ApiMutex);
  // Keeps the text of the failure that usually leads here.
  if (!Library.Output) return kFalse;
  CloseOutput();
  return kTrue;
}

BassQword BASS_ChannelGetPosition(BassDword Handle, BassDword Mode) {
  std::lock_guard Lock(ApiMutex);
  BeginErrorText();
  const TMusic* Music = FindMusic(Handle);
  if (!Music) return (Fail("no such music"), kNoPosition);
  if (Mode != kBassPosMusicOrder) return (Fail("only the music order position is available"), kNoPosition);
  // Before the first notification: count 0, the start.
  return Music->Heard.load();
}

const char* Q9Audio_ErrorText(void) {
  // Valid until this thread's next call, as the caller expects of a C string.
  thread_local char Text[256];
  const std::string Error = ErrorText();
  const std::size_t Length = std::min(Error.size(), sizeof Text - 1);
  std::copy_n(Error.data(), Length, Text);
  Text[Length] = '\0';
  return Text;
}

#ifdef _WIN32
// Called before the library's static destructors; a detach with Reserved set
// is the process's end, not a FreeLibrary.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID Reserved) {
  if (Reason == DLL_PROCESS_DETACH && Reserved) ProcessEnding = true;
  return TRUE;
}
#endif
