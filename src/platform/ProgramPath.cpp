#include "platform/ProgramPath.h"

#include <unistd.h>
#include <climits>

std::string ProgramPath() {
  char Path[PATH_MAX];
  const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path);
  // readlink cuts a long path without an error, so a completely filled buffer counts as failure.
  if (Length <= 0 || static_cast<std::size_t>(Length) >= sizeof Path) return {};
  return std::string(Path, static_cast<std::size_t>(Length));
}
