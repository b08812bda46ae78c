// Files on disk as the archive and the tools use them. Reading takes regular
// files only, opened without ever blocking on a FIFO or a device, under a
// shared lock. Writing is whole or not at all: the bytes go to a temporary
// file made beside the target (created exclusively, never through a link)
// that replaces the target only on Commit; on any failure nothing is left
// under the target's name and an existing target keeps its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A regular file open for reading. While one is open, a TOutputFile cannot
// replace it.
class TInputFile {
public:
  TInputFile() = default;
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  // False with Error() set: missing, not a regular file, locked or unreadable.
  [[nodiscard]] bool Open(const std::string& Path);
  void Close();
  bool IsOpen() const { return FHandle >= 0; }
  // Short only at the end of the file or on a read error.
  std::size_t ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const;
  std::uint64_t Size() const;
  const std::string& Error() const { return FError; }

private:
  int FHandle = -1;
  std::string FError;
};

// A file being written; it appears under its name only when Commit succeeds.
// The target must be missing or a regular file: a link, directory or device
// under that name is refused, never written through or replaced.
class TOutputFile {
public:
  TOutputFile() = default;
  ~TOutputFile();  // without a successful Commit the temporary file is removed
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  [[nodiscard]] bool Create(const std::string& Path);
  // A failed write is remembered: Commit then fails with its reason.
  std::size_t WriteAt(std::uint64_t Offset, const void* Data, std::size_t Count);
  bool Append(std::string_view Bytes);
  // Flushes to the disk and renames into place; false (and nothing in place)
  // after any failure, or while a reader holds the target.
  [[nodiscard]] bool Commit();
  void Discard();
  bool IsOpen() const { return FHandle >= 0; }
  std::uint64_t Size() const { return FSize; }
  // Where the bytes are until Commit, for a helper program that writes them.
  const std::string& TemporaryPath() const { return FTemporary; }
  const std::string& Error() const { return FError; }

private:
  bool Fail(const std::string& Why);

  int FHandle = -1;
  std::uint64_t FSize = 0;
  std::string FTarget, FTemporary, FError;
};

// Bytes written to Path whole or not at all; false with the reason.
[[nodiscard]] bool WriteWholeFile(const std::string& Path, std::string_view Bytes, std::string& Error);

// True when nothing at all, not even a dangling link, has that name.
bool PathIsFree(const std::string& Path);

// What lies under a name, links followed; false when nothing does.
bool IsRegularFile(const std::string& Path);
bool IsDirectory(const std::string& Path);
// True when both names lead to one file.
bool SameFile(const std::string& A, const std::string& B);
// The directory and any missing ones above it; false with the reason.
[[nodiscard]] bool MakeDirectories(const std::string& Path, std::string& Error);

// Names taken apart and put together as text, nothing on disk looked at.
// The folder part, "" for a bare name.
std::string ParentPath(const std::string& Path);
// Rest under Dir, lexically normal ("a/bin/../b" is "a/b").
std::string JoinPath(const std::string& Dir, const std::string& Rest);
