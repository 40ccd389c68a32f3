// CGL and AGL contexts over SDL's OpenGL contexts (EGL and llvmpipe under the
// off-screen driver). Every context is made on a hidden window of its own;
// attaching it to a window's port makes it draw into that window's SDL
// window, attaching it to a display makes it draw into a borderless window
// of ours that covers the display.
#define QEL_GL_NO_CALL_MACROS 1 // the stand-in sits below the counted table
#include "sdk/macos/src/AGLContexts.h"

#include <Carbon/MacWindows.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGDirectDisplay.h>
#include <OpenGL/gl.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

// Wraps the AGL record so that both interfaces share one format type and one check in Offered;
// aglCreateContext builds one of these around its own format to call CGLCreateContext.
struct _CGLPixelFormatObject {
    __AGLPixelFormatRec format;
};

// The context owns gl, own and, while it is set, screen, and CGLDestroyContext frees all three.
// target owns nothing: it equals own, equals screen, or points at the SDL window of an attached
// port, which is never deleted here.
struct _CGLContextObject {
    SDL_GLContext gl = nullptr;
    SDL_Window* own = nullptr;    // the hidden window the context was made on
    SDL_Window* target = nullptr; // where it draws now
    SDL_Window* screen = nullptr; // our window covering a display, while attached to one
    // Kept exactly as the caller set it, so that it reads back unchanged, although SDL is only
    // ever given 0 or 1.
    GLint_CGL swapInterval = 1;
    bool multithreadedEngine = false;
    bool sized = false; // viewport and scissor box set from the first drawable attached
};

