// Render states: stored as the game set them, and translated into GL calls
// through the device's state cache.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/StateChangeRecords.h"
#include "platform/d3d9/IDirect3DSurface_Mac.h"
#include "platform/d3d9/PixelFormats.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Packs a colour as 0xRRGGBBAA, the layout the state cache's material and light model entries use
// here. Components outside 0..1 are clamped first, so 1.5 and 1.0 pack alike, and two equal packed
// values do not prove that the float colours were equal.
uint32_t Packed(const D3DCOLORVALUE& c)
{
    // Adding 0.5 rounds to the nearest step where the cast alone would cut off: 0.5 gives 127.5 +
    // 0.5 = 128, so (1, 0.5, 0, 1) packs to 0xFF8000FF.
    const auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

// GL's specular exponent for a material's power: at most GL's 128, and
// never quite 0, where the GL's spot lights lose part of the (N.H)^0 = 1
// that Direct3D gives every light.
float Shininess(float power) { return std::clamp(power, 1.0f / 4096.0f, 128.0f); }

// Serves both the colour and the alpha blend operation. D3DBLENDOP_ADD has no case of its own: it
// takes the default, as do 0 and values outside the enumeration, so the result can always be
// handed to GL.
GLenum BlendEquationOf(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

} // namespace

// Answers from the table, not from GL, so the caller gets back the exact DWORD last stored, even
// where the translation clamped, masked or ignored it. A null pointer is passed over and still
// reports D3D_OK.
HRESULT IDirect3DDevice_Mac::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (value)
        *value = mRenderStates.Get(state);
    return D3D_OK;
}

