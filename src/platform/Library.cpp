/*
 * Wraps the dynamic loader; with RTLD_NOW an unresolved symbol fails the open, not a later call.
 */
#include "platform/Library.h"

#include <dlfcn.h>

void* OpenLibrary(const std::string& Path) { return dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* LibraryEntry(void* Library, const char* Name) { return dlsym(Library, Name); }

void CloseLibrary(void* Library) { dlclose(Library); }
