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
    const char* Dir = std::getenv("TMPDIR");
    std::string Pattern = std::string(Dir && *Dir ? Dir : "/tmp") + "/q9-fuzz-kxdb-XXXXXX";
    const int Fd = ::mkstemp(Pattern.data());
    if (Fd < 0) std::abort();
    ::close(Fd);
    ScratchPath = Pattern;
    std::atexit(RemoveScratch);
  }
  return ScratchPath;
}

void ReadAll(TKXDb& Db) {
  std::vector<std::uint8_t> Data;
  std::set<std::int32_t> Seen;
  for (int I = 0; I < Db.RecordCount() && Seen.size() < kMaxRecordsRead; ++I) {
    const TRecordInfo Info = Db.Records()[static_cast<std::size_t>(I)];
    if (!Seen.insert(Info.Offset).second) continue;
    if (Db.ReadRecordAt(I, Data) == krOk && static_cast<std::int32_t>(Data.size()) != Info.InflatedSize) std::abort();
    TMemoryStreamEx Stream;
    if (Db.ReadRecord(Info.Key, Stream) && Stream.Size() == 0) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  {
    // A scratch file rewritten in place: no need for the whole-or-nothing
    // writer's flush to disk on every run.
    std::ofstream File(Scratch(), std::ios::binary | std::ios::trunc);
    if (!File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size))) std::abort();
  }
  TKXDb Db;
  Db.SetFileName(Scratch());
  Db.OpenMode = opReadOnly;
  if (!Db.Open()) return 0;
  ReadAll(Db);
  Db.SetKey(kSeedKey);
  ReadAll(Db);
  return 0;
}
