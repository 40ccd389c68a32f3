/*
 * Compares each requested setting with a record of what was last set and, in the comparing
 * setters, calls GL only on a difference, updating the record in the same step. Bindings,
 * environment settings and texture switches land on the active unit, so a caller selects it with
 * ActivateTextureUnit before passing that unit's cache. Texture parameters land on whatever is
 * bound to the target, so the texture that owns the parameter cache must be bound first. The
 * stencil helpers update the record and call GL without comparing. A GL change made past the
 * record can make a later setter skip a call that is needed.
 */
#include "platform/d3d9/GLStateCache.h"

#include "platform/d3d9/StateDefaults.h"

#include <OpenGL/gl.h>

#include <type_traits>

namespace QEL {

// The values follow the field order of QELTexParamCache, so a field inserted in the struct shifts
// them. Rectangle textures have neither repeat wrapping nor mipmaps, hence their different wrap
// and minification defaults.
QELTexParamCache InitTexParamCache(unsigned target)
{
    const bool rectangle = target == GL_TEXTURE_RECTANGLE;
    const unsigned wrap = rectangle ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    return QELTexParamCache{wrap, wrap, wrap, GL_LINEAR, rectangle ? unsigned{GL_LINEAR} : unsigned{GL_NEAREST_MIPMAP_LINEAR}, 1.0f, 0, 1000, 0, GL_DECODE_EXT};
}

namespace {

// Rotates alpha from the top byte to the bottom, so cached colours compare as 0xRRGGBBAA:
// 0x80FF4020 becomes 0xFF402080.
uint32_t PackedRGBA(uint32_t argb) { return (argb << 8) | (argb >> 24); }

// Issues one combiner setting when it is given (not 0) and differs.
template <typename T>
void Combine(T* cached, T value, GLenum name)
{
    // A zero leaves both GL and the cache alone, so setting a function with source2 = 0 keeps the
    // third source that was set before.
    if (value == T{} || *cached == value)
        return;
    *cached = value;
    // The scales are floats and the other settings enums. The cached field and the value must have
    // the same type, or T cannot be deduced.
    if constexpr (std::is_same_v<T, float>)
        glTexEnvf(GL_TEXTURE_ENV, name, value);
    else
        glTexEnvi(GL_TEXTURE_ENV, name, static_cast<GLint>(value));
}

} // namespace

// The GL call reaches the active unit while the record is kept under unit, so the two must be the
// same. Otherwise a later request for this colour is skipped although that unit never received it.
void GLStateCache::SetTextureEnvColor(int unit, uint32_t argb)
{
    QELTextureUnitCache& cache = mUnits[unit];
    const uint32_t packed = PackedRGBA(argb);
    if (cache.envColour == packed)
        return;
    cache.envColour = packed;
    GLfloat colour[4];
    ColourOf(argb, colour);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
}

void GLStateCache::SetTextureEnvMode(QELTextureUnitCache* unit, unsigned mode)
{
    if (unit->envMode == mode)
        return;
    unit->envMode = mode;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode));
}

void GLStateCache::SetLodBias(QELTextureUnitCache* unit, float bias)
{
    if (unit->lodBias == bias)
        return;
    unit->lodBias = bias;
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
}

