/*
 * Spawns a program and waits for it, and reads this process's resident size from /proc.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

bool RunProgram(const std::vector<std::string>& Argv) {
  if (Argv.empty()) return false;
  // The spawn call wants mutable char pointers; they point into this copy, which must stay
  // unchanged while they are in use.
  std::vector<std::string> Args = Argv;
  std::vector<char*> Pointers;
  for (std::string& A : Args) Pointers.push_back(A.data());
  Pointers.push_back(nullptr);
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Pointers[0], nullptr, nullptr, Pointers.data(), environ) != 0) return false;
  int Status = 0;
  return waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

long long ResidentBytes() {
  std::ifstream Statm("/proc/self/statm");
  long long Size = 0, Resident = 0;
  // Both fields count pages: 3 resident pages of 4096 bytes give 12288.
  Statm >> Size >> Resident;
  return Resident * ::sysconf(_SC_PAGESIZE);
}
