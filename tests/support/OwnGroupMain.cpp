// The main of the test programs that start and signal other processes. A
// signal meant for one of them that goes astray (kill(0, ...) after a pid
// read as 0) reaches this program's process group: make it one of our own,
// not that of ctest or CI, which run us inside theirs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

int main(int Argc, char** Argv) {
  // A group leader's group is its own already (a shell's job, a test run by hand).
  if (getpgrp() != getpid() && setpgid(0, 0) != 0) {
    std::perror("setpgid");
    return 1;
  }
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}
