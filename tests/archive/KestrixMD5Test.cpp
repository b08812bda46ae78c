#include "archive/KestrixMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
std::string Hex(const TMD5Digest& D) {
  std::string S;
  char Buf[3];
  for (std::uint8_t B : D) {
    std::snprintf(Buf, sizeof Buf, "%02x", B);
    S += Buf;
  }
  return S;
}

struct TCase {
  std::string Message, Digest;
};

// RFC 1321's test suite, then lengths around the padding boundary (55 bytes
// leave room for the length in the last block, 56 do not).
const TCase kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
};
}  // namespace

TEST(KestrixMD5, KnownDigests) {
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Message.size());
    EXPECT_EQ(Hex(MD5Digest(C.Message.data(), C.Message.size())), C.Digest);
  }
}

TEST(KestrixMD5, PiecesGiveTheSameDigestAsOneCall) {
  const std::string& M = kCases[6].Message;  // 80 bytes: crosses a block boundary
  for (std::size_t Piece : {1u, 3u, 63u, 64u, 65u}) {
    SCOPED_TRACE(Piece);
    TMD5 Md5;
    for (std::size_t At = 0; At < M.size(); At += Piece) Md5.Update(M.data() + At, std::min(Piece, M.size() - At));
    EXPECT_EQ(Hex(Md5.Final()), kCases[6].Digest);
  }
}
