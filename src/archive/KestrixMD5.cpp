#include "archive/KestrixMD5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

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

std::uint32_t LoadLE32(const std::uint8_t* P) {
  std::uint32_t V;
  std::memcpy(&V, P, sizeof V);
  return V;  // streams already assume a little-endian host
}

// Step I of Round (0..3, 16 steps each): the registers rotate by one each
// step, and the message word is I, 5I+1, 3I+5 or 7I (mod 16) by round. All
// indices are compile-time constants, so the state stays in registers.
template <int Round, int I>
inline void Step(std::uint32_t (&S)[4], const std::uint32_t* X) {
  constexpr int kMul[4] = {1, 5, 3, 7}, kAdd[4] = {0, 1, 5, 0};
  std::uint32_t& A = S[(4 - I % 4) % 4];
  const std::uint32_t B = S[(5 - I % 4) % 4], C = S[(6 - I % 4) % 4], D = S[(7 - I % 4) % 4];
  // The sum of everything but the mixing function does not wait for b, c, d.
  const std::uint32_t Early = A + X[(kMul[Round] * I + kAdd[Round]) % 16] + kSine[Round * 16 + I];
  std::uint32_t Sum;
  if constexpr (Round == 0) Sum = Early + (D ^ (B & (C ^ D)));
  else if constexpr (Round == 1) Sum = Early + (~D & C) + (D & B);  // the two terms never overlap
  else if constexpr (Round == 2) Sum = Early + (B ^ C ^ D);
  else Sum = Early + (C ^ (B | ~D));
  A = B + std::rotl(Sum, static_cast<int>(kShift[Round][I % 4]));
}

template <int Round, int... I>
inline void RunRound(std::uint32_t (&S)[4], const std::uint32_t* X, std::integer_sequence<int, I...>) {
  (Step<Round, I>(S, X), ...);
}
}  // namespace

TMD5::TMD5() : FState(kInitialState) {}

void TMD5::Transform(const std::uint8_t* Block) {
  std::uint32_t X[16];
  for (int I = 0; I < 16; ++I) X[I] = LoadLE32(Block + 4 * I);
  std::uint32_t S[4] = {FState[0], FState[1], FState[2], FState[3]};
  constexpr auto kSteps = std::make_integer_sequence<int, 16>();
  RunRound<0>(S, X, kSteps);
  RunRound<1>(S, X, kSteps);
  RunRound<2>(S, X, kSteps);
  RunRound<3>(S, X, kSteps);
  for (int I = 0; I < 4; ++I) FState[I] += S[I];
}

void TMD5::Update(const void* Data, std::size_t Size) {
  const auto* P = static_cast<const std::uint8_t*>(Data);
  FLength += Size;
  if (FBuffered > 0) {
    const std::size_t N = std::min(Size, kBlockSize - FBuffered);
    std::memcpy(FBuffer.data() + FBuffered, P, N);
    FBuffered += N;
    P += N;
    Size -= N;
    if (FBuffered < kBlockSize) return;
    Transform(FBuffer.data());
    FBuffered = 0;
  }
  for (; Size >= kBlockSize; P += kBlockSize, Size -= kBlockSize) Transform(P);
  if (Size > 0) std::memcpy(FBuffer.data(), P, Size);
  FBuffered = Size;
}

TMD5Digest TMD5::Final() {
  const std::uint64_t Bits = FLength * 8;
  constexpr std::uint8_t kPadMarker = 0x80;
  std::uint8_t Pad[kBlockSize * 2] = {kPadMarker};
  const std::size_t PadLength =
      FBuffered < kLengthOffset ? kLengthOffset - FBuffered : kBlockSize + kLengthOffset - FBuffered;
  std::memcpy(Pad + PadLength, &Bits, sizeof Bits);
  Update(Pad, PadLength + sizeof Bits);
  TMD5Digest Digest;
  std::memcpy(Digest.data(), FState.data(), Digest.size());
  return Digest;
}

TMD5Digest MD5Digest(const void* Data, std::size_t Size) {
  TMD5 Md5;
  Md5.Update(Data, Size);
  return Md5.Final();
}
