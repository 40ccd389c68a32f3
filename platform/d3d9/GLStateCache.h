// The GL state the layer last set on its context (the shadow record), with
// helpers that issue a GL call only when the state differs, and the cache of
// each texture unit. One cache per device; every GL change the device makes
// through it keeps the record true.
#pragma once

#include "platform/d3d9/GLCaps.h"

#include <cstdint>

struct QELGLStateShadow {
    uint8_t blend = 0;
    unsigned blendEquation = 0x8006;              // GL_FUNC_ADD
    unsigned srcFactor = 1, dstFactor = 0;        // GL_ONE, GL_ZERO
    unsigned blendEquationAlpha = 0x8006;
    unsigned srcAlphaFactor = 1, dstAlphaFactor = 0;
    uint8_t alphaTest = 0;
    unsigned alphaFunction = 0x0207;              // GL_ALWAYS
    float alphaReference = 0;
    uint32_t lightModelAmbient = 0x333333FF;      // 0xRRGGBBAA
    uint8_t localViewer = 0;
    uint8_t colorMaterial = 0;
    unsigned colorMaterialFace = 0x0408, colorMaterialMode = 0x1602; // GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE
    uint8_t cullFace = 0;
    unsigned cullFaceMode = 0x0405;               // GL_BACK
    unsigned frontFace = 0x0901;                  // GL_CCW
    uint8_t dither = 1;
    unsigned polygonModeFront = 0x1B02, polygonModeBack = 0x1B02; // GL_FILL
    uint8_t fog = 0;
    uint32_t fogColour = 0;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;
    unsigned fogMode = 0x0800;                    // GL_EXP
    unsigned fogCoordinateSource = 0x8452;        // GL_FRAGMENT_DEPTH
    uint8_t lighting = 0;
    uint8_t normalize = 0;
    unsigned shadeModel = 0x1D01;                 // GL_SMOOTH
    uint8_t colorSum = 0;
    uint32_t materialAmbient = 0x333333FF, materialDiffuse = 0xCCCCCCFF, materialSpecular = 0x000000FF, materialEmission = 0x000000FF;
    float shininess = 0;
    uint8_t polygonOffsetFill = 0;
    float polygonOffsetFactor = 0, polygonOffsetUnits = 0;
    uint8_t depthTest = 0;
    unsigned depthFunction = 0x0201;              // GL_LESS
    uint8_t depthWriteMask = 1;
    uint8_t stencilTest = 0;
    uint8_t twoSidedStencil = 0;
    unsigned activeStencilFace = 0x0404;          // GL_FRONT
    uint32_t stencilWriteMask = 0xFFFFFFFF;
    struct Face {
        unsigned fail = 0x1E00, depthFail = 0x1E00, pass = 0x1E00; // GL_KEEP
        unsigned function = 0x0207;                                // GL_ALWAYS
        int32_t reference = 0;
        uint32_t mask = 0xFFFFFFFF;
    } front, back;
    uint8_t colorWriteMask[4] = {1, 1, 1, 1};
    uint8_t scissorTest = 0;
    uint8_t depthClamp = 0;
    unsigned vertexProgram = 0, fragmentProgram = 0;
    uint8_t vertexAttribArray[16] = {};
};

struct QELTextureUnitCache {
    uint8_t enabled[5] = {};   // GL_TEXTURE_1D, 2D, 3D, CUBE_MAP, RECTANGLE
    unsigned bound[5] = {};    // the same targets
    unsigned envMode = 0x2100; // GL_MODULATE
    unsigned combineRGB = 0x2100, combineAlpha = 0x2100;
    unsigned sourceRGB[3] = {0x1702, 0x8578, 0x8576};   // GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT
    unsigned sourceAlpha[3] = {0x1702, 0x8578, 0x8576};
    unsigned operandRGB[3] = {0x0300, 0x0300, 0x0302};  // GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA
    unsigned operandAlpha[3] = {0x0302, 0x0302, 0x0302};
    float rgbScale = 1, alphaScale = 1;
    uint32_t envColour = 0;
    float lodBias = 0;
    uint8_t texGen[4] = {};
    unsigned texGenMode[4] = {0x2400, 0x2400, 0x2400, 0x2400}; // GL_EYE_LINEAR
    float eyePlane[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {}, {}};
    float objectPlane[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {}, {}};
};

// The sampling parameters of one texture object as last set in GL.
struct QELTexParamCache {
    unsigned wrapS, wrapT, wrapR;
    unsigned magFilter, minFilter;
    float maxAnisotropy;
    int32_t baseLevel, maxLevel;
    uint32_t borderColour; // 0xRRGGBBAA
    unsigned sRGBDecode;   // GL_DECODE_EXT or GL_SKIP_DECODE_EXT
};

