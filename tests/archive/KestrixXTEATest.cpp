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

std::vector<std::uint8_t> Pattern(std::size_t N) {
  std::vector<std::uint8_t> V(N);
  for (std::size_t I = 0; I < N; ++I) V[I] = static_cast<std::uint8_t>(I * 37 + 11);
  return V;
}

TXteaWords Words(const std::uint8_t* P) {
  TXteaWords W;
  std::memcpy(&W.V0, P, 4);
  std::memcpy(&W.V1, P + 4, 4);
  return W;
}

std::array<std::uint8_t, 8> Bytes(TXteaWords W) {
  std::array<std::uint8_t, 8> B;
  std::memcpy(B.data(), &W.V0, 4);
  std::memcpy(B.data() + 4, &W.V1, 4);
  return B;
}

struct TWordKey {
  std::uint32_t K[4];
  TWordKey() { std::memcpy(K, kKey.data(), sizeof K); }
};
}  // namespace

TEST(KestrixXTEA, PublishedVectors) {
  for (const TVector& V : kVectors) {
    const TXteaWords C = XteaEncryptBlock(V.Plain, V.Key);
    EXPECT_EQ(C.V0, V.Cipher.V0);
    EXPECT_EQ(C.V1, V.Cipher.V1);
    const TXteaWords P = XteaDecryptBlock(V.Cipher, V.Key);
    EXPECT_EQ(P.V0, V.Plain.V0);
    EXPECT_EQ(P.V1, V.Plain.V1);
  }
}

TEST(KestrixXTEA, RecordRoundTripsEverySize) {
  for (std::size_t N = 0; N <= 25; ++N) {
    SCOPED_TRACE(N);
    const std::vector<std::uint8_t> Plain = Pattern(N);
    std::vector<std::uint8_t> Data = Plain;
    XteaEncryptRecord(Data.data(), N, kKey, kIv);
    if (N > 0) {
      EXPECT_NE(Data, Plain);
    }
    XteaDecryptRecord(Data.data(), N, kKey, kIv);
    EXPECT_EQ(Data, Plain);
  }
}

// Two whole blocks chained from the IV, then a 3-byte tail keyed by the last stored block.
TEST(KestrixXTEA, ChainingWithTail) {
  const TWordKey Key;
  const auto& K = Key.K;
  std::vector<std::uint8_t> Stored = Pattern(19);
  const TXteaWords C0 = Words(Stored.data()), C1 = Words(Stored.data() + 8);
  std::vector<std::uint8_t> Plain = Stored;
  XteaDecryptRecord(Plain.data(), Plain.size(), kKey, kIv);

  const TXteaWords Iv = Words(kIv.data());
  const TXteaWords P0 = XteaDecryptBlock(C0, K), P1 = XteaDecryptBlock(C1, K);
  const TXteaWords Got0 = Words(Plain.data()), Got1 = Words(Plain.data() + 8);
  EXPECT_EQ(Got0.V0, P0.V0 ^ Iv.V0);
  EXPECT_EQ(Got0.V1, P0.V1 ^ Iv.V1);
  EXPECT_EQ(Got1.V0, P1.V0 ^ C0.V0);
  EXPECT_EQ(Got1.V1, P1.V1 ^ C0.V1);
  const auto S = Bytes(XteaEncryptBlock(C1, K));
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Plain[16 + I], Stored[16 + I] ^ S[I]) << I;
}

// Below one block the key stream is the IV encrypted twice.
TEST(KestrixXTEA, ShortRecordUsesTwiceEncryptedIv) {
  const TWordKey Key;
  const auto& K = Key.K;
  std::vector<std::uint8_t> Stored = Pattern(5);
  std::vector<std::uint8_t> Plain = Stored;
  XteaDecryptRecord(Plain.data(), Plain.size(), kKey, kIv);
  const auto S = Bytes(XteaEncryptBlock(XteaEncryptBlock(Words(kIv.data()), K), K));
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Plain[I], Stored[I] ^ S[I]) << I;
}
