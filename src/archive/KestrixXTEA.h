// XTEA block cipher (64-bit blocks, 128-bit key, 32 cycles) and the chaining
// used for secure archive records: CBC over whole blocks, then a tail of 1 to
// 7 bytes XORed with a key-stream block. Keys and blocks are little-endian words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using TXteaKey = std::array<std::uint8_t, 16>;
using TXteaBlock = std::array<std::uint8_t, 8>;

struct TXteaWords {
  std::uint32_t V0, V1;
};

TXteaWords XteaEncryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]);
TXteaWords XteaDecryptBlock(TXteaWords Block, const std::uint32_t (&Key)[4]);

// In place, over Size stored bytes. Encrypt is the exact inverse of Decrypt.
void XteaEncryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector);
void XteaDecryptRecord(std::uint8_t* Data, std::size_t Size, const TXteaKey& Key, const TXteaBlock& InitVector);