// GL_S to GL_Q are consecutive, so coordinate 2 selects GL_R. The coordinate also indexes the
// four-entry mode array and must be 0 to 3.
void GLStateCache::SetTexGenMode(QELTextureUnitCache* unit, int coordinate, unsigned mode)
{
    if (unit->texGenMode[coordinate] == mode)
        return;
    unit->texGenMode[coordinate] = mode;
    glTexGeni(static_cast<GLenum>(GL_S + coordinate), GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
}

// GL uses these settings only while the unit's environment mode is GL_COMBINE. That mode is not
// touched here; it goes through SetTextureEnvMode.
void GLStateCache::SetCombineRGB(QELTextureUnitCache* unit, unsigned function, unsigned source0, unsigned source1,
                                 unsigned source2, unsigned operand0, unsigned operand1, unsigned operand2, float scale)
{
    Combine(&unit->combineRGB, function, GL_COMBINE_RGB);
    Combine(&unit->sourceRGB[0], source0, GL_SOURCE0_RGB);
    Combine(&unit->sourceRGB[1], source1, GL_SOURCE1_RGB);
    Combine(&unit->sourceRGB[2], source2, GL_SOURCE2_RGB);
    Combine(&unit->operandRGB[0], operand0, GL_OPERAND0_RGB);
    Combine(&unit->operandRGB[1], operand1, GL_OPERAND1_RGB);
    Combine(&unit->operandRGB[2], operand2, GL_OPERAND2_RGB);
    Combine(&unit->rgbScale, scale, GL_RGB_SCALE);
}

void GLStateCache::SetCombineAlpha(QELTextureUnitCache* unit, unsigned function, unsigned source0, unsigned source1,
                                   unsigned source2, unsigned operand0, unsigned operand1, unsigned operand2, float scale)
{
    Combine(&unit->combineAlpha, function, GL_COMBINE_ALPHA);
    Combine(&unit->sourceAlpha[0], source0, GL_SOURCE0_ALPHA);
    Combine(&unit->sourceAlpha[1], source1, GL_SOURCE1_ALPHA);
    Combine(&unit->sourceAlpha[2], source2, GL_SOURCE2_ALPHA);
    Combine(&unit->operandAlpha[0], operand0, GL_OPERAND0_ALPHA);
    Combine(&unit->operandAlpha[1], operand1, GL_OPERAND1_ALPHA);
    Combine(&unit->operandAlpha[2], operand2, GL_OPERAND2_ALPHA);
    Combine(&unit->alphaScale, scale, GL_ALPHA_SCALE);
}

void GLStateCache::RebindTextureEverywhere(unsigned target, unsigned name)
{
    const int index = TargetIndex(target);
    if (index < 0)
        return;
    // The record needs no update, because each rebound unit ends with the name it had. The last
    // unit that matched stays active, so a caller that needs another one must activate it again.
    for (int unit = 0; unit < mTextureImageUnits; ++unit) {
        if (mUnits[unit].bound[index] != name)
            continue;
        ActivateTextureUnit(unit);
        glBindTexture(target, 0);
        glBindTexture(target, name);
    }
}

void GLStateCache::SetTextureFilters(unsigned target, QELTexParamCache* params, bool restricted, unsigned magnification,
                                     unsigned minification, float anisotropy)
{
    if (params->magFilter != magnification) {
        params->magFilter = magnification;
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
    }
    // Replaced before the comparison, so that the cache holds what GL received:
    // GL_LINEAR_MIPMAP_LINEAR on a restricted texture is recorded and sent as GL_LINEAR, and
    // asking again sends nothing.
    if (restricted)
        minification = GL_LINEAR;
    if (params->minFilter != minification) {
        params->minFilter = minification;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minification));
    }
    // A NaN never equals what is cached, so it is always sent.
    if (mCaps && mCaps->anisotropic && !(params->maxAnisotropy == anisotropy)) {
        params->maxAnisotropy = anisotropy;
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }
}

void GLStateCache::SetTextureWrap(unsigned target, QELTexParamCache* params, bool restricted, unsigned s, unsigned t, unsigned r)
{
    const auto clampIfRestricted = [&](unsigned mode) {
        const bool repeats = mode == GL_REPEAT || mode == GL_MIRRORED_REPEAT || mode == GL_MIRROR_CLAMP_TO_EDGE_EXT;
        return restricted && repeats ? static_cast<unsigned>(GL_CLAMP_TO_EDGE) : mode;
    };
    // Here r passes through as given, and 0 means not given. With restricted set, s = GL_REPEAT, t
    // = GL_CLAMP_TO_BORDER and r = 0 give GL_CLAMP_TO_EDGE for S, the unchanged border mode for T
    // and no call for R.
    const unsigned modes[3] = {clampIfRestricted(s), clampIfRestricted(t), r};
    unsigned* cached[3] = {&params->wrapS, &params->wrapT, &params->wrapR};
    const GLenum names[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    for (int i = 0; i < 3; ++i) {
        if (modes[i] == 0 || *cached[i] == modes[i])
            continue;
        *cached[i] = modes[i];
        glTexParameteri(target, names[i], static_cast<GLint>(modes[i]));
    }
}

void GLStateCache::SetTextureBaseLevel(unsigned target, QELTexParamCache* params, bool restricted, int32_t level)
{
    // A restricted texture has no mipmaps, so a higher base level would point at an image that
    // does not exist.
    if (restricted)
        level = 0;
    if (params->baseLevel == level)
        return;
    params->baseLevel = level;
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, level);
}