namespace QEL {

// The GL defaults of a new texture object of the target.
QELTexParamCache InitTexParamCache(unsigned target);

class GLStateCache {
public:
    static constexpr int kUnits = 16;

    // The capabilities that decide which GL calls exist; the unit and
    // attribute counts bound the texture and attribute helpers.
    void Attach(const QELGLCaps* caps) { mCaps = caps; }
    void SetLimits(int textureImageUnits, int vertexAttributes);

    QELGLStateShadow& Shadow() { return mShadow; }
    const QELGLStateShadow& Shadow() const { return mShadow; }

    // Switches: glEnable or glDisable only when the cached flag differs.
    void SetCapability(unsigned capability, uint8_t* cached, bool enabled);

    // Stencil faces (GL_FRONT, GL_BACK) through whichever two-sided form
    // the renderer has; with neither, only the cache changes.
    void SetStencilFaceOps(unsigned face, unsigned fail, unsigned depthFail, unsigned pass);
    void SetStencilFaceFunc(unsigned face, unsigned function, int32_t reference, uint32_t mask);
    void SetStencilWriteMask(uint32_t mask);
    void SetVertexAttribArrayEnabled(unsigned index, bool enabled);

    // Texture units: the active unit's bindings and switches.
    void ActivateTextureUnit(int unit);
    void BindTextureCached(unsigned target, unsigned name, bool force);
    unsigned GetBoundTexture(unsigned target) const;
    void ForgetTextureName(unsigned name); // clears it from every unit, then deletes it
    void SetUnitEnable(QELTextureUnitCache* unit, unsigned capability, bool enabled);
    // Texture environment of a unit (the active one for GL): each setting
    // that is not 0 and differs from the cache is issued.
    void SetTextureEnvColor(int unit, uint32_t argb);
    void SetTextureEnvMode(QELTextureUnitCache* unit, unsigned mode);
    void SetLodBias(QELTextureUnitCache* unit, float bias);
    void SetTexGenMode(QELTextureUnitCache* unit, int coordinate, unsigned mode); // coordinate 0..3: S, T, R, Q
    void SetCombineRGB(QELTextureUnitCache* unit, unsigned function, unsigned source0, unsigned source1, unsigned source2,
                       unsigned operand0, unsigned operand1, unsigned operand2, float scale);
    void SetCombineAlpha(QELTextureUnitCache* unit, unsigned function, unsigned source0, unsigned source1, unsigned source2,
                         unsigned operand0, unsigned operand1, unsigned operand2, float scale);
    // Binds name to target on every unit that had it bound (after 0), so the
    // driver sees new contents.
    void RebindTextureEverywhere(unsigned target, unsigned name);

    // Parameters of the texture bound to target on the active unit. A
    // restricted texture (non-power-of-two kept to clamping and no mipmaps)
    // gets clamping, GL_LINEAR minification and levels 0 to 1000 whatever
    // is asked.
    void SetTextureFilters(unsigned target, QELTexParamCache* params, bool restricted, unsigned magnification,
                           unsigned minification, float anisotropy);
    void SetTextureWrap(unsigned target, QELTexParamCache* params, bool restricted, unsigned s, unsigned t, unsigned r);
    void SetTextureBaseLevel(unsigned target, QELTexParamCache* params, bool restricted, int32_t level);
    void SetTextureMaxLevel(unsigned target, QELTexParamCache* params, bool restricted, int32_t level);
    void SetTextureBorderColor(unsigned target, QELTexParamCache* params, uint32_t argb);
    // Only for a renderer with sRGB storage (QELGLCaps::sRGBStorage).
    void SetTextureSRGBDecode(unsigned target, QELTexParamCache* params, bool decode);
    QELTextureUnitCache& Unit(int unit) { return mUnits[unit]; }
    int ActiveUnit() const { return mActiveUnit; }

private:
    static int TargetIndex(unsigned target); // -1 for targets not cached
    QELGLStateShadow::Face& FaceOf(unsigned face) { return face == 0x0405 ? mShadow.back : mShadow.front; }

    const QELGLCaps* mCaps = nullptr;
    QELGLStateShadow mShadow;
    QELTextureUnitCache mUnits[kUnits];
    int mActiveUnit = 0;
    int mTextureImageUnits = 0;
    int mVertexAttributes = 0;
};

} // namespace QEL
