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
    for (const auto& Record : BuildFontRecords()) {
      TMemoryStreamEx S;
      S.Write(Record.second.data(), Record.second.size());
      S.Rewind();
      if (!FontList.Add()->LoadFromStream(S)) throw std::runtime_error("font did not load");
    }
    Script->Setup();
    Dest.SetSize(80, 50);
    for (int I = 0; I < Script->Script.Count(); ++I) {
      const TLetterObject& L = Script->Script.Letters(I);
      TLetterKey Best = L.Keys().front();
      for (const TLetterKey& K : L.Keys())
        if ((K.TopColor >> 24) > (Best.TopColor >> 24)) Best = K;
      Shown.push_back(Best);
    }
  }
  ~TCreditsFrame() { Fonts = nullptr; }
};

void BM_CreditsEveryLetter(benchmark::State& State) {
  TCreditsFrame F;
  TLetterKey LetterState;
  std::int32_t T = 0;
  for (auto _ : State) {
    F.Dest.Clear(0xFF000000);
    for (int I = 0; I < F.Script->Script.Count(); ++I) {
      const TLetterObject& L = F.Script->Script.Letters(I);
      benchmark::DoNotOptimize(L.Evaluate(T, LetterState));
      TLetterScript::DrawLetter(F.Dest, L, F.Shown[static_cast<std::size_t>(I)]);
    }
    T = (T + 7) % 2304;
    benchmark::ClobberMemory();
  }
  State.counters["letters"] = F.Script->Script.Count();
}
BENCHMARK(BM_CreditsEveryLetter);

// The script as the show draws it, at a moment with zooming names.
void BM_CreditsRenderZoom(benchmark::State& State) {
  TCreditsFrame F;
  for (auto _ : State) {
    F.Dest.Clear(0xFF000000);
    F.Script->Script.Render(F.Dest, 205);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CreditsRenderZoom);

}  // namespace
