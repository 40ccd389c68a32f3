#include "platform/d3d9/Overlay.h"

#include "platform/d3d9/GLCaps.h"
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

GLProgramSupport GetGLProgramSupport()
{
    GLProgramSupport support;
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    support.textureUnits = units > 0 ? units : 8;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    support.arbVertexProgram = HasExtension(extensions, "GL_ARB_vertex_program");
    support.arbFragmentProgram = HasExtension(extensions, "GL_ARB_fragment_program");
    support.glsl = HasExtension(extensions, "GL_ARB_shading_language_100") && HasExtension(extensions, "GL_ARB_shader_objects") &&
                   HasExtension(extensions, "GL_ARB_fragment_shader") && HasExtension(extensions, "GL_ARB_vertex_shader");
    return support;
}

QELOverlayGLState* BeginOverlayGLState(int width, int height, bool resetUnit0, bool pushMatrices, bool pixelProjection,
                                       const GLProgramSupport& support)
{
    auto* state = new QELOverlayGLState{0, 0, width, height, resetUnit0, pushMatrices, pixelProjection, support};
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    state->activeUnit = active - GL_TEXTURE0;
    glPushAttrib(0xFFFFF);
    for (int unit = support.textureUnits - 1; unit >= 0; --unit) {
        glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    if (resetUnit0) {
        glClientActiveTextureARB(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
    }
    if (support.glsl) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        state->program = static_cast<unsigned>(program);
        if (program != 0)
            glUseProgram(0);
    }
    for (GLenum capability : {GL_FOG, GL_LIGHTING, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                              GL_CULL_FACE, GL_COLOR_SUM})
        glDisable(capability);
    if (support.arbFragmentProgram)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (support.arbVertexProgram)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    glColorMask(1, 1, 1, 1);
    glDepthMask(GL_FALSE);
    glStencilMask(0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (pushMatrices || pixelProjection) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
    }
    if (pixelProjection) {
        glScalef(2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height), 1.0f);
        glTranslatef(-static_cast<float>(width) / 2.0f, -static_cast<float>(height) / 2.0f, 0.0f);
        glViewport(0, 0, width, height);
    }
    return state;
}

void EndOverlayGLState(QELOverlayGLState* state)
{
    if (!state)
        return;
    if (state->pushMatrices || state->pixelProjection) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    if (state->resetUnit0) {
        glActiveTextureARB(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    glPopAttrib();
    glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(state->activeUnit));
    if (state->resetUnit0 && state->activeUnit < state->support.textureUnits)
        glClientActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(state->activeUnit));
    if (state->program != 0)
        glUseProgram(state->program);
    delete state;
}

void ForgetOverlayFont(AGLContext context)
{
    if (!context || gFont.context != context)
        return;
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
    QELOverlayGLState* state = BeginOverlayGLState(gFont.width, gFont.height, false, true, true, GetGLProgramSupport());
    glColor4f(1, 1, 1, 1);
    glRasterPos2f(static_cast<float>(x), static_cast<float>(y));
    glListBase(gFont.lists);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    EndOverlayGLState(state);
    return true;
}

} // namespace QEL
