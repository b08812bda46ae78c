#include "platform/Library.h"

#include <map>

#include "platform/web/BuiltinLibrary.h"

namespace {

// Function-local: libraries register before main, in any order.
std::map<std::string, TEntryLookup>& Registry() {
  static std::map<std::string, TEntryLookup> Libraries;
  return Libraries;
}

// A library is found by its file name wherever the program looks for it.
std::string FileNameOf(const std::string& Path) { return Path.substr(Path.rfind('/') + 1); }

}  // namespace

void RegisterBuiltinLibrary(const std::string& FileName, TEntryLookup Lookup) { Registry()[FileName] = Lookup; }

void* OpenLibrary(const std::string& Path) {
  const auto Found = Registry().find(FileNameOf(Path));
  return Found == Registry().end() ? nullptr : reinterpret_cast<void*>(Found->second);
}

void* LibraryEntry(void* Library, const char* Name) { return reinterpret_cast<TEntryLookup>(Library)(Name); }

void CloseLibrary(void*) {}