namespace {

// The current CGL and AGL contexts are tracked apart: aglSetCurrentContext updates both when the
// AGL context has a CGL one, while CGLSetCurrentContext leaves tCurrentAGL as it was.
thread_local CGLContextObj tCurrentCGL = nullptr;
thread_local AGLContext tCurrentAGL = nullptr;
thread_local GLenum_AGL tAGLError = AGL_NO_ERROR;
// Atomic because a context is not tied to one thread, and neither are the windows counted with it.
// A context attached to a display counts as one context and two windows, its hidden one and the
// covering one.
std::atomic<std::int64_t> gLiveContexts{0};
std::atomic<std::int64_t> gLiveWindows{0};
std::mutex gCommentsMutex;
// The profiler's log keeps the latest comments only: a renderer sends a few
// every frame, for as long as the program runs.
std::deque<std::string> gComments;

// What the one renderer offers; a format asking for more is not found.
constexpr int kMaxDepth = 24, kMaxStencil = 8, kMaxAuxBuffers = 0, kMaxSamples = 0;

// Treats the sizes as upper limits: depth 24 with stencil 8 passes and depth 32 does not. With
// both limits at 0, a request for an auxiliary buffer or for multisampling finds no format.
// doubleBuffer plays no part in the choice.
bool Offered(const __AGLPixelFormatRec& f)
{
    return f.depth <= kMaxDepth && f.stencil <= kMaxStencil && f.auxBuffers <= kMaxAuxBuffers && f.samples <= kMaxSamples;
}

// Each window made here holds one reference on SDL's video subsystem, which SDL counts;
// DeleteWindow gives it back. That keeps video running as long as one of these windows lives,
// whatever the rest of the program does with its own references.
SDL_Window* NewWindow(int x, int y, int width, int height, bool shown)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // SDL reads the GL attributes when it creates an OpenGL window, so they have to be set before
    // SDL_CreateWindow.
    MacStandIn::SetWindowGLAttributes();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    // A width or height of 0 or less becomes 1, so a 0 by 0 request still gives a 1 by 1 window.
    SDL_Window* window = SDL_CreateWindow("", x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    ++gLiveWindows;
    return window;
}

void DeleteWindow(SDL_Window* window)
{
    if (!window)
        return;
    // The window goes before the reference: giving back the last one shuts video down, and the
    // window must not outlive it.
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    --gLiveWindows;
}

// Binds the context to whatever target holds at that moment, which is why Retarget calls it again
// after changing target. Null detaches the calling thread from GL.
bool MakeCurrent(CGLContextObj context)
{
    tCurrentCGL = context;
    if (!context) {
        const bool released = SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
        // SDL keeps the current window and context in storage of the thread
        // that it frees only for threads it made itself: a thread that
        // leaves GL gives it back here (it is made again when needed).
        SDL_TLSCleanup();
        return released;
    }
    if (SDL_GL_MakeCurrent(context->target, context->gl) != 0)
        return false;
    // A context takes the size of the first drawable it is current on; the
    // hidden window it was made on does not count.
    if (!context->sized && context->target != context->own) {
        // Done once in the context's life, as OpenGL does. If the first window is 800 by 600 and a
        // later one 1024 by 768, the viewport stays 800 by 600 until the caller changes it.
        context->sized = true;
        int width = 0, height = 0;
        // The drawable size is in pixels, which is what glViewport takes; the window size can
        // differ from it on a high-density display.
        SDL_GL_GetDrawableSize(context->target, &width, &height);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
    }
    return true;
}

// Points the context at window (null: its own); the change reaches GL at once
// when the context is current on this thread.
void Retarget(CGLContextObj context, SDL_Window* window)
{
    context->target = window ? window : context->own;
    // A context that is not current here only has its target noted; the next MakeCurrent picks it
    // up, along with the first-time sizing.
    if (tCurrentCGL == context)
        MakeCurrent(context);
}

void LeaveScreen(CGLContextObj context)
{
    if (!context->screen)
        return;
    SDL_Window* screen = context->screen;
    context->screen = nullptr;
    // The context moves back to its hidden window before the covering one is destroyed, so that GL
    // is never left current on a dead window.
    if (context->target == screen)
        Retarget(context, nullptr);
    DeleteWindow(screen);
}

// A borderless window of ours over the display's bounds (size 0: the
// display's current mode), shown unless the driver renders off-screen.
bool EnterScreen(CGLContextObj context, CGDirectDisplayID display, int width, int height)
{
    // A context covers one display at a time, so a window from an earlier attachment is removed
    // before the new one is made.
    LeaveScreen(context);
    const CGRect bounds = CGDisplayBounds(display);
    if (width <= 0 || height <= 0) {
        width = static_cast<int>(bounds.size.width);
        height = static_cast<int>(bounds.size.height);
    }
    // The driver is known by now because the context's hidden window keeps the video subsystem
    // initialised.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    context->screen = NewWindow(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y), width, height, !offscreen);
    if (!context->screen)
        return false;
    Retarget(context, context->screen);
    return true;
}

// Records the error and returns the 0 that AGL calls report failure with, so a caller can do both
// in one return statement.
GLboolean_AGL Fail(GLenum_AGL error)
{
    tAGLError = error;
    return 0;
}

} // namespace

// --- CGL -------------------------------------------------------------------

CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* pix, GLint_CGL* npix)
{
    // Once past this check, both outputs are cleared first, so every later early return leaves a
    // null format and a count of 0.
    if (!attributes || !pix || !npix)
        return kCGLBadValue;
    *pix = nullptr;
    *npix = 0;
    __AGLPixelFormatRec format;
    // The list ends at 0. Attributes that carry a value step over it with ++a, so the value is not
    // taken for an attribute: depth size, 24, stencil size, 8, 0 is read as two requests.
    for (const CGLPixelFormatAttribute* a = attributes; *a != 0; ++a) {
        switch (*a) {
        case kCGLPFADoubleBuffer: format.doubleBuffer = true; break;
        case kCGLPFAAllRenderers:
        case kCGLPFANoRecovery:
        case kCGLPFAAccelerated: break;
        case kCGLPFAAuxBuffers: format.auxBuffers = *++a; break;
        case kCGLPFADepthSize: format.depth = *++a; break;
        case kCGLPFAStencilSize: format.stencil = *++a; break;
        case kCGLPFASamples: format.samples = *++a; break;
        // These values are skipped without limiting the choice; for multisampling the sample count
        // alone decides.
        case kCGLPFASampleBuffers:
        case kCGLPFAColorSize:
        case kCGLPFAAlphaSize:
        case kCGLPFARendererID: ++a; break; // every renderer id means the one renderer
        default: return static_cast<CGLError>(kCGLBadAttribute);
        }
    }
    // Finding nothing is not an error in CGL, so callers must test the format or the count as well
    // as the result. aglChoosePixelFormat reports the same case as AGL_BAD_PIXELFMT.
    if (!Offered(format))
        return kCGLNoError; // none found: null format
    *pix = new _CGLPixelFormatObject{format};
    *npix = 1;
    return kCGLNoError;
}

CGLError CGLDestroyPixelFormat(CGLPixelFormatObj pix)
{
    delete pix;
    return kCGLNoError;
}

// The format is only tested for null, as the GL attributes come from NewWindow, and no pointer to
// it is kept. The share context is not read.
CGLError CGLCreateContext(CGLPixelFormatObj pix, CGLContextObj, CGLContextObj* context)
{
    if (!context)
        return kCGLBadValue;
    *context = nullptr;
    if (!pix)
        return static_cast<CGLError>(kCGLBadPixelFormat);
    SDL_Window* own = NewWindow(0, 0, 1, 1, false);
    if (!own)
        return static_cast<CGLError>(kCGLBadAlloc);
    // Making a context makes it current; the caller's current context stays.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    // Saved from SDL and restored through SDL, without MakeCurrent, so tCurrentCGL stays untouched
    // and keeps matching what is current on this thread.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext gl = SDL_GL_CreateContext(own);
    // Runs while the new context is still current, before the caller's is put back.
    if (gl)
        MacStandIn::LoadGLEntryPoints();
    SDL_GL_MakeCurrent(previous ? previousWindow : nullptr, previous);
    if (!gl) {
        DeleteWindow(own);
        return static_cast<CGLError>(kCGLBadAlloc);
    }
    *context = new _CGLContextObject{gl, own, own, nullptr, 1, false, false};
    ++gLiveContexts;
    return kCGLNoError;
}

CGLError CGLDestroyContext(CGLContextObj context)
{
    if (!context)
        return static_cast<CGLError>(kCGLBadContext);
    // Taken off this thread first, so the LeaveScreen below only changes target and does not make
    // the dying context current again. The GL context is then deleted before the window it was
    // made on.
    if (tCurrentCGL == context)
        MakeCurrent(nullptr);
    LeaveScreen(context);
    SDL_GL_DeleteContext(context->gl);
    DeleteWindow(context->own);
    delete context;
    --gLiveContexts;
    return kCGLNoError;
}

CGLError CGLSetCurrentContext(CGLContextObj context)
{
    return MakeCurrent(context) ? kCGLNoError : static_cast<CGLError>(kCGLBadContext);
}

CGLContextObj CGLGetCurrentContext() { return tCurrentCGL; }

CGLError CGLClearDrawable(CGLContextObj context)
{
    if (!context)
        return static_cast<CGLError>(kCGLBadContext);
    // LeaveScreen covers an attachment to a display; the Retarget after it covers one to a port's
    // window, which LeaveScreen does not touch.
    LeaveScreen(context);
    Retarget(context, nullptr);
    return kCGLNoError;
}

