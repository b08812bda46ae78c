#include "platform/ProgramPath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win/WinText.h"

// With '/' between the parts, as the rest of the program splits paths;
// Windows' file calls take either.
std::string ProgramPath() {
  std::vector<wchar_t> Path(MAX_PATH);
  for (;;) {
    const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) return {};
    if (Length < Path.size()) {
      std::string Utf8 = Utf8FromWide(Path.data(), static_cast<int>(Length));
      std::replace(Utf8.begin(), Utf8.end(), '\\', '/');
      return Utf8;
    }
    Path.resize(Path.size() * 2);
  }
}
