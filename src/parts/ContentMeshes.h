// The meshes the parts draw, by name: an index is the mesh's position in the
// load order of its archive key, and so its index in FluxMeshes.
#pragma once

#include <array>

enum class TMeshIndex : int {
  Sphere,
  Hedra,
  LetterQ,
  LetterU,
  LetterI,
  LetterL,
  Letter9,
  Chamfer,
  Torus,
  Knot,
  LightKnot,
  MediumKnot,
  Ring,
  Chain,
  SmallPinion,
  LargePinion,
  Count
};

constexpr int kMeshCount = static_cast<int>(TMeshIndex::Count);
// The archive keys in load order, one for each index.
extern const std::array<const char*, kMeshCount> MeshNames;