CGLError CGLSetParameter(CGLContextObj context, CGLContextParameter name, const GLint_CGL* value)
{
    if (!context || !value)
        return !context ? static_cast<CGLError>(kCGLBadContext) : kCGLBadValue;
    if (name != kCGLCPSwapInterval)
        return static_cast<CGLError>(kCGLBadEnumeration);
    context->swapInterval = *value;
    // SDL's interval applies to the thread's current context, hence the test. Any nonzero value
    // becomes 1: an interval of 2 reads back as 2 but syncs to every refresh, and a negative one
    // does not select SDL's adaptive mode.
    if (tCurrentCGL == context)
        SDL_GL_SetSwapInterval(*value != 0 ? 1 : 0);
    return kCGLNoError;
}

CGLError CGLGetParameter(CGLContextObj context, CGLContextParameter name, GLint_CGL* value)
{
    if (!context || !value)
        return !context ? static_cast<CGLError>(kCGLBadContext) : kCGLBadValue;
    if (name != kCGLCPSwapInterval)
        return static_cast<CGLError>(kCGLBadEnumeration);
    *value = context->swapInterval;
    return kCGLNoError;
}

// The multithreaded engine is a flag only: Mesa's own threading is its business.
CGLError CGLEnable(CGLContextObj context, CGLContextEnable name)
{
    if (!context)
        return static_cast<CGLError>(kCGLBadContext);
    if (name != kCGLCEMPEngine)
        return static_cast<CGLError>(kCGLBadEnumeration);
    context->multithreadedEngine = true;
    return kCGLNoError;
}

CGLError CGLDisable(CGLContextObj context, CGLContextEnable name)
{
    if (!context)
        return static_cast<CGLError>(kCGLBadContext);
    if (name != kCGLCEMPEngine)
        return static_cast<CGLError>(kCGLBadEnumeration);
    context->multithreadedEngine = false;
    return kCGLNoError;
}

CGLError CGLIsEnabled(CGLContextObj context, CGLContextEnable name, GLint_CGL* enabled)
{
    if (!context || !enabled)
        return !context ? static_cast<CGLError>(kCGLBadContext) : kCGLBadValue;
    if (name != kCGLCEMPEngine)
        return static_cast<CGLError>(kCGLBadEnumeration);
    *enabled = context->multithreadedEngine ? 1 : 0;
    return kCGLNoError;
}

// For a comment, value is really a pointer to text, cast to the parameter's type; it must be a
// zero-terminated string and is copied into the log.
CGLError CGLSetGlobalOption(CGLGlobalOption name, const GLint_CGL* value)
{
    if (name != kCGLGOComment)
        return static_cast<CGLError>(kCGLBadEnumeration);
    if (!value)
        return kCGLBadValue;
    std::lock_guard<std::mutex> lock(gCommentsMutex);
    // One comment is added per call under the lock, so testing for equality is enough to keep the
    // log at its limit; the oldest goes first.
    if (gComments.size() == MacStandIn::kProfilerCommentsKept)
        gComments.pop_front();
    gComments.emplace_back(reinterpret_cast<const char*>(value));
    return kCGLNoError;
}

namespace MacStandIn {

std::int64_t LiveGLContextCount() { return gLiveContexts.load(); }
std::int64_t LiveDrawableWindowCount() { return gLiveWindows.load(); }

// Returns a copy, oldest first, so the caller can read it without the lock while other threads add
// comments.
std::vector<std::string> ProfilerComments()
{
    std::lock_guard<std::mutex> lock(gCommentsMutex);
    return {gComments.begin(), gComments.end()};
}

void ClearProfilerComments()
{
    std::lock_guard<std::mutex> lock(gCommentsMutex);
    gComments.clear();
}

} // namespace MacStandIn

// --- AGL -------------------------------------------------------------------

