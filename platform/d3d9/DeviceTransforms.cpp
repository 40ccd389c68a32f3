// The fixed-function vertex pipeline on GL's own: world and view matrices
// as the model-view matrix, the projection, Direct3D's lights on the GL
// light slots, the screen-space projection of pre-transformed vertices and
// fog before each draw.
#include "platform/d3d9/IDirect3DDevice_Mac.h"
#include "platform/d3d9/IDirect3DVertexBuffer_Mac.h"
#include "platform/d3d9/IDirect3DVertexDeclaration_Mac.h"

#include "platform/d3d9/StateChangeRecords.h"
#include "platform/d3d9/StateDefaults.h"
#include "platform/shaders/ShaderSettings.h"

#include <OpenGL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

void Identity(D3DMATRIX* m)
{
    *m = D3DMATRIX{};
    for (int i = 0; i < 4; ++i)
        m->m[i][i] = 1;
}

// Fog values are sent again only when they moved by more than the float's resolution.
bool Moved(float cached, float value) { return std::fabs(cached - value) > 1.0f / 8388608.0f; }

} // namespace

void IDirect3DDevice_Mac::InitTransformsAndLights()
{
    Identity(&mView);
    Identity(&mProjection);
    for (D3DMATRIX& world : mWorld)
        Identity(&world);
    for (D3DMATRIX& texture : mTextureMatrices)
        Identity(&texture);
    Identity(&mScreenProjection);
    std::fill(std::begin(mLightToSlot), std::end(mLightToSlot), kNoSlot);
    std::fill(std::begin(mSlotToLight), std::end(mSlotToLight), kNoSlot);
}

HRESULT IDirect3DDevice_Mac::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    if (mRecording) {
        QEL::RecordTransform(state, *matrix);
        return D3D_OK;
    }
    if (state == D3DTS_VIEW) {
        if (QEL::CopyMatrixIfChanged(&mView, *matrix))
            mClipPlanesDirty = true; // world-space planes move with the view
        RebuildModelView();
    } else if (state == D3DTS_WORLD) {
        mWorld[0] = *matrix;
        RebuildModelView();
    } else if (state == D3DTS_PROJECTION) {
        mProjection = *matrix;
        ReloadProjection();
        if (DepthFolded())
            mClipPlanesDirty = true; // the folded range's planes lie in eye space through the projection
        mFogDirty = true; // table fog goes by z or by w as the projection has it
    } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
        const int stage = static_cast<int>(state - D3DTS_TEXTURE0);
        if (QEL::CopyMatrixIfChanged(&mTextureMatrices[stage], *matrix) && stage < mTextureCoordUnits)
            SetupTexCoords(stage, 0, 0, false, false);
    } else if (state > D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256)) {
        mWorld[state - D3DTS_WORLD] = *matrix; // kept for the game to read back; the pipeline uses world 0 only
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix)
        return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_VIEW: *matrix = mView; break;
    case D3DTS_PROJECTION: *matrix = mProjection; break;
    default:
        if (state == D3DTS_WORLD)
            *matrix = mWorld[0];
        break;
    }
    return D3D_OK;
}

void IDirect3DDevice_Mac::RebuildModelView()
{
    glMatrixMode(GL_MODELVIEW);
    if (mPretransformed)
        glPopMatrix();
    glLoadMatrixf(&mView.m[0][0]);
    glMultMatrixf(&mWorld[0].m[0][0]);
    if (mPretransformed) {
        glPushMatrix();
        glLoadIdentity();
    }
}

void IDirect3DDevice_Mac::RebuildScreenProjection()
{
    const D3DVIEWPORT9& v = mViewport;
    const D3DVIEWPORT9& last = mProjectedViewport;
    if (v.X == last.X && v.Y == last.Y && v.Width == last.Width && v.Height == last.Height && v.Width != 0)
        return;
    if (v.Width == 0 || v.Height == 0)
        return; // no pixels to map onto
    const float x = static_cast<float>(v.X), y = static_cast<float>(v.Y);
    const float w = static_cast<float>(v.Width), h = static_cast<float>(v.Height);
    // Pixel (X, Y) lands on clip (-1, 1), (X + W, Y + H) on (1, -1); z is negated.
    D3DMATRIX& m = mScreenProjection;
    m = D3DMATRIX{};
    m.m[0][0] = 2 / w;
    m.m[1][1] = -2 / h;
    m.m[2][2] = -1;
    m.m[3][0] = -(2 * x + w) / w;
    m.m[3][1] = (2 * y + h) / h;
    m.m[3][3] = 1;
    if (mPretransformed) {
        glMatrixMode(GL_PROJECTION);
        LoadProjectionMatrix(m);
    }
    mProjectedViewport = v;
}

