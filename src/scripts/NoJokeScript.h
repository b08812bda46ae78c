// Ticks 4352 to 5632: a line about text mode scrolls by, then "This",
// "is not a", "joke compo!" appear letter by letter and fade out together.
#pragma once

#include "scripts/ScriptTable.h"

class TNoJokeScript : public TColorPairScript {
public:
  void Setup() override;

  // In at StartTime + 7 x Index; out for every word at the same ticks.
  void ShowWord(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
};
