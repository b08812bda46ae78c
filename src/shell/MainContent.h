// The archive keys of the meshes in load order: a key's position is its
// mesh's index in FluxMeshes, by which the parts address it.
#pragma once

#include <array>

constexpr int kMeshCount = 16;
extern const std::array<const char*, kMeshCount> MeshNames;
