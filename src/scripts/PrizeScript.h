// The prizes (ticks 2048 to 4352): "Prize" and "Info" show and drop away,
// then ten prize lines and a closing note scroll past in two-colour pairs.
#pragma once

#include "scripts/ScriptTable.h"

class TPrizeScript : public TColorPairScript {
public:
  void Setup() override;

  // Base StartTime + 10 x Index.
  void ShowWord(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
};
