// AGL contexts as far as the game display needs them: the current context
// of the thread, its drawable, full-screen attachment and updates. Contexts
// themselves (pixel formats, creation over SDL's GL contexts) come with the
// Direct3D layer; here a context is a record that layer fills in.
#pragma once

#include <CoreServices/MacTypes.h>

typedef struct __AGLContextRec* AGLContext;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr AGLDrawable;
typedef struct OpaqueGDHandle* GDHandle;
typedef int GLint_AGL;
typedef unsigned char GLboolean_AGL;

AGLContext aglGetCurrentContext();                    // of this thread; null when none
GLboolean_AGL aglSetCurrentContext(AGLContext context); // null: none current
AGLDrawable aglGetDrawable(AGLContext context);
GLboolean_AGL aglSetDrawable(AGLContext context, AGLDrawable drawable); // null detaches
// Attaches the context to the whole display (0 for width, height and
// frequency keep the display's mode).
GLboolean_AGL aglSetFullScreen(AGLContext context, GLint_AGL width, GLint_AGL height, GLint_AGL frequency, GLint_AGL device);
GLboolean_AGL aglIsFullScreen(AGLContext context); // attached by aglSetFullScreen and not detached since
GLboolean_AGL aglUpdateContext(AGLContext context);