// Stores the raw value, then switches on the state to bring GL into line. Most cases compare with
// the cache's shadow and call GL only on a change; states that depend on several table entries go
// through an Apply function that reads them together. Unknown states are stored and succeed too.
HRESULT IDirect3DDevice_Mac::SetRenderState(D3DRENDERSTATETYPE state, DWORD v)
{
    // This must come before the table and GL are touched: while a block is being recorded, neither
    // the current state nor the drawing may change.
    if (mRecording) {
        QEL::RecordRenderState(state, v); // a state block records it instead
        return D3D_OK;
    }
    // The table is written before the switch because the Apply functions and StencilReference read
    // the new value from it rather than take it as an argument.
    mRenderStates.Set(state, v);
    // The shadow is what later calls compare against. A GL call made without updating its field,
    // or the reverse, would make a later change look redundant and be skipped.
    QELGLStateShadow& s = mCache.Shadow();
    const QELGLCaps& caps = mAdapterRecord.glCaps;
    switch (state) {
    case D3DRS_ZENABLE: mCache.SetCapability(GL_DEPTH_TEST, &s.depthTest, v != 0); break;
    case D3DRS_FILLMODE: {
        // GL_POINT, GL_LINE and GL_FILL are consecutive and in the same order as Direct3D's 1, 2
        // and 3, so 2 (wireframe) gives GL_POINT + 1 = GL_LINE. The clamp turns 0 into points and
        // anything above 3 into solid fill.
        const GLenum mode = GL_POINT + std::clamp<DWORD>(v, 1, 3) - 1;
        if (s.polygonModeFront != mode || s.polygonModeBack != mode) {
            s.polygonModeFront = s.polygonModeBack = mode;
            glPolygonMode(GL_FRONT_AND_BACK, mode);
        }
        break;
    }
    case D3DRS_SHADEMODE: {
        const GLenum model = v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH;
        if (s.shadeModel != model) {
            s.shadeModel = model;
            glShadeModel(model);
        }
        break;
    }
    case D3DRS_ZWRITEENABLE:
        if (s.depthWriteMask != (v != 0)) {
            s.depthWriteMask = v != 0;
            glDepthMask(v != 0);
        }
        break;
    case D3DRS_ALPHATESTENABLE: mCache.SetCapability(GL_ALPHA_TEST, &s.alphaTest, v != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
        // A blend value without a GL counterpart stays in the table but leaves both the shadow and
        // GL as they were.
        if (const std::optional<unsigned> gl = QEL::BlendToGL(v)) {
            const unsigned factor = *gl;
            unsigned& cached = state == D3DRS_SRCBLEND ? s.srcFactor : s.dstFactor;
            const bool separate = mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && caps.blendFuncSeparate;
            // An unchanged factor is not enough to skip the call. Without separate alpha, cached
            // alpha factors that differ from the colour ones also force it, and ApplyBlendFactors
            // then makes the two pairs equal again.
            if (cached == factor && !separate && s.srcAlphaFactor == s.srcFactor && s.dstAlphaFactor == s.dstFactor)
                break; // GL has it already
            cached = factor;
            ApplyBlendFactors();
        }
        break;
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
        // The alpha factor is kept in the shadow even while separate alpha blending is off, but it
        // goes to GL from here only when the state is on and the function is available.
        if (const std::optional<unsigned> gl = QEL::BlendToGL(v)) {
            const unsigned factor = *gl;
            (state == D3DRS_SRCBLENDALPHA ? s.srcAlphaFactor : s.dstAlphaFactor) = factor;
            if (mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && caps.blendFuncSeparate)
                glBlendFuncSeparateEXT(s.srcFactor, s.dstFactor, s.srcAlphaFactor, s.dstAlphaFactor);
        }
        break;
    case D3DRS_CULLMODE:
        // The front face is clockwise, so culling clockwise triangles means culling GL_FRONT. Any
        // value other than the two windings turns culling off and leaves the cached face alone, so
        // turning it on again with the same face needs no glCullFace.
        if (v == D3DCULL_CW || v == D3DCULL_CCW) {
            mCache.SetCapability(GL_CULL_FACE, &s.cullFace, true);
            const GLenum face = v == D3DCULL_CW ? GL_FRONT : GL_BACK;
            if (s.cullFaceMode != face) {
                s.cullFaceMode = face;
                glCullFace(face);
            }
        } else {
            mCache.SetCapability(GL_CULL_FACE, &s.cullFace, false);
        }
        break;
    case D3DRS_ZFUNC:
        if (const unsigned function = QEL::CompareToGL(v); s.depthFunction != function) {
            s.depthFunction = function;
            glDepthFunc(function);
        }
        break;
    case D3DRS_ALPHAREF:
        // Only the low byte counts: 0xFF70 compares as 0x70.
        if (const float reference = static_cast<float>(v & 0xFF) / 255.0f; s.alphaReference != reference) {
            s.alphaReference = reference;
            // glAlphaFunc takes function and reference together, so this case sends the cached
            // function along with the new reference, and D3DRS_ALPHAFUNC does the opposite.
            glAlphaFunc(s.alphaFunction, reference);
        }
        break;
    case D3DRS_ALPHAFUNC:
        if (const unsigned function = QEL::CompareToGL(v); s.alphaFunction != function) {
            s.alphaFunction = function;
            glAlphaFunc(function, s.alphaReference);
        }
        break;
    case D3DRS_DITHERENABLE: mCache.SetCapability(GL_DITHER, &s.dither, v != 0); break;
    case D3DRS_ALPHABLENDENABLE: mCache.SetCapability(GL_BLEND, &s.blend, v != 0); break;
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: mFogDirty = true; break; // fog reaches GL before the next draw
    case D3DRS_SPECULARENABLE: {
        mCache.SetCapability(GL_COLOR_SUM, &s.colorSum, v != 0);
        // The material's specular colour and power are uploaded here because ApplyMaterial leaves
        // them out while specular is off; GL may not have seen the current ones yet.
        if (v) {
            const GLfloat specular[4] = {mMaterial.Specular.r, mMaterial.Specular.g, mMaterial.Specular.b, mMaterial.Specular.a};
            s.shininess = Shininess(mMaterial.Power);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s.shininess);
            s.materialSpecular = Packed(mMaterial.Specular);
        } else {
            // GL lighting has no switch for its specular term, so a black specular colour removes
            // it. The exponent then has no effect on the result, and plain 0 can be sent without
            // going through Shininess.
            const GLfloat none[4] = {0, 0, 0, 0};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
            s.shininess = 0;
            s.materialSpecular = 0;
        }
        break;
    }
    case D3DRS_RANGEFOGENABLE: mFogDirty = true; break;
    case D3DRS_STENCILENABLE:
        // The other stencil cases do nothing to GL while the test is off, so turning it on has to
        // rebuild everything from the table, not just flip the capability.
        if (s.stencilTest != (v != 0))
            ApplyStencil();
        break;
    case D3DRS_TWOSIDEDSTENCILMODE:
        if ((caps.stencilTwoSide || caps.separateStencil) && s.twoSidedStencil != (v != 0))
            ApplyStencil();
        break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
        // With the test off the value only waits in the table, and ApplyStencil picks it up when
        // the test is enabled.
        if (s.stencilTest) {
            const unsigned op = QEL::StencilOpToGL(v);
            QELGLStateShadow::Face& f = s.front;
            // GL sets the three operations in one call, so the one that changed is combined with
            // the other two from the shadow. For D3DRS_STENCILZFAIL, depthFail takes the new
            // operation while fail and pass repeat the cached ones.
            const unsigned fail = state == D3DRS_STENCILFAIL ? op : f.fail;
            const unsigned depthFail = state == D3DRS_STENCILZFAIL ? op : f.depthFail;
            const unsigned pass = state == D3DRS_STENCILPASS ? op : f.pass;
            if (s.twoSidedStencil) {
                mCache.SetStencilFaceOps(GL_FRONT, fail, depthFail, pass); // clockwise: GL_FRONT with the front face GL_CW
            } else if (f.fail != fail || f.depthFail != depthFail || f.pass != pass) {
                f.fail = fail, f.depthFail = depthFail, f.pass = pass;
                glStencilOp(fail, depthFail, pass);
            }
        }
        break;
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
        // The counter-clockwise states matter only in two-sided mode. Outside it they stay in the
        // table until ApplyStencil reads them on the switch to two-sided.
        if (s.stencilTest && s.twoSidedStencil) {
            const unsigned op = QEL::StencilOpToGL(v);
            const QELGLStateShadow::Face& b = s.back;
            mCache.SetStencilFaceOps(GL_BACK, state == D3DRS_CCW_STENCILFAIL ? op : b.fail,
                                     state == D3DRS_CCW_STENCILZFAIL ? op : b.depthFail, state == D3DRS_CCW_STENCILPASS ? op : b.pass);
        }
        break;
    case D3DRS_STENCILFUNC:
        if (s.stencilTest) {
            if (s.twoSidedStencil) {
                mCache.SetStencilFaceFunc(GL_FRONT, QEL::CompareToGL(v), s.front.reference, s.front.mask);
            } else if (s.front.function != QEL::CompareToGL(v)) {
                s.front.function = QEL::CompareToGL(v);
                glStencilFunc(s.front.function, s.front.reference, s.front.mask);
            }
        }
        break;
    case D3DRS_CCW_STENCILFUNC:
        if (s.stencilTest && s.twoSidedStencil)
            mCache.SetStencilFaceFunc(GL_BACK, QEL::CompareToGL(v), s.back.reference, s.back.mask);
        break;
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
        if (s.stencilTest) {
            // Only a new reference is cut to the buffer's bits again; a mask change reuses the
            // cached one, which has been through StencilReference already.
            const int32_t reference = state == D3DRS_STENCILREF ? StencilReference() : s.front.reference;
            const uint32_t mask = state == D3DRS_STENCILMASK ? v : s.front.mask;
            if (s.twoSidedStencil) {
                // Direct3D has a single reference and mask for both windings, so both faces get
                // the same pair and each keeps its own compare function.
                mCache.SetStencilFaceFunc(GL_FRONT, s.front.function, reference, mask);
                mCache.SetStencilFaceFunc(GL_BACK, s.back.function, reference, mask);
            } else if (s.front.reference != reference || s.front.mask != mask) {
                s.front.reference = reference;
                s.front.mask = mask;
                glStencilFunc(s.front.function, reference, mask);
            }
        }
        break;
    case D3DRS_STENCILWRITEMASK:
        if (s.stencilTest && s.stencilWriteMask != v) {
            if (s.twoSidedStencil) {
                mCache.SetStencilWriteMask(v);
            } else {
                s.stencilWriteMask = v;
                glStencilMask(v);
            }
        }
        break;
    case D3DRS_TEXTUREFACTOR: mTextureFactor = v; break;
    case D3DRS_AMBIENT: {
        GLfloat colour[4];
        QEL::ColourOf(v, colour);
        // Moves alpha from the top byte to the bottom, giving the same 0xRRGGBBAA layout as
        // Packed: 0x80112233 becomes 0x11223380.
        const uint32_t packed = (v << 8) | (v >> 24);
        if (s.lightModelAmbient != packed) {
            s.lightModelAmbient = packed;
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
        }
        break;
    }
    // These five states together choose one GL colour material mode, so a change to any of them
    // works the mode out afresh.
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: ApplyColorMaterial(); break;
    case D3DRS_LOCALVIEWER:
        if (s.localViewer != (v != 0)) {
            s.localViewer = v != 0;
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v != 0);
        }
        break;
    case D3DRS_NORMALIZENORMALS: mCache.SetCapability(GL_NORMALIZE, &s.normalize, v != 0); break;
    case D3DRS_MULTISAMPLEANTIALIAS:
        if (caps.multisample) {
            if (v)
                glEnable(GL_MULTISAMPLE);
            else
                glDisable(GL_MULTISAMPLE);
        }
        break;
    case D3DRS_COLORWRITEENABLE: {
        // Bits 0 to 3 are red, green, blue and alpha. Each is reduced to exactly 0 or 1 so that it
        // compares cleanly with the shadow: 7 gives {1, 1, 1, 0}, which writes colour and leaves
        // alpha alone.
        const uint8_t mask[4] = {static_cast<uint8_t>(v & 1), static_cast<uint8_t>((v >> 1) & 1), static_cast<uint8_t>((v >> 2) & 1),
                                 static_cast<uint8_t>((v >> 3) & 1)};
        if (!std::equal(mask, mask + 4, s.colorWriteMask)) {
            std::copy(mask, mask + 4, s.colorWriteMask);
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
        break;
    }
    case D3DRS_BLENDOP: {
        const GLenum equation = BlendEquationOf(v);
        const bool separate = mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && caps.blendEquationSeparate;
        // As with the blend factors, a cached alpha equation that differs from the colour one
        // forces the call, even if the colour equation itself is unchanged.
        if (s.blendEquation == equation && !separate && s.blendEquationAlpha == equation)
            break;
        s.blendEquation = equation;
        ApplyBlendEquations();
        break;
    }
    case D3DRS_BLENDOPALPHA:
        s.blendEquationAlpha = BlendEquationOf(v);
        if (mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && caps.blendEquationSeparate)
            glBlendEquationSeparateEXT(s.blendEquation, s.blendEquationAlpha);
        break;
    case D3DRS_SCISSORTESTENABLE: ApplyScissor(); break;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C: ApplyPointSize(); break;
    case D3DRS_POINTSPRITEENABLE:
        // Every unit's coordinates run over the point, (0, 0) at its top left.
        if (caps.pointSprite) {
            if (v)
                glEnable(GL_POINT_SPRITE);
            else
                glDisable(GL_POINT_SPRITE);
            // Coordinate replacement belongs to each texture unit in GL, unlike the enable above,
            // so every unit has to be made active in turn to set it.
            for (int unit = 0; unit < mTextureCoordUnits; ++unit) {
                mCache.ActivateTextureUnit(unit);
                glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, v ? GL_TRUE : GL_FALSE);
            }
        }
        break;
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_DEPTHBIAS: ApplyDepthBias(); break;
    default: break; // stored only: read where they matter (lighting before draws, scissor by Clear)
    }
    return D3D_OK;
}

