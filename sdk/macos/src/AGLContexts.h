// Stand-in internals (not a system header): the records behind AGL pixel
// formats and contexts. A record made by a test without aglCreateContext has
// no CGL context and only tracks its drawable and full-screen attachment.
#pragma once

#include <AGL/agl.h>
#include <OpenGL/OpenGL.h>

struct __AGLPixelFormatRec {
    int depth = 0, stencil = 0, auxBuffers = 0, samples = 0;
    bool doubleBuffer = false;
};

struct __AGLContextRec {
    void* glContext = nullptr; // unused; the GL context is the CGL context's
    AGLDrawable drawable = nullptr;
    bool fullScreen = false;
    int fullScreenWidth = 0, fullScreenHeight = 0;
    unsigned updates = 0;     // aglUpdateContext calls
    CGLContextObj cgl = nullptr;
    GLint_AGL bufferName = 0;
};
