/*
 * Fills a capability record from the current OpenGL context. Version and extension strings decide
 * what the driver offers, preferences can veto many of those flags, and small experiments in the
 * live context settle what the strings do not tell: negative fog starts and the depth moved by one
 * offset unit. Order matters in the query, because the record is zeroed first, some flags build on
 * earlier ones, and pending GL errors are drained before the fog experiment and again at the end.
 * A separate switch turns the context's multithreaded engine on or off.
 */
#include "platform/d3d9/GLCaps.h"

#include "platform/shell/Preferences.h"
#include "platform/shell/RendererSettings.h"
#include "platform/shell/StartupChecks.h"

#include <CoreServices/Multiprocessing.h>
#include <OpenGL/OpenGL.h>
#include <OpenGL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace QEL {

namespace {

// Reads as far as the text forms a number: "2.1.3 X" gives 2.1. A null or non-numeric string gives
// 0, which meets no version threshold used below.
float LeadingNumber(const GLubyte* text)
{
    float value = 0;
    if (text)
        std::sscanf(reinterpret_cast<const char*>(text), "%f", &value);
    return value;
}

struct Probe {
    float version;
    const char* extensions;

    // The small tolerance absorbs float rounding, so a parsed 2.1 passes a threshold of 2.1f.
    bool At(float threshold) const { return version >= threshold - 1e-4f; }
    bool Has(const char* name) const { return HasExtension(extensions, name); }
};

// A feature the driver offers is usable unless its preference turns it off;
// the preference is read only for offered features.
uint8_t Gate(bool offered, CFStringRef preference, bool defaultValue)
{
    return offered && GetPrefBool(preference, defaultValue) ? 1 : 0;
}

// Draws a quad at depth 0.5 into a 1 x 1 depth buffer of 24 bits with
// polygon offset units and reads back how far it moved, in the buffer's
// steps per unit; 1 where there is no framebuffer object to draw into.
float ProbeDepthBiasStep()
{
    // One 24-bit step is about 0.00000006; 4096 of them move the depth by about 0.00024, enough to
    // stand clear of read-back rounding.
    constexpr float kUnits = 4096;
    GLuint framebuffer = 0, depth = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glGenRenderbuffersEXT(1, &depth);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, 1, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    // With no colour attachment the framebuffer is complete only when it neither draws to nor
    // reads from a colour buffer.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    float step = 1;
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
        // The attribute stack saves the state changed below, the matrix mode included, but not the
        // matrices, which get pushes of their own.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glViewport(0, 0, 1, 1);
        glDepthRange(0, 1);
        glDisable(GL_SCISSOR_TEST);
        // Depth is written only while the depth test is on, so the test is enabled and made to
        // pass always.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_TRUE);
        glClearDepth(1);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0, kUnits);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        // With both matrices identity and a depth range of 0 to 1, z = 0 lands at depth 0.5, the
        // value the result is compared with.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glBegin(GL_TRIANGLE_STRIP);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(-1, 1, 0);
        glVertex3f(1, 1, 0);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // Starting at the undisturbed depth makes a failed read measure 0, which the check below
        // rejects.
        GLfloat moved = 0.5f;
        glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &moved);
        glPopAttrib();
        // A read of 0.500488 gives 0.000488 * 16777215 / 4096, just under 2 steps per unit, which
        // the rounding to quarters below turns into 2.
        const float measured = static_cast<float>((moved - 0.5) * (std::ldexp(1.0, 24) - 1) / kUnits);
        // Anything far from GL's 1 or twice it is a read-back gone wrong.
        if (measured > 0.5f && measured < 4.5f)
            step = std::round(measured * 4) / 4;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &framebuffer);
    glDeleteRenderbuffersEXT(1, &depth);
    return step;
}

// A name the driver does not know leaves the value untouched, so the limit reads 0 and an error
// flag stays for the caller to drain.
GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint ProgramLimit(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetProgramivARB(target, name, &value);
    return value;
}

} // namespace

