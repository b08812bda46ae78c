/*
 * Defines the globals shared across the show, each starting null or zero.
 */
#include "parts/DemoTypes.h"

TEmuSurface* DisplaySurface = nullptr;
TEmuSurfaces* Surfaces = nullptr;
std::atomic<std::int32_t> DemoClock{0};
std::uint32_t MusicHandle = 0;
