// The credits (ticks 5632 to 7936): "Demo Credits" assembles, names zoom in
// from both sides and leave, two reminder lines scroll past. Every letter
// starts with an invisible key at tick 0, so it stays hidden until its entry.
#pragma once

#include "scripts/ScriptTable.h"

class TCreditsScript : public TColorPairScript {
public:
  void Setup() override;

  // UserValue is the scroll's duration; base StartTime.
  void Scroll(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  // Base StartTime + 50 - 7 x Index: the word assembles from its end.
  void DropIn(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  // Base StartTime + 7 x Index.
  void RiseIn(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P, TLetterObject& L);
  // Base StartTime + 50 - 5 x Index: assembles from its end.
  void ZoomFromLeft(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                    TLetterObject& L);
  // Base StartTime + 5 x Index.
  void ZoomFromRight(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index, const TPoint& P,
                     TLetterObject& L);

private:
  // Entry from an offset (colours swapped, at a scale), rest, exit to another offset.
  struct TEntry {
    int InX, InY;
    double InScale;
    int RestEnd;
    int OutX, OutY;
    double OutScale;
  };
  void Enter(TLetterObject& L, std::int32_t Base, const TPoint& P, const TEntry& E) const;
};
