// The one frame of the show: what the program, the capture tool, soak and the
// benchmarks each draw. Needs the globals alive (shell/Globals.h).
#pragma once

// Blanks the console cells and the display surface, lets every part whose
// window holds DemoClock draw, then converts the surface into the cells.
// Showing the cells is the caller's.
void DrawFrame();
