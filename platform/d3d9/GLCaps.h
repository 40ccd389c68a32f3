// What the OpenGL renderer can do, probed once per renderer from its
// context (QELGLCaps), each optional feature gated by the driver (GL version
// or extension) and by a QEL preference; and the layer's process-wide
// switches.
#pragma once

#include <CoreServices/MacTypes.h>

#include <cstdint>

struct QELGLCaps {
    // Flags: 1 = usable.
    uint8_t texEnvAdd, texEnvCombine, texEnvCombine3, anisotropic, lodBias, textureLod, texgenReflection, mirroredRepeat;
    uint8_t mirrorOnce, textureRectangle, npot, textureCompression, s3tc, floatTextures, clientStorage, sRGB;
    uint8_t textureInteger, textureArray, arbVertexProgram, nvVertexProgram2Option, nvVertexProgram3, nvVertexProgram4;
    uint8_t arbFragmentProgram, arbFragmentProgramShadow, nvFragmentProgramOption, nvFragmentProgram2, nvFragmentProgram4;
    uint8_t atiTextFragmentShader, nvRegisterCombiners, nvTextureShader, gpuProgramParameters, glsl, geometryShader4;
    uint8_t bindableUniform, transformHint, transformFeedback, fence, flushBufferRange, vbo, pbo, fbo, framebufferBlit;
    uint8_t framebufferMultisample, multisample, nvMultisampleFilterHint, atiArrayRevComps, clipVolumeHint, occlusionQuery;
    uint8_t stencilTwoSide, separateStencil, packedDepthStencil, blendFuncSeparate, blendEquationSeparate, conditionalRender;
    uint8_t mrt, drawBuffers2, shadow;
    // Direct3D's conventions where GL has a switch for them: clip-space z
    // from 0 to w, depth clamping, flat colour from a triangle's first
    // vertex, BGRA-ordered vertex attributes, point sprites, fog by the
    // distance from the eye rather than its depth.
    uint8_t clipControl, depthClamp, provokingVertex, vertexArrayBgra, pointSprite, fogDistance;
    // 8-bit colour textures and targets are stored sRGB-capable: sampling
    // decodes only where a sampler asks (the decode switch of the texture)
    // and drawing encodes only while the render state asks (framebuffer
    // sRGB), so without either every value is the one stored.
    uint8_t sRGBStorage;
    // Flat varyings in GLSL 1.10 (EXT_gpu_shader4): a pixel shader's
    // constants reach it from its vertex shader (FlatUniforms.h).
    uint8_t flatVaryings;

    float glVersion;
    uint8_t negativeFogStart; // glFogf(GL_FOG_START, -500) raised no error
    // How far one unit of glPolygonOffset moves the depth, in steps of the
    // depth buffer (1 / (2^bits - 1)): 1 by GL's letter, 2 on some drivers.
    float depthBiasStep;
    int32_t maxLights, maxClipPlanes, maxDrawBuffers, maxTextureSize, max3DTextureSize, maxTextureLodBias, maxTextureUnits;
    float maxAnisotropy;
    float maxPointSize; // aliased (non-smooth) points
    int32_t vpMaxEnvParams, fpMaxEnvParams, vpMaxLocalParams, fpMaxLocalParams;
    int32_t vpMaxNativeTemps, fpMaxNativeTemps, vpMaxNativeInstructions, fpMaxNativeInstructions;
    int32_t maxTextureCoords, maxTextureImageUnits, maxVertexTextureImageUnits;
    float glslVersion; // 0 unless glsl
    int32_t maxVaryingFloats, maxVertexUniformComponents, maxFragmentUniformComponents; // only when glsl
};

namespace QEL {

// Probes the current context into caps (zeroed first); with no CGL context
// current the record keeps what it held.
void QueryGLCaps(QELGLCaps* caps);

// Whether name occurs in a GL extension string as a whole name.
bool HasExtension(const char* extensions, const char* name);

unsigned GetAuxDrawBuffer(); // GL_AUX0
// Turns the multithreaded GL engine of the current context on or off and
// returns its earlier state; false without doing anything on one processor,
// a system up to 10.4.6, no current context, or QELUseMTOpenGL (default
// preferenceDefault) off.
bool UseMTOpenGL(bool enable, bool preferenceDefault);

} // namespace QEL
