// setenv and unsetenv for the tests on Windows, whose C runtime has only
// _putenv_s; put in front of every test source there by the build.
#pragma once

#include <cstdlib>

inline int setenv(const char* Name, const char* Value, int Overwrite) {
  if (!Overwrite && std::getenv(Name)) return 0;
  return _putenv_s(Name, Value);
}
inline int unsetenv(const char* Name) { return _putenv_s(Name, ""); }
