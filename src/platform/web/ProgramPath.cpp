#include "platform/ProgramPath.h"

// The page has no program file: files are looked for in the current folder.
std::string ProgramPath() { return {}; }
