// The one picture type: FWidth x FHeight stored pixels (0xAARRGGBB) in one
// packed block, pitch 4 x width, rows from the top. Colours handed in are
// interface colours (0xAABBGGRR). Drawing never fails: quads clip to
// ClipRect, GetPixel/ScanLine answer 0/null outside; loading returns false.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "raster/EmuTypeDef.h"

class TStreamEx;

class TEmuSurface {
public:
  // Image sections declaring more pixels than this are refused.
  static constexpr std::int64_t kMaxLoadPixels = std::int64_t{1} << 24;

  TEmuSurface() = default;
  TEmuSurface(const TEmuSurface&) = delete;
  TEmuSurface& operator=(const TEmuSurface&) = delete;
  // A moved-from surface is empty.
  TEmuSurface(TEmuSurface&& Other) noexcept { *this = std::move(Other); }
  TEmuSurface& operator=(TEmuSurface&& Other) noexcept;

  std::uint32_t* Bits() { return FBits.get(); }
  const std::uint32_t* Bits() const { return FBits.get(); }
  std::int32_t Pitch() const { return FPitch; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  const TRect& ClipRect() const { return FClipRect; }
  std::int32_t PatternWidth() const { return FPatternWidth; }
  std::int32_t PatternHeight() const { return FPatternHeight; }

  // Resizes (negative sizes count as 0), resets the clip rectangle to the
  // whole surface and clears to 0; the pattern size stays.
  void SetSize(int Width, int Height);
  void Clear(std::uint32_t Color);
  std::uint32_t GetPixel(int X, int Y) const;
  std::uint32_t* ScanLine(int Y);
  const std::uint32_t* ScanLine(int Y) const;
  void Assign(const TEmuSurface& Source);
  void MakeOpaque();

  // Reads an image section: format byte, pattern width and height, 12 bytes
  // skipped, width W, height H, count N, then H x N rows of W packed pixels.
  // A header cut short throws EStreamReadError (the pattern size may already
  // be set). Returns false, before anything is allocated, for a format above
  // pfUnknown, negative or oversized dimensions, or rows the stream does not
  // hold.
  [[nodiscard]] bool LoadFromStream(TStreamEx& Stream);

  void DrawColorQuad(const TQuad& Quad, const TColor4& Colors, std::uint16_t Flags);
  void DrawTexQuad(const TEmuSurface& Source, const TQuad& Quad, const TColor4& Colors, const TPatternRect& Pattern,
                   std::uint16_t Flags);

  // Bilinear, no clipping: the destination rectangle must lie inside.
  void StretchSmooth(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX, int SrcY,
                     int SrcWidth, int SrcHeight);
  // Nearest sample, clipped to this surface; the scaled source rectangle must
  // lie inside Source. Keyed skips black source pixels; Add adds and skips
  // sums that are black. Both write alpha 0.
  void StretchKeyed(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX, int SrcY,
                    int SrcWidth, int SrcHeight);
  void StretchAdd(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX, int SrcY,
                  int SrcWidth, int SrcHeight);

private:
  template <class TCombine>
  void StretchNearest(const TEmuSurface& Source, int DestX, int DestY, int DestWidth, int DestHeight, int SrcX,
                      int SrcY, int SrcWidth, int SrcHeight, TCombine Combine);

  std::unique_ptr<std::uint32_t[]> FBits;
  std::int32_t FPitch = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TRect FClipRect;
  std::int32_t FPatternWidth = 0;
  std::int32_t FPatternHeight = 0;
};

// An owning list of surfaces (entries may be null).
class TEmuSurfaces {
public:
  TEmuSurfaces() = default;
  ~TEmuSurfaces() { Clear(); }
  TEmuSurfaces(const TEmuSurfaces&) = delete;
  TEmuSurfaces& operator=(const TEmuSurfaces&) = delete;

  void Add(std::unique_ptr<TEmuSurface> Surface) { FItems.push_back(std::move(Surface)); }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TEmuSurface>> FItems;
};
