/*
 * Compares count times element size in 64 bits, so a huge count cannot wrap round.
 */
#include "scene3d/VectorLists.h"

std::int32_t ReadElementCount(TStreamEx& Stream, std::uint32_t ElementBytes) {
  const std::int32_t n = ReadInt32(Stream);
  if (n < 0 || n > kMaxListCapacity || static_cast<std::uint64_t>(n) * ElementBytes > Stream.Remaining())
    throw EStreamReadError();
  return n;
}
