#include "platform/ProgramOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

std::string OutputOwner;

void CheckOutput() {
  errno = 0;
  std::cout.flush();
  const bool Failed = std::fflush(stdout) != 0 || std::ferror(stdout) || std::cout.fail();
  if (!Failed) return;
  const int Error = errno;
  std::fprintf(stderr, "%s: cannot write standard output%s%s\n", OutputOwner.c_str(), Error ? ": " : "",
               Error ? std::strerror(Error) : "");
  // exit() may not be called again from an exit handler.
  _exit(1);
}

}  // namespace

std::string RunName(const char* Argv0, const char* Fallback) {
  if (Argv0 == nullptr) return Fallback;
  const char* Slash = std::strrchr(Argv0, '/');
  const char* Name = Slash ? Slash + 1 : Argv0;
  return *Name ? Name : Fallback;
}

void FailExitOnLostOutput(const std::string& Name) {
  static const bool Registered = std::atexit(CheckOutput) == 0;
  static_cast<void>(Registered);
  OutputOwner = Name;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
