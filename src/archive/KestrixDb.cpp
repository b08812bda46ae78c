#include "archive/KestrixDb.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "archive/Inflate.h"
#include "archive/KestrixMD5.h"
#include "archive/KestrixXTEA.h"
#include "archive/StreamEx.h"
#include "platform/Files.h"

namespace {
using namespace KXLayout;

// Smallest key-table entry: an empty key's length word and the offset word.
constexpr std::uint64_t kMinEntryBytes = 8;
// A record is read from the file in parts of this size, asking between them
// whether to go on.
constexpr std::size_t kReadPart = 1 << 20;
template <typename T>
T Field(const std::uint8_t* Bytes, std::size_t At) {
  T Value;
  std::memcpy(&Value, Bytes + At, sizeof Value);
  return Value;
}

char FoldAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

TRecordInfo ParseRecordHeader(const std::uint8_t* H) {
  TRecordInfo Info;
  Info.RecordType = Field<std::uint16_t>(H, kTypeAt);
  Info.InflatedSize = Field<std::int32_t>(H, kInflatedAt);
  Info.PackedSize = Field<std::int32_t>(H, kPackedAt);
  Info.Stamp = Field<double>(H, kStampAt);
  std::memcpy(Info.Checksum.data(), H + kChecksumAt, Info.Checksum.size());
  Info.Secure = H[kSecureAt] != 0;  // only the low byte of the flag word counts
  std::memcpy(Info.InitVector.data(), H + kInitVectorAt, Info.InitVector.size());
  return Info;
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
    case krTooLarge:
      return "larger than the record can need";
    case krCancelled:
      return "cancelled";
  }
  return "unknown failure";
}

bool KXSameKey(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char Left, char Right) { return FoldAscii(Left) == FoldAscii(Right); });
}

void TKXDb::SetFileName(const std::string& Value) {
  FFileName = Value;
  // Makes the next Open load again; until then FRecords still describes the former file.
  FReady = false;
}

void TKXDb::SetKey(const std::array<std::uint8_t, 16>& Key) {
  FKey = std::make_unique<std::array<std::uint8_t, 16>>(Key);
}

// Once ready, further calls do not touch the file; Reload does so in each of the three modes.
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
  for (std::size_t I = 0; I < FRecords.size(); ++I)
    if (KXSameKey(FRecords[I].Key, Key)) return static_cast<int>(I);
  return -1;
}

bool TKXDb::CreateEmpty() {
  std::memcpy(FHeader.data(), kMagic, sizeof kMagic);
  const std::int32_t Count = 0, TableOffset = static_cast<std::int32_t>(kHeaderSize);
  std::memcpy(FHeader.data() + kCountAt, &Count, sizeof Count);
  std::memcpy(FHeader.data() + kTableAt, &TableOffset, sizeof TableOffset);
  TFileStreamEx File;
  if (!File.Open(FFileName, fmCreate)) return false;
  const bool Written = File.Write(FHeader.data(), FHeader.size()) == FHeader.size() && File.Commit();
  FRecords.clear();
  return Written;
}

TKXReadResult TKXDb::ReadTable(TStreamEx& File) {
  FRecords.clear();
  try {
    const std::uint64_t Size = File.Size();
    File.Seek(0);
    File.ReadBuffer(FHeader.data(), FHeader.size());
    if (std::memcmp(FHeader.data(), kMagic, sizeof kMagic) != 0) return krBadMagic;
    const auto Count = Field<std::int32_t>(FHeader.data(), kCountAt);
    const auto TableOffset = Field<std::int32_t>(FHeader.data(), kTableAt);
    if (Count < 0 || TableOffset < 0) return krBadTable;
    if (Count == 0) return krOk;
    const auto Table = static_cast<std::uint64_t>(TableOffset);
    if (Table > Size || static_cast<std::uint64_t>(Count) > (Size - Table) / kMinEntryBytes) return krBadTable;

    std::vector<TRecordInfo> Records(static_cast<std::size_t>(Count));
    File.Seek(Table);
    for (TRecordInfo& R : Records) {
      R.Key = ReadString(File);
      R.Offset = ReadInt32(File);
      if (R.Offset < 0) return krBadTable;
    }
    std::uint8_t Header[kRecordHeaderSize];
    for (TRecordInfo& R : Records) {
      File.Seek(static_cast<std::uint64_t>(R.Offset));
      File.ReadBuffer(Header, sizeof Header);
      TRecordInfo Parsed = ParseRecordHeader(Header);
      Parsed.Key = std::move(R.Key);
      Parsed.Offset = R.Offset;
      R = std::move(Parsed);
    }
    FRecords = std::move(Records);
    return krOk;
  } catch (const EStreamReadError&) {
  } catch (const std::bad_alloc&) {
  }
  return krBadTable;
}

