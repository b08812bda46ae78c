#include "archive/KestrixXTEA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
struct TVector {
  std::uint32_t Key[4];
  TXteaWords Plain, Cipher;
};

// Published XTEA vectors, given as 32-bit words (free of any byte order).
const TVector kVectors[] = {
    {{0, 0, 0, 0}, {0x00000000, 0x00000000}, {0xdee9d4d8, 0xf7131ed9}},
    {{0, 0, 0, 0}, {0x01020304, 0x05060708}, {0x065c1b89, 0x75c6a816}},
    {{0x01234567, 0x12345678, 0x23456789, 0x3456789A}, {0x00000000, 0x00000000}, {0x1ff9a026, 0x1ac64264}},
    {{0x01234567, 0x12345678, 0x23456789, 0x3456789A}, {0x01020304, 0x05060708}, {0x8c67155b, 0x2ef91ead}},
};

const TXteaKey kKey = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const TXteaBlock kIv = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18};

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return v;
}

TXteaWords Words(const std::uint8_t* p) {
  TXteaWords w;
  std::memcpy(&w.V0, p, 4);
  std::memcpy(&w.V1, p + 4, 4);
  return w;
}

std::array<std::uint8_t, 8> Bytes(TXteaWords w) {
  std::array<std::uint8_t, 8> b;
  std::memcpy(b.data(), &w.V0, 4);
  std::memcpy(b.data() + 4, &w.V1, 4);
  return b;
}

struct TWordKey {
  std::uint32_t K[4];
  TWordKey() { std::memcpy(K, kKey.data(), sizeof K); }
};
}  // namespace

TEST(KestrixXTEA, PublishedVectors) {
  for (const TVector& v : kVectors) {
    const TXteaWords c = XteaEncryptBlock(v.Plain, v.Key);
    EXPECT_EQ(c.V0, v.Cipher.V0);
    EXPECT_EQ(c.V1, v.Cipher.V1);
    const TXteaWords p = XteaDecryptBlock(v.Cipher, v.Key);
    EXPECT_EQ(p.V0, v.Plain.V0);
    EXPECT_EQ(p.V1, v.Plain.V1);
  }
}

TEST(KestrixXTEA, RecordRoundTripsEverySize) {
  for (std::size_t n = 0; n <= 25; ++n) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> plain = Pattern(n);
    std::vector<std::uint8_t> data = plain;
    XteaEncryptRecord(data.data(), n, kKey, kIv);
    if (n > 0) {
      EXPECT_NE(data, plain);
    }
    XteaDecryptRecord(data.data(), n, kKey, kIv);
    EXPECT_EQ(data, plain);
  }
}

// Two whole blocks chained from the IV, then a 3-byte tail keyed by the last stored block.
TEST(KestrixXTEA, ChainingWithTail) {
  const TWordKey key;
  const auto& k = key.K;
  std::vector<std::uint8_t> stored = Pattern(19);
  const TXteaWords c0 = Words(stored.data()), c1 = Words(stored.data() + 8);
  std::vector<std::uint8_t> plain = stored;
  XteaDecryptRecord(plain.data(), plain.size(), kKey, kIv);

  const TXteaWords iv = Words(kIv.data());
  const TXteaWords p0 = XteaDecryptBlock(c0, k), p1 = XteaDecryptBlock(c1, k);
  const TXteaWords got0 = Words(plain.data()), got1 = Words(plain.data() + 8);
  EXPECT_EQ(got0.V0, p0.V0 ^ iv.V0);
  EXPECT_EQ(got0.V1, p0.V1 ^ iv.V1);
  EXPECT_EQ(got1.V0, p1.V0 ^ c0.V0);
  EXPECT_EQ(got1.V1, p1.V1 ^ c0.V1);
  const auto s = Bytes(XteaEncryptBlock(c1, k));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plain[16 + i], stored[16 + i] ^ s[i]) << i;
}

// Below one block the key stream is the IV encrypted twice.
TEST(KestrixXTEA, ShortRecordUsesTwiceEncryptedIv) {
  const TWordKey key;
  const auto& k = key.K;
  std::vector<std::uint8_t> stored = Pattern(5);
  std::vector<std::uint8_t> plain = stored;
  XteaDecryptRecord(plain.data(), plain.size(), kKey, kIv);
  const auto s = Bytes(XteaEncryptBlock(XteaEncryptBlock(Words(kIv.data()), k), k));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plain[i], stored[i] ^ s[i]) << i;
}
