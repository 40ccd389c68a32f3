// CGL renderer information over the stand-ins' fixed renderer answers
// (SystemAnswers.h): one renderer, online on every display.
#include "OpenGL/CGLRenderers.h"

#include "sdk/macos/src/SystemAnswers.h"

// Describes a single fixed renderer through a handle that remembers only the display mask it was
// queried with. CGLQueryRendererInfo allocates the handle, CGLDescribeRenderer reads it together
// with the shared system answers, and CGLDestroyRendererInfo frees it, so each successful query
// needs one destroy.
struct _CGLRendererInfoObject {
    CGOpenGLDisplayMask mask;
};

CGLError CGLQueryRendererInfo(CGOpenGLDisplayMask displayMask, CGLRendererInfoObj* outInfo, GLint_CGL* outCount)
{
    if (!outInfo || !outCount)
        return kCGLBadValue;
    // A zero mask names no display. Both outputs are left untouched on failure.
    if (displayMask == 0)
        return kCGLBadDisplay;
    *outInfo = new _CGLRendererInfoObject{displayMask};
    *outCount = 1;
    return kCGLNoError;
}

CGLError CGLDescribeRenderer(CGLRendererInfoObj info, GLint_CGL rendererIndex, CGLRendererProperty property, GLint_CGL* outValue)
{
    if (!info)
        return kCGLBadRendererInfo;
    // The query reports one renderer, so 0 is the only valid index.
    if (!outValue || rendererIndex != 0)
        return kCGLBadValue;
    const MacStandIn::SystemAnswers& answers = MacStandIn::Answers();
    switch (property) {
    case kCGLRPRendererID: *outValue = answers.rendererID; break;
    case kCGLRPAccelerated: *outValue = answers.rendererAccelerated ? 1 : 0; break;
    case kCGLRPVideoMemory: *outValue = answers.rendererVideoMemory; break;
    case kCGLRPTextureMemory: *outValue = answers.rendererTextureMemory; break;
    // Gives back the mask from the query unchanged.
    case kCGLRPDisplayMask: *outValue = static_cast<GLint_CGL>(info->mask); break;
    case kCGLRPRendererCount: *outValue = 1; break;
    case kCGLRPMaxAuxBuffers:
    case kCGLRPMaxSampleBuffers:
    case kCGLRPMaxSamples: *outValue = 0; break; // the windows' surfaces have neither
    case kCGLRPOffScreen:
    case kCGLRPFullScreen:
    case kCGLRPWindow:
    case kCGLRPOnline:
    case kCGLRPRobust:
    case kCGLRPBackingStore: *outValue = 1; break;
    // An unknown property leaves *outValue as it was.
    default: return kCGLBadProperty;
    }
    return kCGLNoError;
}

CGLError CGLDestroyRendererInfo(CGLRendererInfoObj info)
{
    if (!info)
        return kCGLBadRendererInfo;
    delete info;
    return kCGLNoError;
}