void IDirect3DDevice_Mac::ReloadProjection()
{
    glMatrixMode(GL_PROJECTION);
    if (mPretransformed)
        glPopMatrix();
    LoadProjectionMatrix(mProjection);
    if (mPretransformed) {
        glPushMatrix();
        LoadProjectionMatrix(mScreenProjection);
    }
}

void IDirect3DDevice_Mac::LoadProjectionMatrix(const D3DMATRIX& projection)
{
    // After the projection, x and y take their factors and move by the
    // pixel offset (times w, so that it survives the divide).
    D3DMATRIX after{};
    Identity(&after);
    std::copy(mPixelOffset, mPixelOffset + 4, mLoadedPixelOffset);
    after.m[3][0] = mPixelOffset[0];
    after.m[3][1] = mPixelOffset[1];
    after.m[0][0] = mPixelOffset[2];
    after.m[1][1] = mPixelOffset[3];
    // A viewport's depth range outside [0, 1] goes into z (mDepthFold).
    after.m[2][2] = 1 + mDepthFold[0];
    after.m[3][2] = mDepthFold[1];
    if (!mAdapterRecord.glCaps.clipControl) {
        // GL clips z to [-w, w] and maps that onto the depth range: z' = 2z - w
        // stretches Direct3D's [0, w] over it.
        after.m[2][2] *= 2;
        after.m[3][2] = 2 * after.m[3][2] - 1;
    }
    glLoadMatrixf(&after.m[0][0]);
    glMultMatrixf(&projection.m[0][0]);
}

// Direct3D puts the centre of pixel (i, j) at screen coordinate (i, j), GL
// at (i + 0.5, j + 0.5): the picture moves right by half a pixel (1 / W of
// clip space over the viewport) and down by half a pixel. GL gives a pixel
// whose centre lies on an edge to the primitive right of the edge; on a
// horizontal edge, to the primitive on the side of its window's origin.
// With the origin at the upper left (UpperLeftOrigin) that is the primitive
// below the edge, as Direct3D's top-left rule has it, and clip-space y is
// negated so that the picture still lands in GL's rows bottom row first:
// every sloped edge through a centre then goes Direct3D's way too.
//
// Without the switch the origin stays at the lower left and the picture
// moves down by half a pixel less 1/256, one step of the rasteriser's
// snapping: an edge on a centre is lifted just above it, into the primitive
// whose top edge it is. That is right for horizontal and vertical edges and
// for those running down to the left, not for those running down to the
// right. Clip planes cut at the same centres the triangles are sampled at.
//
// Inside a viewport widened by the guard band (SetViewport) x and y shrink
// by the viewport's share of it.
void IDirect3DDevice_Mac::ApplyPixelOffset()
{
    if (mViewport.Width == 0 || mViewport.Height == 0)
        return;
    const float w = static_cast<float>(mViewport.Width), h = static_cast<float>(mViewport.Height);
    const float band = static_cast<float>(2 * mGuardBand);
    const float scaleX = w / (w + band), scaleY = h / (h + band);
    const bool upperLeft = UpperLeftOrigin();
    // In clip-space units of one pixel, as Direct3D's clip space has y.
    constexpr float kShiftX = 2 * 0.5f;
    const float shiftY = upperLeft ? -2 * 0.5f : -2 * (0.5f - 1.0f / 256.0f);
    const float sign = upperLeft ? -1.0f : 1.0f;
    const float offset[4] = {scaleX * kShiftX / w, sign * scaleY * shiftY / h, scaleX, sign * scaleY};
    if (std::equal(offset, offset + 4, mPixelOffset))
        return;
    std::copy(offset, offset + 4, mPixelOffset);
    SendPixelOffsetToPrograms();
}

void IDirect3DDevice_Mac::SendPixelOffsetToPrograms() const
{
    if (!mAdapterRecord.glCaps.arbVertexProgram)
        return;
    const GLfloat offset[4] = {mPixelOffset[0], mPixelOffset[1], mDepthFold[0], mDepthFold[1]};
    const GLfloat scale[4] = {mPixelOffset[2] - 1, mPixelOffset[3] - 1, 0, 0}; // less one
    glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, QEL::kPixelOffsetEnvParameter, offset);
    glProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, QEL::kPixelOffsetEnvParameter + 1, scale);
}