void IDirect3DDevice_Mac::ApplyDepthBias()
{
    // Direct3D adds slope scale x the depth slope + DEPTHBIAS to the depth
    // in 0..1; GL adds factor x the slope + units x the depth buffer's
    // smallest step, 1 / (2^bits - 1), times what the driver makes of a
    // unit (measured once), so the bias is counted in steps of the depth
    // buffer bound.
    const DWORD slope = mRenderStates.Get(D3DRS_SLOPESCALEDEPTHBIAS), bias = mRenderStates.Get(D3DRS_DEPTHBIAS);
    // The raw bits are tested: both must be the DWORD 0, which is the float +0. The offset is then
    // switched off altogether.
    if (slope == 0 && bias == 0) {
        ApplyPolygonOffset(false, 0, 0);
        return;
    }
    // 24 bits are assumed when no depth buffer is bound. The result fits only the buffer bound at
    // the time of the call, since the same bias is a different number of steps in another format.
    int bits = 24;
    if (mCurrentDepthStencil) {
        switch (mCurrentDepthStencil->Format()) {
        case D3DFMT_D16: bits = 16; break;
        case D3DFMT_D32: bits = 32; break;
        default: bits = mCurrentDepthStencil->Format() == QEL::kFormatDF16 ? 16 : 24; break;
        }
    }
    // With a measured step of 1, a bias of 0.0001 is about 1678 units on 24 bits (16777215 steps)
    // but only about 6.6 on 16 bits (65535 steps). The floor of 0.25 prevents a division by zero
    // and limits the correction to a factor of four. The arithmetic is in double because a float
    // cannot hold 2^32 - 1 exactly.
    const double steps = (std::ldexp(1.0, bits) - 1) / std::max(mAdapterRecord.glCaps.depthBiasStep, 0.25f);
    ApplyPolygonOffset(true, QEL::StateFloat(slope), static_cast<float>(QEL::StateFloat(bias) * steps));
}

