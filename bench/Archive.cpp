// Reading one 4 MB record (file read, inflation, MD5 check), the way content
// loading reads each colour table, and the MD5 share of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/KestrixData.h"
#include "archive/KestrixDb.h"
#include "archive/KestrixMD5.h"

namespace {
constexpr std::size_t kRecordSize = 4 * 1024 * 1024;
constexpr TKXSecureKey kSecure = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {8, 7, 6, 5, 4, 3, 2, 1}};

// Like a colour table: (glyph, attribute) pairs that change in runs along the
// index, with some noise, so it packs about as well as real tables do.
std::vector<std::uint8_t> TableLikeData() {
  std::vector<std::uint8_t> v(kRecordSize);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < v.size(); i += 2) {
    x = x * 1664525u + 1013904223u;
    v[i] = static_cast<std::uint8_t>((x >> 28) < 3 ? 0xB0 + (x >> 30) : 0xDB);
    v[i + 1] = static_cast<std::uint8_t>((i >> 9) ^ ((x >> 20) & 1));
  }
  return v;
}

const std::string& ArchivePath() {
  static const std::string path = [] {
    const std::string p = std::string(Q9_BINARY_DIR) + "/bench-archive.kxdb";
    TKXDataWriter w;
    const std::vector<std::uint8_t> data = TableLikeData();
    w.Add("plain.data", 0, 0, data);
    w.Add("secure.data", 0, 0, data, &kSecure);
    if (!w.SaveToFile(p)) std::fprintf(stderr, "cannot write %s\n", p.c_str());
    return p;
  }();
  return path;
}

void ReadRecord(benchmark::State& state, const char* key) {
  TKXDb db;
  db.SetFileName(ArchivePath());
  db.OpenMode = opReadOnly;
  db.SetKey(kSecure.Key);
  std::vector<std::uint8_t> data;
  for (auto _ : state) {
    if (!db.ReadRecordData(key, data)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordSize));
}

void BM_ReadRecord4MB(benchmark::State& state) { ReadRecord(state, "plain.data"); }
void BM_ReadSecureRecord4MB(benchmark::State& state) { ReadRecord(state, "secure.data"); }

void BM_MD5Of4MB(benchmark::State& state) {
  const std::vector<std::uint8_t> data = TableLikeData();
  for (auto _ : state) benchmark::DoNotOptimize(MD5Digest(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordSize));
}
}  // namespace

BENCHMARK(BM_ReadRecord4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSecureRecord4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5Of4MB)->Unit(benchmark::kMillisecond);
