// GL state saved around the device's own plain GL drawing (the frame-rate
// text, textured-quad and pixel copies between surfaces), which bypasses the
// device's state cache: the save pushes every attribute group and switches
// off what would get in the way, the restore puts it all back.
#pragma once

#include <cstdint>

namespace QEL {

// What the drawing needs besides a plain GL state.
struct GLDrawSetup {
    int32_t width = 0, height = 0; // pixels
    bool resetTextureUnit0 = false; // unit 0 modulates, generates no coordinates and has an identity texture matrix
    bool identityMatrices = false;  // identity model-view and projection
    bool pixelProjection = false;   // pixels from the top left onto a viewport of width x height (implies the identities)
};

// What the current context offers, probed once per process.
struct GLDrawCaps {
    int32_t textureUnits = 8;
    bool vertexPrograms = false, fragmentPrograms = false, glsl = false;
    bool clipControl = false;
};

struct GLStateSave {
    GLStateSave(const GLDrawSetup& drawSetup, const GLDrawCaps& drawCaps) : setup(drawSetup), caps(drawCaps) {}

    uint32_t activeTexture = 0; // GL_TEXTURE0 + the unit active at the save
    unsigned program = 0;       // the GLSL program current at the save, 0: none
    unsigned clipDepthMode = 0; // the depth mode of an upper-left window origin the drawing set aside, 0: none
    GLDrawSetup setup;
    GLDrawCaps caps;
};

const GLDrawCaps& GetGLDrawCaps(); // the context must be current on the first call
GLStateSave* SaveGLState(const GLDrawSetup& setup);
void RestoreGLState(GLStateSave* save); // restores what the save changed and deletes the record; null does nothing

// Called right after the device creates its GL context and right before it
// tears it down: a place to hang per-context work; it does nothing.
void GLContextHook();

} // namespace QEL
