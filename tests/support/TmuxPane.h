// One program in an 80 x 50 tmux pane of its own, for the tests that drive
// the real program in a terminal. Every pane has its own server and folder,
// named after the test, the process and a counter; the destructor waits for
// the server to be gone before it removes the folder. A signal is only ever
// sent to the program the pane was seen to start (Signal), never to a pid
// read from a file unchecked.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace shelltest {

// "q9-<test>-<pid>-<n>": a name no other pane, folder or test process uses.
std::string UniqueName();

// A folder of the current test's own, removed with all it holds.
class TScratchDir {
public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string Name() const { return FPath.filename().string(); }

private:
  std::filesystem::path FPath;
};

struct TPaneCommand {
  std::filesystem::path Program{};  // a binary, not a script: its pid is checked by it
  std::string Arguments{};          // shell words after the program; redirections allowed
  std::filesystem::path WorkDir = "/";
  std::string Environment{};  // NAME=value words; SDL_AUDIODRIVER=dummy unless set here
};

// The pane's first shell records the terminal settings before and after;
// between them a second shell runs the program and records its exit status.
// That one outlives a Ctrl-C or a hangup meant for the program; the first
// shell, like a login shell, is hung up when the pane closes, and the hangup
// reaches the program as when a user closes the window. Everything the pane
// receives is copied to the file "raw" from the first byte on.
class TTmuxPane {
public:
  TTmuxPane() = default;
  ~TTmuxPane();
  TTmuxPane(const TTmuxPane&) = delete;
  TTmuxPane& operator=(const TTmuxPane&) = delete;

  // Fails, with what the folder holds, unless the server and the pane's
  // shell came up; the program itself may end at once.
  ::testing::AssertionResult Start(const TPaneCommand& Command);

  std::string Tmux(const std::string& Arguments) const;
  void SendKeys(const std::string& Keys) const;
  std::string Format(const std::string& Name) const;
  std::vector<std::string> Screen() const;
  bool ScreenHas(const std::string& LineStart) const;
  std::string File(const char* Name) const;

  // The program while it runs: the recording shell's child running
  // Command.Program, that shell being the one this pane started; else 0.
  pid_t Pid() const;
  ::testing::AssertionResult Signal(int Number) const;

  bool Exited() const { return !File("status").empty(); }
  int Status() const;
  // The settings recorded after the program and its status line on screen.
  bool Ended() const { return !File("after").empty() && ScreenHas("rc="); }
  // What the program sent: the pane's bytes up to the shell's status line.
  std::string ProgramOutput() const;

private:
  std::string Path(const char* Name) const;
  std::string TmuxCommand(const std::string& Arguments) const;
  bool ServerRunning() const;

  TScratchDir FDir;  // its name is the server's too
  std::filesystem::path FProgram;
};

}  // namespace shelltest
