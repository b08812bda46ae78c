#include "platform/Terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ConsoleDevice.h"

namespace {

// In a child on a pseudo-terminal of its own: the saved settings and the
// signal handlers exist once, so a second open is refused until the first
// is closed.
TEST(TerminalDevice, OneOpenAtATime) {
  int Master = -1;
  const pid_t Child = forkpty(&Master, nullptr, nullptr, nullptr);
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    auto First = OpenTerminalDevice(TTermOptions{});
    const bool FirstOpened = First != nullptr;
    const bool SecondRefused = OpenTerminalDevice(TTermOptions{}) == nullptr;
    First.reset();
    const bool ThirdOpened = OpenTerminalDevice(TTermOptions{}) != nullptr;
    _exit(FirstOpened && SecondRefused && ThirdOpened ? 0 : 1);
  }
  int Status = -1;
  for (char Buffer[4096]; waitpid(Child, &Status, WNOHANG) == 0;) {
    pollfd P{Master, POLLIN, 0};
    if (poll(&P, 1, 10) > 0 && read(Master, Buffer, sizeof Buffer) <= 0) break;
  }
  waitpid(Child, &Status, 0);
  close(Master);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0);
}

}  // namespace
