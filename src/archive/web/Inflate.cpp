#include "archive/Inflate.h"

#include "archive/KestrixMD5.h"

// The page's inflater (pako): the whole stream at once into Out. Its answers
// are these codes or the count of bytes the stream gave.
extern "C" int q9web_inflate(const std::uint8_t* Packed, std::size_t PackedSize, std::uint8_t* Out, std::size_t Room);

namespace {
constexpr int kBrokenStream = -1;
constexpr int kTooLong = -2;
}  // namespace

TKXReadResult InflateExactly(const std::uint8_t* Packed, std::size_t PackedSize, std::size_t Target,
                             std::vector<std::uint8_t>& Out, TMD5& Digest) {
  Out.resize(Target);
  const int Length = q9web_inflate(Packed, PackedSize, Out.data(), Target);
  if (Length == kBrokenStream) return krBadStream;
  if (Length == kTooLong || static_cast<std::size_t>(Length) != Target) return krWrongSize;
  Digest.Update(Out.data(), Target);
  return krOk;
}
