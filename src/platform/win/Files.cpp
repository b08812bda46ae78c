#include "platform/Files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/win/WinText.h"

// The interface's descriptors are HANDLEs here, kept as intptr_t values in
// the int field the rest of the program sees (-1: none). Windows' handles of
// a process fit in 32 bits.
namespace {

constexpr int kCreateAttempts = 16;
constexpr DWORD kChunk = 1u << 30;

HANDLE HandleOf(int Handle) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(Handle)); }
int IntOf(HANDLE Handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(Handle)); }

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

void CloseQuietly(int& Handle) {
  if (Handle >= 0) CloseHandle(HandleOf(Handle));
  Handle = -1;
}

// A name for a disk file, never a device (CON, NUL, a pipe) nor a directory.
const char* NotRegular(HANDLE Handle) {
  if (GetFileType(Handle) != FILE_TYPE_DISK) return "not a regular file";
  BY_HANDLE_FILE_INFORMATION Info{};
  if (GetFileInformationByHandle(Handle, &Info) && (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return "a directory, not a file";
  return nullptr;
}

// ".NAME.RANDOM.tmp" in the target's directory, on the same volume, so the
// move into place is one rename.
std::string TemporaryName(const std::string& Target) {
  static std::atomic<unsigned> Serial{0};
  static std::random_device Seed;
  const std::size_t Slash = Target.find_last_of("/\\");
  const std::string Dir = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
  const std::string Name = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  const unsigned Mark = Seed() ^ (static_cast<unsigned>(GetCurrentProcessId()) << 12) ^ Serial.fetch_add(1);
  char Suffix[16];
  std::snprintf(Suffix, sizeof Suffix, "%08x", Mark);
  return Dir + "." + Name + "." + Suffix + ".tmp";
}

OVERLAPPED At(std::uint64_t Offset) {
  OVERLAPPED Place{};
  Place.Offset = static_cast<DWORD>(Offset);
  Place.OffsetHigh = static_cast<DWORD>(Offset >> 32);
  return Place;
}

}  // namespace

TInputFile::~TInputFile() { Close(); }

// Shared for reading only: while it is open nobody writes it, and a writer's
// move into its place fails, as the Linux lock makes it.
bool TInputFile::Open(const std::string& Path) {
  Close();
  HANDLE Handle = CreateFileW(WideFromUtf8(Path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Handle == INVALID_HANDLE_VALUE) {
    const DWORD Code = GetLastError();
    FError = Code == ERROR_SHARING_VIOLATION ? "being written by another program" : SystemErrorText(Code);
    return false;
  }
  if (const char* Why = NotRegular(Handle)) {
    FError = Why;
    CloseHandle(Handle);
    return false;
  }
  FHandle = IntOf(Handle);
  FError.clear();
  return true;
}

void TInputFile::Close() { CloseQuietly(FHandle); }

std::size_t TInputFile::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const {
  std::size_t Done = 0;
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  while (FHandle >= 0 && Done < Count) {
    OVERLAPPED Place = At(Offset + Done);
    DWORD Got = 0;
    const DWORD Want = Count - Done > kChunk ? kChunk : static_cast<DWORD>(Count - Done);
    if (!ReadFile(HandleOf(FHandle), Out + Done, Want, &Got, &Place) || Got == 0) break;
    Done += Got;
  }
  return Done;
}

std::uint64_t TInputFile::Size() const {
  LARGE_INTEGER Size{};
  if (FHandle < 0 || !GetFileSizeEx(HandleOf(FHandle), &Size)) return 0;
  return static_cast<std::uint64_t>(Size.QuadPart);
}

TOutputFile::~TOutputFile() { Discard(); }

bool TOutputFile::Create(const std::string& Path) {
  Discard();
  FError.clear();
  FTarget = Path;
  const DWORD Attributes = GetFileAttributesW(WideFromUtf8(Path).c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES) {
    if (Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      return Fail("not a regular file; refusing to replace it");
    // Device names (NUL, CON, COM1...) have attributes too: ask the file.
    HANDLE Existing = CreateFileW(WideFromUtf8(Path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool Device = Existing != INVALID_HANDLE_VALUE && GetFileType(Existing) != FILE_TYPE_DISK;
    if (Existing != INVALID_HANDLE_VALUE) CloseHandle(Existing);
    if (Device) return Fail("not a regular file; refusing to replace it");
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    return Fail(LastErrorText());
  }
  DWORD Code = 0;
  for (int Attempt = 0; Attempt < kCreateAttempts; ++Attempt) {
    FTemporary = TemporaryName(Path);
    // CREATE_NEW: a name planted in advance is never opened.
    HANDLE Handle = CreateFileW(WideFromUtf8(FTemporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle != INVALID_HANDLE_VALUE) {
      FHandle = IntOf(Handle);
      break;
    }
    Code = GetLastError();
    if (Code != ERROR_FILE_EXISTS) break;
  }
  if (FHandle < 0) {
    FTemporary.clear();
    return Fail("cannot create a file beside it: " + SystemErrorText(Code));
  }
  FSize = 0;
  return true;
}

std::size_t TOutputFile::WriteAt(std::uint64_t Offset, const void* Data, std::size_t Count) {
  std::size_t Done = 0;
  const auto* In = static_cast<const std::uint8_t*>(Data);
  while (FHandle >= 0 && FError.empty() && Done < Count) {
    OVERLAPPED Place = At(Offset + Done);
    DWORD Put = 0;
    const DWORD Want = Count - Done > kChunk ? kChunk : static_cast<DWORD>(Count - Done);
    const bool Wrote = WriteFile(HandleOf(FHandle), In + Done, Want, &Put, &Place);
    if (!Wrote || Put == 0) {
      Fail(!Wrote ? LastErrorText() : "the disk took nothing");
      break;
    }
    Done += Put;
  }
  if (Offset + Done > FSize) FSize = Offset + Done;
  return Done;
}

bool TOutputFile::Append(std::string_view Bytes) { return WriteAt(FSize, Bytes.data(), Bytes.size()) == Bytes.size(); }

bool TOutputFile::Commit() {
  if (FHandle < 0) return Fail(FError.empty() ? "not open" : FError);
  if (!FError.empty()) return Fail(FError);
  if (!FlushFileBuffers(HandleOf(FHandle))) return Fail(LastErrorText());
  const int Handle = FHandle;
  FHandle = -1;
  if (!CloseHandle(HandleOf(Handle))) return Fail(LastErrorText());
  if (!MoveFileExW(WideFromUtf8(FTemporary).c_str(), WideFromUtf8(FTarget).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD Code = GetLastError();
    return Fail(Code == ERROR_SHARING_VIOLATION || Code == ERROR_ACCESS_DENIED ? "in use by another program"
                                                                               : SystemErrorText(Code));
  }
  FTemporary.clear();
  return true;
}

void TOutputFile::Discard() {
  CloseQuietly(FHandle);
  if (!FTemporary.empty()) DeleteFileW(WideFromUtf8(FTemporary).c_str());
  FTemporary.clear();
  FSize = 0;
}

bool PathIsFree(const std::string& Path) {
  if (GetFileAttributesW(WideFromUtf8(Path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD Code = GetLastError();
  return Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND;
}
