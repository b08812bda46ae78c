/*
 * Draws one frame in a fixed order: Convert skips black pixels, so cells not cleared first would
 * keep the previous frame's content.
 */
#include "parts/DemoFrame.h"

#include "display/AsciiDraw.h"
#include "display/Consoles.h"
#include "parts/DemoParts.h"
#include "parts/DemoTypes.h"
#include "raster/EmuSurface.h"

void DrawFrame() {
  Console->Clear();
  DisplaySurface->Clear(kOpaqueBlack);
  Parts->Render();
  AsciiDevice->Convert();
}
