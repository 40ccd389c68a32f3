// The device's programmable pipeline: shader creation and binding, the
// shader constant registers, the binding of programs before a draw (ARB
// programs with their local parameters, GLSL programs with their uniforms)
// and the cache of linked GLSL programs.
#include "platform/d3d9/IDirect3DBaseTexture_Mac.h"
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DPixelShader_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/IDirect3DVertexShader_Mac.h"
#include "platform/d3d9/ProgramBinding.h"
#include "platform/shaders/ShaderSettings.h"
#include "platform/shell/RendererSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Count cut so that start + count stays within limit (0 when start is past it).
UINT CutCount(UINT start, UINT count, UINT limit) { return start >= limit ? 0 : std::min(count, limit - start); }

// Both Create calls end here. The out pointer is cleared before the bytecode is checked, so a
// caller that passes a valid pointer sees either a ready shader or null, never a half-made object.
// The caller owns the reference that the new object starts with.
template <typename Shader, typename Interface>
HRESULT CreateShader(IDirect3DDevice_Mac* device, const DWORD* function, Interface** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (!function)
        return D3DERR_INVALIDCALL;
    auto* made = new Shader(device);
    // The description and name are not arguments of the Direct3D call: they are taken from QEL's
    // pending values, so whatever is pending when Create is called goes to this shader.
    const HRESULT result = made->Init(function, QEL::GetPendingShaderDescription(), QEL::GetPendingShaderName());
    // A failed Init gives the object up through Release, not delete, because its lifetime is
    // governed by its reference count.
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *shader = made;
    return D3D_OK;
}

} // namespace

HRESULT IDirect3DDevice_Mac::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    return CreateShader<IDirect3DVertexShader_Mac>(this, function, shader);
}

HRESULT IDirect3DDevice_Mac::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    return CreateShader<IDirect3DPixelShader_Mac>(this, function, shader);
}

// The flag behind enabled mirrors the GL switch of this one target, and GL is called only when the
// two differ. Enabling or disabling the target anywhere else without updating the flag would make
// a later call here return early with GL in the wrong state.
void IDirect3DDevice_Mac::SetProgramTargetEnabled(unsigned target, bool* enabled, bool on)
{
    if (*enabled == on)
        return;
    if (on)
        glEnable(target);
    else
        glDisable(target);
    *enabled = on;
}

// Selects the shader for later draws without binding a program: variants, constants and linking
// wait for BindPrograms. The pointer is stored without adding a reference, whereas GetPixelShader
// adds one for its caller.
HRESULT IDirect3DDevice_Mac::SetPixelShader(IDirect3DPixelShader9* shader)
{
    auto* mac = shader ? dynamic_cast<IDirect3DPixelShader_Mac*>(shader) : nullptr;
    // A current GLSL program overrides ARB programs and the fixed pipeline, so it is dropped when
    // a GLSL shader gives way to an ARB one or to none. If the vertex shader is still GLSL,
    // SelectGLSLProgram puts a program back at the next draw.
    if (mPixelShader && mPixelShader->IsGLSL() && !(mac && mac->IsGLSL()) && mCurrentGLSLProgram)
        UseGLSLProgram(0);
    if (mac) {
        SetProgramTargetEnabled(GL_FRAGMENT_PROGRAM_ARB, &mFragmentProgramEnabled, !mac->IsGLSL());
        mPixelShader = mac;
        return D3D_OK;
    }
    SetProgramTargetEnabled(GL_FRAGMENT_PROGRAM_ARB, &mFragmentProgramEnabled, false);
    // Needed only on the change from a shader to none; a second null call leaves the combiner
    // cache as it is.
    if (mPixelShader) {
        mPixelShader = nullptr;
        // The fixed-function combiners are set again at the next draw.
        for (int unit = 0; unit < mTextureCoordUnits && unit < QEL::GLStateCache::kUnits; ++unit) {
            // Zeroing the cached values makes them disagree with any real environment mode or
            // combine function, so the cache no longer vouches for combiner state set before the
            // shader took over.
            QELTextureUnitCache& cache = mCache.Unit(unit);
            cache.envMode = cache.combineRGB = cache.combineAlpha = 0;
            std::fill(std::begin(cache.sourceRGB), std::end(cache.sourceRGB), 0u);
            std::fill(std::begin(cache.sourceAlpha), std::end(cache.sourceAlpha), 0u);
            std::fill(std::begin(cache.operandRGB), std::end(cache.operandRGB), 0u);
            std::fill(std::begin(cache.operandAlpha), std::end(cache.operandAlpha), 0u);
        }
    }
    return D3D_OK;
}