void IDirect3DDevice_Mac::ApplyPolygonOffset(bool enabled, float factor, float units)
{
    QELGLStateShadow& s = mCache.Shadow();
    mCache.SetCapability(GL_POLYGON_OFFSET_FILL, &s.polygonOffsetFill, enabled);
    // Comparing bits instead of floats means a NaN equals itself and is not sent again on every
    // call. When the offset is disabled, the values are neither sent nor cached, so the shadow
    // still describes what GL holds.
    if (enabled && (std::bit_cast<uint32_t>(factor) != std::bit_cast<uint32_t>(s.polygonOffsetFactor) ||
                    std::bit_cast<uint32_t>(units) != std::bit_cast<uint32_t>(s.polygonOffsetUnits))) {
        s.polygonOffsetFactor = factor;
        s.polygonOffsetUnits = units;
        glPolygonOffset(factor, units);
    }
}

void IDirect3DDevice_Mac::ApplyBlendFactors()
{
    QELGLStateShadow& s = mCache.Shadow();
    if (mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && mAdapterRecord.glCaps.blendFuncSeparate) {
        glBlendFuncSeparateEXT(s.srcFactor, s.dstFactor, s.srcAlphaFactor, s.dstAlphaFactor);
    } else {
        // glBlendFunc sets the alpha factors as well, so the shadow must follow. This also
        // discards alpha factors cached while separate blending was off.
        s.srcAlphaFactor = s.srcFactor;
        s.dstAlphaFactor = s.dstFactor;
        glBlendFunc(s.srcFactor, s.dstFactor);
    }
}

