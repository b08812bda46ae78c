// Span fillers and quads at the sizes the show draws: 160-pixel rows, the
// 160 x 100 canvas, glyph quads from a 16 x 16 sheet.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "archive/StreamEx.h"
#include "raster/EmuCore.h"
#include "raster/EmuSurface.h"
#include "raster/KestrixDef.h"

namespace {

// Each benchmark prepares its surfaces and pixels first and times only the drawing, from single
// rows through whole quads to the two-step shrink and key. Pixels come from generators with fixed
// seeds, so every run draws the same data. The destination is not reset between iterations: each
// pass draws over the result of the last. Rates count pixels, except for the glyphs, where they
// count quads.
constexpr int kSpan = 160;

std::vector<std::uint32_t> RandomPixels(int Count, unsigned Seed) {
  std::mt19937 Rng(Seed);
  std::vector<std::uint32_t> V(static_cast<std::size_t>(Count));
  for (auto& P : V) P = static_cast<std::uint32_t>(Rng());
  return V;
}

void RowSpan(benchmark::State& State) {
  const auto Flags = static_cast<std::uint16_t>(State.range(0));
  // One tint along the row (the common case) or a ramp.
  const std::uint32_t Right = State.range(1) ? 0x40FF2010u : 0xFF80C0E0u;
  const TRowSpanProc Span = SelectRowSpan(Flags);
  const std::vector<std::uint32_t> Tex = RandomPixels(256, 1);
  std::vector<std::uint32_t> Dest = RandomPixels(kSpan, 2);
  for (auto _ : State) {
    Span(Dest.data(), Tex.data(), kSpan, 0x8000, 0x13333, 0xFF80C0E0u, Right);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kSpan);
}
BENCHMARK(RowSpan)
    ->ArgNames({"flags", "ramp"})
    ->ArgsProduct({{kFlagsTintedBlend, kFlagsTintedGlow, dfNoTexture | dfCopy, dfNoTexture | dfDiffuse | dfSrcColor},
                   {0, 1}});

void MapSpan(benchmark::State& State) {
  const TMapSpanProc Span = SelectMapSpan(kFlagsTintedBlend);
  const std::vector<std::uint32_t> Tex = RandomPixels(256 * 256, 1);
  std::vector<std::uint32_t> Dest = RandomPixels(kSpan, 2);
  for (auto _ : State) {
    Span(Dest.data(), Tex.data(), kSpan, 0x8000, 0x40000, 0x13333, 0x9999, 256 * 4, 0xFF80C0E0u, 0x40FF2010u);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kSpan);
}
BENCHMARK(MapSpan);

void LoadSheet(TEmuSurface& Sheet, int Width, int Height, int Pattern) {
  TMemoryStreamEx S;
  const std::uint8_t Format = pfA8R8G8B8;
  S.Write(&Format, 1);
  WriteInt32(S, Pattern);
  WriteInt32(S, Pattern);
  const std::uint8_t Skipped[12] = {};
  S.Write(Skipped, sizeof Skipped);
  WriteInt32(S, Width);
  WriteInt32(S, Height);
  WriteInt32(S, 1);
  const std::vector<std::uint32_t> Px = RandomPixels(Width * Height, 3);
  S.Write(Px.data(), Px.size() * 4);
  S.Rewind();
  if (!Sheet.LoadFromStream(S)) std::abort();
}

void FullSurfaceQuad(benchmark::State& State) {
  const bool Rotated = State.range(0) != 0;
  // Four corner colours, or one (pictures and fades).
  const TColor4 Colors =
      State.range(1) ? Color4(0xFFFFFFFFu, 0xFF8080FFu, 0xFF80FF80u, 0xFFFF8080u) : Color4(0xFFFFFFFFu);
  TEmuSurface Canvas, Tex;
  Canvas.SetSize(160, 100);
  LoadSheet(Tex, 160, 100, 0);
  const TQuad Rect = RectQuad(0, 0, 160, 100);
  const TQuad Quad = Rotated ? TQuad{{Rect.Corners[1], Rect.Corners[2], Rect.Corners[3], Rect.Corners[0]}} : Rect;
  for (auto _ : State) {
    Canvas.DrawTexQuad(Tex, Quad, Colors, FullPattern, kFlagsTintedBlend);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 160 * 100);
}
BENCHMARK(FullSurfaceQuad)->ArgNames({"general", "ramp"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void GlyphQuads(benchmark::State& State) {
  TEmuSurface Display, Sheet;
  Display.SetSize(80, 50);
  LoadSheet(Sheet, 256, 256, 16);
  std::mt19937 Rng(4);
  std::vector<TQuad> Quads;
  for (int I = 0; I < 100; ++I)
    Quads.push_back(RectQuad(static_cast<int>(Rng() % 90) - 8, static_cast<int>(Rng() % 60) - 8, 16, 16));
  for (auto _ : State) {
    for (int I = 0; I < 100; ++I)
      Display.DrawTexQuad(Sheet, Quads[I], Color4(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF4080C0u, 0xFF4080C0u), PatternRect(I),
                          kFlagsTintedBlend);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(GlyphQuads)->Unit(benchmark::kMicrosecond);

// Every 3D part shrinks its canvas and keys the result onto the display.
void ShrinkAndKey(benchmark::State& State) {
  TEmuSurface Canvas, Small, Display;
  LoadSheet(Canvas, 160, 100, 0);
  Small.SetSize(80, 50);
  Display.SetSize(80, 50);
  for (auto _ : State) {
    Small.StretchSmooth(Canvas, 0, 0, 80, 50, 0, 0, 160, 100);
    Display.StretchKeyed(Small, 0, 0, 80, 50, 0, 0, 80, 50);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 80 * 50);
}
BENCHMARK(ShrinkAndKey)->Unit(benchmark::kMicrosecond);

}  // namespace
