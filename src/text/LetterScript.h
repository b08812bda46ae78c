// Lettering made of single characters, each moving, scaling and changing
// colour along its own keys (a Catmull-Rom path through neighbouring keys,
// shaped per segment). Keys keep the order they were added in; times are
// part-relative demo ticks; colours are interface colours (0xAABBGGRR).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/Vectors2.h"

class TEmuSurface;
class TLetterScript;

// How the segment from a key to the next one runs; other values act as imLinear.
enum TInterpolationMode : std::uint8_t { imHold, imLinear, imEaseIn, imEaseOut, imEaseInOut };

struct TLetterKey {
  TPoint Pos;  // centre of the character
  std::uint32_t TopColor = 0;
  std::uint32_t BottomColor = 0;
  double Scale = 1.0;
  std::int32_t Time = 0;
  std::uint8_t Mode = imHold;
};

class TLetterObject {
public:
  static constexpr const char* kUndefinedText = "[undefined text]";

  explicit TLetterObject(TLetterScript* Owner) : FOwner(Owner) {}

  // The stored time is Time plus the offset in force now.
  int AddKey(std::int32_t Time, TPoint Pos, std::uint32_t Color, double Scale, std::uint8_t Mode);
  int AddKey(std::int32_t Time, TPoint Pos, std::uint32_t TopColor, std::uint32_t BottomColor, double Scale,
             std::uint8_t Mode);
  void SetTimeOffset(std::int32_t Offset) { FTimeOffset = Offset; }
  void ClearKeys() { FKeys.clear(); }

  // The nearest key at or before Time, else the nearest key; null without keys.
  const TLetterKey* FindKeyBefore(std::int32_t Time) const;
  // The nearest key after Time, else the nearest key; null without keys.
  const TLetterKey* FindKeyAfter(std::int32_t Time) const;
  // False (State untouched) when the letter has no keys.
  bool Evaluate(std::int32_t Time, TLetterKey& State) const;

  const std::vector<TLetterKey>& Keys() const { return FKeys; }
  TLetterScript* Owner() const { return FOwner; }
  std::int32_t TimeOffset() const { return FTimeOffset; }
  std::int32_t FontIndex() const { return FFontIndex; }
  void SetFontIndex(std::int32_t Value) { FFontIndex = Value; }
  const std::string& Text() const { return FText; }
  void SetText(std::string Value) { FText = std::move(Value); }

private:
  std::vector<TLetterKey> FKeys;
  TLetterScript* FOwner;
  std::int32_t FTimeOffset = 0;
  std::int32_t FFontIndex = 0;
  std::string FText = kUndefinedText;
};

// Gives a new letter its keys: (UserValue, StartTime, Index, centre, letter).
using TLetterEvent = std::function<void(std::int32_t UserValue, std::int32_t StartTime, std::int32_t Index,
                                        const TPoint& Pos, TLetterObject& Letter)>;

class TLetterScript {
public:
  // The font drawn with a black shadow one pixel right and down.
  static constexpr int kShadowFont = 0;
  static constexpr std::uint32_t kAlphaMask = 0xFF000000u;

  int AddLetter();
  TLetterObject* NewLetter();
  void Clear() { FLetters.clear(); }
  int Count() const { return static_cast<int>(FLetters.size()); }
  const TLetterObject& Letters(int Index) const { return *FLetters[static_cast<std::size_t>(Index)]; }

  // Draws every letter, in the order added, at the part-relative Time.
  void Render(TEmuSurface& Dest, std::int32_t Time) const;
  // One letter in a given state, centred on its position; font 0 with a
  // shadow. Nothing for a font index without a font or a state whose two
  // colours are both fully transparent.
  static void DrawLetter(TEmuSurface& Dest, const TLetterObject& Letter, const TLetterKey& State);
  // Lays Text out with font FontIndex from (X, Y), its first cell's top left,
  // and makes one letter per character. Leaves Scale and Interleave set on
  // the font (fonts are shared). A font index without a font adds nothing.
  void AddText(const std::string& Text, int FontIndex, int X, int Y, int Interleave, double Scale,
               std::int32_t UserValue, std::int32_t StartTime, const TLetterEvent& Callback);

private:
  std::vector<std::unique_ptr<TLetterObject>> FLetters;
};
