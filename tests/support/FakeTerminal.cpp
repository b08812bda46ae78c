#include "support/FakeTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/ShellCommands.h"

namespace faketerm {

namespace {
using namespace std::chrono_literals;
// A full buffer stays the same size this long before it counts as stalled.
constexpr auto kStallSettle = 500ms;
constexpr auto kStallStep = 50ms;
}  // namespace

TFakeTerminal::TFakeTerminal(const TSetup& Setup) : FAnswers(Setup.Answers) {
  std::vector<char*> Argv, Envp;
  Argv.push_back(const_cast<char*>(Setup.Program.c_str()));
  for (const std::string& A : Setup.Arguments) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  for (const std::string& E : Setup.Environment) Envp.push_back(const_cast<char*>(E.c_str()));
  Envp.push_back(nullptr);
  winsize Size{};
  Size.ws_col = static_cast<unsigned short>(Setup.Columns);
  Size.ws_row = static_cast<unsigned short>(Setup.Rows);
  FStart = TClock::now();
  FChild = forkpty(&FMaster, nullptr, nullptr, &Size);
  if (FChild == 0) {
    if (Setup.BlockHangup) {
      sigset_t Hangup;
      sigemptyset(&Hangup);
      sigaddset(&Hangup, SIGHUP);
      sigprocmask(SIG_BLOCK, &Hangup, nullptr);
    }
    if (chdir(Setup.Directory.c_str()) != 0) _exit(126);
    execve(Argv[0], Argv.data(), Envp.data());
    _exit(127);
  }
  if (FChild > 0) FReader = std::thread([this] { Read(); });
}

TFakeTerminal::~TFakeTerminal() {
  if (FChild > 0 && !FExited) {
    kill(FChild, SIGKILL);
    Wait();
  }
  StopReader();
  if (FMaster >= 0) close(FMaster);
}

void TFakeTerminal::StopReader() {
  FStop = true;
  if (FReader.joinable()) FReader.join();
}

std::string TFakeTerminal::Output() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FOutput;
}

double TFakeTerminal::SecondsUntilSize(std::size_t Size) const {
  std::lock_guard<std::mutex> Lock(FMutex);
  for (const auto& [End, When] : FArrivals)
    if (End >= Size) return std::chrono::duration<double>(When - FStart).count();
  return -1;
}

void TFakeTerminal::Resize(int Columns, int Rows) const {
  winsize Size{};
  Size.ws_col = static_cast<unsigned short>(Columns);
  Size.ws_row = static_cast<unsigned short>(Rows);
  ioctl(FMaster, TIOCSWINSZ, &Size);
}

bool TFakeTerminal::Type(std::string_view Bytes) const {
  while (!Bytes.empty()) {
    const ssize_t N = FMaster >= 0 ? write(FMaster, Bytes.data(), Bytes.size()) : -1;
    if (N <= 0) return false;
    Bytes.remove_prefix(static_cast<std::size_t>(N));
  }
  return true;
}

bool TFakeTerminal::Signal(int Number) const { return FChild > 0 && !FExited && kill(FChild, Number) == 0; }

std::size_t TFakeTerminal::Unread() const {
  int N = 0;
  return FMaster >= 0 && ioctl(FMaster, FIONREAD, &N) == 0 ? static_cast<std::size_t>(N) : 0;
}

std::size_t TFakeTerminal::Untaken() const {
  char Name[64];
  if (FMaster < 0 || ptsname_r(FMaster, Name, sizeof Name) != 0) return 0;
  const int Slave = open(Name, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int N = 0;
  if (Slave < 0 || ioctl(Slave, FIONREAD, &N) != 0) N = 0;
  if (Slave >= 0) close(Slave);
  return static_cast<std::size_t>(N);
}

bool TFakeTerminal::WaitUntilStalled() {
  StopReading();
  std::size_t Last = Unread();
  auto Steady = 0ms;
  return shelltest::WaitFor([&] {
    std::this_thread::sleep_for(kStallStep);
    const std::size_t Now = Unread();
    Steady = Now == Last && Now > 0 ? Steady + kStallStep : 0ms;
    Last = Now;
    return Steady >= kStallSettle;
  });
}

void TFakeTerminal::HangUp() {
  StopReader();
  if (FMaster >= 0) close(FMaster);
  FMaster = -1;
}

termios TFakeTerminal::Modes() const {
  termios Modes{};
  if (FMaster >= 0) tcgetattr(FMaster, &Modes);
  return Modes;
}

int TFakeTerminal::Wait(std::chrono::milliseconds Patience) {
  const auto Deadline = TClock::now() + Patience;
  while (!FExited) {
    if (waitpid(FChild, &FStatus, WNOHANG) == FChild) {
      FExited = true;
      break;
    }
    if (TClock::now() >= Deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // What the program wrote last may still sit in the pty: let the reader
  // take it all before anyone looks at the output.
  const auto Drained = TClock::now() + std::chrono::seconds(10);
  while (!FDrained && !FPaused && TClock::now() < Drained) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return FStatus;
}

bool TFakeTerminal::WaitUntilStopped() const {
  const std::string Stat = "/proc/" + std::to_string(FChild) + "/stat";
  return shelltest::WaitFor([&] {
    const std::string S = shelltest::ReadFile(Stat);
    const std::size_t Name = S.rfind(')');
    return Name != std::string::npos && Name + 2 < S.size() && S[Name + 2] == 'T';
  });
}

void TFakeTerminal::Read() {
  char Buffer[65536];
  std::size_t Scanned = 0;  // answers are looked for from here on
  while (!FStop) {
    if (FPaused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    pollfd P{FMaster, POLLIN, 0};
    if (poll(&P, 1, 20) <= 0) continue;
    const ssize_t N = read(FMaster, Buffer, sizeof Buffer);
    if (N <= 0) {
      if (FExited || FStop) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // EIO once the child is gone
      continue;
    }
    std::string Replies;
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FOutput.append(Buffer, static_cast<std::size_t>(N));
      FArrivals.emplace_back(FOutput.size(), TClock::now());
      Replies = Answer(Scanned);
    }
    Type(Replies);
  }
  FDrained = true;
}

std::string TFakeTerminal::Answer(std::size_t& From) {
  std::vector<std::pair<std::size_t, const std::string*>> Found;
  std::size_t Done = From;
  for (const TAnswer& A : FAnswers)
    for (std::size_t At = FOutput.find(A.Query, From); At != std::string::npos; At = FOutput.find(A.Query, At + 1)) {
      Found.emplace_back(At, &A.Reply);
      Done = std::max(Done, At + A.Query.size());
    }
  std::sort(Found.begin(), Found.end());
  std::string Out;
  for (const auto& F : Found) Out += *F.second;
  // A query cut by the read boundary is looked for again next time.
  From = std::max(Done, FOutput.size() > 16 ? FOutput.size() - 16 : From);
  return Out;
}

}  // namespace faketerm
