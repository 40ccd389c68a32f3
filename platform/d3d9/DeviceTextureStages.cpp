// Fixed-function texturing: the textures of the samplers, the stage and
// sampler states, texture-coordinate generation and the texture matrix, the
// GL_COMBINE set-up of each stage, and the preparation that runs before
// every draw (textures, combiners, lighting, fog, the deferred first clear).
#include "platform/d3d9/IDirect3DDevice_Mac.h"

#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DVertexShader_Mac.h"
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"
#include "platform/d3d9/StateChangeRecords.h"
#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <bit>

namespace {

// Units that carry the matrix of a texture stored bottom row first (process-wide, as GL's units are per context
// and the layer has one context at a time).
uint8_t gFlipMatrix[QEL::GLStateCache::kUnits] = {};

constexpr unsigned kTargets[5] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE};

// Sampler number to its state row: 0-15, then the displacement-map and four vertex samplers; -1 for others.
int SamplerRow(DWORD sampler)
{
    if (sampler < 16)
        return static_cast<int>(sampler);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(sampler - D3DDMAPSAMPLER + 16);
    return -1;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// One row of the combiner table: GL function, sources and operands (0 = leave), scale.
struct Combine {
    unsigned function = 0;
    unsigned sources[3] = {};
    unsigned operands[3] = {};
    float scale = 1;
};

unsigned SourceOf(DWORD arg) { return QEL::TextureArgToGL(arg & D3DTA_SELECTMASK); }
unsigned ColourOperandOf(DWORD arg) { return GL_SRC_COLOR + ((arg >> 4) & 3); }
unsigned AlphaOperandOf(DWORD arg) { return GL_SRC_ALPHA + ((arg >> 4) & 1); }

// The combiner of one operation; function 0 for operations GL_COMBINE cannot do.
Combine CombineOf(DWORD op, bool alpha, DWORD a1, DWORD a2, DWORD a0, bool combine3)
{
    const auto operand = [&](DWORD arg) { return alpha ? AlphaOperandOf(arg) : ColourOperandOf(arg); };
    const unsigned srcAlpha = GL_SRC_ALPHA;
    Combine c;
    const auto two = [&](unsigned function, float scale) {
        c = Combine{function, {SourceOf(a1), SourceOf(a2), 0}, {operand(a1), operand(a2), 0}, scale};
    };
    const auto blend = [&](unsigned third) {
        c = Combine{GL_INTERPOLATE, {SourceOf(a1), SourceOf(a2), third}, {operand(a1), operand(a2), srcAlpha}, 1};
    };
    // GL_MODULATE_ADD_ATI computes source 0 x source 2 + source 1; an
    // operand one above another is its complement; GL_SRC_ALPHA on the
    // colour side replicates alpha.
    const auto complement = [](unsigned glOperand) { return glOperand ^ 1u; };
    const unsigned alphaOf1 = AlphaOperandOf(a1);
    const auto modulateAdd = [&](unsigned operand0, unsigned operand1) {
        c = Combine{GL_MODULATE_ADD_ATI, {SourceOf(a1), SourceOf(a1), SourceOf(a2)}, {operand0, operand1, operand(a2)}, 1};
    };
    switch (op) {
    case D3DTOP_SELECTARG1: c = Combine{GL_REPLACE, {SourceOf(a1), 0, 0}, {operand(a1), 0, 0}, 1}; break;
    case D3DTOP_SELECTARG2: c = Combine{GL_REPLACE, {SourceOf(a2), 0, 0}, {operand(a2), 0, 0}, 1}; break;
    case D3DTOP_MODULATE: two(GL_MODULATE, 1); break;
    case D3DTOP_MODULATE2X: two(GL_MODULATE, 2); break;
    case D3DTOP_MODULATE4X: two(GL_MODULATE, 4); break;
    case D3DTOP_ADD: two(GL_ADD, 1); break;
    case D3DTOP_ADDSIGNED: two(GL_ADD_SIGNED, 1); break;
    case D3DTOP_ADDSIGNED2X: two(GL_ADD_SIGNED, 2); break;
    case D3DTOP_SUBTRACT: two(GL_SUBTRACT, 1); break;
    case D3DTOP_ADDSMOOTH: // A1 + A2 - A1 A2 = A2 (1 - A1) + A1
        if (combine3)
            c = Combine{GL_MODULATE_ADD_ATI, {SourceOf(a2), SourceOf(a1), SourceOf(a1)}, {operand(a2), operand(a1), complement(operand(a1))}, 1};
        break;
    case D3DTOP_BLENDDIFFUSEALPHA: blend(GL_PRIMARY_COLOR); break;
    case D3DTOP_BLENDTEXTUREALPHA: blend(GL_TEXTURE); break;
    case D3DTOP_BLENDFACTORALPHA: blend(GL_CONSTANT); break;
    case D3DTOP_BLENDCURRENTALPHA: blend(GL_PREVIOUS); break;
    case D3DTOP_BLENDTEXTUREALPHAPM:
        if (combine3)
            c = Combine{GL_MODULATE_ADD_ATI, {SourceOf(a2), SourceOf(a1), GL_TEXTURE}, {operand(a2), operand(a1), GL_ONE_MINUS_SRC_ALPHA}, 1};
        break;
    // The four below are colour operations: A1 alpha and colour combined with A2.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: // A1 + A1.a A2
        if (!alpha && combine3)
            modulateAdd(alphaOf1, operand(a1));
        break;
    case D3DTOP_MODULATECOLOR_ADDALPHA: // A1 A2 + A1.a
        if (!alpha && combine3)
            modulateAdd(operand(a1), alphaOf1);
        break;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: // (1 - A1.a) A2 + A1
        if (!alpha && combine3)
            modulateAdd(complement(alphaOf1), operand(a1));
        break;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: // (1 - A1) A2 + A1.a
        if (!alpha && combine3)
            modulateAdd(complement(operand(a1)), alphaOf1);
        break;
    case D3DTOP_DOTPRODUCT3:
        if (!alpha)
            two(GL_DOT3_RGBA, 1);
        break;
    case D3DTOP_MULTIPLYADD: // A0 + A1 A2
        if (combine3)
            c = Combine{GL_MODULATE_ADD_ATI, {SourceOf(a1), SourceOf(a0), SourceOf(a2)}, {operand(a1), operand(a0), operand(a2)}, 1};
        break;
    case D3DTOP_LERP: // A0 A1 + (1 - A0) A2
        c = Combine{GL_INTERPOLATE, {SourceOf(a1), SourceOf(a2), SourceOf(a0)}, {operand(a1), operand(a2), operand(a0)}, 1};
        break;
    default: break; // PREMODULATE and bump mapping leave the combiner as it was
    }
    return c;
}

// Whether an operation reads the stage's texture, through an argument it uses or by its nature.
bool ReadsTexture(DWORD op, DWORD a1, DWORD a2, DWORD a0)
{
    const auto texture = [](DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
    case D3DTOP_DISABLE: return false;
    case D3DTOP_SELECTARG1: return texture(a1);
    case D3DTOP_SELECTARG2: return texture(a2);
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return true;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP: return texture(a1) || texture(a2) || texture(a0);
    default: return texture(a1) || texture(a2);
    }
}

} // namespace

