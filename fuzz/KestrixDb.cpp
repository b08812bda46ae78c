// Arbitrary bytes as an archive file: the table and every record, read by key
// and by position, without and with the key the seed corpus encrypts with.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/KestrixDb.h"
#include "archive/StreamEx.h"

namespace {
// Seeds made by `kxdb pack --key 000102030405060708090a0b0c0d0e0f ...`.
constexpr std::array<std::uint8_t, 16> kSeedKey = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Table entries may all point at one record that inflates a thousandfold:
// each distinct record is read once, and only so many, to keep inputs fast.
constexpr std::size_t kMaxRecordsRead = 64;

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
  std::set<std::int32_t> seen;
  for (int i = 0; i < db.RecordCount() && seen.size() < kMaxRecordsRead; ++i) {
    const TRecordInfo info = db.Records()[static_cast<std::size_t>(i)];
    if (!seen.insert(info.Offset).second) continue;
    if (db.ReadRecordAt(i, data) == krOk && static_cast<std::int32_t>(data.size()) != info.InflatedSize) std::abort();
    TMemoryStreamEx stream;
    if (db.ReadRecord(info.Key, stream) && stream.Size() == 0) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    // A scratch file rewritten in place: no need for the whole-or-nothing
    // writer's flush to disk on every run.
    std::ofstream file(Scratch(), std::ios::binary | std::ios::trunc);
    if (!file.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size))) std::abort();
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
