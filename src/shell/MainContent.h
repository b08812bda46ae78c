// The archive keys of the meshes in load order (a key's position is its
// mesh's index in FluxMeshes, by which the parts address it), and the part of
// the loading that the pictures need after the tables.
#pragma once

#include <array>
#include <string>

class TDemoMain;

constexpr int kMeshCount = 16;
extern const std::array<const char*, kMeshCount> MeshNames;

// The fonts, then the meshes in MeshNames order, stopping at the first
// failure. FailedKey names a mesh that did not load; it stays empty when the
// fonts failed, which is said only of a font refused for its size.
[[nodiscard]] bool LoadFontsAndMeshes(TDemoMain& Main, std::string& FailedKey);
