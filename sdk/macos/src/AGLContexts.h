// Stand-in internals (not a system header): the record behind an AGLContext,
// which the Direct3D layer's context creation fills in.
#pragma once

#include <AGL/agl.h>

struct __AGLContextRec {
    void* glContext = nullptr; // SDL_GLContext
    AGLDrawable drawable = nullptr;
    bool fullScreen = false;
    int fullScreenWidth = 0, fullScreenHeight = 0;
    unsigned updates = 0;     // aglUpdateContext calls
};
