#include "archive/KestrixXTEA.h"

#include <cstring>

namespace {
constexpr std::uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;
constexpr std::size_t kBlockBytes = 8;
constexpr int kKeyIndexShift = 11;  // the second half-round picks its key word from sum bits 11..12

struct TWordKey {
  std::uint32_t K[4];
};

TWordKey LoadKey(const TXteaKey& Key) {
  TWordKey K;
  std::memcpy(K.K, Key.data(), sizeof K.K);  // little-endian host
  return K;
}

TXteaWords LoadBlock(const std::uint8_t* P) {
  TXteaWords W;
  std::memcpy(&W.V0, P, 4);
  std::memcpy(&W.V1, P + 4, 4);
  return W;
}

void StoreBlock(std::uint8_t* P, TXteaWords W) {
  std::memcpy(P, &W.V0, 4);
  std::memcpy(P + 4, &W.V1, 4);
}

TXteaWords Xor(TXteaWords A, TXteaWords B) { return {A.V0 ^ B.V0, A.V1 ^ B.V1}; }

// The tail's key stream: the last whole stored block encrypted, or the IV
// encrypted twice when there is no whole block.
void XorTail(std::uint8_t* Data, std::size_t Size, const TWordKey& K, TXteaWords Previous, bool HadBlock) {
  const std::size_t Whole = Size - Size % kBlockBytes;
  if (Whole == Size) return;
  TXteaWords Stream = XteaEncryptBlock(Previous, K.K);
  if (!HadBlock) Stream = XteaEncryptBlock(Stream, K.K);
  std::uint8_t Bytes[kBlockBytes];
  StoreBlock(Bytes, Stream);
  for (std::size_t I = Whole; I < Size; ++I) Data[I] ^= Bytes[I - Whole];
}
}  // namespace

TXteaWords XteaEncryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]) {
  std::uint32_t V0 = Block.V0, V1 = Block.V1, Sum = 0;
  for (int I = 0; I < kCycles; ++I) {
    V0 += (((V1 << 4) ^ (V1 >> 5)) + V1) ^ (Sum + Key[Sum & 3]);
    Sum += kDelta;
    V1 += (((V0 << 4) ^ (V0 >> 5)) + V0) ^ (Sum + Key[(Sum >> kKeyIndexShift) & 3]);
  }
  return {V0, V1};
}

TXteaWords XteaDecryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]) {
  std::uint32_t V0 = Block.V0, V1 = Block.V1, Sum = kDelta * static_cast<std::uint32_t>(kCycles);
  for (int I = 0; I < kCycles; ++I) {
    V1 -= (((V0 << 4) ^ (V0 >> 5)) + V0) ^ (Sum + Key[(Sum >> kKeyIndexShift) & 3]);
    Sum -= kDelta;
    V0 -= (((V1 << 4) ^ (V1 >> 5)) + V1) ^ (Sum + Key[Sum & 3]);
  }
  return {V0, V1};
}

void XteaEncryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector) {
  const TWordKey K = LoadKey(Key);
  TXteaWords Previous = LoadBlock(InitVector.data());
  std::size_t Pos = 0;
  for (; Pos + kBlockBytes <= Size; Pos += kBlockBytes) {
    Previous = XteaEncryptBlock(Xor(LoadBlock(Data + Pos), Previous), K.K);
    StoreBlock(Data + Pos, Previous);
  }
  XorTail(Data, Size, K, Previous, Pos > 0);
}

void XteaDecryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector) {
  const TWordKey K = LoadKey(Key);
  TXteaWords Previous = LoadBlock(InitVector.data());
  std::size_t Pos = 0;
  for (; Pos + kBlockBytes <= Size; Pos += kBlockBytes) {
    const TXteaWords Stored = LoadBlock(Data + Pos);
    StoreBlock(Data + Pos, Xor(XteaDecryptBlock(Stored, K.K), Previous));
    Previous = Stored;
  }
  XorTail(Data, Size, K, Previous, Pos > 0);
}
