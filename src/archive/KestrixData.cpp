#include "archive/KestrixData.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <zlib.h>

#include "archive/KestrixMD5.h"
#include "archive/StreamEx.h"

namespace {
using namespace KXLayout;

// Offsets and sizes are stored as signed 32-bit numbers, so the casts in Add depend on the checks
// against this limit.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr std::uint16_t kSecureFlag = 1;

std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> Data) {
  uLongf Size = compressBound(static_cast<uLong>(Data.size()));
  std::vector<std::uint8_t> Packed(Size);
  if (compress2(Packed.data(), &Size, Data.data(), static_cast<uLong>(Data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();  // with a compressBound buffer only memory can run out
  Packed.resize(Size);
  return Packed;
}

// The type of Value decides how many bytes are written, so callers cast to the field's exact
// width. Copying bytes also works at unaligned positions.
template <typename T>
void Put(std::uint8_t* Bytes, std::size_t At, T Value) {
  std::memcpy(Bytes + At, &Value, sizeof Value);
}

bool WriteAll(TStreamEx& Stream, const void* Data, std::size_t Size) { return Stream.Write(Data, Size) == Size; }
}  // namespace

void TKXDataWriter::Add(const std::string& Key, std::uint16_t Type, double Stamp, std::span<const std::uint8_t> Data,
                        const TKXSecureKey* Secure) {
  if (Data.empty()) throw std::invalid_argument("record '" + Key + "' is empty");
  for (const TPending& P : FRecords)
    if (KXSameKey(P.Info.Key, Key)) throw std::invalid_argument("key '" + Key + "' is used twice");
  if (Data.size() > kMaxOffset || Key.size() > kMaxOffset)
    throw std::invalid_argument("record '" + Key + "' is larger than 2 GB");

  TPending P;
  P.Packed = Deflate(Data);
  const std::uint64_t End = FEnd + kRecordHeaderSize + P.Packed.size();
  if (End > kMaxOffset) throw std::invalid_argument("archive would be larger than 2 GB");
  P.Info.Key = Key;
  P.Info.Offset = static_cast<std::int32_t>(FEnd);
  P.Info.RecordType = Type;
  P.Info.InflatedSize = static_cast<std::int32_t>(Data.size());
  P.Info.PackedSize = static_cast<std::int32_t>(P.Packed.size());
  P.Info.Stamp = Stamp;
  P.Info.Checksum = MD5Digest(Data.data(), Data.size());
  if (Secure) {
    P.Info.Secure = true;
    P.Info.InitVector = Secure->InitVector;
    XteaEncryptRecord(P.Packed.data(), P.Packed.size(), Secure->Key, Secure->InitVector);
  }
  FRecords.push_back(std::move(P));
  FEnd = End;
}

bool TKXDataWriter::SaveToStream(TStreamEx& Stream) const {
  Stream.Seek(0);
  std::uint8_t Header[kHeaderSize];
  std::memcpy(Header, kMagic, sizeof kMagic);
  Put(Header, kCountAt, static_cast<std::int32_t>(FRecords.size()));
  Put(Header, kTableAt, static_cast<std::int32_t>(FEnd));
  bool Ok = WriteAll(Stream, Header, sizeof Header);
  for (const TPending& P : FRecords) {
    std::uint8_t H[kRecordHeaderSize] = {};
    Put(H, kTypeAt, static_cast<std::uint16_t>(P.Info.RecordType));
    Put(H, kInflatedAt, P.Info.InflatedSize);
    Put(H, kPackedAt, P.Info.PackedSize);
    Put(H, kStampAt, P.Info.Stamp);
    std::memcpy(H + kChecksumAt, P.Info.Checksum.data(), P.Info.Checksum.size());
    Put(H, kSecureAt, P.Info.Secure ? kSecureFlag : std::uint16_t{0});
    std::memcpy(H + kInitVectorAt, P.Info.InitVector.data(), P.Info.InitVector.size());
    Ok = Ok && WriteAll(Stream, H, sizeof H) && WriteAll(Stream, P.Packed.data(), P.Packed.size());
  }
  std::uint64_t End = FEnd;
  for (const TPending& P : FRecords) {
    WriteString(Stream, P.Info.Key);
    WriteInt32(Stream, P.Info.Offset);
    End += sizeof(std::int32_t) * 2 + P.Info.Key.size();
  }
  return Ok && Stream.Position() == End;
}

bool TKXDataWriter::SaveToFile(const std::string& FileName, std::string& Error) const {
  TFileStreamEx File;
  const bool Saved = File.Open(FileName, fmCreate) && SaveToStream(File) && File.Commit();
  if (!Saved) Error = File.Error().empty() ? "write fell short" : File.Error();
  return Saved;
}