HRESULT IDirect3DDevice_Mac::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture)
{
    if (mRecording) {
        QEL::RecordTexture(sampler, texture);
        return D3D_OK;
    }
    const int row = SamplerRow(sampler);
    if (row < 0)
        return D3DERR_INVALIDCALL;
    auto* mac = texture ? dynamic_cast<IDirect3DBaseTexture_Mac*>(texture) : nullptr;
    // The device keeps no reference: only its own textures tell it when they go.
    if (texture && (!mac || mac->Device() != this))
        return D3DERR_INVALIDCALL;
    if (row >= 16) {
        mTextures[row] = mac;
        return D3D_OK;
    }
    IDirect3DBaseTexture_Mac* previous = mTextures[row];
    mTextures[row] = nullptr;
    const int unit = row;
    mCache.ActivateTextureUnit(unit);
    const bool imageUnit = unit < mTextureImageUnits;
    unsigned target = GL_TEXTURE_1D;
    if (mac) {
        mTextures[row] = mac;
        target = mac->GLTarget();
        if (imageUnit)
            mac->BindTexture();
    } else if (imageUnit && mCache.GetBoundTexture(GL_TEXTURE_1D) != 0) {
        mCache.BindTextureCached(GL_TEXTURE_1D, 0, true);
    }
    // A render target's texture stays bound nowhere it could be drawn into and read at once.
    if (previous && previous != mac && (previous->Usage() & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
        previous->GLTarget() != target && imageUnit && mCache.GetBoundTexture(previous->GLTarget()) != 0)
        mCache.BindTextureCached(previous->GLTarget(), 0, true);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture)
{
    const int row = SamplerRow(sampler);
    if (row < 0 || !texture)
        return D3DERR_INVALIDCALL;
    IDirect3DBaseTexture_Mac* mac = mTextures[row];
    *texture = nullptr;
    if (mac) {
        void* found = nullptr;
        if (SUCCEEDED(mac->QueryInterface(IID_IDirect3DBaseTexture9, &found)))
            *texture = static_cast<IDirect3DBaseTexture9*>(found);
    }
    return D3D_OK;
}

void IDirect3DDevice_Mac::ForgetTexture(const IDirect3DBaseTexture_Mac* texture)
{
    for (DWORD sampler = 0; sampler < 16; ++sampler) {
        if (mTextures[sampler] == texture)
            SetTexture(sampler, nullptr);
    }
    for (DWORD sampler = D3DDMAPSAMPLER; sampler <= D3DVERTEXTEXTURESAMPLER3; ++sampler) {
        if (mTextures[SamplerRow(sampler)] == texture)
            SetTexture(sampler, nullptr);
    }
}

HRESULT IDirect3DDevice_Mac::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (mRecording) {
        QEL::RecordTextureStageState(stage, type, value);
        return D3D_OK;
    }
    if (stage >= kStages)
        return D3DERR_INVALIDCALL;
    if (type == 0 || type >= QEL::kTextureStageValues)
        return D3D_OK;
    DWORD& stored = mStageStates[stage][type];
    const bool changed = stored != value;
    stored = value;
    if (changed && static_cast<int>(stage) < mTextureCoordUnits && (type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS))
        SetupTexCoords(static_cast<int>(stage), 0, 0, false, false);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    if (mRecording) {
        QEL::RecordSamplerState(sampler, type, value);
        return D3D_OK;
    }
    const int row = SamplerRow(sampler);
    if (row < 0)
        return D3DERR_INVALIDCALL;
    if (type > 0 && type < QEL::kSamplerValues)
        mSamplerStates[row][type] = value; // read by the next draw; other types are ignored
    return D3D_OK;
}

