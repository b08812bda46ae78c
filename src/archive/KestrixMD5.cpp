#include "archive/KestrixMD5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Per-step shift amounts and sine-derived constants of RFC 1321, 3.4.
constexpr std::uint32_t kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr std::array<std::uint32_t, 4> kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
constexpr std::size_t kLengthOffset = 56;  // the bit length fills the last 8 bytes of the final block

std::uint32_t LoadLE32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;  // streams already assume a little-endian host
}

// One round of 16 steps; the message-word order and mixing function are the round's.
template <int Round>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x, int i) {
  std::uint32_t f;
  if constexpr (Round == 0) f = d ^ (b & (c ^ d));
  else if constexpr (Round == 1) f = c ^ (d & (b ^ c));
  else if constexpr (Round == 2) f = b ^ c ^ d;
  else f = c ^ (b | ~d);
  a = b + std::rotl(a + f + x + kSine[i], static_cast<int>(kShift[Round][i & 3]));
}

template <int Round>
inline void RunRound(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* x) {
  // Message word for step i: i, 5i+1, 3i+5, 7i (mod 16) by round.
  constexpr int kMul[4] = {1, 5, 3, 7}, kAdd[4] = {0, 1, 5, 0};
  for (int i = Round * 16; i < Round * 16 + 16; i += 4) {
    const int j = i & 15;
    Step<Round>(a, b, c, d, x[(kMul[Round] * j + kAdd[Round]) & 15], i);
    Step<Round>(d, a, b, c, x[(kMul[Round] * (j + 1) + kAdd[Round]) & 15], i + 1);
    Step<Round>(c, d, a, b, x[(kMul[Round] * (j + 2) + kAdd[Round]) & 15], i + 2);
    Step<Round>(b, c, d, a, x[(kMul[Round] * (j + 3) + kAdd[Round]) & 15], i + 3);
  }
}
}  // namespace

TMD5::TMD5() : FState(kInitialState) {}

void TMD5::Transform(const std::uint8_t* Block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(Block + 4 * i);
  std::uint32_t a = FState[0], b = FState[1], c = FState[2], d = FState[3];
  RunRound<0>(a, b, c, d, x);
  RunRound<1>(a, b, c, d, x);
  RunRound<2>(a, b, c, d, x);
  RunRound<3>(a, b, c, d, x);
  FState[0] += a;
  FState[1] += b;
  FState[2] += c;
  FState[3] += d;
}

void TMD5::Update(const void* Data, std::size_t Size) {
  const auto* p = static_cast<const std::uint8_t*>(Data);
  FLength += Size;
  if (FBuffered > 0) {
    const std::size_t n = std::min(Size, kBlockSize - FBuffered);
    std::memcpy(FBuffer.data() + FBuffered, p, n);
    FBuffered += n;
    p += n;
    Size -= n;
    if (FBuffered < kBlockSize) return;
    Transform(FBuffer.data());
    FBuffered = 0;
  }
  for (; Size >= kBlockSize; p += kBlockSize, Size -= kBlockSize) Transform(p);
  if (Size > 0) std::memcpy(FBuffer.data(), p, Size);
  FBuffered = Size;
}

TMD5Digest TMD5::Final() {
  const std::uint64_t bits = FLength * 8;
  constexpr std::uint8_t kPadMarker = 0x80;
  std::uint8_t pad[kBlockSize * 2] = {kPadMarker};
  const std::size_t padLength =
      FBuffered < kLengthOffset ? kLengthOffset - FBuffered : kBlockSize + kLengthOffset - FBuffered;
  std::memcpy(pad + padLength, &bits, sizeof bits);
  Update(pad, padLength + sizeof bits);
  TMD5Digest digest;
  std::memcpy(digest.data(), FState.data(), digest.size());
  return digest;
}

TMD5Digest MD5Digest(const void* Data, std::size_t Size) {
  TMD5 md5;
  md5.Update(Data, Size);
  return md5.Final();
}
