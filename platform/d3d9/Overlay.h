// The frame-rate text drawn over the frame with the context's bitmap font.
#pragma once

#include <AGL/agl.h>

namespace QEL {

// Text at (x, y) pixels from the upper left corner of the current AGL
// context's drawable, white; false without a context or a font.
bool DrawOverlayText(int x, int y, const char* text);
bool ShowFPS(); // QELShowFPS, read once
void ForgetOverlayFont(AGLContext context); // the context is going away: its font lists with it

} // namespace QEL