void GLStateCache::SetTextureMaxLevel(unsigned target, QELTexParamCache* params, bool restricted, int32_t level)
{
    // InitTexParamCache records the same 1000, so a restricted texture that still has its defaults
    // causes no call.
    if (restricted)
        level = 1000;
    if (params->maxLevel == level)
        return;
    params->maxLevel = level;
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, level);
}

void GLStateCache::SetTextureBorderColor(unsigned target, QELTexParamCache* params, uint32_t argb)
{
    // A new texture's border is transparent black, recorded as 0. Opaque black, 0xFF000000, packs
    // to 0x000000FF and is therefore sent.
    const uint32_t packed = PackedRGBA(argb);
    if (params->borderColour == packed)
        return;
    params->borderColour = packed;
    GLfloat colour[4];
    ColourOf(argb, colour);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, colour);
}

void GLStateCache::SetTextureSRGBDecode(unsigned target, QELTexParamCache* params, bool decode)
{
    const unsigned mode = decode ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT;
    if (params->sRGBDecode == mode)
        return;
    params->sRGBDecode = mode;
    glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, static_cast<GLint>(mode));
}

// The record has 16 units and 16 attribute slots, so larger counts are cut: 32 image units become
// 16. Until this runs both counts are 0, and ActivateTextureUnit, RebindTextureEverywhere and
// SetVertexAttribArrayEnabled change nothing.
void GLStateCache::SetLimits(int textureImageUnits, int vertexAttributes)
{
    mTextureImageUnits = textureImageUnits < kUnits ? textureImageUnits : kUnits;
    mVertexAttributes = vertexAttributes < 16 ? vertexAttributes : 16;
}

