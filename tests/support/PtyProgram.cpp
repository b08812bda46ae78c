/*
 * Runs a program as a child on a new pseudo-terminal and keeps the master end, so the caller
 * decides when its output is read. Start comes first; Drain then moves waiting bytes into FOutput,
 * while Unread and WaitUntilStalled only measure them. An FPid or FMaster of -1 means no child or
 * no terminal, and FReaped stops a pid whose status is already collected from being signalled or
 * waited for again.
 */
#include "support/PtyProgram.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "support/ShellCommands.h"

namespace shelltest {

namespace {
constexpr unsigned short kRows = 50, kColumns = 80;
// A full buffer stays the same size this long before it counts as stalled.
constexpr auto kStallSettle = 500ms;
constexpr auto kStallStep = 50ms;
}  // namespace

TPtyProgram::~TPtyProgram() {
  if (FPid > 0 && !FReaped) {
    kill(FPid, SIGKILL);
    waitpid(FPid, &FStatus, 0);
  }
  if (FMaster >= 0) close(FMaster);
}

::testing::AssertionResult TPtyProgram::Start(const TPtyCommand& Command) {
  winsize Size{kRows, kColumns, 0, 0};
  const pid_t Child = forkpty(&FMaster, nullptr, nullptr, &Size);
  if (Child < 0) return ::testing::AssertionFailure() << "no pseudo-terminal";
  if (Child == 0) {
    // A blocked signal stays blocked across exec, so the mask set here still holds in the program.
    if (Command.BlockHangup) {
      sigset_t Hangup;
      sigemptyset(&Hangup);
      sigaddset(&Hangup, SIGHUP);
      sigprocmask(SIG_BLOCK, &Hangup, nullptr);
    }
    if (chdir(Command.WorkDir.c_str()) != 0) _exit(127);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(Command.Program.c_str(), Command.Program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffered output copied from
    // the test process.
    _exit(127);
  }
  FPid = Child;
  return ::testing::AssertionSuccess();
}

void TPtyProgram::Drain() {
  char Buffer[65536];
  for (pollfd P{FMaster, POLLIN, 0}; FMaster >= 0 && poll(&P, 1, 0) > 0 && (P.revents & POLLIN);) {
    const ssize_t N = read(FMaster, Buffer, sizeof Buffer);
    if (N <= 0) break;  // EIO once the program and its terminal are gone
    FOutput.append(Buffer, static_cast<std::size_t>(N));
  }
}

bool TPtyProgram::DrainUntil(const std::function<bool()>& Done) {
  return WaitFor([&] {
    Drain();
    return Done();
  });
}

std::size_t TPtyProgram::Unread() const {
  int N = 0;
  return FMaster >= 0 && ioctl(FMaster, FIONREAD, &N) == 0 ? static_cast<std::size_t>(N) : 0;
}

bool TPtyProgram::WaitUntilStalled() {
  std::size_t Last = Unread();
  auto Steady = 0ms;
  return WaitFor([&] {
    std::this_thread::sleep_for(kStallStep);
    const std::size_t Now = Unread();
    // Ten equal readings in a row, 50 ms apart, make up the 500 ms. An empty buffer resets the
    // count, so a program that has not written yet is not taken for a stalled one.
    Steady = Now == Last && Now > 0 ? Steady + kStallStep : 0ms;
    Last = Now;
    return Steady >= kStallSettle;
  });
}

bool TPtyProgram::Type(std::string_view Bytes) const {
  return FMaster >= 0 && write(FMaster, Bytes.data(), Bytes.size()) == static_cast<ssize_t>(Bytes.size());
}

::testing::AssertionResult TPtyProgram::Signal(int Number) const {
  if (FPid <= 0 || FReaped) return ::testing::AssertionFailure() << "no program running";
  if (kill(FPid, Number) != 0) return ::testing::AssertionFailure() << "kill failed";
  return ::testing::AssertionSuccess();
}

void TPtyProgram::HangUp() {
  if (FMaster >= 0) close(FMaster);
  // Later calls see -1 and do nothing, and the destructor does not close the descriptor twice.
  FMaster = -1;
}

bool TPtyProgram::WaitForExit() {
  if (FPid <= 0) return false;
  FReaped = FReaped || WaitFor([&] { return waitpid(FPid, &FStatus, WNOHANG) == FPid; });
  return FReaped;
}

termios TPtyProgram::Modes() const {
  termios Modes{};
  if (FMaster >= 0) tcgetattr(FMaster, &Modes);
  return Modes;
}

}  // namespace shelltest
