/*
 * Wraps the dynamic loader and accepts null handles in closing and lookup.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

TLibraryHandle OpenSharedLibrary(const std::string& Path) { return dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// A non-null result holds a reference of its own, although nothing was loaded.
TLibraryHandle FindLoadedLibrary(const std::string& Name) { return dlopen(Name.c_str(), RTLD_NOW | RTLD_NOLOAD); }

void CloseSharedLibrary(TLibraryHandle Library) {
  if (Library) dlclose(Library);
}

void* LibraryEntry(TLibraryHandle Library, const char* Name) { return Library ? dlsym(Library, Name) : nullptr; }

// dlerror clears what it reports, so asking twice loses the text.
std::string SharedLibraryError() {
  const char* Text = dlerror();
  return Text ? Text : "";
}
