// The part of the loading that the pictures need after the tables.
#pragma once

#include <string>

class TDemoMain;

// The fonts, then the meshes in MeshNames order, stopping at the first
// failure. FailedKey names a mesh that did not load; it stays empty when the
// fonts failed, which is said only of a font refused for its size.
[[nodiscard]] bool LoadFontsAndMeshes(TDemoMain& Main, std::string& FailedKey);
