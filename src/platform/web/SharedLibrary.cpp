#include "platform/SharedLibrary.h"

#include <map>

#include "platform/web/BuiltinLibrary.h"

namespace {

// Function-local: libraries register before main, in any order.
std::map<std::string, TEntryLookup>& Registry() {
  static std::map<std::string, TEntryLookup> Libraries;
  return Libraries;
}

std::string LastError;

// A library is found by its file name wherever the program looks for it.
std::string FileNameOf(const std::string& Path) { return Path.substr(Path.rfind('/') + 1); }

}  // namespace

void RegisterBuiltinLibrary(const std::string& FileName, TEntryLookup Lookup) { Registry()[FileName] = Lookup; }

TLibraryHandle OpenSharedLibrary(const std::string& Path) {
  const auto Found = Registry().find(FileNameOf(Path));
  if (Found != Registry().end()) return reinterpret_cast<TLibraryHandle>(Found->second);
  LastError = Path + ": not linked into the page";
  return nullptr;
}

TLibraryHandle FindLoadedLibrary(const std::string& Name) { return OpenSharedLibrary(Name); }

void CloseSharedLibrary(TLibraryHandle) {}

void* LibraryEntry(TLibraryHandle Library, const char* Name) {
  return Library ? reinterpret_cast<TEntryLookup>(Library)(Name) : nullptr;
}

std::string SharedLibraryError() { return LastError; }
