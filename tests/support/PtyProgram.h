// One program on an 80 x 50 pseudo-terminal of its own, for the tests that
// must hold the terminal's other end themselves: one that stops reading what
// the program writes (a stalled terminal), or one that hangs up. The program
// is this object's own child in a session of its own; it is killed and
// reaped by the destructor if it still runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace shelltest {

struct TPtyCommand {
  std::filesystem::path Program{};
  std::filesystem::path WorkDir = "/";
  // As when a parent blocks the hangup signal: a closed terminal then shows
  // only as failing reads and writes (EIO).
  bool BlockHangup = false;
};

class TPtyProgram {
public:
  TPtyProgram() = default;
  ~TPtyProgram();
  TPtyProgram(const TPtyProgram&) = delete;
  TPtyProgram& operator=(const TPtyProgram&) = delete;

  ::testing::AssertionResult Start(const TPtyCommand& Command);

  // Reads what the program wrote so far into Output(), without waiting.
  void Drain();
  // Drains until Done holds or the patience runs out.
  bool DrainUntil(const std::function<bool()>& Done);
  const std::string& Output() const { return FOutput; }
  // Bytes written by the program that nobody has read yet.
  std::size_t Unread() const;
  // Waits until the terminal's buffer stays full: the program can write no more.
  bool WaitUntilStalled();

  // As typed at the keyboard.
  bool Type(std::string_view Bytes) const;
  ::testing::AssertionResult Signal(int Number) const;
  // Closes the terminal's other end, as a window closing does.
  void HangUp();

  // Reaps the program; false when it still runs after the patience.
  bool WaitForExit();
  int Status() const { return FStatus; }  // as waitpid gives it
  // The terminal's settings now (the two ends share them).
  termios Modes() const;

private:
  pid_t FPid = -1;
  int FMaster = -1;
  bool FReaped = false;
  int FStatus = -1;
  std::string FOutput;
};

}  // namespace shelltest
