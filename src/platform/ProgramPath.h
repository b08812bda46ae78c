// The full path of the running program, for the title and for finding files
// that sit beside it. Empty when the system will not say.
#pragma once

#include <string>

std::string ProgramPath();
