// The closing words (ticks 7936 to 8960): two sentences fade in word by word
// and out all at once, five words flash one after another, and "Good?"
// grows eightfold as it rises and fades.
#pragma once

#include "scripts/ScriptTable.h"

class TEpilogueScript : public TColorPairScript {
public:
  void Setup() override;

  // In from StartTime + Index; out for every letter at one moment.
  void FadeFirst(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  void FadeSecond(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                  TLetterObject& L);
  // In and out from StartTime + Index.
  void Flash(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  // In from StartTime + Index; grows from StartTime + 4 x Index + 100.
  void FinalZoom(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);

private:
  void FadeIn(TLetterObject& L, std::int32_t Base, const TPoint& P) const;
  void FadeOutAt(TLetterObject& L, std::int32_t Base, const TPoint& P) const;
};
