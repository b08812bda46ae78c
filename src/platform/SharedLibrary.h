// Shared libraries loaded at run time and their entry points found by name.
// A handle is null when nothing was loaded; every open that returns one is
// matched by one CloseSharedLibrary. Symbols are resolved at load time and
// kept local to the library.
#pragma once

#include <string>

using TLibraryHandle = void*;

// Path as given: with a slash a file, else looked for on the system's search
// path. Null when it does not load (SharedLibraryError says why).
[[nodiscard]] TLibraryHandle OpenSharedLibrary(const std::string& Path);
// The library of that name if this process has loaded it already; nothing new
// is loaded.
[[nodiscard]] TLibraryHandle FindLoadedLibrary(const std::string& Name);
void CloseSharedLibrary(TLibraryHandle Library);
// Null when the library has no such entry point.
void* LibraryEntry(TLibraryHandle Library, const char* Name);
// The reason of the latest failure above, "" when none.
std::string SharedLibraryError();