AGLPixelFormat aglChoosePixelFormat(const GDHandle*, GLint_AGL, const GLint_AGL* attributes)
{
    if (!attributes) {
        tAGLError = AGL_BAD_ATTRIBUTE;
        return nullptr;
    }
    __AGLPixelFormatRec format;
    for (const GLint_AGL* a = attributes; *a != AGL_NONE; ++a) {
        switch (*a) {
        case AGL_RGBA:
        case AGL_ACCELERATED:
        case AGL_NO_RECOVERY:
        case AGL_ALL_RENDERERS:
        case AGL_AUX_DEPTH_STENCIL: break;
        case AGL_DOUBLEBUFFER: format.doubleBuffer = true; break;
        case AGL_DEPTH_SIZE: format.depth = *++a; break;
        case AGL_STENCIL_SIZE: format.stencil = *++a; break;
        case AGL_AUX_BUFFERS: format.auxBuffers = *++a; break;
        case AGL_SAMPLES_ARB: format.samples = *++a; break;
        case AGL_SAMPLE_BUFFERS_ARB:
        case AGL_RENDERER_ID: ++a; break;
        // Unlike the CGL version, an unknown attribute shows only as a null result; the reason
        // waits in aglGetError.
        default: tAGLError = AGL_BAD_ATTRIBUTE; return nullptr;
        }
    }
    if (!Offered(format)) {
        tAGLError = AGL_BAD_PIXELFMT;
        return nullptr;
    }
    return new __AGLPixelFormatRec(format);
}

void aglDestroyPixelFormat(AGLPixelFormat format) { delete format; }

AGLContext aglCreateContext(AGLPixelFormat format, AGLContext)
{
    if (!format) {
        tAGLError = AGL_BAD_PIXELFMT;
        return nullptr;
    }
    // A temporary on the stack is enough, since CGLCreateContext does not hold on to the format.
    _CGLPixelFormatObject pix{*format};
    CGLContextObj cgl = nullptr;
    if (CGLCreateContext(&pix, nullptr, &cgl) != kCGLNoError) {
        tAGLError = AGL_BAD_CONTEXT;
        return nullptr;
    }
    auto* context = new __AGLContextRec;
    context->cgl = cgl;
    return context;
}

GLboolean_AGL aglDestroyContext(AGLContext context)
{
    if (!context) {
        tAGLError = AGL_BAD_CONTEXT;
        return 0;
    }
    if (tCurrentAGL == context)
        tCurrentAGL = nullptr;
    // For a record without a CGL context this just returns an error, which is ignored, so such a
    // record is destroyed in the same way.
    CGLDestroyContext(context->cgl);
    delete context;
    return 1;
}

GLboolean_AGL aglGetCGLContext(AGLContext context, void** cglContext)
{
    if (!context || !cglContext) {
        tAGLError = context ? AGL_BAD_VALUE : AGL_BAD_CONTEXT;
        return 0;
    }
    *cglContext = context->cgl;
    return 1;
}

// Reading the error clears it. It is kept per thread, and a later failure overwrites one not yet
// read.
GLenum_AGL aglGetError()
{
    const GLenum_AGL error = tAGLError;
    tAGLError = AGL_NO_ERROR;
    return error;
}

AGLContext aglGetCurrentContext() { return tCurrentAGL; }

GLboolean_AGL aglSetCurrentContext(AGLContext context)
{
    tCurrentAGL = context;
    // The CGL context current on this thread, if there is one, stays current in this case.
    if (context && !context->cgl)
        return 1; // a record without GL
    return MakeCurrent(context ? context->cgl : nullptr) ? 1 : 0;
}

AGLDrawable aglGetDrawable(AGLContext context) { return context ? context->drawable : nullptr; }

