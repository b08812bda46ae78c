// A scripted terminal for the real program: runs it in a pseudo-terminal of a
// given size, keeps everything it writes (with when it arrived), answers the
// start-up queries it is told to answer, and types keys into it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace faketerm {

using TClock = std::chrono::steady_clock;

// Which queries get an answer; an answer names its query and its reply.
struct TAnswer {
  std::string Query, Reply;
};
inline const TAnswer kCellSize{"\x1b[16t", "\x1b[6;16;8t"};  // 8 x 16 pixel cells
inline const TAnswer kSyncMode{"\x1b[?2026$p", "\x1b[?2026;2$y"};
inline const TAnswer kTrueColor{"\x1bP$qm\x1b\\", "\x1bP1$r0;38:2::1:2:3m\x1b\\"};
inline const TAnswer kAttributes{"\x1b[c", "\x1b[?62;22c"};
inline const std::vector<TAnswer> kAnswerAll = {kCellSize, kSyncMode, kTrueColor, kAttributes};
inline const std::vector<TAnswer> kAnswerAttributes = {kAttributes};
// A VT102-class terminal (st, alacritty): only the device attributes.
inline const std::vector<TAnswer> kAnswerVt102 = {{"\x1b[c", "\x1b[?6c"}};

struct TSetup {
  std::string Program;
  std::string Directory;  // where it runs
  std::vector<std::string> Arguments;
  std::vector<std::string> Environment;  // the whole of it
  int Columns = 80, Rows = 50;
  std::vector<TAnswer> Answers;
};

class TFakeTerminal {
public:
  explicit TFakeTerminal(const TSetup& Setup) : FAnswers(Setup.Answers) {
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
      if (chdir(Setup.Directory.c_str()) != 0) _exit(126);
      execve(Argv[0], Argv.data(), Envp.data());
      _exit(127);
    }
    if (FChild > 0) FReader = std::thread([this] { Read(); });
  }

  ~TFakeTerminal() {
    if (FChild > 0 && !FExited) {
      kill(FChild, SIGKILL);
      Wait();
    }
    FStop = true;
    if (FReader.joinable()) FReader.join();
    if (FMaster >= 0) close(FMaster);
  }
  TFakeTerminal(const TFakeTerminal&) = delete;
  TFakeTerminal& operator=(const TFakeTerminal&) = delete;

  bool Started() const { return FChild > 0; }
  pid_t Pid() const { return FChild; }

  std::string Output() const {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FOutput;
  }
  // Seconds from the start until the output had reached Size bytes, or -1.
  double SecondsUntilSize(std::size_t Size) const {
    std::lock_guard<std::mutex> Lock(FMutex);
    for (const auto& [End, When] : FArrivals)
      if (End >= Size) return std::chrono::duration<double>(When - FStart).count();
    return -1;
  }

  // What a window resize does: the new size, and SIGWINCH to the program.
  void Resize(int Columns, int Rows) const {
    winsize Size{};
    Size.ws_col = static_cast<unsigned short>(Columns);
    Size.ws_row = static_cast<unsigned short>(Rows);
    ioctl(FMaster, TIOCSWINSZ, &Size);
  }

  void Type(std::string_view Bytes) const {
    while (!Bytes.empty()) {
      const ssize_t N = write(FMaster, Bytes.data(), Bytes.size());
      if (N <= 0) return;
      Bytes.remove_prefix(static_cast<std::size_t>(N));
    }
  }

  // Polls the child until it ends or Patience passes; its wait status, or -1.
  int Wait(std::chrono::milliseconds Patience = std::chrono::seconds(30)) {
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
    while (!FDrained && TClock::now() < Drained) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return FStatus;
  }
  bool Running() { return Wait(std::chrono::milliseconds(0)) == -1; }

private:
  void Read() {
    char Buffer[65536];
    std::size_t Scanned = 0;  // answers are looked for from here on
    while (!FStop) {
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

  // The replies to the queries that arrived whole since From, in their order.
  std::string Answer(std::size_t& From) {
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

  std::vector<TAnswer> FAnswers;
  int FMaster = -1;
  pid_t FChild = -1;
  int FStatus = 0;
  std::atomic<bool> FExited{false}, FStop{false}, FDrained{false};
  TClock::time_point FStart;
  mutable std::mutex FMutex;
  std::string FOutput;
  std::vector<std::pair<std::size_t, TClock::time_point>> FArrivals;  // output size after each read
  std::thread FReader;
};

}  // namespace faketerm
