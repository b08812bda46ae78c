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
  std::size_t Capacity = std::min(Target, std::max(kMinInflateChunk, PackedSize * kInitialInflateRatio));
  Out.resize(Capacity);
  z_stream Zs{};
  if (inflateInit(&Zs) != Z_OK) return krNoMemory;
  TInflateGuard Guard{&Zs};
  Zs.next_in = const_cast<Bytef*>(Packed);
  Zs.avail_in = static_cast<uInt>(PackedSize);
  Zs.next_out = Out.data();
  Zs.avail_out = static_cast<uInt>(Capacity);
  std::uint8_t Overflow = 0;  // catches the first byte beyond Target
  for (;;) {
    if (Zs.avail_out == 0) {
      if (Zs.total_out > Target) return krWrongSize;
      if (Capacity == Target) {
        Zs.next_out = &Overflow;
        Zs.avail_out = 1;
      } else {
        Capacity = std::min(Target, Capacity * 2);
        Out.resize(Capacity);
        Zs.next_out = Out.data() + Zs.total_out;
        Zs.avail_out = static_cast<uInt>(Capacity - Zs.total_out);
      }
    }
    const std::size_t Before = std::min<std::size_t>(Zs.total_out, Target);
    const int Rc = inflate(&Zs, Z_NO_FLUSH);
    Digest.Update(Out.data() + Before, std::min<std::size_t>(Zs.total_out, Target) - Before);
    if (Rc == Z_STREAM_END) break;
    if (Rc == Z_MEM_ERROR) return krNoMemory;
    if (Rc != Z_OK) return krBadStream;  // data error, preset dictionary, or input ran out
  }
  return Zs.total_out == Target ? krOk : krWrongSize;
}
