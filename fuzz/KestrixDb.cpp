// Arbitrary bytes as an archive file: the table and every record, read by key
// and by position, without and with the key the seed corpus encrypts with.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"

namespace {
// Seeds made by `kxdb pack --key 000102030405060708090a0b0c0d0e0f ...`.
constexpr std::array<std::uint8_t, 16> kSeedKey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Many table entries may share one record; reading each costs a full
// inflation, so a few suffice to cover every path without slow inputs.
constexpr int kMaxRecordsRead = 16;

std::string ScratchPath;

void RemoveScratch() { ::unlink(ScratchPath.c_str()); }

const std::string& Scratch() {
  if (ScratchPath.empty()) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/q9-fuzz-kxdb-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    ScratchPath = pattern;
    std::atexit(RemoveScratch);
  }
  return ScratchPath;
}

void ReadAll(TKXDb& db) {
  std::vector<std::uint8_t> data;
  const int count = std::min(db.RecordCount(), kMaxRecordsRead);
  for (int i = 0; i < count; ++i) {
    const TKXReadResult result = db.ReadRecordAt(i, data);
    if (result == krOk && static_cast<std::int32_t>(data.size()) != db.Records()[static_cast<std::size_t>(i)].InflatedSize)
      std::abort();
    TMemoryStreamEx stream;
    if (db.ReadRecord(db.RecordKey(i), stream) && stream.Size() == 0) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    TFileStreamEx file;
    if (!file.Open(Scratch(), fmCreate) || file.Write(Data, Size) != Size) std::abort();
  }
  TKXDb db;
  db.SetFileName(Scratch());
  db.OpenMode = opReadOnly;
  if (!db.Open()) return 0;
  ReadAll(db);
  db.SetKey(kSeedKey);
  ReadAll(db);
  return 0;
}
