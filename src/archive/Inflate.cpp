#include "archive/Inflate.h"

#include <algorithm>

#include <zlib.h>

#include "archive/KestrixMD5.h"

namespace {

// Inflation starts with room for this much and doubles up to the header's size,
// so a forged inflated size costs only what the stream really yields.
constexpr std::size_t kMinInflateChunk = 64 * 1024;
constexpr std::size_t kInitialInflateRatio = 4;

struct TInflateGuard {
  z_stream* Stream;
  ~TInflateGuard() { inflateEnd(Stream); }
};

}  // namespace

TKXReadResult InflateExactly(const std::uint8_t* Packed, std::size_t PackedSize, std::size_t Target,
                             std::vector<std::uint8_t>& Out, TMD5& Digest) {
  std::size_t capacity = std::min(Target, std::max(kMinInflateChunk, PackedSize * kInitialInflateRatio));
  Out.resize(capacity);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return krNoMemory;
  TInflateGuard guard{&zs};
  zs.next_in = const_cast<Bytef*>(Packed);
  zs.avail_in = static_cast<uInt>(PackedSize);
  zs.next_out = Out.data();
  zs.avail_out = static_cast<uInt>(capacity);
  std::uint8_t overflow = 0;  // catches the first byte beyond Target
  for (;;) {
    if (zs.avail_out == 0) {
      if (zs.total_out > Target) return krWrongSize;
      if (capacity == Target) {
        zs.next_out = &overflow;
        zs.avail_out = 1;
      } else {
        capacity = std::min(Target, capacity * 2);
        Out.resize(capacity);
        zs.next_out = Out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(capacity - zs.total_out);
      }
    }
    const std::size_t before = std::min<std::size_t>(zs.total_out, Target);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    Digest.Update(Out.data() + before, std::min<std::size_t>(zs.total_out, Target) - before);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) return krNoMemory;
    if (rc != Z_OK) return krBadStream;  // data error, preset dictionary, or input ran out
  }
  return zs.total_out == Target ? krOk : krWrongSize;
}
