/*
 * Reads state back from the current OpenGL context and prints it with printf.
 * DumpFixedFunctionState selects a texture unit and then calls DumpStage, which reads whichever
 * unit is active, so the selection has to come first. PrintGLValue names an enum value from a
 * short list that its caller supplies, and PrintMatrix lays out 16 floats. Apart from the texture
 * unit selection, the code changes no OpenGL state.
 */
#include "platform/extras/debugtext/FixedFunctionDump.h"

#include <OpenGL/gl.h>

#include <cstdio>
#include <initializer_list>

namespace QEL {

namespace {

// Pairs a value with its spelling. Each query brings its own list because OpenGL reuses numbers: 1
// is GL_ONE as a blend factor but GL_LINES as a primitive.
struct GLName {
    GLenum value;
    const char* name;
};

// The # operator takes the argument as it is spelled, before macro expansion, so the text is the
// GL_ name and not its number.
#define QEL_GL_NAME(e) GLName{e, #e}

// "   Label: 0x0000 " (the label text as given) and, for a value among the names of that line, its
// name in parentheses and the line end.
void PrintGLValue(const char* label, GLint value, std::initializer_list<GLName> names)
{
    // GL_MODULATE as the environment mode, for instance, gives "   Texture Env Mode: 0x2100
    // (GL_MODULATE)".
    std::printf("%s0x%04X ", label, unsigned(value));
    for (const GLName& n : names) {
        if (GLenum(value) == n.value) {
            std::printf("(%s)\n", n.name);
            return;
        }
    }
}

// OpenGL stores matrices by column, so each printed line is one column of the matrix. A
// translation, held in m[12] to m[14], therefore shows up in the last line.
void PrintMatrix(const float* m)
{
    for (int row = 0; row < 4; ++row)
        std::printf("     %6.1f %6.1f %6.1f %6.1f\n", double(m[4 * row]), double(m[4 * row + 1]), double(m[4 * row + 2]), double(m[4 * row + 3]));
}

// Works on the active texture unit; the caller must have selected it.
void DumpStage()
{
    const bool enabled = glIsEnabled(GL_TEXTURE_2D);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    std::printf("   Enabled: %i\n", enabled ? 1 : 0);
    std::printf("   Bound Texture: %i\n", bound);
    // A disabled unit gets just its two lines; its environment, sampling state and matrix are left
    // out.
    if (!enabled)
        return;
    GLint v = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    PrintGLValue("   Texture Env Mode: ", v,
        {QEL_GL_NAME(GL_BLEND), QEL_GL_NAME(GL_REPLACE), QEL_GL_NAME(GL_MODULATE), QEL_GL_NAME(GL_DECAL), QEL_GL_NAME(GL_COMBINE)});
    // v still holds the environment mode here. The queries inside the block overwrite it, so this
    // test has to come before them. The combiner settings have an effect only in GL_COMBINE mode.
    if (v == GL_COMBINE) {
        // Shared by the colour and alpha arguments. The array behind the list lives as long as
        // this local variable, so it may be passed down but not kept after the block.
        const std::initializer_list<GLName> arguments = {QEL_GL_NAME(GL_TEXTURE), QEL_GL_NAME(GL_CONSTANT), QEL_GL_NAME(GL_PRIMARY_COLOR),
            QEL_GL_NAME(GL_PREVIOUS)};
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB, &v);
        PrintGLValue("   Color Combine Op: ", v, {QEL_GL_NAME(GL_REPLACE), QEL_GL_NAME(GL_MODULATE), QEL_GL_NAME(GL_DECAL), QEL_GL_NAME(GL_ADD_SIGNED),
            QEL_GL_NAME(GL_INTERPOLATE), QEL_GL_NAME(GL_OPERAND1_ALPHA), QEL_GL_NAME(GL_DOT3_RGB)});
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_RGB, &v);
        PrintGLValue("   Color Arg 0: ", v, arguments);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_RGB, &v);
        PrintGLValue("   Color Arg 1: ", v, arguments);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, &v);
        PrintGLValue("   Alpha Combine Op: ", v, {QEL_GL_NAME(GL_ADD), QEL_GL_NAME(GL_REPLACE), QEL_GL_NAME(GL_MODULATE), QEL_GL_NAME(GL_OPERAND1_ALPHA)});
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, &v);
        PrintGLValue("   Alpha Arg 0: ", v, arguments);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, &v);
        PrintGLValue("   Alpha Arg 1: ", v, arguments);
    }
    // The constant colour belongs to the texture unit and is printed whatever the environment mode
    // is.
    GLfloat colour[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    std::printf("   Const color: %f %f %f %f\n", double(colour[0]), double(colour[1]), double(colour[2]), double(colour[3]));
    // Filters and wrap modes belong to the bound texture object, not to the unit, so a texture
    // bound on both stages shows the same values twice.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    PrintGLValue("   Texture Min Filter: ", v, {QEL_GL_NAME(GL_NEAREST), QEL_GL_NAME(GL_LINEAR), QEL_GL_NAME(GL_NEAREST_MIPMAP_NEAREST),
        QEL_GL_NAME(GL_LINEAR_MIPMAP_NEAREST), QEL_GL_NAME(GL_NEAREST_MIPMAP_LINEAR), QEL_GL_NAME(GL_LINEAR_MIPMAP_LINEAR)});
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v);
    PrintGLValue("   Texture Mag Filter: ", v, {QEL_GL_NAME(GL_NEAREST), QEL_GL_NAME(GL_LINEAR)});
    const std::initializer_list<GLName> wraps = {QEL_GL_NAME(GL_CLAMP), QEL_GL_NAME(GL_REPEAT), QEL_GL_NAME(GL_CLAMP_TO_BORDER),
        QEL_GL_NAME(GL_CLAMP_TO_EDGE)};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &v);
    PrintGLValue("   Texture Wrap S: ", v, wraps);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &v);
    PrintGLValue("   Texture Wrap T: ", v, wraps);
    // A coordinate whose generation is off prints nothing.
    for (const GLName& gen : {QEL_GL_NAME(GL_TEXTURE_GEN_S), QEL_GL_NAME(GL_TEXTURE_GEN_T), QEL_GL_NAME(GL_TEXTURE_GEN_Q), QEL_GL_NAME(GL_TEXTURE_GEN_R)})
        if (glIsEnabled(gen.value))
            std::printf("   %s enabled\n", gen.name);
    // This query returns the top of the active unit's texture matrix stack, whatever matrix mode
    // is current.
    GLfloat matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    std::printf("   Texture matrix:\n");
    PrintMatrix(matrix);
}

} // namespace

