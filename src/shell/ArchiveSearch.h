// Where the content archive is found. The first candidate that is a regular
// file, and not the running program itself (bin/ holds the program under the
// archive's name), wins:
//   1. "quil9inv" in the current directory;
//   2. the build tree's, when run from one: ../quil9inv beside the program;
//   3. the installed one: ../share/quil9inv/quil9inv beside the program.
// Paths relative to the program keep an installation relocatable.
#pragma once

#include <array>
#include <string>

inline constexpr const char* kArchiveName = "quil9inv";

// The candidates in search order; the first is relative to the current
// directory, the others follow ProgramFile (empty when it is not known).
std::array<std::string, 3> ArchiveCandidates(const std::string& ProgramFile);

// The first usable candidate; kArchiveName when there is none, so that the
// failure reads as a missing archive in the current directory.
std::string FindArchive(const std::string& ProgramFile);