// Follows the same path as SetPixelShader, with the vertex program target, but has no combiner
// state to reset.
HRESULT IDirect3DDevice_Mac::SetVertexShader(IDirect3DVertexShader9* shader)
{
    auto* mac = shader ? dynamic_cast<IDirect3DVertexShader_Mac*>(shader) : nullptr;
    if (mVertexShader && mVertexShader->IsGLSL() && !(mac && mac->IsGLSL()) && mCurrentGLSLProgram)
        UseGLSLProgram(0);
    if (mac) {
        SetProgramTargetEnabled(GL_VERTEX_PROGRAM_ARB, &mVertexProgramEnabled, !mac->IsGLSL());
        // Attribute bindings belong to the individual shader, so arrays set up for the previous
        // one may not suit this one. Setting the same shader again keeps them.
        if (mac != mVertexShader)
            mArraysDirty = true;
        mVertexShader = mac;
        return D3D_OK;
    }
    SetProgramTargetEnabled(GL_VERTEX_PROGRAM_ARB, &mVertexProgramEnabled, false);
    mVertexShader = nullptr;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexShader(IDirect3DVertexShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = mVertexShader;
    // The reference added here is the caller's to release. With no shader set, the caller gets
    // null and still D3D_OK.
    if (mVertexShader)
        mVertexShader->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShader(IDirect3DPixelShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = mPixelShader;
    if (mPixelShader)
        mPixelShader->AddRef();
    return D3D_OK;
}

// --- Constants ---
// Registers past the device's limits are cut off; the getters give back what
// the setters stored.

HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    // Under a limit of 256, start 250 with count 10 stores 6 registers, and start 256 stores none.
    // Either way the call succeeds, as it does for null data.
    count = CutCount(start, count, std::min<UINT>(mUsableVertexConstants, kConstantRegisters));
    if (data && count)
        std::memcpy(mConstantsF[start], data, count * sizeof mConstantsF[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    // Vertex and pixel registers share one array: pixel register 0 sits at index
    // kConstantRegisters. The cut is made on the pixel register number before that offset is
    // added, so a write cannot run past the pixel half.
    count = CutCount(start, count, std::min<UINT>(mUsablePixelConstants, kConstantRegisters));
    if (data && count)
        std::memcpy(mConstantsF[kConstantRegisters + start], data, count * sizeof mConstantsF[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    // The getters are cut at the size of the storage and not at the usable limit, so registers the
    // setters refuse can still be read; they return whatever the array holds.
    count = CutCount(start, count, kConstantRegisters);
    if (data && count)
        std::memcpy(data, mConstantsF[start], count * sizeof mConstantsF[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    count = CutCount(start, count, kConstantRegisters);
    if (data && count)
        std::memcpy(data, mConstantsF[kConstantRegisters + start], count * sizeof mConstantsF[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantI(UINT start, const int* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count && QEL::IsGLSLEnabled()) // only GLSL programs read integer constants
        std::memcpy(mConstantsI[start], data, count * sizeof mConstantsI[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantI(UINT start, const int* data, UINT count)
{
    count = CutCount(start, count, 16);
    // Pixel integers occupy entries 16 to 31, behind the 16 vertex ones. With GLSL off nothing is
    // stored, the call still succeeds, and the getters return the earlier contents.
    if (data && count && QEL::IsGLSLEnabled())
        std::memcpy(mConstantsI[16 + start], data, count * sizeof mConstantsI[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantI(UINT start, int* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(data, mConstantsI[start], count * sizeof mConstantsI[0]);
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantI(UINT start, int* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(data, mConstantsI[16 + start], count * sizeof mConstantsI[0]);
    return D3D_OK;
}

// Boolean constants are kept for the getters; no translated program reads them.
HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(&mConstantsB[start], data, count * sizeof(BOOL));
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(&mConstantsB[16 + start], data, count * sizeof(BOOL));
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(data, &mConstantsB[start], count * sizeof(BOOL));
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count)
{
    count = CutCount(start, count, 16);
    if (data && count)
        std::memcpy(data, &mConstantsB[16 + start], count * sizeof(BOOL));
    return D3D_OK;
}

// --- Binding before a draw ---

bool IDirect3DDevice_Mac::SamplerTexture(int sampler, unsigned* target, UINT* width, UINT* height, bool* depth, bool* flipped) const
{
    // On false the outputs are left untouched. TextureDimensions relies on this by presetting its
    // variables, and BindProgramsOfShaders reads its uninitialised ones only after true.
    if (sampler < 0 || sampler >= 16 || !mTextures[sampler])
        return false;
    const IDirect3DBaseTexture_Mac* texture = mTextures[sampler];
    *target = texture->GLTarget();
    *width = texture->Width();
    *height = texture->Height();
    *depth = texture->IsDepthTexture();
    *flipped = texture->IsFlipped();
    return true;
}

void IDirect3DDevice_Mac::BumpEnvironment(int stage, float matrix[4], float luminance[2]) const
{
    // The mask wraps the stage number into the table, which works only while kStages is a power of
    // two.
    const DWORD* states = mStageStates[stage & (kStages - 1)];
    for (int i = 0; i < 4; ++i)
        std::memcpy(&matrix[i], &states[D3DTSS_BUMPENVMAT00 + i], 4); // 00, 01, 10, 11
    std::memcpy(&luminance[0], &states[D3DTSS_BUMPENVLSCALE], 4);
    std::memcpy(&luminance[1], &states[D3DTSS_BUMPENVLOFFSET], 4);
}

// Rectangle textures are addressed in texels and the other targets in 0 to 1, so this yields the
// factor between the two: a 640 by 480 rectangle gives (640, 480, 1, 1), while a 2D texture or an
// empty sampler gives all ones.
void IDirect3DDevice_Mac::TextureDimensions(int sampler, float dimensions[4]) const
{
    unsigned target = 0;
    UINT width = 1, height = 1;
    bool depth = false, flipped = false;
    const bool rectangle = SamplerTexture(sampler, &target, &width, &height, &depth, &flipped) && target == GL_TEXTURE_RECTANGLE_ARB;
    dimensions[0] = rectangle ? float(width) : 1.0f;
    dimensions[1] = rectangle ? float(height) : 1.0f;
    dimensions[2] = dimensions[3] = 1.0f;
}

bool IDirect3DDevice_Mac::VertexShaderWritesFog() const { return mVertexShader && mVertexShader->CurrentInstance().writesFog; }

// Below shader model 3.0 a vertex shader's fog is its oFog register, which
// Direct3D takes as 0 where the shader leaves it unwritten; a 3.0 shader
// goes with a 3.0 pixel shader, which does its own fog.
bool IDirect3DDevice_Mac::VertexShaderLacksFog() const
{
    if (!mVertexShader || VertexShaderWritesFog())
        return false;
    const std::vector<uint32_t>& function = mVertexShader->Function();
    // The low 16 bits of the first token are the version, major byte first: 0xFFFE0200 gives
    // 0x0200, below 3.0, and 0xFFFE0300 does not. A shader with no stored function counts as below
    // 3.0.
    return function.empty() || (function[0] & 0xFFFF) < 0x0300;
}

void IDirect3DDevice_Mac::UploadVertexProgramConstants()
{
    if (!mVertexShader)
        return;
    // The clamp to 0 comes before the conversion to unsigned; a count of -1 would otherwise become
    // 4294967295 and pass as the full register count.
    const uint32_t limit = std::min<uint32_t>(std::max(mUsableVertexConstants, 0), kConstantRegisters);
    QEL::UploadRegisterRanges(GL_VERTEX_PROGRAM_ARB, mVertexShader->CurrentInstance().ranges, mConstantsF, limit,
                              GLCaps().gpuProgramParameters);
}

// Sends the ranges listed by the current instance, so it must run after SelectVariant has chosen
// that instance. The base pointer is moved to the pixel half, which lets the ranges use the
// shader's own register numbers.
void IDirect3DDevice_Mac::UploadFragmentProgramConstants()
{
    if (!mPixelShader)
        return;
    const uint32_t limit = std::min<uint32_t>(std::max(mUsablePixelConstants, 0), kConstantRegisters);
    QEL::UploadRegisterRanges(GL_FRAGMENT_PROGRAM_ARB, mPixelShader->CurrentInstance().ranges, mConstantsF + kConstantRegisters,
                              limit, GLCaps().gpuProgramParameters);
}

void IDirect3DDevice_Mac::BindPrograms()
{
    // Under flat shading a pixel shader of the ARB path draws through its
    // GLSL twin (with the ARB vertex program or the fixed pipeline before
    // it), since GL's fragment programs interpolate the colours they read
    // whatever the shade model; it stays the device's pixel shader.
    IDirect3DPixelShader_Mac* const bound = mPixelShader;
    // The twin is put into the member itself, because variant selection, linking and the
    // linked-program cache all read mPixelShader. Where no twin is available, the ARB shader draws
    // as it is.
    if (mPixelShader && !mPixelShader->IsGLSL() && mRenderStates.Get(D3DRS_SHADEMODE) == D3DSHADE_FLAT)
        if (IDirect3DPixelShader_Mac* twin = mPixelShader->GLSLTwin())
            mPixelShader = twin;
    BindProgramsOfShaders();
    // Without this, GetPixelShader would hand out the twin, and the next change of shade mode
    // would not find the ARB shader again.
    mPixelShader = bound;
}

// Stages 0 - 3 whose D3DTTFF_PROJECTED divides the coordinates a shader
// reads or writes: by the third for COUNT3, else by the fourth.
QELTranslateFlags IDirect3DDevice_Mac::ProjectedStageFlags() const
{
    QELTranslateFlags flags = 0;
    for (int stage = 0; stage < 4 && stage < mTextureCoordUnits; ++stage) {
        const DWORD transform = mStageStates[stage][D3DTSS_TEXTURETRANSFORMFLAGS];
        if (!(transform & D3DTTFF_PROJECTED))
            continue;
        flags |= kQELFlagProjectedStage << stage;
        // The mask strips the projected bit from the count: 0x103 is COUNT3 with projection and
        // sets both flags, while 0x104 is COUNT4 with projection and sets only the first, which
        // means division by the fourth coordinate.
        if ((transform & 0xFF) == D3DTTFF_COUNT3)
            flags |= kQELFlagProjectedByZ << stage;
    }
    return flags;
}

// Runs in a fixed order. The bound textures give the sampler key, the key and flags select the
// pixel and then the vertex variant, and only then is a GLSL program linked, since its shader
// objects come from those variants. Uniforms follow, because they go to the program in use. The
// pixel shader comes first because the vertex flags depend on whether it has dealt with flipped
// textures.
void IDirect3DDevice_Mac::BindProgramsOfShaders()
{
    if (mVertexShader || mPixelShader) {
        QELSamplerTypeKey key = 0;
        bool flippedSampler[16] = {};
        for (int sampler = 0; sampler < mTextureImageUnits && sampler < 16; ++sampler) {
            unsigned target;
            UINT width, height;
            bool depth, flipped;
            // An empty sampler adds nothing to the key and stays marked as not flipped.
            if (SamplerTexture(sampler, &target, &width, &height, &depth, &flipped)) {
                QEL::SamplerTypeCode(sampler, target, depth, &key);
                flippedSampler[sampler] = flipped;
            }
        }
        const uint32_t low = uint32_t(key), high = uint32_t(key >> 32);

        bool pixelHandled = false;
        if (mPixelShader && mPixelShader->IsTranslated()) {
            pixelHandled = true;
            uint32_t flags = 0;
            // Without a vertex shader (for GLSL, without a GLSL one) the inputs come from the fixed pipeline.
            if (!mVertexShader)
                flags |= kQELFlagFixedVertices;
            else if (mPixelShader->IsGLSL() && !mVertexShader->IsGLSL())
                flags |= kQELFlagFixedVertices | kQELFlagARBVertices;
            for (int sampler = 0; sampler < mTextureImageUnits && sampler < 16; ++sampler)
                if (flippedSampler[sampler] && (mPixelShader->SamplerTypeMask() & QEL::SamplerTypeMask(sampler)))
                    flags |= 0x40u << sampler;
            // ps 1.0 - 1.3 tex follows the stage's projection flag.
            const std::vector<uint32_t>& function = mPixelShader->Function();
            if (!function.empty() && (function[0] & 0xFFFF) < 0x0104)
                flags |= ProjectedStageFlags();
            // Everything below that reads CurrentInstance depends on this call, as parameter
            // indices and masks belong to the selected variant. ARB local parameters likewise
            // belong to the program bound to the target.
            mPixelShader->SelectVariant(flags, low, high);
            if (!mPixelShader->IsGLSL()) {
                UploadFragmentProgramConstants();
                const QELShaderSettings& info = mPixelShader->CurrentInstance();
                for (int stage = 0; stage < mTextureCoordUnits && stage < 8; ++stage) {
                    if (!(info.bumpStageMask & (1u << stage)))
                        continue;
                    float m[4], luminance[2];
                    BumpEnvironment(stage, m, luminance);
                    // The matrix is regrouped by column, so that each parameter needs one dot
                    // product with the (du, dv) offset. With 00, 01, 10, 11 equal to 1, 2, 3, 4,
                    // the first parameter starts with (1, 3) and the second with (2, 4). The
                    // luminance scale and offset fill the spare half of the first.
                    const GLfloat first[4] = {m[0], m[2], luminance[0], luminance[1]}, second[4] = {m[1], m[3], 0, 0};
                    glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, info.bumpParameter[stage], first);
                    glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, info.bumpParameter[stage] + 1, second);
                }
                for (int sampler = 0; sampler < mTextureImageUnits && sampler < 16; ++sampler) {
                    if (!(info.fragmentTexSizeMask & (1u << sampler)))
                        continue;
                    float dimensions[4];
                    TextureDimensions(sampler, dimensions);
                    glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, info.texSizeParameter[sampler], dimensions);
                }
                if (info.usesWindowFlip) {
                    GLfloat flip[4];
                    // For a target 480 rows high this gives (1, -1, 0, 480): taken as scale and
                    // offset, it moves y = 10 to 470.
                    TargetWindowFlip(flip);
                    glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, info.windowFlipParameter, flip);
                }
            }
        }

        if (mVertexShader && mVertexShader->IsTranslated()) {
            uint32_t flags = 0;
            // Table fog goes by the shader's depth; so does the full fog of a
            // shader without a fog output, whose depth gives GL's fog a
            // coordinate it can scale to 0 (ApplyFog).
            if (mRenderStates.Get(D3DRS_FOGENABLE) && (mRenderStates.Get(D3DRS_FOGTABLEMODE) != D3DFOG_NONE || VertexShaderLacksFog()))
                flags |= kQELFlagFogFromDepth;
            // Flipped textures are corrected in one stage only. If a translated pixel shader
            // already does it, setting the flags here as well would turn the coordinates twice.
            if (!pixelHandled)
                for (int unit = 0; unit < mTextureCoordUnits && unit < 16; ++unit)
                    if (flippedSampler[unit])
                        flags |= 0x40u << unit;
            // Behind the fixed pixel pipeline a stage's D3DTTFF_PROJECTED
            // divides what the shader writes (its count, meant for the fixed
            // vertex pipeline, only says COUNT3's third coordinate).
            const bool belowThree = mVertexShader->Function().empty() || ((mVertexShader->Function()[0] >> 8) & 0xFF) < 3;
            if (!mPixelShader && belowThree)
                flags |= kQELFlagFixedPixels | ProjectedStageFlags();
            if (mVertexShader->IsGLSL()) {
                mVertexShader->SelectVariant(flags, low, high);
            } else {
                // The mask comes from the instance current before this draw's selection, since the
                // unit base derived from it is itself part of the flags that select the variant. A
                // mask of binary 0101 asks for two units, placed with regard to the samplers the
                // pixel shader uses.
                const uint32_t samplers = mVertexShader->CurrentInstance().vertexSamplerMask & 0xF;
                if (samplers) {
                    const QELSamplerTypeKey pixelMask = mPixelShader ? mPixelShader->SamplerTypeMask() : 0;
                    const int base = QEL::FirstVertexSamplerUnit(std::popcount(samplers), pixelMask);
                    QEL::AssignVertexSamplerUnits(mVertexShader->CurrentInstance(), base, mVertexShader->VertexSamplerUnits());
                    flags = QEL::SetVertexSamplerBase(base, flags);
                }
                mVertexShader->SelectVariant(flags, low, high);
                // Texture sizes reach vertex programs through the light attenuations.
                const QELShaderSettings& info = mVertexShader->CurrentInstance();
                for (int unit = 0; unit < mTextureCoordUnits && unit < 8; ++unit) {
                    if (!(info.vertexTexSizeMask & (1u << unit)))
                        continue;
                    float dimensions[4];
                    TextureDimensions(unit, dimensions);
                    // ARB vertex programs can read light attenuation as GL state, so the sizes
                    // take up no program parameters. This overwrites whatever attenuation those
                    // lights had, and the loop stops at 8 because GL guarantees no more lights
                    // than that.
                    glLighti(GL_LIGHT0 + unit, GL_CONSTANT_ATTENUATION, GLint(dimensions[0]));
                    glLighti(GL_LIGHT0 + unit, GL_LINEAR_ATTENUATION, GLint(dimensions[1]));
                    glLighti(GL_LIGHT0 + unit, GL_QUADRATIC_ATTENUATION, 1);
                }
                UploadVertexProgramConstants();
            }
        }
    }
    // Called even when neither shader is set, so that a GLSL program left from an earlier draw is
    // put away.
    SelectGLSLProgram();
    if (mVertexShader && mVertexShader->IsGLSL() && mVertexShader->IsTranslated() && mCurrentGLSLProgram != 0)
        SendPixelOffset(mCurrentGLSLProgram);
    const bool translatedPixel = mPixelShader && mPixelShader->IsTranslated();
    if (translatedPixel && mPixelShader->IsGLSL() && mPixelShader->CurrentInstance().usesWindowFlip && mCurrentGLSLProgram != 0) {
        // The target, and with it the flip, may have changed since the program was linked.
        float flip[4];
        TargetWindowFlip(flip);
        if (const GLint location = OwnUniformsOf(mCurrentGLSLProgram).windowFlip; location >= 0)
            glUniform4fARB(location, flip[0], flip[1], flip[2], flip[3]);
    }
    // Targets the shader does not write are switched off, since GL would leave undefined colours
    // in them. A mask of binary 0101 keeps targets 0 and 2 and sets 1 to GL_NONE. Without a
    // translated pixel shader the mask switches none of the first four off.
    ApplyColourOutputs(translatedPixel ? mPixelShader->CurrentInstance().colourOutputs : 0xFu);
    // Colours below vs 3.0 and of the fixed pipeline arrive clamped; vs 3.0 outputs are plain values.
    const bool vs3 = mVertexShader && !mVertexShader->Function().empty() && ((mVertexShader->Function()[0] >> 8) & 0xFF) >= 3;
    // The two flags are opposites when GL is up to date, so equality means a change is due: a 3.0
    // shader with clamping still on turns it off, and a shader below 3.0 with clamping off turns
    // it back on.
    if (vs3 == mVertexColourClamp) {
        mVertexColourClamp = !vs3;
        glClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, vs3 ? GL_FALSE : GL_TRUE);
    }
    // A vertex shader's oPts sizes its points; without one the point-size state does.
    const bool programPointSize = mVertexShader && mVertexShader->IsTranslated() && mVertexShader->CurrentInstance().writesPointSize;
    if (programPointSize != mProgramPointSize) {
        mProgramPointSize = programPointSize;
        if (programPointSize)
            glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
        else
            glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    }
}

// The recorded program stands in for a GL query, so program changes have to pass through here for
// the early return to be right.
void IDirect3DDevice_Mac::UseGLSLProgram(unsigned program)
{
    if (program == mCurrentGLSLProgram)
        return;
    glUseProgramObjectARB(program);
    mCurrentGLSLProgram = program;
    mPixelOffsetProgram = 0; // a program made since under a reused name has none
}

// Must be called before the program is deleted: GL only marks a program that is still in use and
// keeps it alive until another takes its place.
void IDirect3DDevice_Mac::ForgetGLSLProgram(unsigned program)
{
    if (program != 0 && program == mCurrentGLSLProgram)
        UseGLSLProgram(0);
    mOwnUniformLocations.erase(program); // a program made later may take its name
}

const IDirect3DDevice_Mac::OwnUniformLocations& IDirect3DDevice_Mac::OwnUniformsOf(unsigned program)
{
    // try_emplace reports whether the entry is new, so GL is asked once per program. A location of
    // -1, for a uniform the program does not use, is kept too, and callers have to test for it.
    const auto [entry, made] = mOwnUniformLocations.try_emplace(program);
    if (made) {
        entry->second.pixelOffset = glGetUniformLocationARB(program, QEL::kPixelOffsetUniform);
        entry->second.windowFlip = glGetUniformLocationARB(program, QEL::kWindowFlipUniform);
    }
    return entry->second;
}

void IDirect3DDevice_Mac::SelectGLSLProgram()
{
    if (!GLCaps().glsl)
        return;
    const bool vsGLSL = mVertexShader && mVertexShader->IsGLSL();
    const bool psGLSL = mPixelShader && mPixelShader->IsGLSL();
    // An object name of 0 means the stage stays outside GLSL, with an ARB program or the fixed
    // pipeline doing its work.
    const unsigned vertexObject = vsGLSL ? mVertexShader->CurrentShaderObject() : 0;
    const unsigned fragmentObject = psGLSL ? mPixelShader->CurrentShaderObject() : 0;
    if (!vsGLSL && !psGLSL) {
        UseGLSLProgram(0);
        return;
    }
    // A program without a GLSL vertex stage belongs to the pixel shader. Otherwise the vertex
    // shader owns the program for both stages.
    if (!vsGLSL) {
        if (mPixelShader->LinkProgram(fragmentObject)) {
            // The program is made current before the upload because glUniform calls write to the
            // program in use.
            UseGLSLProgram(mPixelShader->Program());
            mPixelShader->UploadConstants(0);
        } else {
            UseGLSLProgram(0);
        }
        return;
    }
    // The former partner is released only after the new link. Release may destroy it, and until
    // then the vertex shader's program may still be built from its fragment object.
    IDirect3DPixelShader_Mac* released = nullptr;
    if (mVertexShader->PairedPixelShader() != (psGLSL ? mPixelShader : nullptr))
        released = mVertexShader->ExchangePairedPixelShader(psGLSL ? mPixelShader : nullptr);
    if (mVertexShader->LinkProgram(vertexObject, fragmentObject)) {
        UseGLSLProgram(mVertexShader->Program());
        mVertexShader->UploadConstants();
        if (psGLSL && !mPixelShader->IsTranslated())
            mPixelShader->UploadConstants(mVertexShader->Program());
    } else {
        UseGLSLProgram(0);
    }
    if (released)
        released->Release();
}

// Looks up a pair linked earlier and installs it in the bound shader; 0 means the pair must be
// linked. The owner is found through the members, not an argument, so the shader being linked has
// to be the bound one, which the twin swap in BindPrograms ensures.
unsigned IDirect3DDevice_Mac::FindLinkedProgram(unsigned vertexObject, unsigned fragmentObject)
{
    const auto found = mLinkedPrograms.find({vertexObject, fragmentObject});
    if (found == mLinkedPrograms.end())
        return 0;
    ShaderPair& pair = found->second;
    if (vertexObject != 0) {
        if (!mVertexShader)
            return 0;
        mVertexShader->InstallProgram(pair.program, vertexObject, fragmentObject, &pair.uniforms);
        // Attribute bindings and sampler units go with the particular link, so they are restored
        // together with the program.
        mVertexShader->SetAttributeBindings(pair.attributes);
        std::copy(std::begin(pair.vertexSamplerUnits), std::end(pair.vertexSamplerUnits), mVertexShader->VertexSamplerUnits());
    } else {
        if (!mPixelShader)
            return 0;
        mPixelShader->InstallProgram(pair.program, 0, fragmentObject, &pair.uniforms);
    }
    return pair.program;
}

// Records the program just linked under the objects attached to it. The vertex shader takes
// precedence as owner, matching the lookup, and a program with only a pixel stage gets 0 as its
// vertex half.
void IDirect3DDevice_Mac::StoreLinkedProgram()
{
    QEL::ShaderObject* shader = nullptr;
    ShaderPairKey key;
    if (mVertexShader && mVertexShader->IsGLSL()) {
        shader = mVertexShader;
        key = {mVertexShader->AttachedVertex(), mVertexShader->AttachedFragment()};
    } else if (mPixelShader && mPixelShader->IsGLSL()) {
        shader = mPixelShader;
        key = {0, mPixelShader->AttachedFragment()};
    }
    // An existing entry is never overwritten, and neither program 0 nor an empty key is stored, so
    // 0 remains free to mean a miss in FindLinkedProgram.
    if (!shader || shader->Program() == 0 || (key.vertexObject == 0 && key.fragmentObject == 0) || mLinkedPrograms.count(key))
        return;
    ShaderPair& pair = mLinkedPrograms[key];
    pair.program = shader->Program();
    pair.uniforms = *shader->UniformsInUse();
    if (shader == mVertexShader) {
        pair.attributes = mVertexShader->AttributeBindings();
        std::copy_n(mVertexShader->VertexSamplerUnits(), 4, pair.vertexSamplerUnits);
    }
}

// Drops the pairs that use the object in either stage: for object 7, {7, 9} and {3, 7} go and {3,
// 9} stays. The program given as keep leaves the cache but is not deleted.
void IDirect3DDevice_Mac::PurgeLinkedPrograms(unsigned shaderObject, unsigned keep)
{
    for (auto entry = mLinkedPrograms.begin(); entry != mLinkedPrograms.end();) {
        if (entry->first.vertexObject != shaderObject && entry->first.fragmentObject != shaderObject) {
            ++entry;
            continue;
        }
        // The name is copied out first, because erase destroys the entry; the loop goes on from
        // the iterator that erase returns.
        const unsigned program = entry->second.program;
        entry = mLinkedPrograms.erase(entry);
        if (program == keep)
            continue;
        // Shaders drawing with the program let go of it first.
        for (IDirect3DDeviceDependent_QEL* object : mDependents)
            object->OnProgramDeleted(program);
        if (mPixelShader && mPixelShader->Program() == program)
            mPixelShader->ForgetProgram();
        // Comes before the deletion so that the program is no longer in use and its cached uniform
        // locations are gone when GL is free to give the name out again.
        ForgetGLSLProgram(program);
        glDeleteObjectARB(program);
    }
}
