// Shared libraries loaded at run time: open by path, look up entry points by
// name, close. The only place that knows how the system does it.
#pragma once

#include <string>

// Null when the library does not load.
void* OpenLibrary(const std::string& Path);
// Null when the library has no such entry point.
void* LibraryEntry(void* Library, const char* Name);
void CloseLibrary(void* Library);