void IDirect3DDevice_Mac::ApplyPointSize()
{
    // Every size ends between the minimum and the maximum, and never past
    // what GL rasterises; a minimum above the maximum wins, as in Direct3D,
    // which raises to the minimum after it cuts to the maximum. A scaled
    // point of size S at eye distance d is Vh * S * sqrt(1 / (A + B d + C
    // d^2)) pixels for a viewport Vh high: GL's distance attenuation with Vh
    // * S as the size, and its clamp to the range. Pre-transformed points
    // have no eye distance and are never scaled.
    const float largest = std::max(mAdapterRecord.glCaps.maxPointSize, 1.0f);
    // Since largest is at least 1 and minimum ends within 1..largest, both clamps have a valid
    // range. With a minimum of 4 and a maximum of 2, the second clamp raises the maximum to 4, and
    // unscaled points come out 4 pixels wide.
    const float minimum = std::clamp(QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE_MIN)), 1.0f, largest);
    const float maximum = std::clamp(QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE_MAX)), minimum, largest);
    const bool scaled = mRenderStates.Get(D3DRS_POINTSCALEENABLE) && !mPretransformed;
    // The factors 1, 0, 0 make the attenuation sqrt(1 / 1) = 1 at any distance, which is how
    // unscaled points keep their size.
    GLfloat attenuation[3] = {1, 0, 0};
    float size = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSIZE));
    if (scaled) {
        attenuation[0] = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_A));
        attenuation[1] = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_B));
        attenuation[2] = QEL::StateFloat(mRenderStates.Get(D3DRS_POINTSCALE_C));
        // The viewport height is baked into the size, so a scaled size is right only for the
        // viewport in force at this call. A size of 0.05 at a height of 600 becomes 30 before
        // attenuation.
        size *= float(mViewport.Height);
    }
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
    glPointParameterf(GL_POINT_SIZE_MIN, minimum);
    glPointParameterf(GL_POINT_SIZE_MAX, maximum);
    // A scaled size must not be cut to the minimum and maximum yet, because GL applies them after
    // the attenuation; cutting first would give wrong sizes at a distance. The small lower bound
    // is there because glPointSize rejects sizes of 0 or less.
    glPointSize(std::clamp(size, scaled ? 1e-3f : minimum, scaled ? 1e6f : maximum));
}