// The cached flag must be the one that belongs to the capability and, for a texture switch, to the
// active unit. It has to hold 0 or 1 for the comparison to work.
void GLStateCache::SetCapability(unsigned capability, uint8_t* cached, bool enabled)
{
    if (*cached == (enabled ? 1 : 0))
        return;
    *cached = enabled ? 1 : 0;
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void GLStateCache::SetStencilFaceOps(unsigned face, unsigned fail, unsigned depthFail, unsigned pass)
{
    QELGLStateShadow::Face& f = FaceOf(face);
    f.fail = fail;
    f.depthFail = depthFail;
    f.pass = pass;
    // In the EXT form glStencilOp changes only the selected face, so the face is selected first,
    // unless the record shows that it already is. The ATI form names the face in the call itself.
    if (mCaps && mCaps->stencilTwoSide) {
        if (mShadow.activeStencilFace != face) {
            mShadow.activeStencilFace = face;
            glActiveStencilFaceEXT(face);
        }
        glStencilOp(fail, depthFail, pass);
    } else if (mCaps && mCaps->separateStencil) {
        glStencilOpSeparateATI(face, fail, depthFail, pass);
    }
}

void GLStateCache::SetStencilFaceFunc(unsigned face, unsigned function, int32_t reference, uint32_t mask)
{
    FaceOf(face).function = function;
    mShadow.front.reference = mShadow.back.reference = reference;
    mShadow.front.mask = mShadow.back.mask = mask;
    if (mCaps && mCaps->stencilTwoSide) {
        if (mShadow.activeStencilFace != face) {
            mShadow.activeStencilFace = face;
            glActiveStencilFaceEXT(face);
        }
        glStencilFunc(function, reference, mask);
    } else if (mCaps && mCaps->separateStencil) {
        // This call takes both functions but one reference and one mask, so the other face's
        // function comes from the record. On a fresh record, GL_BACK with GL_EQUAL sends GL_ALWAYS
        // for the front and GL_EQUAL for the back.
        glStencilFuncSeparateATI(mShadow.front.function, mShadow.back.function, reference, mask);
    }
}

void GLStateCache::SetStencilWriteMask(uint32_t mask)
{
    mShadow.stencilWriteMask = mask;
    if (mCaps && mCaps->stencilTwoSide) {
        // The EXT form keeps a write mask per face, so both faces are written in turn.
        glActiveStencilFaceEXT(GL_FRONT);
        glStencilMask(mask);
        glActiveStencilFaceEXT(GL_BACK);
        glStencilMask(mask);
        // Selects the recorded face again. The face setters skip the selection when the record
        // matches, so without this a request for the front could change the back.
        glActiveStencilFaceEXT(mShadow.activeStencilFace);
    } else {
        glStencilMask(mask);
    }
}

void GLStateCache::SetVertexAttribArrayEnabled(unsigned index, bool enabled)
{
    // The range test comes first, so the flag array is read only for an index below the limit.
    if (index >= static_cast<unsigned>(mVertexAttributes) || mShadow.vertexAttribArray[index] == (enabled ? 1 : 0))
        return;
    mShadow.vertexAttribArray[index] = enabled ? 1 : 0;
    if (enabled)
        glEnableVertexAttribArrayARB(index);
    else
        glDisableVertexAttribArrayARB(index);
}

// The numbering is that of the enabled and bound arrays in QELTextureUnitCache, which are indexed
// with the result.
int GLStateCache::TargetIndex(unsigned target)
{
    switch (target) {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_TEXTURE_3D: return 2;
    case GL_TEXTURE_CUBE_MAP: return 3;
    case GL_TEXTURE_RECTANGLE: return 4;
    default: return -1;
    }
}

void GLStateCache::ActivateTextureUnit(int unit)
{
    // A unit out of range is ignored and the earlier one stays active, so binds that follow still
    // go to the earlier one.
    if (unit == mActiveUnit || unit < 0 || unit >= mTextureImageUnits)
        return;
    mActiveUnit = unit;
    glActiveTextureARB(GL_TEXTURE0 + static_cast<unsigned>(unit));
}

void GLStateCache::BindTextureCached(unsigned target, unsigned name, bool force)
{
    const int index = TargetIndex(target);
    if (index < 0)
        return;
    unsigned& bound = mUnits[mActiveUnit].bound[index];
    if (!force && bound == name)
        return;
    bound = name;
    glBindTexture(target, name);
}

// Answers from the record without asking GL. A result of 0 means either that no texture is bound
// or that the target is not cached.
unsigned GLStateCache::GetBoundTexture(unsigned target) const
{
    const int index = TargetIndex(target);
    return index < 0 ? 0 : mUnits[mActiveUnit].bound[index];
}

// The name must leave the record because GL may hand out a deleted name again: a new texture with
// that name would look bound already and its bind would be skipped. The break ends the search of
// one unit only, as a GL texture belongs to a single target.
void GLStateCache::ForgetTextureName(unsigned name)
{
    for (QELTextureUnitCache& unit : mUnits) {
        for (unsigned& bound : unit.bound) {
            if (bound == name) {
                bound = 0;
                break;
            }
        }
    }
    glDeleteTextures(1, &name);
}

// GL_TEXTURE_GEN_S to GL_TEXTURE_GEN_Q are consecutive, so the R switch uses slot 2. A capability
// that is neither a cached target nor one of these is dropped without a GL call.
void GLStateCache::SetUnitEnable(QELTextureUnitCache* unit, unsigned capability, bool enabled)
{
    uint8_t* cached = nullptr;
    if (const int index = TargetIndex(capability); index >= 0)
        cached = &unit->enabled[index];
    else if (capability >= GL_TEXTURE_GEN_S && capability <= GL_TEXTURE_GEN_Q)
        cached = &unit->texGen[capability - GL_TEXTURE_GEN_S];
    if (cached)
        SetCapability(capability, cached, enabled);
}

} // namespace QEL
