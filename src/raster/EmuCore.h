// Span fillers: one routine per distinct combination of draw flags (87), in a
// row-addressed and a mapped variant; member k of both does the same. Chosen
// once per draw call by SelectRowSpan / SelectMapSpan, so the per-pixel loops
// test no flags. Colours and texels are stored pixels; Count is at least 1;
// texture positions (16.16, unsigned, wrapping) must stay inside the texture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/CpuFeatures.h"

// Draw flags, or-ed together.
constexpr std::uint16_t dfDiffuse = 0x001;      // tint the texel by the interpolated colour
constexpr std::uint16_t dfInvert = 0x002;       // texel bytes b become 255 - b, alpha included
constexpr std::uint16_t dfInvertAlpha = 0x004;  // weight by 255 - alpha where alpha weighs
constexpr std::uint16_t dfSrcAlpha = 0x008;     // weight the source term by alpha
constexpr std::uint16_t dfInvSrcAlpha = 0x010;  // weight the destination term by 255 - alpha
constexpr std::uint16_t dfSrcColor = 0x020;     // weight the destination by the source colour
constexpr std::uint16_t dfCopy = 0x040;         // replace the destination; overrides the rest
constexpr std::uint16_t dfAdd = 0x080;          // add a source term
constexpr std::uint16_t dfNoTexture = 0x200;    // the source is the interpolated colour
constexpr std::uint16_t dfLumAlpha = 0x400;     // the source's alpha becomes its luminance

// The tinted alpha blend of fonts and pictures, and the tinted additive glow.
constexpr std::uint16_t kFlagsTintedBlend = dfDiffuse | dfSrcAlpha | dfInvSrcAlpha | dfAdd;
constexpr std::uint16_t kFlagsTintedGlow = dfDiffuse | dfSrcAlpha | dfAdd;

// SrcRow is the texture row; texel k is SrcRow[(U + k * DU) >> 16].
using TRowSpanProc = void (*)(std::uint32_t* Dest, const std::uint32_t* SrcRow, int Count, std::uint32_t U,
                              std::int32_t DU, std::uint32_t ColorLeft, std::uint32_t ColorRight);
// Texel k is the word at byte ((V + k * DV) >> 16) * SrcPitch + ((U + k * DU) >> 16) * 4.
using TMapSpanProc = void (*)(std::uint32_t* Dest, const std::uint32_t* SrcBits, int Count, std::uint32_t U,
                              std::uint32_t V, std::int32_t DU, std::int32_t DV, std::int32_t SrcPitch,
                              std::uint32_t ColorLeft, std::uint32_t ColorRight);

constexpr int kSpanMembers = 87;

// The members in their fixed order: textured groups of 21, 18, 21 and 18
// (plain, inverted, tinted, inverted and tinted), then 9 untextured.
struct TSpanTable {
  std::array<TRowSpanProc, kSpanMembers> Row;
  std::array<TMapSpanProc, kSpanMembers> Map;
};
// One pixel at a time, portable. Where SSE2 is built, SimdSpans does the same
// two pixels at a time, bit for bit.
extern const TSpanTable ScalarSpans;
#if Q9_SIMD_SSE2
extern const TSpanTable SimdSpans;
#endif
// The table the draw calls use: SimdSpans when the CPU has SSE2 (CPUFeatures,
// detected at start-up), else ScalarSpans.
const TSpanTable& ActiveSpans();

// Defined for every 16-bit value; bit 0x100 and bits above 0x400 are ignored.
TRowSpanProc SelectRowSpan(std::uint16_t Flags);
TMapSpanProc SelectMapSpan(std::uint16_t Flags);
