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

constexpr int kSpan = 160;

std::vector<std::uint32_t> RandomPixels(int Count, unsigned Seed) {
  std::mt19937 rng(Seed);
  std::vector<std::uint32_t> v(static_cast<std::size_t>(Count));
  for (auto& p : v) p = static_cast<std::uint32_t>(rng());
  return v;
}

void RowSpan(benchmark::State& State) {
  const auto flags = static_cast<std::uint16_t>(State.range(0));
  // One tint along the row (the common case) or a ramp.
  const std::uint32_t right = State.range(1) ? 0x40FF2010u : 0xFF80C0E0u;
  const TRowSpanProc span = SelectRowSpan(flags);
  const std::vector<std::uint32_t> tex = RandomPixels(256, 1);
  std::vector<std::uint32_t> dest = RandomPixels(kSpan, 2);
  for (auto _ : State) {
    span(dest.data(), tex.data(), kSpan, 0x8000, 0x13333, 0xFF80C0E0u, right);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kSpan);
}
BENCHMARK(RowSpan)
    ->ArgNames({"flags", "ramp"})
    ->ArgsProduct({{kFlagsTintedBlend, kFlagsTintedGlow, dfNoTexture | dfCopy, dfNoTexture | dfDiffuse | dfSrcColor},
                   {0, 1}});

void MapSpan(benchmark::State& State) {
  const TMapSpanProc span = SelectMapSpan(kFlagsTintedBlend);
  const std::vector<std::uint32_t> tex = RandomPixels(256 * 256, 1);
  std::vector<std::uint32_t> dest = RandomPixels(kSpan, 2);
  for (auto _ : State) {
    span(dest.data(), tex.data(), kSpan, 0x8000, 0x40000, 0x13333, 0x9999, 256 * 4, 0xFF80C0E0u, 0x40FF2010u);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * kSpan);
}
BENCHMARK(MapSpan);

void LoadSheet(TEmuSurface& Sheet, int Width, int Height, int Pattern) {
  TMemoryStreamEx s;
  const std::uint8_t format = pfA8R8G8B8;
  s.Write(&format, 1);
  WriteInt32(s, Pattern);
  WriteInt32(s, Pattern);
  const std::uint8_t skipped[12] = {};
  s.Write(skipped, sizeof skipped);
  WriteInt32(s, Width);
  WriteInt32(s, Height);
  WriteInt32(s, 1);
  const std::vector<std::uint32_t> px = RandomPixels(Width * Height, 3);
  s.Write(px.data(), px.size() * 4);
  s.Rewind();
  if (!Sheet.LoadFromStream(s)) std::abort();
}

void FullSurfaceQuad(benchmark::State& State) {
  const bool rotated = State.range(0) != 0;
  // Four corner colours, or one (pictures and fades).
  const TColor4 colors =
      State.range(1) ? Color4(0xFFFFFFFFu, 0xFF8080FFu, 0xFF80FF80u, 0xFFFF8080u) : Color4(0xFFFFFFFFu);
  TEmuSurface canvas, tex;
  canvas.SetSize(160, 100);
  LoadSheet(tex, 160, 100, 0);
  const TQuad rect = RectQuad(0, 0, 160, 100);
  const TQuad quad = rotated ? TQuad{{rect.Corners[1], rect.Corners[2], rect.Corners[3], rect.Corners[0]}} : rect;
  for (auto _ : State) {
    canvas.DrawTexQuad(tex, quad, colors, FullPattern, kFlagsTintedBlend);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 160 * 100);
}
BENCHMARK(FullSurfaceQuad)->ArgNames({"general", "ramp"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

void GlyphQuads(benchmark::State& State) {
  TEmuSurface display, sheet;
  display.SetSize(80, 50);
  LoadSheet(sheet, 256, 256, 16);
  std::mt19937 rng(4);
  std::vector<TQuad> quads;
  for (int i = 0; i < 100; ++i)
    quads.push_back(RectQuad(static_cast<int>(rng() % 90) - 8, static_cast<int>(rng() % 60) - 8, 16, 16));
  for (auto _ : State) {
    for (int i = 0; i < 100; ++i)
      display.DrawTexQuad(sheet, quads[i], Color4(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF4080C0u, 0xFF4080C0u), PatternRect(i),
                          kFlagsTintedBlend);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 100);
}
BENCHMARK(GlyphQuads)->Unit(benchmark::kMicrosecond);

// Every 3D part shrinks its canvas and keys the result onto the display.
void ShrinkAndKey(benchmark::State& State) {
  TEmuSurface canvas, small, display;
  LoadSheet(canvas, 160, 100, 0);
  small.SetSize(80, 50);
  display.SetSize(80, 50);
  for (auto _ : State) {
    small.StretchSmooth(canvas, 0, 0, 80, 50, 0, 0, 160, 100);
    display.StretchKeyed(small, 0, 0, 80, 50, 0, 0, 80, 50);
    benchmark::ClobberMemory();
  }
  State.SetItemsProcessed(State.iterations() * 80 * 50);
}
BENCHMARK(ShrinkAndKey)->Unit(benchmark::kMicrosecond);

}  // namespace
