// Running shell commands from the tests that drive the real program from
// outside (tmux panes, pipes): quoting, capturing output, bounded waiting.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace shelltest {

using namespace std::chrono_literals;

// Long enough for a loaded CI machine; a healthy run answers in well under a second.
constexpr auto kPatience = 30s;

inline std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// S as one single-quoted shell word.
inline std::string Quote(const std::string& S) {
  std::string Out = "'";
  for (const char C : S) Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Out + "'";
}

// The command's standard output ("" when it cannot start).
inline std::string Capture(const std::string& Command) {
  std::string Out;
  FILE* P = popen(Command.c_str(), "r");
  if (!P) return Out;
  char Buffer[4096];
  for (std::size_t N; (N = fread(Buffer, 1, sizeof Buffer, P)) > 0;) Out.append(Buffer, N);
  pclose(P);
  return Out;
}

// Polls Done until it holds or Patience has passed; the last answer counts.
inline bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Patience = kPatience) {
  const auto Deadline = std::chrono::steady_clock::now() + Patience;
  while (std::chrono::steady_clock::now() < Deadline) {
    if (Done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return Done();
}

}  // namespace shelltest