void IDirect3DDevice_Mac::ApplyBlendEquations()
{
    QELGLStateShadow& s = mCache.Shadow();
    if (mRenderStates.Get(D3DRS_SEPARATEALPHABLENDENABLE) && mAdapterRecord.glCaps.blendEquationSeparate) {
        glBlendEquationSeparateEXT(s.blendEquation, s.blendEquationAlpha);
    } else {
        // glBlendEquationEXT sets the equation for colour and alpha alike, so the cached alpha
        // equation takes the colour one.
        s.blendEquationAlpha = s.blendEquation;
        glBlendEquationEXT(s.blendEquation);
    }
}

// The whole stencil state from the table: both faces in two-sided mode, the
// front face otherwise, the GL defaults with the test off.
void IDirect3DDevice_Mac::ApplyStencil()
{
    QELGLStateShadow& s = mCache.Shadow();
    const QELGLCaps& caps = mAdapterRecord.glCaps;
    const auto state = [&](D3DRENDERSTATETYPE t) { return mRenderStates.Get(t); };
    const bool twoSidedAvailable = caps.stencilTwoSide || caps.separateStencil;
    const bool twoSided = twoSidedAvailable ? state(D3DRS_TWOSIDEDSTENCILMODE) != 0 : s.twoSidedStencil != 0;
    // The mode is settled first because the choice of one face or two below reads it from the
    // shadow. Only the two-side extension has an enable of its own; with separate stencil
    // functions the mode lives in the shadow alone.
    if (twoSidedAvailable && s.twoSidedStencil != twoSided) {
        s.twoSidedStencil = twoSided;
        if (caps.stencilTwoSide) {
            if (twoSided)
                glEnable(GL_STENCIL_TEST_TWO_SIDE_EXT);
            else
                glDisable(GL_STENCIL_TEST_TWO_SIDE_EXT);
        }
    }
    const bool enabled = state(D3DRS_STENCILENABLE) != 0;
    mCache.SetCapability(GL_STENCIL_TEST, &s.stencilTest, enabled);
    // The shadow is reset along with GL so that the two still agree while the test is off. GL
    // applies the stencil write mask to clears even then, hence the mask of all ones.
    if (!enabled) {
        s.front.fail = s.front.depthFail = s.front.pass = GL_KEEP;
        s.front.function = GL_ALWAYS;
        s.front.reference = 0;
        s.front.mask = 0;
        s.stencilWriteMask = 0xFFFFFFFF;
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFunc(GL_ALWAYS, 0, 0);
        glStencilMask(0xFFFFFFFF);
        return;
    }
    const int32_t reference = StencilReference();
    const uint32_t mask = state(D3DRS_STENCILMASK);
    // Clockwise states go to GL_FRONT and the CCW ones to GL_BACK, matching the clockwise front
    // face.
    if (s.twoSidedStencil) {
        mCache.SetStencilFaceOps(GL_FRONT, QEL::StencilOpToGL(state(D3DRS_STENCILFAIL)), QEL::StencilOpToGL(state(D3DRS_STENCILZFAIL)),
                                 QEL::StencilOpToGL(state(D3DRS_STENCILPASS)));
        mCache.SetStencilFaceFunc(GL_FRONT, QEL::CompareToGL(state(D3DRS_STENCILFUNC)), reference, mask);
        mCache.SetStencilFaceOps(GL_BACK, QEL::StencilOpToGL(state(D3DRS_CCW_STENCILFAIL)),
                                 QEL::StencilOpToGL(state(D3DRS_CCW_STENCILZFAIL)), QEL::StencilOpToGL(state(D3DRS_CCW_STENCILPASS)));
        mCache.SetStencilFaceFunc(GL_BACK, QEL::CompareToGL(state(D3DRS_CCW_STENCILFUNC)), reference, mask);
        mCache.SetStencilWriteMask(state(D3DRS_STENCILWRITEMASK));
    } else {
        QELGLStateShadow::Face& f = s.front;
        f.fail = QEL::StencilOpToGL(state(D3DRS_STENCILFAIL));
        f.depthFail = QEL::StencilOpToGL(state(D3DRS_STENCILZFAIL));
        f.pass = QEL::StencilOpToGL(state(D3DRS_STENCILPASS));
        f.function = QEL::CompareToGL(state(D3DRS_STENCILFUNC));
        f.reference = reference;
        f.mask = mask;
        s.stencilWriteMask = state(D3DRS_STENCILWRITEMASK);
        // Under the two-side extension the plain stencil calls affect only the active face, and
        // the front face's state is the one GL uses for all polygons in one-sided mode. Left on
        // GL_BACK, the calls below would have no visible effect.
        if (caps.stencilTwoSide && s.activeStencilFace != GL_FRONT) {
            s.activeStencilFace = GL_FRONT;
            glActiveStencilFaceEXT(GL_FRONT);
        }
        glStencilOp(f.fail, f.depthFail, f.pass);
        glStencilFunc(f.function, f.reference, f.mask);
        glStencilMask(s.stencilWriteMask);
    }
}