void IDirect3DDevice_Mac::SendPixelOffset(unsigned glslProgram)
{
    const float sent[8] = {mPixelOffset[0], mPixelOffset[1], mDepthFold[0], mDepthFold[1], mPixelOffset[2] - 1, mPixelOffset[3] - 1, 0, 0};
    if (glslProgram == mPixelOffsetProgram && std::equal(sent, sent + 8, mPixelOffsetSent))
        return;
    const GLint location = OwnUniformsOf(glslProgram).pixelOffset;
    if (location >= 0)
        glUniform4fvARB(location, 2, sent);
    mPixelOffsetProgram = glslProgram;
    std::copy(sent, sent + 8, mPixelOffsetSent);
}

void IDirect3DDevice_Mac::SetPretransformedMode(bool on)
{
    if (mPretransformed == on)
        return;
    mPretransformed = on;
    if (mRenderStates.Get(D3DRS_POINTSCALEENABLE))
        ApplyPointSize(); // scaled points are scaled by eye distance, which pre-transformed vertices lack
    if (on) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        LoadProjectionMatrix(mScreenProjection);
    } else {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }
    ApplyDepthClamp();
}

// The caps do not claim D3DPMISCCAPS_CLIPTLVERTS: pre-transformed vertices
// are never clipped in z, their depth is clamped onto the viewport's range.
// Transformed ones keep Direct3D's 0 <= z <= w whatever D3DRS_CLIPPING says:
// turning Direct3D's clipping off promises that the geometry lies within
// the clip volume, and nothing in it keeps a depth beyond the viewport's
// range; drawn past the far plane it stays unseen. Under a folded depth
// range depths past 1 are held at 1 while the layer's own planes clip
// (ApplyClipPlanes).
void IDirect3DDevice_Mac::ApplyDepthClamp()
{
    if (!mAdapterRecord.glCaps.depthClamp)
        return;
    QELGLStateShadow& s = mCache.Shadow();
    mCache.SetCapability(GL_DEPTH_CLAMP, &s.depthClamp, mPretransformed || DepthFolded());
}

// --- Lights ---

