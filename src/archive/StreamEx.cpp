#include "archive/StreamEx.h"

#include <algorithm>
#include <bit>
#include <cstring>

// ReadValue and WriteValue copy a number's bytes as they lie in memory, without swapping.
static_assert(std::endian::native == std::endian::little, "streams assume a little-endian host");

void TStreamEx::ReadBuffer(void* Buffer, std::size_t Count) {
  if (Read(Buffer, Count) != Count) throw EStreamReadError();
}

std::uint64_t TStreamEx::Remaining() const {
  const std::uint64_t Total = Size(), At = Position();
  return At < Total ? Total - At : 0;
}

std::size_t TMemoryStreamEx::Read(void* Buffer, std::size_t Count) {
  if (FPosition >= FData.size()) return 0;
  const std::size_t N = static_cast<std::size_t>(std::min<std::uint64_t>(Count, FData.size() - FPosition));
  if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, N);
  FPosition += N;
  return N;
}

std::size_t TMemoryStreamEx::Write(const void* Buffer, std::size_t Count) {
  if (Count == 0) return 0;
  const std::uint64_t End = FPosition + Count;
  if (End > FData.size()) FData.resize(static_cast<std::size_t>(End));
  std::memcpy(FData.data() + FPosition, Buffer, Count);
  FPosition = End;
  return Count;
}

void TMemoryStreamEx::Empty() {
  FData.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  FData.shrink_to_fit();
  FPosition = 0;
}

bool TFileStreamEx::Open(const std::string& FileName, TFileMode Mode) {
  // Reopening drops any uncommitted output and starts again at position 0.
  Close();
  // Set before the attempt, so that Error() asks the right side when it fails.
  FMode = Mode;
  return Mode == fmCreate ? FOutput.Create(FileName) : FInput.Open(FileName);
}

bool TFileStreamEx::Commit() { return FOutput.Commit(); }

void TFileStreamEx::Close() {
  FInput.Close();
  FOutput.Discard();
  FPosition = 0;
}

std::size_t TFileStreamEx::Read(void* Buffer, std::size_t Count) {
  // Files are read at an explicit offset, so Seek needs only to set FPosition.
  const std::size_t Done = FInput.ReadAt(FPosition, Buffer, Count);
  FPosition += Done;
  return Done;
}

std::size_t TFileStreamEx::Write(const void* Buffer, std::size_t Count) {
  const std::size_t Done = FOutput.WriteAt(FPosition, Buffer, Count);
  FPosition += Done;
  return Done;
}

namespace {
template <typename T>
T ReadValue(TStreamEx& Stream) {
  T Value;
  Stream.ReadBuffer(&Value, sizeof Value);
  return Value;
}
template <typename T>
void WriteValue(TStreamEx& Stream, T Value) {
  Stream.Write(&Value, sizeof Value);
}
}  // namespace

std::int32_t ReadInt32(TStreamEx& Stream) { return ReadValue<std::int32_t>(Stream); }
std::uint16_t ReadUInt16(TStreamEx& Stream) { return ReadValue<std::uint16_t>(Stream); }
double ReadDouble(TStreamEx& Stream) { return ReadValue<double>(Stream); }

std::string ReadString(TStreamEx& Stream) {
  const std::int32_t Length = ReadInt32(Stream);
  if (Length < 0 || static_cast<std::uint64_t>(Length) > Stream.Remaining()) throw EStreamReadError();
  std::string Value(static_cast<std::size_t>(Length), '\0');
  Stream.ReadBuffer(Value.data(), Value.size());
  return Value;
}

void WriteInt32(TStreamEx& Stream, std::int32_t Value) { WriteValue(Stream, Value); }
void WriteUInt16(TStreamEx& Stream, std::uint16_t Value) { WriteValue(Stream, Value); }
void WriteDouble(TStreamEx& Stream, double Value) { WriteValue(Stream, Value); }
void WriteString(TStreamEx& Stream, const std::string& Value) {
  WriteInt32(Stream, static_cast<std::int32_t>(Value.size()));
  Stream.Write(Value.data(), Value.size());
}