void IDirect3DDevice_Mac::SetupTexCoords(int stage, float width, float height, bool flip, bool isCube)
{
    mCache.ActivateTextureUnit(stage);
    QELTextureUnitCache& unit = mCache.Unit(stage);
    const DWORD index = mStageStates[stage][D3DTSS_TEXCOORDINDEX];
    unsigned generation = 0;
    switch (index & 0xFFFF0000u) {
    case D3DTSS_TCI_CAMERASPACENORMAL: generation = GL_NORMAL_MAP; break;
    case D3DTSS_TCI_CAMERASPACEPOSITION: generation = GL_EYE_LINEAR; break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: generation = GL_REFLECTION_MAP; break;
    default: break;
    }
    const int source = generation ? stage : static_cast<int>(index & 0xFFFF);
    if (source != mTexCoordSource[stage]) {
        mTexCoordSource[stage] = source;
        mArraysDirty = true;
    }
    if (generation) {
        for (int c = 0; c < 3; ++c) {
            mCache.SetTexGenMode(&unit, c, generation);
            mCache.SetUnitEnable(&unit, GL_TEXTURE_GEN_S + static_cast<unsigned>(c), true);
        }
        if (generation == GL_EYE_LINEAR)
            mCache.SetTexGenMode(&unit, 3, generation);
    } else {
        for (int c = 0; c < 3; ++c)
            mCache.SetUnitEnable(&unit, GL_TEXTURE_GEN_S + static_cast<unsigned>(c), false);
    }
    mCache.SetUnitEnable(&unit, GL_TEXTURE_GEN_Q, false);

    // Scale to a rectangle texture's texels and flip a texture stored bottom row first.
    D3DMATRIX f{};
    for (int i = 0; i < 4; ++i)
        f.m[i][i] = 1;
    const bool scaled = width != 0 || height != 0;
    const float tScale = scaled ? height : 1.0f;
    if (scaled) {
        f.m[0][0] = width;
        f.m[1][1] = height;
    }
    if (flip) {
        f.m[1][1] = -tScale;
        if (!isCube)
            f.m[3][1] = tScale;
    }
    const bool useF = scaled || flip;
    // A count of one draws as no transform does: Direct3D's drivers hand the
    // coordinates on as given.
    DWORD flags = mStageStates[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
    if ((flags & 0xFF) == D3DTTFF_COUNT1)
        flags = D3DTTFF_DISABLE;
    D3DMATRIX m = f;
    if (flags != 0) {
        // Direct3D multiplies the coordinates followed by an implicit 1 (two
        // coordinates are (u, v, 1, 0)); GL hands (s, t, 0, 1). The first
        // matrix moves GL's 1 to where Direct3D has it. Pre-transformed
        // vertices keep their coordinates untransformed.
        const int inputs = generation ? 3 : std::clamp(mTexCoordInputs[stage], 1, 4);
        D3DMATRIX implicitOne{};
        for (int i = 0; i < 4; ++i)
            implicitOne.m[i][i] = 1;
        if (inputs < 3) {
            implicitOne = D3DMATRIX{};
            for (int i = 0; i < inputs; ++i)
                implicitOne.m[i][i] = 1;
            implicitOne.m[3][inputs] = 1;
        }
        D3DMATRIX transform{};
        for (int i = 0; i < 4; ++i)
            transform.m[i][i] = 1;
        if (!mTexCoordsPretransformed[stage])
            transform = mTextureMatrices[stage];
        m = Multiply(implicitOne, transform);
        // The result keeps its first count components; with D3DTTFF_PROJECTED
        // the others are divided by the last of them, GL's q. Without it q is
        // 1. D3DTTFF_PROJECTED without a count divides by the last
        // coordinate the input supplies: the third of three, the fourth of
        // four, the implicit 1 of fewer.
        const int given = static_cast<int>(flags & 0xFF);
        const int count = given == 0 && (flags & D3DTTFF_PROJECTED) ? (inputs < 3 ? inputs + 1 : inputs) : std::clamp(given, 1, 4);
        const bool projected = (flags & D3DTTFF_PROJECTED) != 0 && count >= 2;
        for (int i = 0; i < 4; ++i) {
            const float last = m.m[i][count - 1];
            for (int c = count; c < 3; ++c)
                m.m[i][c] = 0;
            m.m[i][3] = projected ? last : i == 3 ? 1.0f : 0.0f;
        }
        if (useF)
            m = Multiply(m, f);
    }
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(&m.m[0][0]);

    if (generation == GL_EYE_LINEAR) {
        // Planes given under an identity model-view: the generated coordinates are the eye-space position.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        static const GLfloat kRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        for (int c = 0; c < 4; ++c) {
            glTexGenfv(static_cast<GLenum>(GL_S + c), GL_EYE_PLANE, kRows[c]);
            std::copy(kRows[c], kRows[c] + 4, unit.eyePlane[c]);
        }
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
    }
}

