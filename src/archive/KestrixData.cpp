/*
 * Collects records in memory and writes them out as one archive: header, then each record's header
 * and packed bytes, then the key table. Add does the packing, checksum and encryption and keeps
 * FEnd at the place where the next record would start. SaveToStream relies on this, because the
 * same number is the table's position once all records are added.
 */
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
  // Holds the buffer's capacity going in and the packed length coming out; without the later
  // resize, unused bytes would be counted and stored as part of the record.
  uLongf size = compressBound(static_cast<uLong>(Data.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, Data.data(), static_cast<uLong>(Data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();  // with a compressBound buffer only memory can run out
  packed.resize(size);
  return packed;
}

// The type of Value decides how many bytes are written, so callers cast to the field's exact
// width. Copying bytes also works at unaligned positions.
template <typename T>
void Put(std::uint8_t* Bytes, std::size_t At, T Value) {
  std::memcpy(Bytes + At, &Value, sizeof Value);
}

bool WriteAll(TStreamEx& Stream, const void* Data, std::size_t Size) { return Stream.Write(Data, Size) == Size; }
}  // namespace

// The writer's own state changes only in the last two statements, so a record refused by an
// exception leaves the earlier ones and FEnd as they were.
void TKXDataWriter::Add(const std::string& Key, std::uint16_t Type, double Stamp, std::span<const std::uint8_t> Data,
                        const TKXSecureKey* Secure) {
  if (Data.empty()) throw std::invalid_argument("record '" + Key + "' is empty");
  for (const TPending& p : FRecords)
    if (KXSameKey(p.Info.Key, Key)) throw std::invalid_argument("key '" + Key + "' is used twice");
  if (Data.size() > kMaxOffset || Key.size() > kMaxOffset)
    throw std::invalid_argument("record '" + Key + "' is larger than 2 GB");

  TPending p;
  p.Packed = Deflate(Data);
  const std::uint64_t end = FEnd + kRecordHeaderSize + p.Packed.size();
  if (end > kMaxOffset) throw std::invalid_argument("archive would be larger than 2 GB");
  p.Info.Key = Key;
  p.Info.Offset = static_cast<std::int32_t>(FEnd);
  p.Info.RecordType = Type;
  p.Info.InflatedSize = static_cast<std::int32_t>(Data.size());
  p.Info.PackedSize = static_cast<std::int32_t>(p.Packed.size());
  p.Info.Stamp = Stamp;
  // Taken over the plain data, before packing and encryption, so it checks what a reader finally
  // gets back.
  p.Info.Checksum = MD5Digest(Data.data(), Data.size());
  if (Secure) {
    p.Info.Secure = true;
    p.Info.InitVector = Secure->InitVector;
    // Encrypts the packed bytes in place, so PackedSize and end stay right. It has to follow
    // Deflate, since encrypted data hardly compresses.
    XteaEncryptRecord(p.Packed.data(), p.Packed.size(), Secure->Key, Secure->InitVector);
  }
  FRecords.push_back(std::move(p));
  FEnd = end;
}

// Count and table position are already known, so the header goes first and nothing is patched
// afterwards.
bool TKXDataWriter::SaveToStream(TStreamEx& Stream) const {
  Stream.Seek(0);
  std::uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, sizeof kMagic);
  Put(header, kCountAt, static_cast<std::int32_t>(FRecords.size()));
  Put(header, kTableAt, static_cast<std::int32_t>(FEnd));
  bool ok = WriteAll(Stream, header, sizeof header);
  for (const TPending& p : FRecords) {
    // Zeroed so that header bytes no field covers have a fixed value.
    std::uint8_t h[kRecordHeaderSize] = {};
    Put(h, kTypeAt, static_cast<std::uint16_t>(p.Info.RecordType));
    Put(h, kInflatedAt, p.Info.InflatedSize);
    Put(h, kPackedAt, p.Info.PackedSize);
    Put(h, kStampAt, p.Info.Stamp);
    std::memcpy(h + kChecksumAt, p.Info.Checksum.data(), p.Info.Checksum.size());
    Put(h, kSecureAt, p.Info.Secure ? kSecureFlag : std::uint16_t{0});
    std::memcpy(h + kInitVectorAt, p.Info.InitVector.data(), p.Info.InitVector.size());
    ok = ok && WriteAll(Stream, h, sizeof h) && WriteAll(Stream, p.Packed.data(), p.Packed.size());
  }
  std::uint64_t end = FEnd;
  for (const TPending& p : FRecords) {
    WriteString(Stream, p.Info.Key);
    WriteInt32(Stream, p.Info.Offset);
    // An entry is a length, the key's bytes and an offset: a 3-byte key takes 4 + 3 + 4 = 11
    // bytes.
    end += sizeof(std::int32_t) * 2 + p.Info.Key.size();
  }
  // The table writes above are not checked one by one; a short one shows up here as a wrong final
  // position.
  return ok && Stream.Position() == end;
}

bool TKXDataWriter::SaveToFile(const std::string& FileName, std::string& Error) const {
  TFileStreamEx file;
  // Commit runs only after a complete write.
  const bool saved = file.Open(FileName, fmCreate) && SaveToStream(file) && file.Commit();
  // SaveToStream can fail without the file reporting an error, hence the fallback text.
  if (!saved) Error = file.Error().empty() ? "write fell short" : file.Error();
  return saved;
}