// The matrices are printed on every call, while blending, alpha test and lighting appear only when
// enabled, so a missing heading means that the feature is off.
void DumpFixedFunctionState(const float* modelView)
{
    // The texture unit enums are consecutive, so adding the stage number to GL_TEXTURE0 selects
    // the unit.
    for (GLenum stage = 0; stage < 2; ++stage) {
        glActiveTextureARB(GL_TEXTURE0 + stage);
        glClientActiveTextureARB(GL_TEXTURE0 + stage);
        std::printf("Stage[%u]---------------\n", stage);
        DumpStage();
    }
    // The units selected on entry are not saved, so a caller working on another unit has to select
    // it again.
    glActiveTextureARB(GL_TEXTURE0);
    glClientActiveTextureARB(GL_TEXTURE0);
    GLint v = 0;
    if (glIsEnabled(GL_BLEND)) {
        std::printf("Blending Enabled--------\n");
        glGetIntegerv(GL_BLEND_SRC, &v);
        PrintGLValue("   Source: ", v, {QEL_GL_NAME(GL_ZERO), QEL_GL_NAME(GL_ONE), QEL_GL_NAME(GL_SRC_ALPHA), QEL_GL_NAME(GL_ONE_MINUS_SRC_ALPHA),
            QEL_GL_NAME(GL_DST_ALPHA), QEL_GL_NAME(GL_ONE_MINUS_DST_ALPHA), QEL_GL_NAME(GL_DST_COLOR), QEL_GL_NAME(GL_ONE_MINUS_DST_COLOR),
            QEL_GL_NAME(GL_SRC_ALPHA_SATURATE)});
        glGetIntegerv(GL_BLEND_DST, &v);
        PrintGLValue("   Dest:  ", v, {QEL_GL_NAME(GL_ZERO), QEL_GL_NAME(GL_ONE), QEL_GL_NAME(GL_SRC_COLOR), QEL_GL_NAME(GL_ONE_MINUS_SRC_COLOR),
            QEL_GL_NAME(GL_SRC_ALPHA), QEL_GL_NAME(GL_ONE_MINUS_SRC_ALPHA), QEL_GL_NAME(GL_DST_ALPHA), QEL_GL_NAME(GL_ONE_MINUS_DST_ALPHA)});
    }
    if (glIsEnabled(GL_ALPHA_TEST)) {
        std::printf("Alpha Test Enabled--------\n");
        GLfloat reference = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &reference);
        std::printf("   Ref: %f\n", double(reference));
        glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
        std::printf("   Function: ");
        // The comparison enums are all distinct, so at most one name is printed and the loop needs
        // no break. The line end follows separately.
        for (const GLName& f : {QEL_GL_NAME(GL_NEVER), QEL_GL_NAME(GL_LESS), QEL_GL_NAME(GL_EQUAL), QEL_GL_NAME(GL_LEQUAL), QEL_GL_NAME(GL_GREATER),
                 QEL_GL_NAME(GL_NOTEQUAL), QEL_GL_NAME(GL_GEQUAL), QEL_GL_NAME(GL_ALWAYS)})
            if (GLenum(v) == f.value)
                std::printf("%s", f.name);
        std::printf("\n");
    }
    GLfloat matrix[16] = {};
    std::printf("ModelView matrix:\n");
    if (!modelView) {
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
        modelView = matrix;
    }
    // Must be printed before the projection query: without a caller's matrix, modelView points at
    // the same local array, which that query overwrites.
    PrintMatrix(modelView);
    std::printf("Projection matrix:\n");
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
    PrintMatrix(matrix);
    if (glIsEnabled(GL_LIGHTING)) {
        std::printf("Lighting Enabled--------\n");
        // This is the global ambient colour of the light model; the separate lights are not
        // listed.
        GLfloat ambient[4] = {};
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        std::printf("   Ambient: %f %f %f %f\n", double(ambient[0]), double(ambient[1]), double(ambient[2]), double(ambient[3]));
    }
    // Output to a file or pipe is normally buffered, so the flush gets the dump out even if the
    // program stops abruptly soon after.
    std::fflush(stdout);
}

} // namespace QEL