void IDirect3DDevice_Mac::RefreshTexCoords(int stage)
{
    const IDirect3DBaseTexture_Mac* texture = mTextures[stage];
    SetupTexCoords(stage, 0, 0, gFlipMatrix[stage] != 0, texture && texture->GLTarget() == GL_TEXTURE_CUBE_MAP);
}

void IDirect3DDevice_Mac::SetupCombiner(int stage)
{
    const DWORD* states = mStageStates[stage];
    const bool colourActive = states[D3DTSS_COLOROP] != D3DTOP_DISABLE;
    const bool alphaActive = states[D3DTSS_ALPHAOP] != D3DTOP_DISABLE;
    QELTextureUnitCache& unit = mCache.Unit(stage);
    if (!colourActive && !alphaActive) {
        mCache.SetTextureEnvMode(&unit, GL_MODULATE);
        return;
    }
    mCache.SetTextureEnvMode(&unit, GL_COMBINE);
    const bool combine3 = mAdapterRecord.glCaps.texEnvCombine3 != 0;
    for (const bool alpha : {false, true}) {
        Combine c;
        const D3DTEXTURESTAGESTATETYPE base = alpha ? D3DTSS_ALPHAOP : D3DTSS_COLOROP;
        const DWORD arg0 = states[alpha ? D3DTSS_ALPHAARG0 : D3DTSS_COLORARG0];
        // A stage that reads a texture it does not have passes the current
        // colour on, as Direct3D's drivers do.
        const bool textureMissing = !mTextures[stage] && ReadsTexture(states[base], states[base + 1], states[base + 2], arg0);
        if ((alpha ? alphaActive : colourActive) && !textureMissing) {
            c = CombineOf(states[base], alpha, states[base + 1], states[base + 2], arg0, combine3);
        } else {
            // The other half passes the previous stage's result on.
            c = Combine{GL_REPLACE, {GL_PREVIOUS, 0, 0}, {alpha ? unsigned{GL_SRC_ALPHA} : unsigned{GL_SRC_COLOR}, 0, 0}, 1};
        }
        if (c.function == 0)
            continue;
        if (std::find(std::begin(c.sources), std::end(c.sources), static_cast<unsigned>(GL_CONSTANT)) != std::end(c.sources))
            mCache.SetTextureEnvColor(stage, mTextureFactor);
        if (alpha)
            mCache.SetCombineAlpha(&unit, c.function, c.sources[0], c.sources[1], c.sources[2], c.operands[0], c.operands[1], c.operands[2],
                                   c.scale);
        else
            mCache.SetCombineRGB(&unit, c.function, c.sources[0], c.sources[1], c.sources[2], c.operands[0], c.operands[1], c.operands[2],
                                 c.scale);
    }
}

