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
// Two tables of the record size are built, saved as three records of one archive, and read back
// through ReadRecord, which the three read benchmarks share. The first call of ArchivePath builds
// and saves them before the timed loop starts, so no result includes that work. The plain and the
// secure record hold the same bytes, which makes the gap between their times the cost of securing.
// The MD5 benchmark hashes the noisy table straight from memory and needs no archive.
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
  std::vector<TMix> Mixes;
  for (int Fg = 0; Fg < 16; ++Fg) {
    Mixes.push_back({kPalette[Fg][0], kPalette[Fg][1], kPalette[Fg][2], kFull, static_cast<std::uint8_t>(Fg)});
    for (int Bg = 0; Bg < 8 && Fg >= 8; ++Bg)
      for (int S = 0; S < 3; ++S) {
        auto Mix = [&](int Ch) { return (kPalette[Bg][Ch] * (3 - S) + kPalette[Fg][Ch] * (S + 1)) / 4; };
        Mixes.push_back({Mix(0), Mix(1), Mix(2), kShades[S], static_cast<std::uint8_t>(Bg << 4 | Fg)});
      }
  }
  std::vector<std::uint8_t> V(kRecordSize);
  for (std::size_t I = 0; I < kRecordSize / 2; ++I) {
    const int R = static_cast<int>(I >> 14) * 2 + 1, G = static_cast<int>((I >> 7) & 127) * 2 + 1,
              B = static_cast<int>(I & 127) * 2 + 1;
    int Best = 1 << 30;
    const TMix* Choice = &Mixes[0];
    for (const TMix& M : Mixes) {
      const int D = (M.R - R) * (M.R - R) + (M.G - G) * (M.G - G) + (M.B - B) * (M.B - B);
      if (D < Best) Best = D, Choice = &M;
    }
    V[2 * I] = Choice->Glyph;
    V[2 * I + 1] = Choice->Attribute;
  }
  return V;
}

// A harder case: the same kind of pairs with much noise, packing only about 5:1.
std::vector<std::uint8_t> NoisyTable() {
  std::vector<std::uint8_t> V(kRecordSize);
  std::uint32_t X = 12345;
  for (std::size_t I = 0; I < V.size(); I += 2) {
    X = X * 1664525u + 1013904223u;
    V[I] = static_cast<std::uint8_t>((X >> 28) < 3 ? 0xB0 + (X >> 30) : 0xDB);
    V[I + 1] = static_cast<std::uint8_t>((I >> 9) ^ ((X >> 20) & 1));
  }
  return V;
}

const std::string& ArchivePath() {
  static const std::string Path = [] {
    const std::string P = std::string(Q9_BINARY_DIR) + "/bench-archive.kxdb";
    TKXDataWriter W;
    const std::vector<std::uint8_t> Table = NearestMixTable(), Noisy = NoisyTable();
    W.Add("table.data", 0, 0, Table);
    W.Add("secure-table.data", 0, 0, Table, &kSecure);
    W.Add("noisy.data", 0, 0, Noisy);
    if (!W.SaveToFile(P)) std::fprintf(stderr, "cannot write %s\n", P.c_str());
    return P;
  }();
  return Path;
}

void ReadRecord(benchmark::State& State, const char* Key) {
  TKXDb Db;
  Db.SetFileName(ArchivePath());
  Db.OpenMode = opReadOnly;
  Db.SetKey(kSecure.Key);
  std::vector<std::uint8_t> Data;
  for (auto _ : State) {
    if (!Db.ReadRecordData(Key, Data)) State.SkipWithError("read failed");
    benchmark::DoNotOptimize(Data.data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * kRecordSize));
}

void BM_ReadTable4MB(benchmark::State& State) { ReadRecord(State, "table.data"); }
void BM_ReadSecureTable4MB(benchmark::State& State) { ReadRecord(State, "secure-table.data"); }
void BM_ReadNoisyTable4MB(benchmark::State& State) { ReadRecord(State, "noisy.data"); }

void BM_MD5Of4MB(benchmark::State& State) {
  const std::vector<std::uint8_t> Data = NoisyTable();
  for (auto _ : State) benchmark::DoNotOptimize(MD5Digest(Data.data(), Data.size()));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * kRecordSize));
}
}  // namespace

BENCHMARK(BM_ReadTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSecureTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNoisyTable4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MD5Of4MB)->Unit(benchmark::kMillisecond);
