// CGL renderer information: one accelerated renderer (llvmpipe under Mesa)
// drives every display, with the fixed ids and memory sizes of the stand-ins.
#pragma once

#include "CoreServices/MacTypes.h"

typedef struct _CGLRendererInfoObject* CGLRendererInfoObj;
typedef int32_t GLint_CGL;
typedef uint32_t CGOpenGLDisplayMask;

enum CGLRendererProperty {
    kCGLRPOffScreen = 53,
    kCGLRPFullScreen = 54,
    kCGLRPRendererID = 70,
    kCGLRPAccelerated = 73,
    kCGLRPRobust = 75,
    kCGLRPBackingStore = 76,
    kCGLRPWindow = 80,
    kCGLRPDisplayMask = 84,
    kCGLRPMaxAuxBuffers = 107,
    kCGLRPMaxSampleBuffers = 108,
    kCGLRPMaxSamples = 109,
    kCGLRPVideoMemory = 120,
    kCGLRPTextureMemory = 121,
    kCGLRPRendererCount = 128,
    kCGLRPOnline = 129,
};

enum CGLError {
    kCGLNoError = 0,
    kCGLBadProperty = 10004,
    kCGLBadDisplay = 10008,
    kCGLBadRendererInfo = 10009,
    kCGLBadValue = 10015,
};

CGLError CGLQueryRendererInfo(CGOpenGLDisplayMask displayMask, CGLRendererInfoObj* outInfo, GLint_CGL* outCount);
CGLError CGLDescribeRenderer(CGLRendererInfoObj info, GLint_CGL rendererIndex, CGLRendererProperty property, GLint_CGL* outValue);
CGLError CGLDestroyRendererInfo(CGLRendererInfoObj info);