void IDirect3DDevice_Mac::PrepareFixedFunction()
{
    for (IDirect3DBaseTexture_Mac* texture : mTextures)
        if (texture && texture->HasStaleSublevels())
            texture->UploadStaleSublevels();
    const int units = std::min(mTextureImageUnits, mFixedStages);
    bool cascadeOff = false;
    for (int i = 0; i < mTextureImageUnits; ++i) {
        QELTextureUnitCache& unit = mCache.Unit(i);
        IDirect3DBaseTexture_Mac* texture = mTextures[i];
        const bool active = i < units && mStageStates[i][D3DTSS_COLOROP] != D3DTOP_DISABLE;
        const bool alphaActive = i < units && mStageStates[i][D3DTSS_ALPHAOP] != D3DTOP_DISABLE;
        if (cascadeOff || (!active && !alphaActive)) {
            // A disabled stage ends the cascade: it and every later unit draw nothing.
            cascadeOff = true;
            mUnitInUse[i] = 0;
            for (int k = 0; k < 5; ++k) {
                if (unit.enabled[k]) {
                    mCache.ActivateTextureUnit(i);
                    mCache.SetUnitEnable(&unit, kTargets[k], false);
                }
            }
            // A pixel shader samples its textures whatever the cascade: each
            // goes back on its unit, where an upload or a new texture since
            // may have taken the unit's binding.
            if (texture && mPixelShader && (mPixelShader->SamplerTypeMask() & QEL::SamplerTypeMask(i))) {
                mCache.ActivateTextureUnit(i);
                mCache.BindTextureCached(texture->GLTarget(), texture->GLName(), true);
                ApplySamplerStates(texture, &unit, mSamplerStates[i]);
            }
            continue;
        }
        mUnitInUse[i] = 1;
        mCache.ActivateTextureUnit(i);
        const unsigned target = texture ? texture->GLTarget() : GL_TEXTURE_2D;
        const unsigned name = texture ? texture->GLName() : WhiteTexture();
        for (const unsigned other : kTargets)
            mCache.SetUnitEnable(&unit, other, other == target);
        if (i < mTextureCoordUnits) {
            if (texture && texture->IsFlipped()) {
                SetupTexCoords(i, 0, 0, true, target == GL_TEXTURE_CUBE_MAP);
                gFlipMatrix[i] = 1;
            } else if (gFlipMatrix[i]) {
                SetupTexCoords(i, 0, 0, false, false);
                gFlipMatrix[i] = 0;
            }
        }
        mCache.BindTextureCached(target, name, true);
        if (texture)
            ApplySamplerStates(texture, &unit, mSamplerStates[i]);
        if (i >= units)
            break;
        SetupCombiner(i);
    }
    // Vertex shaders read their samplers through units of their own, the
    // highest ones the pixel shader leaves free.
    for (int i = 0; i < mTextureImageUnits && i < QEL::GLStateCache::kUnits; ++i)
        ApplyVertexSamplerTexture(i);

    // Lighting is figured on the CPU per vertex (SendLitColours): GL's stays off.
    QELGLStateShadow& s = mCache.Shadow();
    mCache.SetCapability(GL_LIGHTING, &s.lighting, false);
    if (LoadedPixelOffsetStale())
        ReloadProjection(); // the viewport changed since the projections went in
    ApplyFog();
    ApplyClipPlanes();
    if (mRenderTarget && !mRenderTarget->IsCleared()) {
        Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        mRenderTarget->MarkCleared();
    }
    // A draw that tests neither depth nor stencil leaves both alone.
    const QELGLStateShadow& shadow = mCache.Shadow();
    if (shadow.depthTest || shadow.stencilTest)
        PrepareDepthRows(false, (shadow.depthTest && shadow.depthWriteMask) || shadow.stencilTest);
}

