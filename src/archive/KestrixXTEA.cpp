/*
 * Encrypts and decrypts record data in place with XTEA. Both record functions load the key as four
 * words, chain whole blocks starting from the IV, and leave the last 1 to 7 bytes to XorTail, so
 * the size never changes. In both directions the chaining value is the stored, encrypted block.
 */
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
  TWordKey k;
  std::memcpy(k.K, Key.data(), sizeof k.K);  // little-endian host
  return k;
}

TXteaWords LoadBlock(const std::uint8_t* p) {
  TXteaWords w;
  std::memcpy(&w.V0, p, 4);
  std::memcpy(&w.V1, p + 4, 4);
  return w;
}

void StoreBlock(std::uint8_t* p, TXteaWords w) {
  std::memcpy(p, &w.V0, 4);
  std::memcpy(p + 4, &w.V1, 4);
}

TXteaWords Xor(TXteaWords a, TXteaWords b) { return {a.V0 ^ b.V0, a.V1 ^ b.V1}; }

// The tail's key stream: the last whole stored block encrypted, or the IV
// encrypted twice when there is no whole block.
void XorTail(std::uint8_t* Data, std::size_t Size, const TWordKey& k, TXteaWords Previous, bool HadBlock) {
  // For 20 bytes, whole is 16 and the last 4 are XORed; a multiple of 8 has no tail.
  const std::size_t whole = Size - Size % kBlockBytes;
  if (whole == Size) return;
  // Encrypts when decrypting too: both directions must produce the same key stream, and XORing it
  // twice restores the tail.
  TXteaWords stream = XteaEncryptBlock(Previous, k.K);
  if (!HadBlock) stream = XteaEncryptBlock(stream, k.K);
  std::uint8_t bytes[kBlockBytes];
  StoreBlock(bytes, stream);
  for (std::size_t i = whole; i < Size; ++i) Data[i] ^= bytes[i - whole];
}
}  // namespace

TXteaWords XteaEncryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]) {
  std::uint32_t v0 = Block.V0, v1 = Block.V1, sum = 0;
  for (int i = 0; i < kCycles; ++i) {
    v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + Key[sum & 3]);
    // The sum advances between the half-rounds, so each uses a different value; decryption steps
    // it back at the same point.
    sum += kDelta;
    v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + Key[(sum >> kKeyIndexShift) & 3]);
  }
  return {v0, v1};
}

TXteaWords XteaDecryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]) {
  // Starts at the sum encryption ended with, 32 * kDelta modulo 2^32, or 0xC6EF3720, and runs the
  // half-rounds backwards.
  std::uint32_t v0 = Block.V0, v1 = Block.V1, sum = kDelta * static_cast<std::uint32_t>(kCycles);
  for (int i = 0; i < kCycles; ++i) {
    v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + Key[(sum >> kKeyIndexShift) & 3]);
    sum -= kDelta;
    v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + Key[sum & 3]);
  }
  return {v0, v1};
}

void XteaEncryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector) {
  const TWordKey k = LoadKey(Key);
  TXteaWords previous = LoadBlock(InitVector.data());
  std::size_t pos = 0;
  for (; pos + kBlockBytes <= Size; pos += kBlockBytes) {
    previous = XteaEncryptBlock(Xor(LoadBlock(Data + pos), previous), k.K);
    StoreBlock(Data + pos, previous);
  }
  XorTail(Data, Size, k, previous, pos > 0);
}

void XteaDecryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector) {
  const TWordKey k = LoadKey(Key);
  TXteaWords previous = LoadBlock(InitVector.data());
  std::size_t pos = 0;
  for (; pos + kBlockBytes <= Size; pos += kBlockBytes) {
    // Kept before the plain text overwrites it, as the next block is XORed with the stored form.
    const TXteaWords stored = LoadBlock(Data + pos);
    StoreBlock(Data + pos, Xor(XteaDecryptBlock(stored, k.K), previous));
    previous = stored;
  }
  XorTail(Data, Size, k, previous, pos > 0);
}