HRESULT IDirect3DDevice_Mac::SetLight(DWORD index, const D3DLIGHT9* light)
{
    if (index >= kLights || !light)
        return D3DERR_INVALIDCALL;
    mLights[index] = *light;
    if (mLightToSlot[index] < 0)
        mLightToSlot[index] = kNoSlot; // its old slot holds other parameters now
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetLight(DWORD index, D3DLIGHT9* light)
{
    if (index >= kLights || !light || mLights[index].Type == 0)
        return D3DERR_INVALIDCALL;
    *light = mLights[index];
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::LightEnable(DWORD index, BOOL enable)
{
    if (index >= kLights)
        return D3DERR_INVALIDCALL;
    const int light = static_cast<int>(index);
    if (mLights[index].Type == 0) {
        D3DLIGHT9 white{};
        white.Type = D3DLIGHT_DIRECTIONAL;
        white.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        white.Direction = D3DVECTOR{0, 0, 1};
        mLights[index] = white;
    }
    int& slot = mLightToSlot[index];
    if (enable) {
        if (slot >= 0 && mSlotToLight[slot] == light)
            return D3D_OK;
        if (slot < 0 && slot != kNoSlot && mSlotToLight[~slot] == ~light) {
            // Its slot is still free and still holds its parameters.
            slot = ~slot;
            mSlotToLight[slot] = light;
            glEnable(GL_LIGHT0 + static_cast<unsigned>(slot));
            return D3D_OK;
        }
        for (int free = 0; free < std::min(mLightSlots, 8); ++free) {
            if (mSlotToLight[free] == light || mSlotToLight[free] < 0) {
                slot = free;
                mSlotToLight[free] = light;
                glEnable(GL_LIGHT0 + static_cast<unsigned>(free));
                return D3D_OK;
            }
        }
        return D3DERR_INVALIDCALL; // every slot is taken
    }
    if (slot >= 0) {
        glDisable(GL_LIGHT0 + static_cast<unsigned>(slot));
        mSlotToLight[slot] = ~light;
        slot = ~slot;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetLightEnable(DWORD index, BOOL* enable)
{
    if (index >= kLights || !enable)
        return D3DERR_INVALIDCALL;
    *enable = mLightToSlot[index] >= 0 ? 1 : 0;
    return D3D_OK;
}

// --- User clip planes ---

HRESULT IDirect3DDevice_Mac::SetClipPlane(DWORD index, const float* plane)
{
    if (!plane || index >= mCaps.MaxUserClipPlanes)
        return D3DERR_INVALIDCALL;
    if (mRecording) {
        QEL::RecordClipPlane(index, plane);
        return D3D_OK;
    }
    std::copy(plane, plane + 4, mClipPlanes[index]);
    mClipPlanesDirty = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice_Mac::GetClipPlane(DWORD index, float* plane)
{
    if (!plane || index >= mCaps.MaxUserClipPlanes)
        return D3DERR_INVALIDCALL;
    std::copy(mClipPlanes[index], mClipPlanes[index] + 4, plane);
    return D3D_OK;
}

// GL takes a plane in the space of the model-view matrix current when it is
// given and compares it with eye-space positions, or with the clip-space
// position of a vertex program. Fixed-function planes are in world space, so
// they go in under the view matrix; a vertex shader's are in clip space and
// go in under the identity.
void IDirect3DDevice_Mac::ApplyClipPlanes()
{
    // Turning clipping off turns the user planes off with it.
    const bool clipping = mRenderStates.Get(D3DRS_CLIPPING) != 0;
    const DWORD enabled = clipping ? mRenderStates.Get(D3DRS_CLIPPLANEENABLE) & ((1u << mCaps.MaxUserClipPlanes) - 1) : 0;
    const bool clipSpace = mVertexShader != nullptr;
    if (clipSpace != mClipPlanesInClipSpace)
        mClipPlanesDirty = true;
    // A folded depth range clamps depth instead of clipping it; Direct3D's
    // 0 <= z <= w, which holds with clipping off too (ApplyDepthClamp), goes
    // on the two highest GL planes the program leaves off (none left: the
    // range is clamped, not clipped).
    const int glPlanes = std::clamp(mAdapterRecord.glCaps.maxClipPlanes, 0, 32);
    DWORD depthPlanes = 0;
    if (DepthFolded() && !IsPretransformedInput() && mAdapterRecord.glCaps.depthClamp) {
        for (int i = glPlanes - 1; i >= 0 && std::popcount(depthPlanes) < 2; --i)
            if (!(enabled & (1u << i)))
                depthPlanes |= 1u << i;
        if (std::popcount(depthPlanes) < 2)
            depthPlanes = 0;
    }
    if (depthPlanes != mDepthPlaneMask)
        mClipPlanesDirty = true; // a program plane's equation may lie under the depth planes
    const DWORD all = enabled | depthPlanes, before = mClipPlaneMask | mDepthPlaneMask;
    for (int i = 0; i < glPlanes; ++i) {
        const DWORD bit = 1u << i;
        if ((all ^ before) & bit) {
            if (all & bit)
                glEnable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
            else
                glDisable(GL_CLIP_PLANE0 + static_cast<GLenum>(i));
        }
    }
    mClipPlaneMask = enabled;
    mDepthPlaneMask = depthPlanes;
    if (all == 0 || !mClipPlanesDirty)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (clipSpace)
        glLoadIdentity();
    else
        glLoadMatrixf(&mView.m[0][0]);
    for (DWORD i = 0; i < mCaps.MaxUserClipPlanes; ++i) {
        if (depthPlanes & (1u << i))
            continue;
        const GLdouble plane[4] = {mClipPlanes[i][0], mClipPlanes[i][1], mClipPlanes[i][2], mClipPlanes[i][3]};
        glClipPlane(GL_CLIP_PLANE0 + i, plane);
    }
    if (depthPlanes) {
        // z >= 0 and w - z >= 0 in clip space, or in eye space through the
        // projection (a plane p on clip coordinates is P p on eye ones).
        glLoadIdentity();
        const float clipPlanes[2][4] = {{0, 0, 1, 0}, {0, 0, -1, 1}};
        DWORD left = depthPlanes;
        for (const auto& c : clipPlanes) {
            GLdouble plane[4] = {c[0], c[1], c[2], c[3]};
            if (!clipSpace)
                for (int row = 0; row < 4; ++row)
                    plane[row] = double(mProjection.m[row][2]) * c[2] + double(mProjection.m[row][3]) * c[3];
            const int index = std::countr_zero(left);
            left &= left - 1;
            glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(index), plane);
        }
    }
    glPopMatrix();
    mClipPlanesDirty = false;
    mClipPlanesInClipSpace = clipSpace;
}

// --- Fog ---

IDirect3DDevice_Mac::FogSource IDirect3DDevice_Mac::CurrentFogSource() const
{
    const bool table = mRenderStates.Get(D3DRS_FOGTABLEMODE) != D3DFOG_NONE;
    if (mVertexShader)
        return table                   ? FogSource::Depth
               : VertexShaderWritesFog() ? FogSource::ShaderOutput
               : VertexShaderLacksFog()  ? FogSource::NoShaderOutput
                                         : FogSource::Depth;
    if (!IsPretransformedInput()) {
        // Vertex fog is figured per vertex and interpolated; with both modes
        // none the vertices' specular alpha is the factor.
        const bool vertexFog = mRenderStates.Get(D3DRS_FOGVERTEXMODE) != D3DFOG_NONE || VerticesCarrySpecular();
        return !table && vertexFog ? FogSource::VertexFactor : FogSource::Depth;
    }
    if (!table)
        return FogSource::SpecularAlpha;
    return ProjectionIsAffine() ? FogSource::VertexZ : FogSource::VertexW;
}

bool IDirect3DDevice_Mac::FogFromCoordinate() const
{
    const FogSource source = CurrentFogSource();
    return source == FogSource::SpecularAlpha || source == FogSource::ShaderOutput || source == FogSource::VertexFactor;
}

bool IDirect3DDevice_Mac::VerticesCarrySpecular() const
{
    if (mDeclaration) {
        const std::vector<D3DVERTEXELEMENT9>& elements = mDeclaration->Elements();
        return std::any_of(elements.begin(), elements.end(), [](const D3DVERTEXELEMENT9& e) {
            return e.Stream != 0xFF && e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex != 0;
        });
    }
    if (mFVF != 0)
        return (mFVF & D3DFVF_SPECULAR) != 0;
    return mStreams[0].buffer && mStreams[0].buffer->Layout().specular >= 0;
}

bool IDirect3DDevice_Mac::ProjectionIsAffine() const
{
    const D3DMATRIX& p = mProjection;
    return p.m[0][3] == 0 && p.m[1][3] == 0 && p.m[2][3] == 0 && p.m[3][3] == 1;
}

DWORD IDirect3DDevice_Mac::FixedFogMode() const
{
    if (FogFromCoordinate() || CurrentFogSource() == FogSource::NoShaderOutput)
        return D3DFOG_LINEAR;
    const DWORD tableMode = mRenderStates.Get(D3DRS_FOGTABLEMODE);
    // A 3.0 vertex shader's vertex fog is its pixel shader's to do.
    if (mVertexShader && tableMode == D3DFOG_NONE)
        return D3DFOG_NONE;
    return tableMode != D3DFOG_NONE ? tableMode : mRenderStates.Get(D3DRS_FOGVERTEXMODE);
}

void IDirect3DDevice_Mac::ApplyFog()
{
    // Shader fog comes with the shader objects; the fixed pipeline fogs by
    // depth, except where the draw hands GL a fog coordinate per vertex: the
    // factor itself (pre-transformed vertices' specular alpha, a vertex
    // shader's fog output) or the distance of pre-transformed table fog.
    // Table fog takes precedence over vertex fog, and vertex fog through a
    // vertex shader without a fog output is full fog.
    const DWORD tableMode = mRenderStates.Get(D3DRS_FOGTABLEMODE);
    const FogSource fogSource = CurrentFogSource();
    const bool coordinateFog = fogSource == FogSource::SpecularAlpha || fogSource == FogSource::ShaderOutput || fogSource == FogSource::VertexFactor;
    const bool pixelShaderFog = false; // translated pixel shaders read GL's fog state themselves
    if (fogSource == mFogSource && coordinateFog == mVertexShaderFog && pixelShaderFog == mPixelShaderFog && !mFogDirty)
        return;
    QELGLStateShadow& s = mCache.Shadow();
    const unsigned source = fogSource == FogSource::Depth ? GL_FRAGMENT_DEPTH : GL_FOG_COORDINATE;
    const DWORD mode = FixedFogMode();
    if (s.fogCoordinateSource != source) {
        s.fogCoordinateSource = source;
        glFogi(GL_FOG_COORDINATE_SOURCE, static_cast<GLint>(source));
    }
    // Range fog measures vertex fog by the distance from the eye; table fog always goes by depth.
    if (mAdapterRecord.glCaps.fogDistance) {
        const bool range = mRenderStates.Get(D3DRS_RANGEFOGENABLE) && tableMode == D3DFOG_NONE;
        glFogi(GL_FOG_DISTANCE_MODE_NV, range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
    }
    const auto setFloat = [](float* cached, GLenum name, float value) {
        if (Moved(*cached, value)) {
            *cached = value;
            glFogf(name, value);
        }
    };
    if (mRenderStates.Get(D3DRS_FOGENABLE) && mode != D3DFOG_NONE) {
        mCache.SetCapability(GL_FOG, &s.fog, true);
        const DWORD colour = mRenderStates.Get(D3DRS_FOGCOLOR);
        if (s.fogColour != colour) {
            s.fogColour = colour;
            GLfloat rgba[4];
            QEL::ColourOf(colour, rgba);
            glFogfv(GL_FOG_COLOR, rgba);
        }
        float start = coordinateFog ? 1.0f : QEL::StateFloat(mRenderStates.Get(D3DRS_FOGSTART));
        float end = coordinateFog ? 0.0f : QEL::StateFloat(mRenderStates.Get(D3DRS_FOGEND));
        if (fogSource == FogSource::NoShaderOutput) {
            // Direct3D takes the fog output the shader never wrote as 0. The
            // shader hands on its clip-space z instead, and a start this far
            // off makes the factor z / start, 0 to the last bit for any depth
            // a draw can have.
            start = 1e30f;
            end = 0;
        }
        float density = QEL::StateFloat(mRenderStates.Get(D3DRS_FOGDENSITY));
        if (fogSource == FogSource::Depth && tableMode != D3DFOG_NONE && !mVertexShader && ProjectionIsAffine() && mProjection.m[2][2] != 0) {
            // Z-based table fog measures the depth after the projection,
            // z' = a z + b with z the eye-space depth GL measures: the
            // distances go back through it (exactly for linear fog; the
            // exponential curves take the scale, exact where b is 0).
            const float a = mProjection.m[2][2], b = mProjection.m[3][2];
            start = (start - b) / a;
            end = (end - b) / a;
            density *= std::fabs(a);
        }
        // Pre-transformed z may lie below 0, where GL would take its size:
        // z, start and end move up together until neither start nor end is
        // below 0, and z below both gives the factor it gives at the nearer.
        mFogCoordinateShift = fogSource == FogSource::VertexZ ? -std::min({start, end, 0.0f}) : 0.0f;
        start += mFogCoordinateShift;
        end += mFogCoordinateShift;
        if (start < 0 && !mAdapterRecord.glCaps.negativeFogStart)
            start = 0;
        if (mode == D3DFOG_LINEAR && !(std::fabs(end - start) > std::max(std::fabs(start), 1.0f) / 1048576.0f)) {
            if (tableMode == D3DFOG_NONE && fogSource == FogSource::Depth && mAdapterRecord.glCaps.negativeFogStart) {
                // Vertex fog with start at the end fogs everything; GL's
                // distance is never below 0, so a start of -1 and end of 0
                // give a factor of 0 or less wherever it is measured.
                start = -1;
                end = 0;
            } else {
                // Table fog there is a step (no fog before it, full fog past
                // it), which GL's 1 / (end - start) cannot give.
                end = start + std::max(std::fabs(start), 1.0f) / 1048576.0f;
            }
        }
        setFloat(&s.fogStart, GL_FOG_START, start);
        setFloat(&s.fogEnd, GL_FOG_END, end);
        if (mode != D3DFOG_LINEAR)
            setFloat(&s.fogDensity, GL_FOG_DENSITY, density);
        const unsigned glMode = mode == D3DFOG_EXP2 ? GL_EXP2 : mode == D3DFOG_EXP ? GL_EXP : GL_LINEAR;
        if (s.fogMode != glMode) {
            s.fogMode = glMode;
            glFogi(GL_FOG_MODE, static_cast<GLint>(glMode));
        }
    } else {
        mCache.SetCapability(GL_FOG, &s.fog, false);
        if (pixelShaderFog) {
            const float start = coordinateFog ? 1.0f : QEL::StateFloat(mRenderStates.Get(D3DRS_FOGEND));
            setFloat(&s.fogStart, GL_FOG_START, start);
            setFloat(&s.fogEnd, GL_FOG_END, start + 1);
        }
    }
    mFogSource = fogSource;
    mVertexShaderFog = coordinateFog;
    mPixelShaderFog = pixelShaderFog;
    mFogDirty = false;
}