void IDirect3DDevice_Mac::ApplySamplerStates(IDirect3DBaseTexture_Mac* texture, QELTextureUnitCache* unit, const DWORD* sampler)
{
    const QELGLCaps& caps = mAdapterRecord.glCaps;
    const unsigned target = texture->GLTarget();
    QELTexParamCache& params = texture->TexParams();
    if (caps.lodBias)
        mCache.SetLodBias(unit, std::bit_cast<float>(sampler[D3DSAMP_MIPMAPLODBIAS]));
    // Non-power-of-two textures stay clamped and linearly filtered, as the hardware wants them.
    const bool restricted = texture->IsNPOT();
    bool anisotropic = false;
    const unsigned mag = QEL::FilterToGL(sampler[D3DSAMP_MAGFILTER], &anisotropic);
    unsigned min = QEL::FilterToGL(sampler[D3DSAMP_MINFILTER], &anisotropic);
    if (texture->GLMipLevels() > 1) {
        if (sampler[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
            min = min == GL_NEAREST ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
        else if (sampler[D3DSAMP_MIPFILTER] == D3DTEXF_LINEAR)
            min = min == GL_NEAREST ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    }
    mCache.SetTextureFilters(target, &params, restricted, mag, min,
                             anisotropic ? static_cast<float>(sampler[D3DSAMP_MAXANISOTROPY]) : 1.0f);
    const bool hasW = target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP;
    mCache.SetTextureWrap(target, &params, restricted, QEL::AddressToGL(sampler[D3DSAMP_ADDRESSU], caps.mirroredRepeat, caps.mirrorOnce),
                          QEL::AddressToGL(sampler[D3DSAMP_ADDRESSV], caps.mirroredRepeat, caps.mirrorOnce),
                          hasW ? QEL::AddressToGL(sampler[D3DSAMP_ADDRESSW], caps.mirroredRepeat, caps.mirrorOnce) : 0);
    // The largest level sampled is the texture's LOD or, with mip filtering,
    // the sampler's MAXMIPLEVEL (without it the largest level is the only
    // one sampled, and MAXMIPLEVEL counts for nothing); a level past the
    // last is the last.
    const DWORD lastLevel = std::max<DWORD>(texture->BaseGetLevelCount(), 1) - 1;
    const DWORD maxMipLevel = sampler[D3DSAMP_MIPFILTER] != D3DTEXF_NONE ? sampler[D3DSAMP_MAXMIPLEVEL] : 0;
    const int base = restricted ? 0 : static_cast<int>(std::min(std::max<DWORD>(texture->BaseGetLOD(), maxMipLevel), lastLevel));
    mCache.SetTextureBaseLevel(target, &params, restricted, base);
    mCache.SetTextureBorderColor(target, &params, sampler[D3DSAMP_BORDERCOLOR]);
    if (caps.sRGBStorage)
        // Only TRUE decodes: Direct3D takes no other value for it.
        mCache.SetTextureSRGBDecode(target, &params, sampler[D3DSAMP_SRGBTEXTURE] == TRUE);
}

bool IDirect3DDevice_Mac::ApplyVertexSamplerTexture(int unit)
{
    if (!mVertexShader || (mVertexShader->CurrentInstance().vertexSamplerMask & 0xF) == 0)
        return false;
    const int* units = mVertexShader->VertexSamplerUnits();
    for (int i = 0; i < 4; ++i) {
        if (units[i] != unit || !(mVertexShader->CurrentInstance().vertexSamplerMask & (1u << i)))
            continue;
        const int row = SamplerRow(D3DVERTEXTEXTURESAMPLER0 + static_cast<DWORD>(i));
        IDirect3DBaseTexture_Mac* texture = mTextures[row];
        if (!texture)
            return true;
        mCache.ActivateTextureUnit(unit);
        mCache.BindTextureCached(texture->GLTarget(), texture->GLName(), true);
        ApplySamplerStates(texture, &mCache.Unit(unit), mSamplerStates[row]);
        return true;
    }
    return false;
}

bool IDirect3DDevice_Mac::IsPretransformedInput() const
{
    if (mDeclaration)
        return mDeclaration->IsPretransformed();
    if (mFVF != 0)
        return (mFVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    return mStreams[0].buffer && mStreams[0].buffer->Layout().positionT >= 0;
}
