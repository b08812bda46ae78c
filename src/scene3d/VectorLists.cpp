#include "scene3d/VectorLists.h"

std::int32_t ReadElementCount(TStreamEx& Stream, std::uint32_t ElementBytes) {
  const std::int32_t N = ReadInt32(Stream);
  if (N < 0 || N > kMaxListCapacity || static_cast<std::uint64_t>(N) * ElementBytes > Stream.Remaining())
    throw EStreamReadError();
  return N;
}
