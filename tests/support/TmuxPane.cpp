#include "support/TmuxPane.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/ShellCommands.h"

namespace shelltest {

namespace fs = std::filesystem;

namespace {

// A pid as a process wrote it: digits only, then an optional newline; 0 otherwise.
pid_t ParsePid(const std::string& Text) {
  // The whole text must be the number: "12x" stops short of End and gives 0, as does "self" among
  // the names in /proc.
  pid_t Pid = 0;
  const char* End = Text.data() + Text.size();
  if (!Text.empty() && Text.back() == '\n') --End;
  const auto [Stop, Error] = std::from_chars(Text.data(), End, Pid);
  return Error == std::errc() && Stop == End && Pid > 0 ? Pid : 0;
}

std::vector<std::string> CommandLine(pid_t Pid) {
  const std::string Raw = ReadFile("/proc/" + std::to_string(Pid) + "/cmdline");
  std::vector<std::string> Out;
  for (std::size_t At = 0; At < Raw.size();) {
    // Arguments are separated by NUL bytes; when the last one has none, find gives npos and min
    // turns that into the end of the text.
    const std::size_t End = std::min(Raw.find('\0', At), Raw.size());
    Out.push_back(Raw.substr(At, End - At));
    At = End + 1;
  }
  return Out;
}

// /proc/PID/stat: pid (comm) state ppid ...; comm may hold spaces and ')'.
pid_t ParentOf(pid_t Pid) {
  const std::string Stat = ReadFile("/proc/" + std::to_string(Pid) + "/stat");
  // The last ')' ends the name whatever it holds: "7 (a) b) S 3" leaves " S 3", so the parent is
  // 3.
  const std::size_t Close = Stat.rfind(')');
  if (Close == std::string::npos) return 0;
  std::istringstream Rest(Stat.substr(Close + 1));
  std::string State;
  pid_t Parent = 0;
  return Rest >> State >> Parent ? Parent : 0;
}

std::vector<pid_t> Processes() {
  std::vector<pid_t> Out;
  std::error_code Error;
  for (fs::directory_iterator It("/proc", Error), End; !Error && It != End; It.increment(Error))
    if (const pid_t Pid = ParsePid(It->path().filename().string())) Out.push_back(Pid);
  return Out;
}

std::string Listing(const fs::path& Dir) {
  std::string Out;
  std::error_code Error;
  for (fs::directory_iterator It(Dir, Error), End; !Error && It != End; It.increment(Error))
    Out.append(" ").append(It->path().filename().string());
  return Out.empty() ? std::string(" nothing") : Out;
}

}  // namespace

std::string UniqueName() {
  static std::atomic<int> Serial = 0;
  const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  return "q9-" + std::string(Info ? Info->name() : "none") + "-" + std::to_string(getpid()) + "-" +
         std::to_string(++Serial);
}

TScratchDir::TScratchDir() : FPath(fs::temp_directory_path() / UniqueName()) { fs::create_directories(FPath); }

TScratchDir::~TScratchDir() {
  std::error_code Error;
  fs::remove_all(FPath, Error);
}

TTmuxPane::~TTmuxPane() {
  Tmux("kill-server");
  if (!WaitFor([&] { return !ServerRunning(); }))
    ADD_FAILURE() << "tmux server " << FDir.Name() << " still running after kill-server";
}

::testing::AssertionResult TTmuxPane::Start(const TPaneCommand& Command) {
  std::error_code Error;
  FProgram = fs::canonical(Command.Program, Error);
  const std::string Recorder =
      "trap : INT HUP; echo $$ > " + Path("recorder") + "; \"$0\" \"$@\"; echo $? > " + Path("status");
  std::ofstream Script(FDir.Path() / "run.sh");
  Script << "trap : INT\n"
         << "stty -g > " << Path("before") << "\n"
         << "while [ ! -e " << Path("go") << " ]; do sleep 0.02; done\n"
         << "cd " << Quote(Command.WorkDir.string()) << "\n"
         << "SDL_AUDIODRIVER=dummy " << Command.Environment << " sh -c " << Quote(Recorder) << " "
         << Quote(Command.Program.string()) << " " << Command.Arguments << "\n"
         << "echo \"rc=$(cat " << Path("status") << ")\"\n"
         << "stty -g > " << Path("after") << "\n"
         << "exec sleep 600\n";
  Script.close();
  const std::string NewSession =
      Capture(TmuxCommand("-f /dev/null new-session -d -x 80 -y 50 -s demo " + Quote("sh " + Path("run.sh"))) +
              " 2>&1 && echo started");
  if (NewSession.find("started") == std::string::npos)
    return ::testing::AssertionFailure() << "tmux new-session failed: " << NewSession;
  if (!WaitFor([&] { return fs::exists(FDir.Path() / "before") || !ServerRunning(); }) ||
      !fs::exists(FDir.Path() / "before"))
    return ::testing::AssertionFailure() << "the pane's shell never ran; " << FDir.Path() << " holds"
                                         << Listing(FDir.Path());
  Tmux("pipe-pane -t demo " + Quote("cat > " + Path("raw")));
  std::ofstream(FDir.Path() / "go").close();
  return ::testing::AssertionSuccess();
}

std::string TTmuxPane::Tmux(const std::string& Arguments) const {
  return Capture(TmuxCommand(Arguments) + " 2>/dev/null");
}

void TTmuxPane::SendKeys(const std::string& Keys) const { Tmux("send-keys -t demo " + Keys); }

std::string TTmuxPane::Format(const std::string& Name) const {
  std::string V = Tmux("display-message -p -t demo " + Quote("#{" + Name + "}"));
  while (!V.empty() && V.back() == '\n') V.pop_back();
  return V;
}

std::vector<std::string> TTmuxPane::Screen() const {
  std::vector<std::string> Out;
  std::istringstream In(Tmux("capture-pane -p -t demo"));
  for (std::string L; std::getline(In, L);) Out.push_back(L);
  return Out;
}

bool TTmuxPane::ScreenHas(const std::string& LineStart) const {
  for (const std::string& L : Screen())
    if (L.rfind(LineStart, 0) == 0) return true;
  return false;
}

std::string TTmuxPane::File(const char* Name) const { return ReadFile(FDir.Path() / Name); }

pid_t TTmuxPane::Pid() const {
  const pid_t Recorder = ParsePid(File("recorder"));
  if (Recorder == 0 || FProgram.empty()) return 0;
  // The recording shell's script names this pane's folder: no other shell's does.
  const std::vector<std::string> Words = CommandLine(Recorder);
  // The words are the shell, -c and the script, so the folder's path is looked for in the third.
  // If the recorded pid now belongs to another process, this check turns it away.
  if (Words.size() < 3 || Words[2].find(FDir.Path().string()) == std::string::npos) return 0;
  for (const pid_t Pid : Processes()) {
    std::error_code Error;
    // A failed read_symlink gives an empty path, which cannot match because an empty FProgram was
    // refused above.
    if (ParentOf(Pid) == Recorder && fs::read_symlink("/proc/" + std::to_string(Pid) + "/exe", Error) == FProgram)
      return Pid;
  }
  return 0;
}

::testing::AssertionResult TTmuxPane::Signal(int Number) const {
  const pid_t Program = Pid();
  if (Program <= 0)
    return ::testing::AssertionFailure() << "no program of this pane to signal (" << strsignal(Number)
                                         << "): " << FDir.Path() << " holds" << Listing(FDir.Path());
  if (kill(Program, Number) != 0)
    return ::testing::AssertionFailure() << "kill(" << Program << "): " << std::strerror(errno);
  return ::testing::AssertionSuccess();
}

// A missing or empty file also reads as 0, so check Exited or Ended first.
int TTmuxPane::Status() const { return std::atoi(File("status").c_str()); }

std::string TTmuxPane::ProgramOutput() const {
  const std::string Raw = File("raw");
  // With no "rc=" yet, find gives npos and substr keeps everything received so far.
  return Raw.substr(0, Raw.find("rc="));
}

std::string TTmuxPane::Path(const char* Name) const { return Quote((FDir.Path() / Name).string()); }

std::string TTmuxPane::TmuxCommand(const std::string& Arguments) const {
  // Without TMUX in its environment, tmux does not treat the call as nested when the tests
  // themselves run inside a tmux session.
  return "env -u TMUX tmux -L " + Quote(FDir.Name()) + " " + Arguments;
}

bool TTmuxPane::ServerRunning() const {
  for (const pid_t Pid : Processes()) {
    const std::vector<std::string> Words = CommandLine(Pid);
    // Looks for -L directly followed by this pane's name, so servers of other panes do not count.
    for (std::size_t I = 1; I < Words.size(); ++I)
      if (Words[I - 1] == "-L" && Words[I] == FDir.Name()) return true;
  }
  return false;
}

}  // namespace shelltest
