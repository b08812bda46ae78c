#include "platform/Process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// needs windows.h first
#include <psapi.h>

#include "platform/win/WinText.h"

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& Arg) {
  if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return Arg;
  std::wstring Out = L"\"";
  std::size_t Backslashes = 0;
  for (const wchar_t C : Arg) {
    if (C == L'\\') {
      ++Backslashes;
      continue;
    }
    Out.append(C == L'"' ? Backslashes * 2 + 1 : Backslashes, L'\\');
    Backslashes = 0;
    Out += C;
  }
  Out.append(Backslashes * 2, L'\\');
  return Out + L"\"";
}

}  // namespace

bool RunProgram(const std::vector<std::string>& Argv) {
  if (Argv.empty()) return false;
  std::wstring Line;
  for (const std::string& Arg : Argv) Line += (Line.empty() ? L"" : L" ") + Quoted(WideFromUtf8(Arg));
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  // No application name: the first word is looked for on the search path.
  if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process))
    return false;
  CloseHandle(Process.hThread);
  DWORD Code = 1;
  const bool Ended =
      WaitForSingleObject(Process.hProcess, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hProcess);
  return Ended && Code == 0;
}

long long ResidentBytes() {
  PROCESS_MEMORY_COUNTERS Counters{};
  Counters.cb = sizeof Counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters)) return 0;
  return static_cast<long long>(Counters.WorkingSetSize);
}
