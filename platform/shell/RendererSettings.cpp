#include "platform/shell/RendererSettings.h"

#include "platform/shell/Preferences.h"

#include <OpenGL/CGLRenderers.h>

namespace QEL {

SInt32 gRendererAuxBufferCount = 1;
bool gRendererHardwareOnly = true;

namespace {

bool gSurfaceMode2 = false;
bool gSurfaceMode3 = false;
int gTextureStorageMode = 0;
bool gGenerateGLSL = true;
bool gGenerateGLSLLoaded = false;

// Index of the display's first accelerated renderer in info, or -1.
GLint_CGL FirstAccelerated(CGLRendererInfoObj info, GLint_CGL count)
{
    for (GLint_CGL i = 0; i < count; ++i) {
        GLint_CGL accelerated = 0;
        if (CGLDescribeRenderer(info, i, kCGLRPAccelerated, &accelerated) == kCGLNoError && accelerated)
            return i;
    }
    return -1;
}

template <typename Use>
bool WithAcceleratedRenderer(CGDirectDisplayID display, Use use)
{
    if (display == 0)
        display = CGMainDisplayID();
    CGLRendererInfoObj info = nullptr;
    GLint_CGL count = 0;
    if (CGLQueryRendererInfo(CGDisplayIDToOpenGLDisplayMask(display), &info, &count) != kCGLNoError)
        return false;
    const GLint_CGL index = FirstAccelerated(info, count);
    const bool found = index >= 0 && use(info, index);
    CGLDestroyRendererInfo(info);
    return found;
}

} // namespace

int SetSurfaceMode(int mode)
{
    const int previous = GetSurfaceMode();
    switch (mode) {
    case 1: gSurfaceMode2 = gSurfaceMode3 = false; break;
    case 2: gSurfaceMode2 = true; break;
    case 3: gSurfaceMode3 = true; break;
    default: break;
    }
    return previous;
}

int GetSurfaceMode() { return gSurfaceMode3 ? 3 : gSurfaceMode2 ? 2 : 1; }
bool IsSurfaceMode2() { return gSurfaceMode2; }
bool IsSurfaceMode3() { return gSurfaceMode3; }

int SetTextureStorageMode(int mode)
{
    const int previous = gTextureStorageMode;
    gTextureStorageMode = mode;
    return previous;
}

int GetTextureStorageMode() { return gTextureStorageMode; }

bool SetGenerateGLSLDefault(bool flag)
{
    if (!gGenerateGLSLLoaded) {
        gGenerateGLSLLoaded = true;
        gGenerateGLSL = GetPrefBool(CFSTR("QELGenerateGLSL"), gGenerateGLSL);
    }
    const bool previous = gGenerateGLSL;
    gGenerateGLSL = flag;
    return previous;
}

bool GetGenerateGLSL() { return gGenerateGLSL; }

bool IsGLSLEnabled()
{
    if (!gGenerateGLSLLoaded) {
        gGenerateGLSLLoaded = true;
        gGenerateGLSL = GetPrefBool(CFSTR("QELGenerateGLSL"), gGenerateGLSL);
    }
    return gGenerateGLSL;
}

UInt32 GetRendererID(CGDirectDisplayID display)
{
    UInt32 id = 0;
    WithAcceleratedRenderer(display, [&](CGLRendererInfoObj info, GLint_CGL index) {
        GLint_CGL value = 0;
        if (CGLDescribeRenderer(info, index, kCGLRPRendererID, &value) != kCGLNoError)
            return false;
        id = static_cast<UInt32>(value) & 0x00FE7F00u;
        return true;
    });
    return id;
}

bool GetRendererVideoMemory(CGDirectDisplayID display, SInt32* textureMemory, SInt32* videoMemory)
{
    GLint_CGL texture = 0, video = 0;
    const bool found = WithAcceleratedRenderer(display, [&](CGLRendererInfoObj info, GLint_CGL index) {
        return CGLDescribeRenderer(info, index, kCGLRPTextureMemory, &texture) == kCGLNoError &&
               CGLDescribeRenderer(info, index, kCGLRPVideoMemory, &video) == kCGLNoError;
    });
    if (textureMemory)
        *textureMemory = found ? texture : 0;
    if (videoMemory)
        *videoMemory = found ? video : 0;
    return found;
}

} // namespace QEL
