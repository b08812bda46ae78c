#include "archive/KestrixDb.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Inflate.h"
#include "archive/KestrixMD5.h"
#include "archive/KestrixXTEA.h"
#include "archive/StreamEx.h"
#include "platform/Files.h"

namespace {
using namespace KXLayout;

// Smallest key-table entry: an empty key's length word and the offset word.
constexpr std::uint64_t kMinEntryBytes = 8;
template <typename T>
T Field(const std::uint8_t* Bytes, std::size_t At) {
  T value;
  std::memcpy(&value, Bytes + At, sizeof value);
  return value;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

TRecordInfo ParseRecordHeader(const std::uint8_t* h) {
  TRecordInfo info;
  info.RecordType = Field<std::uint16_t>(h, kTypeAt);
  info.InflatedSize = Field<std::int32_t>(h, kInflatedAt);
  info.PackedSize = Field<std::int32_t>(h, kPackedAt);
  info.Stamp = Field<double>(h, kStampAt);
  std::memcpy(info.Checksum.data(), h + kChecksumAt, info.Checksum.size());
  info.Secure = h[kSecureAt] != 0;  // only the low byte of the flag word counts
  std::memcpy(info.InitVector.data(), h + kInitVectorAt, info.InitVector.size());
  return info;
}

}  // namespace

const char* KXReadResultText(TKXReadResult Result) {
  switch (Result) {
    case krOk:
      return "ok";
    case krNoFile:
      return "cannot open the archive (missing, not a regular file, or locked)";
    case krBadMagic:
      return "not a KXDb archive (wrong magic)";
    case krBadTable:
      return "damaged archive header, key table or record header";
    case krNoKey:
      return "no such record";
    case krBadSizes:
      return "invalid sizes in the record header";
    case krPastEnd:
      return "stored data runs past the end of the file";
    case krBadStream:
      return "broken zlib stream";
    case krWrongSize:
      return "inflates to a size other than the header's";
    case krBadChecksum:
      return "MD5 checksum mismatch";
    case krNoMemory:
      return "out of memory";
  }
  return "unknown failure";
}

bool KXSameKey(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

void TKXDb::SetFileName(const std::string& Value) {
  FFileName = Value;
  FReady = false;
}

void TKXDb::SetKey(const std::array<std::uint8_t, 16>& Key) {
  FKey = std::make_unique<std::array<std::uint8_t, 16>>(Key);
}

bool TKXDb::Open() { return FReady || Reload(); }

bool TKXDb::Reload() {
  switch (OpenMode) {
    case opUpdate:
      // Anything but a plainly missing file is read, so a locked or unreadable
      // archive fails instead of being replaced.
      FReady = PathIsFree(FFileName) ? CreateEmpty() : ReadTableFromFile();
      break;
    case opOverwrite:
      FReady = CreateEmpty();
      break;
    case opReadOnly:
      FReady = ReadTableFromFile();
      break;
    default:
      FReady = true;
      break;
  }
  return FReady;
}

int TKXDb::RecordCount() const { return static_cast<int>(FRecords.size()); }

int TKXDb::RecordType(int Index) const {
  return Index >= 0 && Index < RecordCount() ? FRecords[static_cast<std::size_t>(Index)].RecordType : 0;
}

std::string TKXDb::RecordKey(int Index) const {
  return Index >= 0 && Index < RecordCount() ? FRecords[static_cast<std::size_t>(Index)].Key : "[invalid-record-#]";
}

int TKXDb::IndexOf(const std::string& Key) const {
  for (std::size_t i = 0; i < FRecords.size(); ++i)
    if (KXSameKey(FRecords[i].Key, Key)) return static_cast<int>(i);
  return -1;
}

bool TKXDb::CreateEmpty() {
  std::memcpy(FHeader.data(), kMagic, sizeof kMagic);
  const std::int32_t count = 0, tableOffset = static_cast<std::int32_t>(kHeaderSize);
  std::memcpy(FHeader.data() + kCountAt, &count, sizeof count);
  std::memcpy(FHeader.data() + kTableAt, &tableOffset, sizeof tableOffset);
  TFileStreamEx file;
  if (!file.Open(FFileName, fmCreate)) return false;
  const bool written = file.Write(FHeader.data(), FHeader.size()) == FHeader.size() && file.Commit();
  FRecords.clear();
  return written;
}

TKXReadResult TKXDb::ReadTable(TStreamEx& File) {
  FRecords.clear();
  try {
    const std::uint64_t size = File.Size();
    File.Seek(0);
    File.ReadBuffer(FHeader.data(), FHeader.size());
    if (std::memcmp(FHeader.data(), kMagic, sizeof kMagic) != 0) return krBadMagic;
    const auto count = Field<std::int32_t>(FHeader.data(), kCountAt);
    const auto tableOffset = Field<std::int32_t>(FHeader.data(), kTableAt);
    if (count < 0 || tableOffset < 0) return krBadTable;
    if (count == 0) return krOk;
    const auto table = static_cast<std::uint64_t>(tableOffset);
    if (table > size || static_cast<std::uint64_t>(count) > (size - table) / kMinEntryBytes) return krBadTable;

    std::vector<TRecordInfo> records(static_cast<std::size_t>(count));
    File.Seek(table);
    for (TRecordInfo& r : records) {
      r.Key = ReadString(File);
      r.Offset = ReadInt32(File);
      if (r.Offset < 0) return krBadTable;
    }
    std::uint8_t header[kRecordHeaderSize];
    for (TRecordInfo& r : records) {
      File.Seek(static_cast<std::uint64_t>(r.Offset));
      File.ReadBuffer(header, sizeof header);
      TRecordInfo parsed = ParseRecordHeader(header);
      parsed.Key = std::move(r.Key);
      parsed.Offset = r.Offset;
      r = std::move(parsed);
    }
    FRecords = std::move(records);
    return krOk;
  } catch (const EStreamReadError&) {
  } catch (const std::bad_alloc&) {
  }
  return krBadTable;
}

bool TKXDb::ReadTableFromFile() {
  TFileStreamEx file;
  FOpenResult = file.Open(FFileName, fmOpenRead) ? ReadTable(file) : krNoFile;
  return FOpenResult == krOk;
}

TKXReadResult TKXDb::ReadStored(TStreamEx& File, const TRecordInfo& Info, std::vector<std::uint8_t>& Data) const {
  if (Info.PackedSize < 0 || Info.InflatedSize <= 0) return krBadSizes;
  const std::uint64_t start = static_cast<std::uint64_t>(Info.Offset) + kRecordHeaderSize;
  const auto packedSize = static_cast<std::size_t>(Info.PackedSize);
  if (start + packedSize > File.Size()) return krPastEnd;
  try {
    std::vector<std::uint8_t> packed(packedSize);
    File.Seek(start);
    if (File.Read(packed.data(), packedSize) != packedSize) return krPastEnd;
    if (Info.Secure && FKey) XteaDecryptRecord(packed.data(), packed.size(), *FKey, Info.InitVector);
    std::vector<std::uint8_t> inflated;
    TMD5 digest;
    const TKXReadResult result =
        InflateExactly(packed.data(), packed.size(), static_cast<std::size_t>(Info.InflatedSize), inflated, digest);
    if (result != krOk) return result;
    if (digest.Final() != Info.Checksum) return krBadChecksum;
    Data = std::move(inflated);
    return krOk;
  } catch (const std::bad_alloc&) {
    return krNoMemory;
  }
}

template <typename FindIndex>
TKXReadResult TKXDb::ReadChecked(FindIndex Find, std::vector<std::uint8_t>& Data) {
  TFileStreamEx file;
  if (!file.Open(FFileName, fmOpenRead)) return krNoFile;
  if (const TKXReadResult result = ReadTable(file); result != krOk) return result;
  const int index = Find();
  if (index < 0 || index >= RecordCount()) return krNoKey;
  return ReadStored(file, FRecords[static_cast<std::size_t>(index)], Data);
}

TKXReadResult TKXDb::ReadRecordChecked(const std::string& Key, std::vector<std::uint8_t>& Data) {
  return ReadChecked([&] { return IndexOf(Key); }, Data);
}

TKXReadResult TKXDb::ReadRecordAt(int Index, std::vector<std::uint8_t>& Data) {
  return ReadChecked([Index] { return Index; }, Data);
}

bool TKXDb::ReadRecordData(const std::string& Key, std::vector<std::uint8_t>& Data) {
  return ReadRecordChecked(Key, Data) == krOk;
}

bool TKXDb::ReadRecord(const std::string& Key, TStreamEx& Stream) {
  std::vector<std::uint8_t> data;
  if (!ReadRecordData(Key, data)) return false;
  try {
    return Stream.Write(data.data(), data.size()) == data.size();
  } catch (const std::bad_alloc&) {
    return false;
  }
}
