// CGL pixel formats, contexts, parameters, engines and global options over
// SDL's OpenGL contexts (EGL on llvmpipe under the off-screen driver). A
// context is made on a hidden 1 x 1 window of its own and draws there until
// AGL attaches it to a window or a display (<AGL/agl.h>).
#pragma once

#include <OpenGL/CGLRenderers.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _CGLContextObject* CGLContextObj;
typedef struct _CGLPixelFormatObject* CGLPixelFormatObj;

enum CGLPixelFormatAttribute {
    kCGLPFAAllRenderers = 1,
    kCGLPFADoubleBuffer = 5,
    kCGLPFAAuxBuffers = 7,
    kCGLPFAColorSize = 8,
    kCGLPFAAlphaSize = 11,
    kCGLPFADepthSize = 12,
    kCGLPFAStencilSize = 13,
    kCGLPFASampleBuffers = 55,
    kCGLPFASamples = 56,
    kCGLPFARendererID = 70,
    kCGLPFANoRecovery = 72,
    kCGLPFAAccelerated = 73,
};

enum CGLContextParameter { kCGLCPSwapInterval = 222 };
enum CGLContextEnable { kCGLCEMPEngine = 313 };
enum CGLGlobalOption { kCGLGOComment = 506 };

enum : int {
    kCGLBadAttribute = 10000,
    kCGLBadEnumeration = 10007,
    kCGLBadContext = 10006,
    kCGLBadPixelFormat = 10005,
    kCGLBadAlloc = 10016,
};

// One renderer (llvmpipe) stands for every renderer id; a format asking for
// more than it has (depth above 24, stencil above 8, auxiliary buffers or
// sample buffers) is not found: *pix is null and npix 0.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* pix, GLint_CGL* npix);
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj pix);
CGLError CGLCreateContext(CGLPixelFormatObj pix, CGLContextObj share, CGLContextObj* context);
CGLError CGLDestroyContext(CGLContextObj context); // also ends it being current on the calling thread
CGLError CGLSetCurrentContext(CGLContextObj context); // null: none current on this thread
CGLContextObj CGLGetCurrentContext();
CGLError CGLClearDrawable(CGLContextObj context);
CGLError CGLSetParameter(CGLContextObj context, CGLContextParameter name, const GLint_CGL* value);
CGLError CGLGetParameter(CGLContextObj context, CGLContextParameter name, GLint_CGL* value);
CGLError CGLEnable(CGLContextObj context, CGLContextEnable name);
CGLError CGLDisable(CGLContextObj context, CGLContextEnable name);
CGLError CGLIsEnabled(CGLContextObj context, CGLContextEnable name, GLint_CGL* enabled);
// kCGLGOComment: value points at a C string, noted in the profiler's log.
CGLError CGLSetGlobalOption(CGLGlobalOption name, const GLint_CGL* value);

namespace MacStandIn {

std::int64_t LiveGLContextCount();   // CGL and AGL contexts not yet destroyed
std::int64_t LiveDrawableWindowCount(); // the stand-in's own windows behind contexts and displays
constexpr std::size_t kProfilerCommentsKept = 4096; // the log holds the latest comments, this many at most
std::vector<std::string> ProfilerComments();      // the comments kept, oldest first
void ClearProfilerComments();

} // namespace MacStandIn
