// Reading one 4 MB record (file read, XTEA when secure, inflation, MD5 check),
// the way content loading reads each colour table, and the MD5 share of it.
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

// Built like a basic colour table: for each 7-bit-per-channel colour, the
// nearest of the shade glyphs (or a full block) in two palette colours, as
// (glyph, attribute) pairs. Runs follow the colour regions, as in real tables.
std::vector<std::uint8_t> NearestMixTable() {
  constexpr int kPalette[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                   {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                   {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                   {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  constexpr std::uint8_t kShades[3] = {0xB0, 0xB1, 0xB2}, kFull = 0xDB;
  struct TMix {
    int R, G, B;
    std::uint8_t Glyph, Attribute;
  };
  std::vector<TMix> mixes;
  for (int fg = 0; fg < 16; ++fg) {
    mixes.push_back({kPalette[fg][0], kPalette[fg][1], kPalette[fg][2], kFull, static_cast<std::uint8_t>(fg)});
    for (int bg = 0; bg < 8 && fg >= 8; ++bg)
      for (int s = 0; s < 3; ++s) {
        auto mix = [&](int ch) { return (kPalette[bg][ch] * (3 - s) + kPalette[fg][ch] * (s + 1)) / 4; };
        mixes.push_back({mix(0), mix(1), mix(2), kShades[s], static_cast<std::uint8_t>(bg << 4 | fg)});
      }
  }
  std::vector<std::uint8_t> v(kRecordSize);
  for (std::size_t i = 0; i < kRecordSize / 2; ++i) {
    const int r = static_cast<int>(i >> 14) * 2 + 1, g = static_cast<int>((i >> 7) & 127) * 2 + 1,
              b = static_cast<int>(i & 127) * 2 + 1;
    int best = 1 << 30;
    const TMix* choice = &mixes[0];
    for (const TMix& m : mixes) {
      const int d = (m.R - r) * (m.R - r) + (m.G - g) * (m.G - g) + (m.B - b) * (m.B - b);
      if (d < best) best = d, choice = &m;
    }
    v[2 * i] = choice->Glyph;
    v[2 * i + 1] = choice->Attribute;
  }
  return v;
}

// A harder case: the same kind of pairs with much noise, packing only about 5:1.
std::vector<std::uint8_t> NoisyTable() {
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
    const std::vector<std::uint8_t> table = NearestMixTable(), noisy = NoisyTable();
    w.Add("table.data", 0, 0, table);
    w.Add("secure-table.data", 0, 0, table, &kSecure);
    w.Add("noisy.data", 0, 0, noisy);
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

void BM_ReadTable4MB(benchmark::State& state) { ReadRecord(state, "table.data"); }
void BM_ReadSecureTable4MB(benchmark::State& state) { ReadRecord(state, "secure-table.data"); }
void BM_ReadNoisyTable4MB(benchmark::State& state) { ReadRecord(state, "noisy.data"); }

void BM_MD5Of4MB(benchmark::State& state) {
  const std::vector<std::uint8_t> data = NoisyTable();
  for (auto _ : state) benchmark::DoNotOptimize(MD5Digest(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordSize));
}
}  // namespace

BENCHMARK(BM_ReadTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSecureTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNoisyTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5Of4MB)->Unit(benchmark::kMillisecond);
