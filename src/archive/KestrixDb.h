// The KXDb content archive: a 12-byte header, a key table, and per record a
// 44-byte header followed by one zlib stream (XTEA-encrypted when secure).
// Every read re-opens the file and re-reads the table; failures are reported
// only by results (false, 0, -1, "[invalid-record-#]"), never by exceptions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStreamEx;

enum TOpenModes : std::int32_t { opUpdate = 0, opOverwrite = 1, opReadOnly = 2 };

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

  // On success Data holds the inflated, verified record (Data.size() is its size).
  [[nodiscard]] bool ReadRecordData(const std::string& Key, std::vector<std::uint8_t>& Data);
  // Appends the record at the stream's current position.
  [[nodiscard]] bool ReadRecord(const std::string& Key, TStreamEx& Stream);

private:
  std::string FFileName;
  bool FReady = false;
  std::array<std::uint8_t, 12> FHeader{};
  std::vector<TRecordInfo> FRecords;
  std::unique_ptr<std::array<std::uint8_t, 16>> FKey;
};
