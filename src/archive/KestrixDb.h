// The KXDb content archive: a 12-byte header, a key table, and per record a
// 44-byte header followed by one zlib stream (XTEA-encrypted when secure).
// Every read re-opens the file and re-reads the table; failures are reported
// only by results (false, 0, -1, "[invalid-record-#]", a TKXReadResult), never
// by exceptions. A read never allocates more than the file's size justifies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStreamEx;

enum TOpenModes : std::int32_t { opUpdate = 0, opOverwrite = 1, opReadOnly = 2 };

// File layout (all little-endian, offsets absolute):
//   header   0 magic "KXDb" | 4 int32 record count | 8 int32 key-table offset
//   table    per record: int32 key length L | L key bytes | int32 record offset
//   record   0 uint16 type | 2 int32 inflated size | 6 int32 packed size |
//            10 double stamp | 18 MD5 of the inflated data (16) |
//            34 uint16 secure (low byte) | 36 XTEA IV (8) | 44 packed data
namespace KXLayout {
inline constexpr char kMagic[4] = {'K', 'X', 'D', 'b'};
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCountAt = 4, kTableAt = 8;
inline constexpr std::size_t kRecordHeaderSize = 44;
inline constexpr std::size_t kTypeAt = 0, kInflatedAt = 2, kPackedAt = 6, kStampAt = 10, kChecksumAt = 18,
                             kSecureAt = 34, kInitVectorAt = 36;
}  // namespace KXLayout

struct TRecordInfo {
  std::string Key;
  std::int32_t Offset = 0;
  std::int32_t RecordType = 0;
  std::int32_t InflatedSize = 0;
  std::int32_t PackedSize = 0;
  double Stamp = 0.0;
  std::array<std::uint8_t, 16> Checksum{};
  bool Secure = false;
  std::array<std::uint8_t, 8> InitVector{};
};

// Why a record read failed; ReadRecordData folds it into a bool.
enum TKXReadResult : std::int32_t {
  krOk,
  krNoFile,       // missing, not a regular file, or locked by a writer
  krBadMagic,     // the header does not start with the magic
  krBadTable,     // header, key table or a record header damaged or outside the file
  krNoKey,        // no record with that key (or index)
  krBadSizes,     // negative sizes, or an inflated size of 0
  krPastEnd,      // the stored data runs past the end of the file
  krBadStream,    // not one complete zlib stream
  krWrongSize,    // inflates to another size than the header's
  krBadChecksum,  // MD5 of the inflated data differs from the header's
  krNoMemory,
  krTooLarge,   // the header claims more than the reader said the record can need
  krCancelled,  // the reader's cancel request came before the read was done
};
const char* KXReadResultText(TKXReadResult Result);

// Keys compare with the ASCII letters A to Z folded to lower case, nothing else.
bool KXSameKey(const std::string& A, const std::string& B);

// The largest inflated size the format can state.
inline constexpr std::size_t kAnyRecordSize = 0x7FFFFFFF;

class TKXDb {
public:
  TKXDb() = default;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  TOpenModes OpenMode = opUpdate;

  // The key for secure records (none by default).
  void SetKey(const std::array<std::uint8_t, 16>& Key);

  [[nodiscard]] bool Open();
  [[nodiscard]] bool Reload();
  int RecordCount() const;
  int RecordType(int Index) const;
  std::string RecordKey(int Index) const;
  int IndexOf(const std::string& Key) const;
  // Why the last Open or Reload that read the file failed (krOk after success).
  TKXReadResult OpenResult() const { return FOpenResult; }
  // The record list from the last table read.
  const std::vector<TRecordInfo>& Records() const { return FRecords; }

  // Asked before each read and between the parts of a long one; true ends
  // the read with krCancelled.
  void SetCancel(bool (*Cancelled)()) { FCancelled = Cancelled; }

  // On success Data holds the inflated, verified record (Data.size() is its
  // size). A record whose header claims more than MaxSize bytes is refused
  // before anything of it is read.
  [[nodiscard]] bool ReadRecordData(const std::string& Key, std::vector<std::uint8_t>& Data,
                                    std::size_t MaxSize = kAnyRecordSize);
  // Appends the record at the stream's current position.
  [[nodiscard]] bool ReadRecord(const std::string& Key, TStreamEx& Stream, std::size_t MaxSize = kAnyRecordSize);
  // The same reads, saying why they failed; Index is a position in the table
  // as read afresh by this call (it reaches records shadowed by an earlier key).
  TKXReadResult ReadRecordChecked(const std::string& Key, std::vector<std::uint8_t>& Data,
                                  std::size_t MaxSize = kAnyRecordSize);
  TKXReadResult ReadRecordAt(int Index, std::vector<std::uint8_t>& Data, std::size_t MaxSize = kAnyRecordSize);
  // After a read refused as krTooLarge: the record, what it claims and the
  // bound, in words; empty after any other read.
  const std::string& Refusal() const { return FRefusal; }

private:
  bool CreateEmpty();
  TKXReadResult ReadTable(TStreamEx& File);
  bool ReadTableFromFile();
  template <typename FindIndex>
  TKXReadResult ReadChecked(FindIndex Find, std::vector<std::uint8_t>& Data, std::size_t MaxSize);
  TKXReadResult ReadStored(TStreamEx& File, const TRecordInfo& Info, std::vector<std::uint8_t>& Data) const;

  std::string FFileName;
  bool FReady = false;
  TKXReadResult FOpenResult = krOk;
  std::array<std::uint8_t, 12> FHeader{};
  std::vector<TRecordInfo> FRecords;
  std::unique_ptr<std::array<std::uint8_t, 16>> FKey;
  bool (*FCancelled)() = nullptr;
  std::string FRefusal;
};