// Direct3D keeps the low bits of D3DRS_STENCILREF that the stencil buffer
// has (0x101 on 8 bits is 1), where GL would clamp to the largest value.
int32_t IDirect3DDevice_Mac::StencilReference() const
{
    // Eight bits are also assumed when no depth-stencil surface is bound. The answer depends on
    // the surface bound now, so a cached reference holds only for a surface with as many stencil
    // bits.
    unsigned bits = 8;
    if (mCurrentDepthStencil) {
        switch (mCurrentDepthStencil->Format()) {
        case D3DFMT_D15S1: bits = 1; break;
        case D3DFMT_D24X4S4: bits = 4; break;
        default: break; // D24S8, D24FS8; formats without stencil never pass a reference on
        }
    }
    // The mask is (1 << bits) - 1: with 4 bits it is 0xF, so a reference of 0x12 becomes 2.
    return static_cast<int32_t>(mRenderStates.Get(D3DRS_STENCILREF) & ((1u << bits) - 1));
}

void IDirect3DDevice_Mac::ApplyColorMaterial()
{
    QELGLStateShadow& s = mCache.Shadow();
    // Only the first vertex colour counts as a source; a state set to the material or to the
    // second colour reads as false.
    const auto source = [&](D3DRENDERSTATETYPE t) { return mRenderStates.Get(t) == D3DMCS_COLOR1; };
    GLenum mode = 0;
    // GL can track the vertex colour with one mode at a time, so the first match wins: ambient
    // with diffuse, diffuse, ambient, emission, then specular. With diffuse and emission both on
    // the vertex colour, only diffuse follows it.
    if (mRenderStates.Get(D3DRS_COLORVERTEX)) {
        if (source(D3DRS_DIFFUSEMATERIALSOURCE) && source(D3DRS_AMBIENTMATERIALSOURCE))
            mode = GL_AMBIENT_AND_DIFFUSE;
        else if (source(D3DRS_DIFFUSEMATERIALSOURCE))
            mode = GL_DIFFUSE;
        else if (source(D3DRS_AMBIENTMATERIALSOURCE))
            mode = GL_AMBIENT;
        else if (source(D3DRS_EMISSIVEMATERIALSOURCE))
            mode = GL_EMISSION;
        else if (source(D3DRS_SPECULARMATERIALSOURCE))
            mode = GL_SPECULAR;
    }
    if (mode != 0) {
        // The mode is changed while tracking is off. Enabling copies the current colour into
        // whatever the mode names, so enabling before glColorMaterial would overwrite the previous
        // mode's part of the material.
        glDisable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT, mode);
        glEnable(GL_COLOR_MATERIAL);
        s.colorMaterial = 1;
        s.colorMaterialFace = GL_FRONT;
        s.colorMaterialMode = mode;
    } else {
        // A tracked part of the material keeps the last vertex colour after tracking stops, so the
        // material has to be loaded again. The disable comes first because GL ignores glMaterial
        // for a part that is still being tracked.
        mCache.SetCapability(GL_COLOR_MATERIAL, &s.colorMaterial, false);
        ApplyMaterial();
    }
}

void IDirect3DDevice_Mac::ApplyMaterial()
{
    QELGLStateShadow& s = mCache.Shadow();
    const D3DMATERIAL9& m = mMaterial;
    const GLfloat ambient[4] = {m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a};
    const GLfloat diffuse[4] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a};
    const GLfloat emission[4] = {m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a};
    // These uploads are made without comparing against the shadow: after colour tracking GL may
    // hold a vertex colour the shadow knows nothing about, and a comparison could skip the
    // restoring call.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
    s.materialAmbient = Packed(m.Ambient);
    s.materialDiffuse = Packed(m.Diffuse);
    s.materialEmission = Packed(m.Emissive);
    // While specular is off GL holds a black specular colour, and sending the real one would bring
    // the highlights back. SetRenderState uploads it when D3DRS_SPECULARENABLE is turned on.
    if (mRenderStates.Get(D3DRS_SPECULARENABLE)) {
        const GLfloat specular[4] = {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a};
        s.shininess = Shininess(m.Power);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, s.shininess);
        s.materialSpecular = Packed(m.Specular);
    }
}