bool TKXDb::ReadTableFromFile() {
  TFileStreamEx File;
  FOpenResult = File.Open(FFileName, fmOpenRead) ? ReadTable(File) : krNoFile;
  return FOpenResult == krOk;
}

TKXReadResult TKXDb::ReadStored(TStreamEx& File, const TRecordInfo& Info, std::vector<std::uint8_t>& Data) const {
  if (Info.PackedSize < 0 || Info.InflatedSize <= 0) return krBadSizes;
  const std::uint64_t Start = static_cast<std::uint64_t>(Info.Offset) + kRecordHeaderSize;
  const auto PackedSize = static_cast<std::size_t>(Info.PackedSize);
  if (Start + PackedSize > File.Size()) return krPastEnd;
  try {
    std::vector<std::uint8_t> Packed(PackedSize);
    File.Seek(Start);
    for (std::size_t Done = 0; Done < PackedSize;) {
      if (FCancelled && FCancelled()) return krCancelled;
      const std::size_t Part = std::min(PackedSize - Done, kReadPart);
      if (File.Read(Packed.data() + Done, Part) != Part) return krPastEnd;
      Done += Part;
    }
    if (FCancelled && FCancelled()) return krCancelled;
    if (Info.Secure && FKey) XteaDecryptRecord(Packed.data(), Packed.size(), *FKey, Info.InitVector);
    std::vector<std::uint8_t> Inflated;
    TMD5 Digest;
    const TKXReadResult Result =
        InflateExactly(Packed.data(), Packed.size(), static_cast<std::size_t>(Info.InflatedSize), Inflated, Digest);
    if (Result != krOk) return Result;
    if (Digest.Final() != Info.Checksum) return krBadChecksum;
    Data = std::move(Inflated);
    return krOk;
  } catch (const std::bad_alloc&) {
    return krNoMemory;
  }
}

template <typename FindIndex>
TKXReadResult TKXDb::ReadChecked(FindIndex Find, std::vector<std::uint8_t>& Data, std::size_t MaxSize) {
  FRefusal.clear();
  if (FCancelled && FCancelled()) return krCancelled;
  TFileStreamEx File;
  if (!File.Open(FFileName, fmOpenRead)) return krNoFile;
  if (const TKXReadResult Result = ReadTable(File); Result != krOk) return Result;
  const int Index = Find();
  if (Index < 0 || Index >= RecordCount()) return krNoKey;
  const TRecordInfo& Info = FRecords[static_cast<std::size_t>(Index)];
  if (Info.InflatedSize > 0 && static_cast<std::size_t>(Info.InflatedSize) > MaxSize) {
    FRefusal = Info.Key + " claims " + std::to_string(Info.InflatedSize) + " bytes; at most " +
               std::to_string(MaxSize) + " are read";
    return krTooLarge;
  }
  return ReadStored(File, Info, Data);
}

TKXReadResult TKXDb::ReadRecordChecked(const std::string& Key, std::vector<std::uint8_t>& Data, std::size_t MaxSize) {
  return ReadChecked([&] { return IndexOf(Key); }, Data, MaxSize);
}

TKXReadResult TKXDb::ReadRecordAt(int Index, std::vector<std::uint8_t>& Data, std::size_t MaxSize) {
  return ReadChecked([Index] { return Index; }, Data, MaxSize);
}

bool TKXDb::ReadRecordData(const std::string& Key, std::vector<std::uint8_t>& Data, std::size_t MaxSize) {
  return ReadRecordChecked(Key, Data, MaxSize) == krOk;
}

bool TKXDb::ReadRecord(const std::string& Key, TStreamEx& Stream, std::size_t MaxSize) {
  std::vector<std::uint8_t> Data;
  if (!ReadRecordData(Key, Data, MaxSize)) return false;
  try {
    return Stream.Write(Data.data(), Data.size()) == Data.size();
  } catch (const std::bad_alloc&) {
    return false;
  }
}
