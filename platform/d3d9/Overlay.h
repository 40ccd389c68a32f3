// Plain 2D drawing over the frame: a GL state for overlays and blits that
// bypasses the device's state cache (the attribute stack restores it), and
// the frame-rate text drawn with the context's bitmap font.
#pragma once

#include <AGL/agl.h>

namespace QEL {

struct GLProgramSupport {
    int textureUnits = 8;
    bool arbVertexProgram = false, arbFragmentProgram = false, glsl = false;
};

struct QELOverlayGLState {
    int activeUnit = 0;
    unsigned program = 0;
    int width = 0, height = 0;
    bool resetUnit0 = false, pushMatrices = false, pixelProjection = false;
    GLProgramSupport support;
};

// What the current context offers, read on first use.
GLProgramSupport GetGLProgramSupport();
QELOverlayGLState* BeginOverlayGLState(int width, int height, bool resetUnit0, bool pushMatrices, bool pixelProjection,
                                       const GLProgramSupport& support);
void EndOverlayGLState(QELOverlayGLState* state); // restores and frees

// Text at (x, y) pixels from the upper left corner of the current AGL
// context's drawable, white; false without a context or a font.
bool DrawOverlayText(int x, int y, const char* text);
bool ShowFPS(); // QELShowFPS, read once
void ForgetOverlayFont(AGLContext context); // the context is going away: its font lists with it

} // namespace QEL
