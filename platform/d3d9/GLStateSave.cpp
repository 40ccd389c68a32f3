/*
 * Brackets plain GL drawing: SaveGLState records the current state and neutralises it, the caller
 * draws, and RestoreGLState puts the state back and frees the record. The attribute stack carries
 * the bulk, while matrices go on their own stacks and the GLSL program into the record. Because
 * GL's stacks are used, nested saves must be restored in reverse order on the same context.
 * GetGLDrawCaps decides which optional calls are made.
 */
#include "platform/d3d9/GLStateSave.h"

#include "platform/d3d9/GLCaps.h"

#include <OpenGL/gl.h>

#include <initializer_list>

namespace QEL {

const GLDrawCaps& GetGLDrawCaps()
{
    static const GLDrawCaps caps = [] {
        GLDrawCaps probed;
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // A query that yields nothing leaves 0 and falls back to 8. The count is thus at least 1,
        // and the loop in SaveGLState reaches unit 0.
        probed.textureUnits = units > 0 ? units : 8;
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        probed.vertexPrograms = HasExtension(extensions, "GL_ARB_vertex_program");
        probed.fragmentPrograms = HasExtension(extensions, "GL_ARB_fragment_program");
        probed.glsl = HasExtension(extensions, "GL_ARB_shading_language_100") && HasExtension(extensions, "GL_ARB_shader_objects") &&
                      HasExtension(extensions, "GL_ARB_fragment_shader") && HasExtension(extensions, "GL_ARB_vertex_shader");
        probed.clipControl = HasExtension(extensions, "GL_ARB_clip_control");
        return probed;
    }();
    return caps;
}

GLStateSave* SaveGLState(const GLDrawSetup& setup)
{
    auto* save = new GLStateSave(setup, GetGLDrawCaps());
    const GLDrawCaps& caps = save->caps;
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    save->activeTexture = static_cast<uint32_t>(active);
    glPushAttrib(0xFFFFF);
    // Counts down so that unit 0 is active at the end. The unit 0 reset below relies on this,
    // since the environment, coordinate generation and texture matrix calls act on the active
    // unit.
    for (int unit = caps.textureUnits - 1; unit >= 0; --unit) {
        glActiveTextureARB(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    if (setup.resetTextureUnit0) {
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
    // The current GLSL program is not part of the attribute stack, so it is recorded by hand. Left
    // in use, it would replace the fixed-function drawing.
    if (caps.glsl) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        save->program = static_cast<unsigned>(program);
        if (program != 0)
            glUseProgram(0);
    }
    // Point sprites too: with them on, the GL replaces the texture coordinates of every primitive, not only of points.
    for (GLenum capability : {GL_FOG, GL_LIGHTING, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_SCISSOR_TEST,
                              GL_CULL_FACE, GL_COLOR_SUM, GL_POINT_SPRITE})
        glDisable(capability);
    if (caps.fragmentPrograms)
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
    if (caps.vertexPrograms)
        glDisable(GL_VERTEX_PROGRAM_ARB);
    glColorMask(1, 1, 1, 1);
    // With depth and stencil writes off, the drawing can change only colour.
    glDepthMask(GL_FALSE);
    glStencilMask(0);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if ((setup.identityMatrices || setup.pixelProjection) && caps.clipControl) {
        // The drawing's matrices take GL's own lower-left window origin,
        // whatever the device draws with (its upper-left origin negates y).
        GLint origin = GL_LOWER_LEFT, depthMode = GL_NEGATIVE_ONE_TO_ONE;
        glGetIntegerv(GL_CLIP_ORIGIN, &origin);
        if (origin == GL_UPPER_LEFT) {
            glGetIntegerv(GL_CLIP_DEPTH_MODE, &depthMode);
            // Being nonzero, this also tells RestoreGLState that the origin was switched. The mode
            // itself is passed on unchanged, because glClipControl sets origin and depth mode
            // together.
            save->clipDepthMode = static_cast<unsigned>(depthMode);
            glClipControl(GL_LOWER_LEFT, static_cast<GLenum>(depthMode));
        }
    }
    if (setup.identityMatrices || setup.pixelProjection) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
    }
    if (setup.pixelProjection) {
        // GL applies the later call to a vertex first: at 640 x 480, pixel (0, 0) moves to (-320,
        // -240) and scales to (-1, 1), the top left, while (640, 480) ends at (1, -1). Width and
        // height must not be 0.
        glScalef(2.0f / static_cast<float>(setup.width), -2.0f / static_cast<float>(setup.height), 1.0f);
        glTranslatef(-static_cast<float>(setup.width) / 2.0f, -static_cast<float>(setup.height) / 2.0f, 0.0f);
        glViewport(0, 0, setup.width, setup.height);
    }
    return save;
}

void RestoreGLState(GLStateSave* save)
{
    if (!save)
        return;
    const GLDrawSetup& setup = save->setup;
    // The matrices are popped before glPopAttrib, since the matrix mode selected here is itself
    // attribute state that the pop then puts back.
    if (setup.identityMatrices || setup.pixelProjection) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    if (setup.resetTextureUnit0) {
        // Each unit has its own texture matrix stack. The push was made on unit 0, so the pop must
        // be too, whatever unit the drawing left active.
        glActiveTextureARB(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
    }
    glPopAttrib();
    // The origin can be a constant because a depth mode is recorded only when the origin was
    // upper-left.
    if (save->clipDepthMode != 0)
        glClipControl(GL_UPPER_LEFT, save->clipDepthMode);
    glActiveTextureARB(save->activeTexture);
    // The client unit is not part of the attribute stack.
    if (setup.resetTextureUnit0 && save->activeTexture - GL_TEXTURE0 < static_cast<uint32_t>(save->caps.textureUnits))
        glClientActiveTextureARB(save->activeTexture);
    if (save->program != 0)
        glUseProgram(save->program);
    delete save;
}

void GLContextHook() {}

} // namespace QEL
