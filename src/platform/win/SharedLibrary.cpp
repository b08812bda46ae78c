#include "platform/SharedLibrary.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "platform/win/WinText.h"

namespace {

// No message box for a missing or damaged file: the caller reports it.
constexpr UINT kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

std::string LastError;

// LoadLibrary wants '\' in a path.
std::wstring NativePath(std::string Path) {
  std::replace(Path.begin(), Path.end(), '/', '\\');
  return WideFromUtf8(Path);
}

}  // namespace

TLibraryHandle OpenSharedLibrary(const std::string& Path) {
  const UINT Previous = SetErrorMode(kQuietErrors);
  HMODULE Module = LoadLibraryW(NativePath(Path).c_str());
  const DWORD Code = GetLastError();
  SetErrorMode(Previous);
  if (!Module) {
    LastError = Path + ": " + SystemErrorText(Code);
    return nullptr;
  }
  return reinterpret_cast<TLibraryHandle>(Module);
}

// Counted like an open: the caller closes it.
TLibraryHandle FindLoadedLibrary(const std::string& Name) {
  HMODULE Module = nullptr;
  if (!GetModuleHandleExW(0, NativePath(Name).c_str(), &Module)) return nullptr;
  return reinterpret_cast<TLibraryHandle>(Module);
}

void CloseSharedLibrary(TLibraryHandle Library) {
  if (!Library) return;
  FreeLibrary(reinterpret_cast<HMODULE>(Library));
}

void* LibraryEntry(TLibraryHandle Library, const char* Name) {
  if (!Library) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(Library), Name));
}

std::string SharedLibraryError() { return LastError; }
