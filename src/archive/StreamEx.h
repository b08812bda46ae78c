// Byte streams: a growable in-memory buffer and a file, both with a position.
// Writes store at the position and grow; Read returns what there is, while
// ReadBuffer demands the full count and throws EStreamReadError otherwise.
// Numbers on a stream are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Files.h"

class EStreamReadError : public std::runtime_error {
public:
  EStreamReadError() : std::runtime_error("stream read error") {}
};

class TStreamEx {
public:
  virtual ~TStreamEx() = default;

  // Copies up to Count bytes from the position; returns how many were copied.
  virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
  // Stores Count bytes at the position; returns how many were stored.
  virtual std::size_t Write(const void* Buffer, std::size_t Count) = 0;
  virtual std::uint64_t Size() const = 0;
  virtual std::uint64_t Position() const = 0;
  // Moves the position; a position past the end is allowed (reads give 0).
  virtual void Seek(std::uint64_t Position) = 0;

  void ReadBuffer(void* Buffer, std::size_t Count);
  void Skip(std::uint64_t Count) { Seek(Position() + Count); }
  void Rewind() { Seek(0); }
  std::uint64_t Remaining() const;
};

class TMemoryStreamEx : public TStreamEx {
public:
  std::size_t Read(void* Buffer, std::size_t Count) override;
  std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::uint64_t Size() const override { return FData.size(); }
  std::uint64_t Position() const override { return FPosition; }
  void Seek(std::uint64_t Position) override { FPosition = Position; }

  // Size 0, position 0.
  void Empty();
  const std::uint8_t* Bytes() const { return FData.data(); }
  std::uint8_t* Bytes() { return FData.data(); }

private:
  std::vector<std::uint8_t> FData;
  std::uint64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmCreate };

// A file opened whole, regular files only, never blocking on a special file.
// fmOpenRead takes a shared advisory lock. fmCreate writes a new file that
// takes the name only on Commit: until then readers see the old file, and
// closing without Commit leaves nothing behind. Commit fails while a reader
// holds the old file.
class TFileStreamEx : public TStreamEx {
public:
  TFileStreamEx() = default;
  ~TFileStreamEx() override = default;
  TFileStreamEx(const TFileStreamEx&) = delete;
  TFileStreamEx& operator=(const TFileStreamEx&) = delete;

  [[nodiscard]] bool Open(const std::string& FileName, TFileMode Mode);
  [[nodiscard]] bool Commit();
  void Close();
  bool IsOpen() const { return FInput.IsOpen() || FOutput.IsOpen(); }
  // Why the last Open, write or Commit failed.
  const std::string& Error() const { return FMode == fmCreate ? FOutput.Error() : FInput.Error(); }

  std::size_t Read(void* Buffer, std::size_t Count) override;
  std::size_t Write(const void* Buffer, std::size_t Count) override;
  std::uint64_t Size() const override { return FOutput.IsOpen() ? FOutput.Size() : FInput.Size(); }
  std::uint64_t Position() const override { return FPosition; }
  void Seek(std::uint64_t Position) override { FPosition = Position; }

private:
  TInputFile FInput;
  TOutputFile FOutput;
  TFileMode FMode = fmOpenRead;
  std::uint64_t FPosition = 0;
};

// Little-endian readers; each demands its full width (EStreamReadError).
std::int32_t ReadInt32(TStreamEx& Stream);
std::uint16_t ReadUInt16(TStreamEx& Stream);
double ReadDouble(TStreamEx& Stream);
// An int32 length, then that many 8-bit characters. A negative length or one
// longer than the stream still holds throws before anything is allocated.
std::string ReadString(TStreamEx& Stream);

void WriteInt32(TStreamEx& Stream, std::int32_t Value);
void WriteUInt16(TStreamEx& Stream, std::uint16_t Value);
void WriteDouble(TStreamEx& Stream, double Value);
void WriteString(TStreamEx& Stream, const std::string& Value);
