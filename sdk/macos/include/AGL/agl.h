// AGL pixel formats and contexts over the CGL stand-in (<OpenGL/OpenGL.h>):
// a context draws into the SDL window behind a window's port, into a window
// of the stand-in's own that covers a display (a display's port, or full
// screen), or, with no drawable, into its own hidden window.
#pragma once

#include <CoreServices/MacTypes.h>

typedef struct __AGLContextRec* AGLContext;
typedef struct __AGLPixelFormatRec* AGLPixelFormat;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr AGLDrawable;
typedef struct OpaqueGDHandle* GDHandle;
typedef int GLint_AGL;
typedef unsigned char GLboolean_AGL;
typedef unsigned int GLenum_AGL;

enum : GLint_AGL {
    AGL_NONE = 0,
    AGL_ALL_RENDERERS = 1,
    AGL_RGBA = 4,
    AGL_DOUBLEBUFFER = 5,
    AGL_AUX_BUFFERS = 7,
    AGL_DEPTH_SIZE = 12,
    AGL_STENCIL_SIZE = 13,
    AGL_FULLSCREEN = 54,
    AGL_SAMPLE_BUFFERS_ARB = 55,
    AGL_SAMPLES_ARB = 56,
    AGL_AUX_DEPTH_STENCIL = 57,
    AGL_RENDERER_ID = 70,
    AGL_NO_RECOVERY = 72,
    AGL_ACCELERATED = 73,
};

// Context parameters (aglSetInteger, aglGetInteger).
enum : GLenum_AGL { AGL_SWAP_INTERVAL = 222, AGL_BUFFER_NAME = 231 };

// Errors (aglGetError).
enum : GLenum_AGL {
    AGL_NO_ERROR = 0,
    AGL_BAD_ATTRIBUTE = 10000,
    AGL_BAD_PIXELFMT = 10005,
    AGL_BAD_CONTEXT = 10006,
    AGL_BAD_DRAWABLE = 10007,
    AGL_BAD_ENUM = 10008,
    AGL_BAD_VALUE = 10009,
};

enum : SInt16 { kFontIDMonaco = 4 }; // the font families aglUseFont knows (one fixed-width face)
enum : SInt16 { bold = 1 };

// attributes end with AGL_NONE; a format the renderer cannot give (depth
// above 24, stencil above 8, auxiliary or sample buffers) is null.
AGLPixelFormat aglChoosePixelFormat(const GDHandle* devices, GLint_AGL deviceCount, const GLint_AGL* attributes);
void aglDestroyPixelFormat(AGLPixelFormat format);
AGLContext aglCreateContext(AGLPixelFormat format, AGLContext share);
GLboolean_AGL aglDestroyContext(AGLContext context);
GLboolean_AGL aglGetCGLContext(AGLContext context, void** cglContext);
GLenum_AGL aglGetError(); // of this thread, cleared by reading

AGLContext aglGetCurrentContext();                    // of this thread; null when none
GLboolean_AGL aglSetCurrentContext(AGLContext context); // null: none current
AGLDrawable aglGetDrawable(AGLContext context);
GLboolean_AGL aglSetDrawable(AGLContext context, AGLDrawable drawable); // null detaches
// Attaches the context to the whole main display (0 for width, height and
// frequency keep the size of the last attachment, or the display's mode).
GLboolean_AGL aglSetFullScreen(AGLContext context, GLint_AGL width, GLint_AGL height, GLint_AGL frequency, GLint_AGL device);
GLboolean_AGL aglIsFullScreen(AGLContext context); // attached by aglSetFullScreen and not detached since
GLboolean_AGL aglUpdateContext(AGLContext context);
void aglSwapBuffers(AGLContext context);
GLboolean_AGL aglSetInteger(AGLContext context, GLenum_AGL name, const GLint_AGL* value);
// AGL_SWAP_INTERVAL, AGL_BUFFER_NAME; AGL_FULLSCREEN gives the width and
// height of a full-screen context (false when it is not one).
GLboolean_AGL aglGetInteger(AGLContext context, GLenum_AGL name, GLint_AGL* value);
// Display lists first .. first + count - 1 from base draw the characters of
// a fixed-width bold bitmap face (about 7 x 13 pixels a cell); the current
// context must be this one.
GLboolean_AGL aglUseFont(AGLContext context, SInt32 fontID, SInt16 face, SInt32 size, GLint_AGL first, GLint_AGL count,
                         GLint_AGL base);
