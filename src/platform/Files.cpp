#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr int kCreateAttempts = 16;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as any new file
constexpr mode_t kModeBits = 07777;

std::string SystemError(int Code) { return std::strerror(Code); }

// Resetting the handle to -1 makes a second call harmless.
void CloseQuietly(int& Handle) {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
}

// ".NAME.RANDOM.tmp" in the target's directory: hidden from globs that look
// for finished files, on the same file system, so the rename is atomic.
std::string TemporaryName(const std::string& Target) {
  static std::atomic<unsigned> Serial{0};
  static std::random_device Seed;
  // "out/a.txt" splits into "out/" and "a.txt"; a bare name gets an empty directory and stays
  // relative.
  const std::size_t Slash = Target.rfind('/');
  const std::string Dir = Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1);
  const std::string Name = Slash == std::string::npos ? Target : Target.substr(Slash + 1);
  // Names may still clash; Create then tries another.
  const unsigned Mark = Seed() ^ (static_cast<unsigned>(::getpid()) << 12) ^ Serial.fetch_add(1);
  char Suffix[16];
  std::snprintf(Suffix, sizeof Suffix, "%08x", Mark);
  return Dir + "." + Name + "." + Suffix + ".tmp";
}

}  // namespace

TInputFile::~TInputFile() { Close(); }

bool TInputFile::Open(const std::string& Path) {
  Close();
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int Handle = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Handle < 0) {
    FError = SystemError(errno);
    return false;
  }
  struct stat Info {};
  // The type is checked on the open handle, not the path, so the file tested is the file read.
  if (::fstat(Handle, &Info) != 0) {
    FError = SystemError(errno);
  } else if (!S_ISREG(Info.st_mode)) {
    FError = S_ISDIR(Info.st_mode) ? "a directory, not a file" : "not a regular file";
  } else if (::flock(Handle, LOCK_SH | LOCK_NB) != 0) {
    FError = errno == EWOULDBLOCK ? "being written by another program" : SystemError(errno);
  } else {
    FHandle = Handle;
    FError.clear();
    return true;
  }
  ::close(Handle);
  return false;
}

void TInputFile::Close() { CloseQuietly(FHandle); }  // closing drops the lock

// Loops because pread may return less than asked. A short result means end of file, an error or a
// closed handle; the caller cannot tell which.
std::size_t TInputFile::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const {
  std::size_t Done = 0;
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  while (FHandle >= 0 && Done < Count) {
    const ssize_t N = ::pread(FHandle, Out + Done, Count - Done, static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += static_cast<std::size_t>(N);
  }
  return Done;
}

// Also 0 when the file is closed or cannot be examined, not just when it is empty.
std::uint64_t TInputFile::Size() const {
  struct stat Info {};
  if (FHandle < 0 || ::fstat(FHandle, &Info) != 0) return 0;
  return static_cast<std::uint64_t>(Info.st_size);
}

TOutputFile::~TOutputFile() { Discard(); }

bool TOutputFile::Create(const std::string& Path) {
  Discard();
  FError.clear();
  FTarget = Path;
  mode_t Mode = kNewFileMode;
  struct stat Existing {};
  // lstat does not follow links, so a symbolic link as target is refused rather than replaced. A
  // missing target is fine; any other error ends the attempt.
  if (::lstat(Path.c_str(), &Existing) == 0) {
    if (!S_ISREG(Existing.st_mode)) return Fail("not a regular file; refusing to replace it");
    Mode = Existing.st_mode & kModeBits;
  } else if (errno != ENOENT) {
    return Fail(SystemError(errno));
  }
  for (int Attempt = 0; Attempt < kCreateAttempts; ++Attempt) {
    FTemporary = TemporaryName(Path);
    // O_EXCL and O_NOFOLLOW: a name planted in advance, link or not, is never opened.
    FHandle = ::open(FTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    // Only a name clash is worth another try; other errors would recur.
    if (FHandle >= 0 || errno != EEXIST) break;
  }
  if (FHandle < 0) {
    // errno is saved first, as later calls may change it. The name is cleared so that Discard,
    // called by Fail, does not unlink a file this object never created.
    const int Code = errno;
    FTemporary.clear();
    return Fail("cannot create a file beside it: " + SystemError(Code));
  }
  if (Mode != kNewFileMode) ::fchmod(FHandle, Mode);  // a replaced file keeps its permissions
  FSize = 0;
  return true;
}

// The first failure sticks: Fail closes the handle and sets FError, so later writes take nothing
// and Commit reports the original reason.
std::size_t TOutputFile::WriteAt(std::uint64_t Offset, const void* Data, std::size_t Count) {
  std::size_t Done = 0;
  const auto* In = static_cast<const std::uint8_t*>(Data);
  while (FHandle >= 0 && FError.empty() && Done < Count) {
    const ssize_t N = ::pwrite(FHandle, In + Done, Count - Done, static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      Fail(N < 0 ? SystemError(errno) : "the disk took nothing");
      break;
    }
    Done += static_cast<std::size_t>(N);
  }
  // FSize is the furthest end written, where Append continues: 4 bytes at offset 10 of an empty
  // file make it 14, and rewriting the start leaves it so.
  if (Offset + Done > FSize) FSize = Offset + Done;
  return Done;
}

bool TOutputFile::Append(std::string_view Bytes) { return WriteAt(FSize, Bytes.data(), Bytes.size()) == Bytes.size(); }

bool TOutputFile::Commit() {
  if (FHandle < 0) return Fail(FError.empty() ? "not open" : FError);
  if (!FError.empty()) return Fail(FError);
  // Late failures (a full disk on some file systems) show only here.
  if (::fsync(FHandle) != 0) return Fail(SystemError(errno));
  // The handle is forgotten before close, because a failed close may already have released it and
  // Discard must not close it again.
  const int Handle = FHandle;
  FHandle = -1;
  if (::close(Handle) != 0) return Fail(SystemError(errno));
  // A reader of the old file holds a shared lock; wait for nobody.
  int Old = ::open(FTarget.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  // The exclusive lock conflicts with the shared one TInputFile::Open takes. When the target
  // cannot be opened, as when it is new, the test is skipped. The lock is held until after the
  // rename.
  if (Old >= 0 && ::flock(Old, LOCK_EX | LOCK_NB) != 0) {
    CloseQuietly(Old);
    return Fail("in use by another program");
  }
  const bool Renamed = ::rename(FTemporary.c_str(), FTarget.c_str()) == 0;
  // Saved before CloseQuietly can overwrite errno.
  const int Code = errno;
  CloseQuietly(Old);
  if (!Renamed) return Fail(SystemError(Code));
  // With the name gone, the destructor's Discard has nothing to unlink.
  FTemporary.clear();
  return true;
}

// Leaves FError alone, so the reason can still be read after a failure.
void TOutputFile::Discard() {
  CloseQuietly(FHandle);
  if (!FTemporary.empty()) ::unlink(FTemporary.c_str());
  FTemporary.clear();
  FSize = 0;
}

// A dangling link counts as taken, and so does a path that cannot be examined, for instance for
// lack of permission.
bool PathIsFree(const std::string& Path) {
  struct stat Info {};
  return ::lstat(Path.c_str(), &Info) != 0 && errno == ENOENT;
}
