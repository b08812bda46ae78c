// Other programs, and this process, as the operating system sees them.
#pragma once

#include <string>
#include <vector>

// Runs Argv[0], looked for on the search path, with Argv as its arguments and
// waits for it; true when it ran and exited with 0.
[[nodiscard]] bool RunProgram(const std::vector<std::string>& Argv);
// This process's memory resident in RAM, in bytes; 0 when the system will not
// say.
long long ResidentBytes();
