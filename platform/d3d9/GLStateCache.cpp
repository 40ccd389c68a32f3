#include "platform/d3d9/GLStateCache.h"

#include <OpenGL/gl.h>

namespace QEL {

void GLStateCache::SetLimits(int textureImageUnits, int vertexAttributes)
{
    mTextureImageUnits = textureImageUnits < kUnits ? textureImageUnits : kUnits;
    mVertexAttributes = vertexAttributes < 16 ? vertexAttributes : 16;
}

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
        glStencilFuncSeparateATI(mShadow.front.function, mShadow.back.function, reference, mask);
    }
}

void GLStateCache::SetStencilWriteMask(uint32_t mask)
{
    mShadow.stencilWriteMask = mask;
    if (mCaps && mCaps->stencilTwoSide) {
        glActiveStencilFaceEXT(GL_FRONT);
        glStencilMask(mask);
        glActiveStencilFaceEXT(GL_BACK);
        glStencilMask(mask);
        glActiveStencilFaceEXT(mShadow.activeStencilFace);
    } else {
        glStencilMask(mask);
    }
}

void GLStateCache::SetVertexAttribArrayEnabled(unsigned index, bool enabled)
{
    if (index >= static_cast<unsigned>(mVertexAttributes) || mShadow.vertexAttribArray[index] == (enabled ? 1 : 0))
        return;
    mShadow.vertexAttribArray[index] = enabled ? 1 : 0;
    if (enabled)
        glEnableVertexAttribArrayARB(index);
    else
        glDisableVertexAttribArrayARB(index);
}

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

unsigned GLStateCache::GetBoundTexture(unsigned target) const
{
    const int index = TargetIndex(target);
    return index < 0 ? 0 : mUnits[mActiveUnit].bound[index];
}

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
