// The page links its libraries into the program: each is registered under
// the file name the program loads it by, with its entry-point lookup.
#pragma once

#include <string>

using TEntryLookup = void* (*)(const char* Name);

void RegisterBuiltinLibrary(const std::string& FileName, TEntryLookup Lookup);
