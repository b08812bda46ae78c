// What every program of the project does with its name and its standard
// output: messages and usage lines use the name it was run by, and a listing
// or help text cut short by a full disk or a closed pipe fails the program.
#pragma once

#include <string>

// The last part of Argv0, or Fallback when there is none.
std::string RunName(const char* Argv0, const char* Fallback);

// From here on the program's exit pushes out what is left of standard output;
// when that or an earlier write failed, Name says so on standard error and
// the exit status becomes 1.
void FailExitOnLostOutput(const std::string& Name);

// Whether standard error is a terminal, where progress may redraw its line.
bool StandardErrorIsTerminal();
