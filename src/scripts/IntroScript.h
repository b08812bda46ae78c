// The opening lettering (ticks 0 to 2048): the title words slide in and out,
// the title sentence and the web line scroll past, the two dates come and go.
#pragma once

#include "scripts/ScriptTable.h"

class TIntroScript : public TDemoScript {
public:
  void Setup() override;

  // Motions: base is StartTime + 10 x Index for the slides, StartTime for Scroll.
  void FromAbove(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  void FromBelow(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  void FromRight(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  void FromLeft(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  void Scroll(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
};
