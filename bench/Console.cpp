// Terminal bytes and encoding time per frame: a full redraw, a frame with 30 %
// of the cells changed at random, an unchanged frame; single and doubled cells.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/TermEncoder.h"

namespace {

using TFrame = std::vector<TCharInfo>;

TFrame RandomFrame(std::mt19937& Rng) {
  TFrame F(kConsoleCells);
  for (TCharInfo& C : F)
    C = TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
  return F;
}

void Report(benchmark::State& State, std::size_t Bytes) {
  State.counters["bytes_per_frame"] =
      benchmark::Counter(static_cast<double>(Bytes) / static_cast<double>(State.iterations()));
  State.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
}

TColorMode Mode(const benchmark::State& State) { return State.range(0) ? TColorMode::TrueColor : TColorMode::Ansi16; }

// Argument 1: 0 one terminal cell per cell at 80 x 50, 1 two at 160 x 50.
void Place(TTermEncoder& E, const benchmark::State& State) {
  if (State.range(1)) E.Resize(2 * kConsoleWidth, kConsoleHeight, 2);
}

void FullRedraw(benchmark::State& State) {
  std::mt19937 Rng(1);
  const TFrame F = RandomFrame(Rng);
  TTermEncoder E(Mode(State));
  Place(E, State);
  std::size_t Bytes = 0;
  for (auto _ : State) {
    E.Invalidate();
    Bytes += E.Encode(F.data()).size();
  }
  Report(State, Bytes);
}

// Frames A and B differ in 30 % of the cells; alternating them makes every
// frame such a change.
void ThirtyPercentChanged(benchmark::State& State) {
  std::mt19937 Rng(2);
  const TFrame A = RandomFrame(Rng);
  TFrame B = A;
  std::vector<int> Order(kConsoleCells);
  for (int I = 0; I < kConsoleCells; ++I) Order[static_cast<std::size_t>(I)] = I;
  std::shuffle(Order.begin(), Order.end(), Rng);
  for (int I = 0; I < kConsoleCells * 3 / 10; ++I) {
    TCharInfo& C = B[static_cast<std::size_t>(Order[static_cast<std::size_t>(I)])];
    do C = TCharInfo{static_cast<std::uint16_t>(Rng() & 0xFF), static_cast<std::uint16_t>(Rng() & 0xFF)};
    while (C.Char == A[static_cast<std::size_t>(Order[static_cast<std::size_t>(I)])].Char &&
           C.Attributes == A[static_cast<std::size_t>(Order[static_cast<std::size_t>(I)])].Attributes);
  }
  TTermEncoder E(Mode(State));
  Place(E, State);
  E.Encode(A.data());
  std::size_t Bytes = 0;
  bool Flip = true;
  for (auto _ : State) {
    Bytes += E.Encode(Flip ? B.data() : A.data()).size();
    Flip = !Flip;
  }
  Report(State, Bytes);
}

void Unchanged(benchmark::State& State) {
  std::mt19937 Rng(3);
  const TFrame F = RandomFrame(Rng);
  TTermEncoder E(Mode(State));
  E.Encode(F.data());
  std::size_t Bytes = 0;
  for (auto _ : State) Bytes += E.Encode(F.data()).size();
  Report(State, Bytes);
}

}  // namespace

BENCHMARK(FullRedraw)->ArgNames({"truecolor", "doubled"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(ThirtyPercentChanged)->ArgNames({"truecolor", "doubled"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(Unchanged)->ArgName("truecolor")->Arg(0)->Arg(1);
