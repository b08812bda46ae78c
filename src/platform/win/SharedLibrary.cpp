#include "platform/SharedLibrary.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win/WinText.h"

namespace {

// No message box for a missing or damaged file: the caller reports it.
constexpr UINT kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

std::string LastError;

// Libraries still open when the program ends are freed while its threads
// still run: at ExitProcess Windows ends every other thread first, and a
// library whose clean-up joins a thread of its own (the audio library's
// output) would then wait for ever.
class TOpenLibraries {
public:
  ~TOpenLibraries() {
    for (HMODULE Module : FModules) FreeLibrary(Module);
  }
  void Add(HMODULE Module) {
    std::lock_guard Lock(FMutex);
    FModules.push_back(Module);
  }
  void Remove(HMODULE Module) {
    std::lock_guard Lock(FMutex);
    const auto Found = std::find(FModules.begin(), FModules.end(), Module);
    if (Found != FModules.end()) FModules.erase(Found);
  }

private:
  std::mutex FMutex;
  std::vector<HMODULE> FModules;
};

TOpenLibraries& OpenLibraries() {
  static TOpenLibraries Libraries;
  return Libraries;
}

// LoadLibrary wants '\' in a path.
std::wstring NativePath(std::string Path) {
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return WideFromUtf8(Path);
}

}  // namespace

TLibraryHandle OpenSharedLibrary(const std::string& Path) {
  TOpenLibraries& Libraries = OpenLibraries();
  const UINT Previous = SetErrorMode(kQuietErrors);
  HMODULE Module = LoadLibraryW(NativePath(Path).c_str());
  const DWORD Code = GetLastError();
  SetErrorMode(Previous);
  if (!Module) {
    LastError = Path + ": " + SystemErrorText(Code);
    return nullptr;
  }
  Libraries.Add(Module);
  return reinterpret_cast<TLibraryHandle>(Module);
}

// Counted like an open: the caller closes it.
TLibraryHandle FindLoadedLibrary(const std::string& Name) {
  HMODULE Module = nullptr;
  if (!GetModuleHandleExW(0, NativePath(Name).c_str(), &Module)) return nullptr;
  OpenLibraries().Add(Module);
  return reinterpret_cast<TLibraryHandle>(Module);
}

void CloseSharedLibrary(TLibraryHandle Library) {
  if (!Library) return;
  HMODULE Module = reinterpret_cast<HMODULE>(Library);
  OpenLibraries().Remove(Module);
  FreeLibrary(Module);
}

void* LibraryEntry(TLibraryHandle Library, const char* Name) {
  if (!Library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(Library), Name));
}

std::string SharedLibraryError() { return LastError; }
