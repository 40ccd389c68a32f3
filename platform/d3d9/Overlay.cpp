/*
 * Draws a line of text over the current AGL context with 256 display lists made from a system
 * font. The lists belong to one context at a time, held in gFont: DrawOverlayText builds them on
 * first use or when another context is current, and ForgetOverlayFont drops them. GL state is
 * saved before drawing and restored after.
 */
#include "platform/d3d9/Overlay.h"

#include "platform/d3d9/GLStateSave.h"
#include "platform/shell/Preferences.h"

#include <AGL/agl.h>
#include <Carbon/QuickDraw.h>
#include <OpenGL/gl.h>

#include <cstring>
#include <initializer_list>

namespace QEL {

namespace {

struct OverlayFont {
    AGLContext context = nullptr;
    GLuint lists = 0;
    int width = 640, height = 480;
};
OverlayFont gFont;

} // namespace

bool ShowFPS()
{
    static const bool show = GetPrefBool(CFSTR("QELShowFPS"), false);
    return show;
}

void ForgetOverlayFont(AGLContext context)
{
    if (!context || gFont.context != context)
        return;
    // List names mean something only in their own context, so with another one current they are
    // forgotten without a delete call.
    if (gFont.lists && aglGetCurrentContext() == context)
        glDeleteLists(gFont.lists, 256);
    gFont = OverlayFont{};
}

bool DrawOverlayText(int x, int y, const char* text)
{
    AGLContext context = aglGetCurrentContext();
    if (!context || !text)
        return false;
    if (context != gFont.context) {
        ForgetOverlayFont(gFont.context);
        gFont = OverlayFont{};
        gFont.context = context;
        gFont.lists = glGenLists(256);
        GLint size[2] = {};
        if (aglGetInteger(context, AGL_FULLSCREEN, size)) {
            gFont.width = size[0];
            gFont.height = size[1];
        } else {
            Rect bounds{};
            if (AGLDrawable drawable = aglGetDrawable(context))
                GetPortBounds(drawable, &bounds);
            gFont.width = bounds.right - bounds.left;
            gFont.height = bounds.bottom - bounds.top;
        }
        if (!gFont.lists || !aglUseFont(context, kFontIDMonaco, bold, 12, 0, 256, static_cast<GLint>(gFont.lists))) {
            ForgetOverlayFont(context);
            return false;
        }
    }
    GLStateSave* state = SaveGLState(GLDrawSetup{gFont.width, gFont.height, false, true, true});
    glColor4f(1, 1, 1, 1);
    glRasterPos2f(static_cast<float>(x), static_cast<float>(y));
    glListBase(gFont.lists);
    // One list exists per byte value, so the characters serve directly as offsets from the list
    // base.
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    RestoreGLState(state);
    return true;
}

} // namespace QEL
