// The sixteen mesh records of the content archive, generated from code (and,
// for the letters, one outline font), in the order the demo loads them.
// Deterministic: the same font gives the same bytes.
#pragma once

#include "MeshBuilder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace meshes {

// Where the letter outlines come from (Debian's fonts-dejavu-core).
inline constexpr const char* kLetterFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct TNamedMesh {
  std::string Key;
  TMeshBuilder Mesh;
};

// Throws std::runtime_error when the letter font cannot be read.
std::vector<TNamedMesh> BuildMeshes(const std::string& FontFile = kLetterFont);

}  // namespace meshes

// Archive key and record bytes of every mesh, in load order.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> BuildMeshRecords();
