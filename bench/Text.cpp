// The busiest text frame: every letter of the credits script evaluated and
// drawn onto the display-sized surface, as the real fonts lay it out.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "FontRecords.h"
#include "archive/StreamEx.h"
#include "raster/EmuSurface.h"
#include "scripts/CreditsScript.h"
#include "text/EmuFonts.h"

namespace {

struct TCreditsFrame {
  TEmuFonts FontList;
  std::unique_ptr<TCreditsScript> Script = std::make_unique<TCreditsScript>();
  TEmuSurface Dest;
  // Per letter, the key it is brightest at: drawn whatever the frame's time.
  std::vector<TLetterKey> Shown;

  TCreditsFrame() {
    Fonts = &FontList;
    for (const auto& record : BuildFontRecords()) {
      TMemoryStreamEx s;
      s.Write(record.second.data(), record.second.size());
      s.Rewind();
      if (!FontList.Add()->LoadFromStream(s)) throw std::runtime_error("font did not load");
    }
    Script->Setup();
    Dest.SetSize(80, 50);
    for (int i = 0; i < Script->Script.Count(); ++i) {
      const TLetterObject& l = Script->Script.Letters(i);
      TLetterKey best = l.Keys().front();
      for (const TLetterKey& k : l.Keys())
        if ((k.TopColor >> 24) > (best.TopColor >> 24)) best = k;
      Shown.push_back(best);
    }
  }
  ~TCreditsFrame() { Fonts = nullptr; }
};

void BM_CreditsEveryLetter(benchmark::State& State) {
  TCreditsFrame f;
  TLetterKey state;
  std::int32_t t = 0;
  for (auto _ : State) {
    f.Dest.Clear(0xFF000000);
    for (int i = 0; i < f.Script->Script.Count(); ++i) {
      const TLetterObject& l = f.Script->Script.Letters(i);
      benchmark::DoNotOptimize(l.Evaluate(t, state));
      TLetterScript::DrawLetter(f.Dest, l, f.Shown[static_cast<std::size_t>(i)]);
    }
    t = (t + 7) % 2304;
    benchmark::ClobberMemory();
  }
  State.counters["letters"] = f.Script->Script.Count();
}
BENCHMARK(BM_CreditsEveryLetter);

// The script as the show draws it, at a moment with zooming names.
void BM_CreditsRenderZoom(benchmark::State& State) {
  TCreditsFrame f;
  for (auto _ : State) {
    f.Dest.Clear(0xFF000000);
    f.Script->Script.Render(f.Dest, 205);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CreditsRenderZoom);

}  // namespace