bool HasExtension(const char* extensions, const char* name)
{
    // An empty name would match at every position, so it is refused.
    if (!extensions || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer name does not end the search: GL_EXT_texture in "GL_EXT_texture3D
    // GL_EXT_texture" fails at the 3 and is found on the second try.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

void QueryGLCaps(QELGLCaps* caps)
{
    if (!caps || !CGLGetCurrentContext())
        return;
    *caps = QELGLCaps{};
    QELGLCaps& c = *caps;
    const Probe p{LeadingNumber(glGetString(GL_VERSION)), reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))};

    // Where a version is tested, reaching it is enough without the extension. Flags that go
    // through Gate can also be turned off by preference; the plain ones follow the driver alone.
    c.texEnvAdd = p.At(1.3f) || p.Has("GL_ARB_texture_env_add") || p.Has("GL_EXT_texture_env_add");
    c.texEnvCombine = p.At(1.3f) || p.Has("GL_ARB_texture_env_combine") || p.Has("GL_EXT_texture_env_combine");
    c.texEnvCombine3 = Gate(p.Has("GL_ATI_texture_env_combine3"), CFSTR("QELUseTexEnvCombine3"), true);
    c.anisotropic = Gate(p.Has("GL_EXT_texture_filter_anisotropic"), CFSTR("QELUseAnisotropic"), true);
    c.lodBias = Gate(p.At(1.4f) || p.Has("GL_EXT_texture_lod_bias"), CFSTR("QELUseLODBias"), true);
    c.textureLod = p.At(1.2f) || p.Has("GL_SGIS_texture_lod");
    c.texgenReflection = p.Has("GL_NV_texgen_reflection");
    c.mirroredRepeat = p.At(1.4f) || p.Has("GL_ARB_texture_mirrored_repeat");
    c.mirrorOnce = p.Has("GL_ATI_texture_mirror_once");
    c.textureRectangle = p.At(3.1f) || p.Has("GL_EXT_texture_rectangle") || p.Has("GL_ARB_texture_rectangle") ||
                         p.Has("GL_NV_texture_rectangle");
    c.npot = Gate(p.At(2.0f) || p.Has("GL_ARB_texture_non_power_of_two"), CFSTR("QELUseNPOTTextures"), true);
    c.textureCompression = p.At(1.3f) || p.Has("GL_ARB_texture_compression");
    c.s3tc = p.Has("GL_EXT_texture_compression_s3tc");
    c.floatTextures = Gate(p.At(3.0f) || p.Has("GL_ARB_texture_float"), CFSTR("QELUseFloatTextures"), true);
    c.clientStorage = Gate(p.Has("GL_APPLE_client_storage"), CFSTR("QELUseClientStorage"), true);
    c.sRGB = Gate(p.At(2.1f) || p.Has("GL_EXT_texture_sRGB"), CFSTR("QELUsesRGB"), true);
    c.textureInteger = Gate(p.At(3.0f) || p.Has("GL_EXT_texture_integer"), CFSTR("QELUseTextureInteger"), true);
    c.textureArray = Gate(p.At(3.0f) || p.Has("GL_EXT_texture_array"), CFSTR("QELUseTextureArray"), true);
    c.arbVertexProgram = Gate(p.Has("GL_ARB_vertex_program"), CFSTR("QELUseARBVertexPrograms"), true);
    c.nvVertexProgram2Option = Gate(p.Has("GL_NV_vertex_program2_option"), CFSTR("QELUseNVVertexProgram2Opt"), true);
    c.nvVertexProgram3 = Gate(p.Has("GL_NV_vertex_program3"), CFSTR("QELUseNVVertexProgram3"), true);
    c.nvVertexProgram4 = Gate(p.Has("GL_NV_vertex_program4"), CFSTR("QELUseNVVertexProgram4"), true);
    c.arbFragmentProgram = Gate(p.Has("GL_ARB_fragment_program"), CFSTR("QELUseARBFragmentPrograms"), true);
    // The one gate here that is off unless the preference turns it on.
    c.arbFragmentProgramShadow = Gate(p.Has("GL_ARB_fragment_program_shadow"), CFSTR("QELUseARBFragmentProgShadow"), false);
    c.nvFragmentProgramOption = Gate(p.Has("GL_NV_fragment_program_option"), CFSTR("QELUseNVFragmentProgramOption"), true);
    c.nvFragmentProgram2 = Gate(p.Has("GL_NV_fragment_program2"), CFSTR("QELUseNVFragmentProgram2"), true);
    c.nvFragmentProgram4 = Gate(p.Has("GL_NV_fragment_program4"), CFSTR("QELUseNVFragmentProgram4"), true);
    c.atiTextFragmentShader = Gate(p.Has("GL_ATI_text_fragment_shader"), CFSTR("QELUseATITextFragments"), true);
    c.nvRegisterCombiners = p.Has("GL_NV_register_combiners");
    c.nvTextureShader = p.Has("GL_NV_texture_shader");
    c.gpuProgramParameters = Gate(p.Has("GL_EXT_gpu_program_parameters"), CFSTR("QELUseGPUProgParams"), true);
    c.glsl = Gate(p.At(2.0f) || (p.Has("GL_ARB_shading_language_100") && p.Has("GL_ARB_shader_objects") &&
                                 p.Has("GL_ARB_fragment_shader") && p.Has("GL_ARB_vertex_shader")),
                  CFSTR("QELUseGLSL"), true);
    c.geometryShader4 = Gate(p.Has("GL_EXT_geometry_shader4") || p.Has("GL_ARB_geometry_shader4"), CFSTR("QELUseGeometryShader4"), true);
    c.bindableUniform = Gate(p.Has("GL_EXT_bindable_uniform"), CFSTR("QELUseBindableUniform"), true);
    c.transformHint = Gate(p.Has("GL_APPLE_transform_hint"), CFSTR("QELUseTransformHint"), true);
    c.transformFeedback = Gate(p.At(3.0f) || p.Has("GL_EXT_transform_feedback"), CFSTR("QELUseTransformFeedback"), true);
    c.fence = p.Has("GL_APPLE_fence");
    c.flushBufferRange = Gate(p.At(3.0f) || p.Has("GL_APPLE_flush_buffer_range") || p.Has("GL_ARB_map_buffer_range"),
                              CFSTR("QELUseFlushVBO"), true);
    c.vbo = Gate(p.At(1.5f) || p.Has("GL_ARB_vertex_buffer_object"), CFSTR("QELUseVBO"), true);
    c.pbo = Gate(p.At(2.1f) || p.Has("GL_ARB_pixel_buffer_object"), CFSTR("QELUsePBO"), true);
    c.fbo = Gate(p.At(3.0f) || p.Has("GL_EXT_framebuffer_object") || p.Has("GL_ARB_framebuffer_object"), CFSTR("QELUseFBO"), true);
    c.framebufferBlit = Gate(p.At(3.0f) || p.Has("GL_EXT_framebuffer_blit"), CFSTR("QELUseFramebufferBlit"), true);
    c.framebufferMultisample =
        Gate(p.At(3.0f) || p.Has("GL_EXT_framebuffer_multisample"), CFSTR("QELUseFramebufferMultisample"), true);
    c.multisample = p.At(1.3f) || p.Has("GL_ARB_multisample");
    c.nvMultisampleFilterHint = p.Has("GL_NV_multisample_filter_hint");
    c.atiArrayRevComps = p.Has("GL_ATI_array_rev_comps_in_4_bytes");
    c.clipVolumeHint = p.Has("GL_EXT_clip_volume_hint");
    c.occlusionQuery = p.At(1.5f) || p.Has("GL_ARB_occlusion_query");
    c.stencilTwoSide = Gate(p.At(2.0f) || p.Has("GL_EXT_stencil_two_side"), CFSTR("QELUseStencilTwoSide"), true);
    // Asked only as a fallback, so at most one of the two stencil flags is set.
    if (!c.stencilTwoSide)
        c.separateStencil = Gate(p.Has("GL_ATI_separate_stencil"), CFSTR("QELUseSeparateStencil"), true);
    c.packedDepthStencil = p.At(3.0f) || p.Has("GL_EXT_packed_depth_stencil");
    c.blendFuncSeparate = p.At(1.4f) || p.Has("GL_EXT_blend_func_separate");
    c.blendEquationSeparate = p.At(2.0f) || p.Has("GL_EXT_blend_equation_separate");
    c.conditionalRender = Gate(p.At(3.0f) || p.Has("GL_NV_conditional_render"), CFSTR("QELUseConditionalRender"), true);
    // Builds on c.fbo, set above: below 2.0, draw buffers count only when framebuffer objects are
    // usable.
    c.mrt = Gate(p.At(2.0f) || (c.fbo && p.Has("GL_ARB_draw_buffers")), CFSTR("QELSupportMRT"), true);
    c.drawBuffers2 = p.At(3.0f) || p.Has("GL_EXT_draw_buffers2");
    c.shadow = p.At(1.4f) || p.Has("GL_ARB_shadow");
    c.clipControl = p.At(4.5f) || p.Has("GL_ARB_clip_control");
    c.depthClamp = p.At(3.2f) || p.Has("GL_ARB_depth_clamp") || p.Has("GL_NV_depth_clamp");
    c.provokingVertex = p.At(3.2f) || p.Has("GL_ARB_provoking_vertex") || p.Has("GL_EXT_provoking_vertex");
    c.vertexArrayBgra = p.At(3.2f) || p.Has("GL_ARB_vertex_array_bgra") || p.Has("GL_EXT_vertex_array_bgra");
    c.pointSprite = p.At(2.0f) || p.Has("GL_ARB_point_sprite");
    c.fogDistance = p.Has("GL_NV_fog_distance");
    c.flatVaryings = Gate(p.Has("GL_EXT_gpu_shader4"), CFSTR("QELUseFlatUniforms"), true);
    // Reads the gated sRGB and fbo flags, so turning off either preference turns this off too.
    c.sRGBStorage = c.sRGB && c.fbo && p.Has("GL_EXT_texture_sRGB_decode") &&
                    (p.At(3.0f) || p.Has("GL_ARB_framebuffer_sRGB") || p.Has("GL_EXT_framebuffer_sRGB"));

    // Pixel buffers are only used with ranged flushes; buffers without them
    // only when asked for explicitly.
    if (!c.flushBufferRange) {
        c.pbo = 0;
        if (c.vbo)
            c.vbo = GetPrefBool(CFSTR("QELUseVBO"), false) ? 1 : 0;
    }

    c.glVersion = p.version;
    // glGetError hands out one flag per call, so the loop goes on until none is left; otherwise an
    // old error would be taken for a refusal of the fog start below.
    while (glGetError() != GL_NO_ERROR) {
    }
    glFogf(GL_FOG_START, -500.0f);
    c.negativeFogStart = glGetError() == GL_NO_ERROR ? 1 : 0;
    // Puts back GL's initial fog start, not a value read beforehand.
    glFogf(GL_FOG_START, 0.0f);
    // The probe draws into a framebuffer object, so it runs only when those are usable; otherwise
    // 1 is assumed.
    c.depthBiasStep = c.fbo ? ProbeDepthBiasStep() : 1.0f;
    c.maxLights = Integer(GL_MAX_LIGHTS);
    c.maxClipPlanes = Integer(GL_MAX_CLIP_PLANES);
    c.maxDrawBuffers = Integer(GL_MAX_DRAW_BUFFERS);
    c.maxTextureSize = Integer(GL_MAX_TEXTURE_SIZE);
    c.max3DTextureSize = Integer(GL_MAX_3D_TEXTURE_SIZE);
    c.maxTextureLodBias = Integer(GL_MAX_TEXTURE_LOD_BIAS);
    c.maxTextureUnits = Integer(GL_MAX_TEXTURE_UNITS);
    // Without the anisotropy extension the query fails and the field keeps the 0 it was cleared
    // to.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &c.maxAnisotropy);
    GLfloat pointSizes[2] = {1, 1};
    glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
    c.maxPointSize = pointSizes[1];
    // These are asked whatever the program flags say, so a limit can be non-zero while its flag is
    // 0.
    c.vpMaxEnvParams = ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB);
    c.fpMaxEnvParams = ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_ENV_PARAMETERS_ARB);
    c.vpMaxLocalParams = ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB);
    c.fpMaxLocalParams = ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_LOCAL_PARAMETERS_ARB);
    c.vpMaxNativeTemps = ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
    c.fpMaxNativeTemps = ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEMPORARIES_ARB);
    c.vpMaxNativeInstructions = ProgramLimit(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
    c.fpMaxNativeInstructions = ProgramLimit(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
    c.maxTextureCoords = Integer(GL_MAX_TEXTURE_COORDS);
    c.maxTextureImageUnits = Integer(GL_MAX_TEXTURE_IMAGE_UNITS);
    c.maxVertexTextureImageUnits = Integer(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS);
    if (c.glsl) {
        c.glslVersion = LeadingNumber(glGetString(GL_SHADING_LANGUAGE_VERSION));
        c.maxVaryingFloats = Integer(GL_MAX_VARYING_FLOATS);
        c.maxVertexUniformComponents = Integer(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
        c.maxFragmentUniformComponents = Integer(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS);
    }
    // Limits the driver does not know have raised errors by now; draining them keeps them from
    // surfacing at the caller's next check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

unsigned GetAuxDrawBuffer() { return GL_AUX0; }

bool UseMTOpenGL(bool enable, bool preferenceDefault)
{
    CGLContextObj context = CGLGetCurrentContext();
    // False from here looks the same to the caller as an engine that was off before.
    if (MPProcessors() <= 1 || GetSystemVersion() <= 0x100406 || !context ||
        !GetPrefBool(CFSTR("QELUseMTOpenGL"), preferenceDefault))
        return false;
    // The state is read before the switch, so a caller can later pass the result back as enable to
    // restore it; if the query fails, 0 reads as off.
    GLint_CGL enabled = 0;
    CGLIsEnabled(context, kCGLCEMPEngine, &enabled);
    if (enable)
        CGLEnable(context, kCGLCEMPEngine);
    else
        CGLDisable(context, kCGLCEMPEngine);
    return enabled != 0;
}

} // namespace QEL
