// AGL current context, drawables and full-screen attachment as records
// (the GL work itself happens in the Direct3D layer over SDL).
#include "sdk/macos/src/AGLContexts.h"

namespace {

thread_local AGLContext tCurrent = nullptr;

} // namespace

AGLContext aglGetCurrentContext() { return tCurrent; }

GLboolean_AGL aglSetCurrentContext(AGLContext context)
{
    tCurrent = context;
    return 1;
}

AGLDrawable aglGetDrawable(AGLContext context) { return context ? context->drawable : nullptr; }

GLboolean_AGL aglSetDrawable(AGLContext context, AGLDrawable drawable)
{
    if (!context)
        return 0;
    context->drawable = drawable;
    context->fullScreen = false;
    return 1;
}

GLboolean_AGL aglSetFullScreen(AGLContext context, GLint_AGL width, GLint_AGL height, GLint_AGL, GLint_AGL)
{
    if (!context)
        return 0;
    context->drawable = nullptr;
    context->fullScreen = true;
    context->fullScreenWidth = width;
    context->fullScreenHeight = height;
    return 1;
}

GLboolean_AGL aglIsFullScreen(AGLContext context) { return context && context->fullScreen ? 1 : 0; }

GLboolean_AGL aglUpdateContext(AGLContext context)
{
    if (!context)
        return 0;
    ++context->updates;
    return 1;
}
