// Coloured point lights with a finite range and per-vertex shading. Colours
// are stored pixels (0xAARRGGBB); the colour operations treat all four bytes
// alike, products shifted right by 8, sums saturated at 255.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/Vectors4.h"

struct TFluxLight {
  TVector4 Position;  // world space; W unused
  double Ambient = 0.0;  // added to the diffuse factor before it is capped at 1
  float Range = 0.0f;  // nothing at this distance or beyond; the outer half fades
  std::uint32_t Color = 0;  // multiplied by the vertex colour
  std::uint32_t HighlightColor = 0;  // added as it is
};

class TFluxLights {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FLights.size()); }
  // No range check: callers stay below Count.
  TFluxLight* Items(std::int32_t Index) { return &FLights[static_cast<std::size_t>(Index)]; }
  const TFluxLight* Items(std::int32_t Index) const { return &FLights[static_cast<std::size_t>(Index)]; }
  std::int32_t Add(const TFluxLight& Light);

private:
  std::vector<TFluxLight> FLights;
};

// Per byte: (A * B) >> 8.
std::uint32_t ModulateColor(std::uint32_t A, std::uint32_t B);
// Per byte: min(255, Dest + ((Src * (Intensity & 0xFF)) >> 8)).
std::uint32_t AddScaledColor(std::uint32_t Dest, std::uint32_t Src, std::int32_t Intensity);

// The lit colour of one vertex of material colour Base: every light in list
// order adds its diffuse part (Base times its colour, by the angle to the
// normal and the distance) and its highlight. A light that is out of range,
// sits exactly on the vertex, or meets a zero normal adds nothing.
std::uint32_t ShadeVertex(const TFluxLights& Lights, const TVector4& Position, const TVector4& Normal,
                          std::uint32_t Base);