// A display's port gets a covering window, a window's port redirects drawing into that window, and
// null goes back to the hidden window. Without a CGL context only the fields at the end change.
GLboolean_AGL aglSetDrawable(AGLContext context, AGLDrawable drawable)
{
    if (!context) {
        tAGLError = AGL_BAD_CONTEXT;
        return 0;
    }
    CGLContextObj cgl = context->cgl;
    if (cgl && drawable) {
        if (const UInt32 display = MacStandIn::DisplayOfPort(drawable)) {
            if (!EnterScreen(cgl, display, 0, 0))
                return Fail(AGL_BAD_DRAWABLE);
        } else {
            SDL_Window* window = MacStandIn::SDLWindowOf(GetWindowFromPort(drawable));
            // SDL can make a context current only on a window created for OpenGL. The test comes
            // before LeaveScreen, so a refused window leaves the present attachment in place.
            if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
                return Fail(AGL_BAD_DRAWABLE);
            LeaveScreen(cgl);
            Retarget(cgl, window);
        }
    } else if (cgl) {
        LeaveScreen(cgl);
        Retarget(cgl, nullptr);
    }
    context->drawable = drawable;
    // The full-screen size is not reset, so aglSetFullScreen can return to it later.
    context->fullScreen = false;
    return 1;
}

GLboolean_AGL aglSetFullScreen(AGLContext context, GLint_AGL width, GLint_AGL height, GLint_AGL, GLint_AGL)
{
    if (!context) {
        tAGLError = AGL_BAD_CONTEXT;
        return 0;
    }
    // One zero discards both values: 640 by 0 after an earlier 1024 by 768 gives 1024 by 768. With
    // no earlier size both stay 0, and EnterScreen falls back to the display's bounds.
    if (width == 0 || height == 0) { // keep the size of the last attachment
        width = context->fullScreenWidth;
        height = context->fullScreenHeight;
    }
    if (context->cgl && !EnterScreen(context->cgl, CGMainDisplayID(), width, height))
        return Fail(AGL_BAD_DRAWABLE);
    // When the display chose the size, it is read back from the window, so that AGL_FULLSCREEN
    // reports real numbers and the next call with zeros has a size to reuse.
    if (context->cgl && (width == 0 || height == 0))
        SDL_GetWindowSize(context->cgl->screen, &width, &height);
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
    // Nothing needs refreshing here, because Retarget applies a new target itself; the calls are
    // only counted.
    ++context->updates;
    return 1;
}

void aglSwapBuffers(AGLContext context)
{
    if (!context || !context->cgl) {
        tAGLError = AGL_BAD_CONTEXT;
        return;
    }
    // Swaps the window the context draws into now, which is the hidden one while nothing is
    // attached.
    SDL_GL_SwapWindow(context->cgl->target);
}

GLboolean_AGL aglSetInteger(AGLContext context, GLenum_AGL name, const GLint_AGL* value)
{
    if (!context || !value) {
        tAGLError = context ? AGL_BAD_VALUE : AGL_BAD_CONTEXT;
        return 0;
    }
    switch (name) {
    case AGL_BUFFER_NAME: context->bufferName = *value; return 1;
    // Needs a CGL context; a record without one gets 0.
    case AGL_SWAP_INTERVAL: return context->cgl && CGLSetParameter(context->cgl, kCGLCPSwapInterval, value) == kCGLNoError;
    default: tAGLError = AGL_BAD_ENUM; return 0;
    }
}

GLboolean_AGL aglGetInteger(AGLContext context, GLenum_AGL name, GLint_AGL* value)
{
    if (!context || !value) {
        tAGLError = context ? AGL_BAD_VALUE : AGL_BAD_CONTEXT;
        return 0;
    }
    switch (name) {
    case AGL_BUFFER_NAME: *value = context->bufferName; return 1;
    case AGL_SWAP_INTERVAL: return context->cgl && CGLGetParameter(context->cgl, kCGLCPSwapInterval, value) == kCGLNoError;
    case AGL_FULLSCREEN:
        // Being off full screen is an answer, not an error: it returns 0 and leaves value and the
        // error alone. Otherwise two integers are written, width then height, so the caller must
        // pass room for both.
        if (!context->fullScreen)
            return 0;
        value[0] = context->fullScreenWidth;
        value[1] = context->fullScreenHeight;
        return 1;
    default: tAGLError = AGL_BAD_ENUM; return 0;
    }
}
