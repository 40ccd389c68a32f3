// The draw stage of a cloth piece: each particle's draw position (a blend
// between its simulated and skinned positions, optionally pulled toward the
// camera) and the particle normals on a worker; on the main thread the
// normals handed back, the renderer's enabled flag, and the model-space
// vertices written into the renderer's back buffer with the render item's bounds.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayComp.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstance.h"
#include "JovTech/System/MorvekRenderer/Scene/ModelInstanceHeader.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderItem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <new>

namespace Morvek {

namespace {

// Draw data passes through here in a fixed order. Buffers are set up once, the skin's tuning is
// copied into parameter blocks, and tasks are appended that blend positions and sum triangle
// normals into a buffer apart from the particles. Once those tasks are done, the normals are
// copied back to the particles, and only then can the vertex writer use the particles' draw
// positions and normals. It moves them to model space, fills the back buffer and swaps. Parameter
// blocks and normals stay allocated between frames until released.
constexpr jov::AllocCategory kClothDrawCategory = 3;
constexpr uint32_t kClothHalfPositionType = 15;
constexpr uint32_t kClothPackedNormalType = 13;
constexpr float kClothCarriedSpeedSq = 0.005f;
constexpr float kClothCarriedFallLimit = -12.0f;

template <class T>
T* ClothDrawBlock(uint32_t count = 1)
{
    // A count of 0 still allocates one element, so a cloth without particles gets a real block and
    // Setup's null tests see it as done.
    void* block = jov_alloc(128, sizeof(T) * (count ? count : 1), kClothDrawCategory, "", "", 0);
    std::memset(block, 0, sizeof(T) * (count ? count : 1));
    return new (block) T[count ? count : 1];
}

template <class T>
void ClothDrawFree(T*& block)
{
    // The memory is returned without running destructors, so blocks may hold only types that need
    // none. Nulling the caller's pointer makes a second release harmless.
    if (block)
        jov_free(block);
    block = nullptr;
}

// v at unit length (its squares summed x, y, z in turn, scaled by the estimated
// reciprocal square root), the fourth lane 0; straight up when v is next to nothing.
__m128 ClothUnitOrUpLanes(__m128 v)
{
    const __m128 sq = _mm_mul_ps(v, v);
    // Adds the y square and then the z square to the x square in the lowest lane; the w lane does
    // not take part.
    const __m128 q = _mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(sq, sq));
    // The limit is on the squared length, so it stands for a length of 1e-6. Written as a negated
    // greater-than, it also sends NaN to the up vector.
    if (!(_mm_cvtss_f32(q) > 1e-12f))
        return _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f);
    // The estimate is not refined, so the result is close to unit length but not exact, with a
    // relative error of up to about 0.0004.
    const __m128 r = _mm_rsqrt_ss(q);
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    return _mm_and_ps(_mm_mul_ps(v, _mm_shuffle_ps(r, r, _MM_SHUFFLE(0, 0, 0, 0))), xyz);
}

// a × b on registers, each lane as ClothCross makes it (the fourth lane left to the caller).
__m128 ClothCrossLanes(__m128 a, __m128 b)
{
    // The shuffles rotate the lanes so one subtraction gives the three components; the x lane, for
    // instance, becomes a.y * b.z - a.z * b.y.
    const __m128 aYZX = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), bZXY = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 aZXY = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), bYZX = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(aYZX, bZXY), _mm_mul_ps(aZXY, bYZX));
}

ModelInstance* ClothOwnerInstance(const ClothPiece* piece)
{
    // The owner, its record, its display and the model instance may each be absent; the helpers
    // below turn that into a null result, and their callers then skip the renderer.
    const Ren* ren = piece && piece->mOwner ? RenGetRecord(piece->mOwner) : nullptr;
    return ren && ren->display ? ren->display->modelInstance : nullptr;
}

ClothRenderData* ClothOwnRenderData(const ClothPiece* piece)
{
    ModelInstance* instance = ClothOwnerInstance(piece);
    const int32_t index = piece ? piece->mSkin.mDrawCallbackIndex : -1;
    // The index is tested for being negative before the unsigned comparison, where -1 would become
    // a very large number.
    if (!instance || !instance->clothRenderObjects || index < 0 ||
        uint32_t(index) >= ModelInstance::ClothObjectCount(instance))
        return nullptr;
    return static_cast<ClothRenderData*>(instance->clothRenderObjects[index]);
}

RenderItemHeader* ClothOwnRenderItem(const ClothPiece* piece)
{
    ModelInstance* instance = ClothOwnerInstance(piece);
    ModelInstanceHeader* header = instance ? instance->header : nullptr;
    const int32_t mesh = piece ? piece->mSkin.mSubMeshIndex : -1;
    if (!header || !header->itemHeaders || mesh < 0 || header->currentLod >= kMaxLods)
        return nullptr;
    // Sub-meshes are numbered within a level of detail, so the level's start is added. With starts
    // 0, 4, 7 and level 1, mesh 2 gives item 6; mesh 3 would give 7, which belongs to the next
    // level and is refused below.
    const uint32_t index = uint32_t(header->lodStart[header->currentLod]) + uint32_t(mesh);
    if (index >= header->lodStart[header->currentLod + 1] || index >= header->itemCount)
        return nullptr;
    return header->itemHeaders[index];
}

} // namespace

uint16_t ClothHalfFromFloat(float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint32_t magnitude = bits & 0x7FFFFFFF;
    uint16_t half = 0;
    if (magnitude != 0) {
        // Moves the exponent from the float bias of 127 to the half bias of 15 by subtracting 112
        // << 23. For 1.0, 0x3F800000 becomes 0x07800000, and the shift by 13 gives 0x3C00. The
        // signed 64-bit type lets small inputs go negative, so the clamp can turn them into 0.
        int64_t m = int64_t(magnitude) - 0x38000000;
        // The upper clamp limits the shifted result to 0x7FFF, which keeps bit 15 free for the
        // sign. The shift drops the low mantissa bits without rounding.
        m = std::clamp<int64_t>(m, 0, 0x0FFFFFFF);
        half = uint16_t(uint32_t(m) >> 13);
    }
    return uint16_t(half | ((bits >> 16) & 0x8000));
}

// Packs x and y into 11 bits and z into 10, as two's complement truncated toward zero. A y of 1
// becomes 1023 and a y of -1 becomes 0x401. Components must stay within -1 to 1: an x scaled to
// 1024 would wrap to the negative end.
uint32_t ClothPackNormal(const VintraMath::Vec4& n)
{
    const uint32_t x = uint32_t(int32_t(n.x * 1023.0f)) & 0x7FF;
    const uint32_t y = uint32_t(int32_t(n.y * 1023.0f)) & 0x7FF;
    const uint32_t z = uint32_t(int32_t(n.z * 511.0f)) & 0x3FF;
    return x | y << 11 | z << 22;
}

void ClothPrepDrawPositions(ClothParticle* particles, const ClothParticleHotData* hot, uint32_t count,
                            const ClothDrawPosParams& p)
{
    const float range = p.mBracketBindingMaxVal - p.mBracketBindingMinVal;
    // When the bracket has almost no width the reciprocal is set to 0, which makes the weight 0
    // and draws the simulated positions instead of dividing by nearly zero.
    const float inverse = (range > -1e-5f && range < 1e-5f) ? 0.0f : 1.0f / range;
    for (uint32_t i = 0; i < count; ++i) {
        ClothParticle& particle = particles[i];
        // Weight 0 is the simulated position and 1 the skinned one. With a bracket of 0.2 to 0.7,
        // no tweak and a binding of 0.45, it is 0.25 * 2 = 0.5. It is not clamped, so a binding
        // outside the bracket extrapolates.
        const float w = (p.mBindingSkinningTweakValue + particle.mBindingValue - p.mBracketBindingMinVal) * inverse;
        ClothVec d = ClothAdd(ClothScale(hot[i].mPos, 1.0f - w), ClothScale(particle.mSkinnedPosition, w));
        if (p.mAdjustsToCamera) {
            // Despite its name, the vector runs from the eye to the particle, so subtracting a
            // part of it moves the particle toward the camera.
            const ClothVec toEye = ClothSub(d, p.mCameraEye);
            const float q = ClothDot3(toEye, toEye);
            // A particle exactly at the eye has no direction and would make the reciprocal root
            // infinite, so it stays put.
            if (q > 0.0f) {
                const float r = ClothRsqrtEstimate(q);
                // One Newton-Raphson step sharpens the estimate, so the pull below is very nearly
                // mAdjustClothToCameraDist long whatever the distance: 10 units away with 0.1 ends
                // at 9.9.
                const float refined = 1.5f * r - 0.5f * q * r * r * r;
                d = ClothSub(d, ClothScale(toEye, p.mAdjustClothToCameraDist * refined));
            }
        }
        particle.mDrawPosition = d;
    }
}

// Works on a local copy of the parameters and writes it back at the end. Corner indices are not
// checked and must be below the particle count; positions and normals must be 16-byte aligned for
// the register loads.
void ClothCalcNormals(ClothNormalsParams* shared)
{
    ClothNormalsParams p = *shared;
    p.mStatus = 0;
    p.mWork = p.mDest;  // the cloth passes no staging area: the normals are summed in place
    for (uint32_t i = 0; i < p.mParticleCount; ++i)
        p.mWork[i] = ClothZero();
    for (uint32_t t = 0; t < p.mTriangleCount; ++t) {
        const int32_t* c = p.mTriangles[t].mCorners;
        const __m128 p0 = _mm_load_ps(&p.mParticles[c[0]].mPos.x);
        // Each triangle adds a unit normal, so large and small triangles weigh the same at a
        // shared corner. A triangle collapsed to a line or point adds the up vector. Swapping two
        // corners would flip the normal.
        const __m128 n = ClothUnitOrUpLanes(
            ClothCrossLanes(_mm_sub_ps(p0, _mm_load_ps(&p.mParticles[c[1]].mPos.x)), _mm_sub_ps(p0, _mm_load_ps(&p.mParticles[c[2]].mPos.x))));
        for (int k = 0; k < 3; ++k)
            _mm_store_ps(&p.mWork[c[k]].x, _mm_add_ps(_mm_load_ps(&p.mWork[c[k]].x), n));
    }
    // Normalising waits until all triangles are summed. A particle used by no triangle still holds
    // zero and comes out pointing straight up.
    for (uint32_t i = 0; i < p.mParticleCount; ++i)
        _mm_store_ps(&p.mWork[i].x, ClothUnitOrUpLanes(_mm_load_ps(&p.mWork[i].x)));
    *shared = p;
}

void ClothDrawData::Setup()
{
    // The normals buffer is sized once from this count, so a change in the number of particles
    // needs Release before the next Setup.
    const uint32_t n = mPiece ? mPiece->mSkin.mParticleCount : 0;
    if (!mDrawPosParams)
        mDrawPosParams = ClothDrawBlock<ClothDrawPosParams>();
    if (!mNormalsParams)
        mNormalsParams = ClothDrawBlock<ClothNormalsParams>();
    if (!mNormals) {
        mNormals = ClothDrawBlock<VintraMath::Vec4>(n);
        // Until the normals program first runs, a hand-back keeps the construction's normals.
        for (uint32_t i = 0; i < n; ++i)
            mNormals[i] = mPiece->mSkin.mParticles[i].mNormal;
    }
}

void ClothDrawData::Release()
{
    ClothDrawFree(mDrawPosParams);
    ClothDrawFree(mNormalsParams);
    ClothDrawFree(mNormals);
}

void ClothDrawData::FillNormalsParams()
{
    if (!mPiece)
        return;
    // Tuning values are copied, while the particle and triangle arrays are passed by pointer. A
    // tuning change made after this call reaches the blend at the next fill. Setup has to come
    // first, or the missing blocks are skipped.
    const ClothSkinPart& skin = mPiece->mSkin;
    if (mNormalsParams) {
        mNormalsParams->mParticleCount = skin.mParticleCount;
        mNormalsParams->mTriangleCount = skin.mTriangleCount;
        mNormalsParams->mTriangles = skin.mTriangleHot;
        mNormalsParams->mParticles = skin.mParticleHot;
        mNormalsParams->mDest = mNormals;
        mNormalsParams->mScratch = nullptr;
    }
    if (mDrawPosParams) {
        mDrawPosParams->mAdjustsToCamera = skin.mAdjustsToCamera;
        mDrawPosParams->mAdjustClothToCameraDist = skin.mAdjustClothToCameraDist;
        mDrawPosParams->mBindingSkinningTweakValue = skin.mBindingSkinningTweakValue;
        mDrawPosParams->mBracketBindingMinVal = skin.mBracketBindingMinVal;
        mDrawPosParams->mBracketBindingMaxVal = skin.mBracketBindingMaxVal;
    }
}

void ClothDrawData::AppendTasks(jov::TaskBuilder& builder)
{
    // Without a camera service the eye stays at the origin, and a cloth that adjusts to the camera
    // is then pulled toward that point.
    mCameraEye = ClothZero();
    if (const auto eye = GetClothServices().cameraEye)
        eye(mCameraEye);
    if (mDrawPosParams)
        mDrawPosParams->mCameraEye = mCameraEye;
    ClothAppendPrepProgram<ClothPrepDrawPosSched>(builder, mPiece, mPiece->mSkin.mParticleCount, mDrawPosParams,
                                                  sizeof(ClothDrawPosParams));
    // The normals come from the simulated hot positions, not from the blended draw positions, so
    // this program does not depend on the results of the one before it.
    ClothAppendMainProgram<ClothCalcNormsSched>(builder, mPiece, mNormalsParams, sizeof(ClothNormalsParams),
                                                &mPiece->mStageCounters[6]);
}

void ClothDrawData::HandBackNormals()
{
    ClothSkinPart& skin = mPiece->mSkin;
    if (!mNormals)
        return;
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        ClothParticle& p = skin.mParticles[i];
        // Fixed particles take the normal from skinning, and the rest take the computed one. This
        // must wait until the normals program has finished writing the buffer.
        p.mNormal = (skin.mParticleHot[i].mFlags & kClothParticleFixed) ? p.mSkinnedNormal : mNormals[i];
    }
}

void ClothDrawData::FinishFrame()
{
    if (mWireframeMode != 0 && gpClothManager)
        gpClothManager->WireframeMaterial();
    // Wireframe modes 1 and 2 hide the cloth's normal rendering; other modes leave it visible.
    if (ClothRenderData* data = ClothOwnRenderData(mPiece))
        data->enabled = (mWireframeMode != 1 && mWireframeMode != 2) ? 1 : 0;
}

void ClothDrawData::PrepareRender()
{
    // Counted before the early return, so calls for frames without a step are included.
    ++mHandOffs;
    // Without a real time step the last vertices and bounds stay in use and no buffers are
    // swapped. The negated test also catches a NaN step.
    if (!mPiece || !(mPiece->mDt > kClothNoStep))
        return;
    ClothSkinPart& skin = mPiece->mSkin;
    if (ClothRenderData* data = ClothOwnRenderData(mPiece); data && data->verticesA) {
        const LocationComp* location = RenGetMatrix(mPiece->mOwner);
        const VintraMath::Mat44 world = location ? location->matrix : VintraMath::Mat44();
        const ClothVec& v = skin.mRootVelocity;
        // The stored move is applied only in continuous motion: no teleport, not just set up, a
        // speed of at least about 0.07 (the limit is on the square), and vertical velocity that
        // has not dropped by more than 12 since the last one.
        const bool carried = !skin.mTeleported && !mPiece->mFreshlySetUp && ClothDot3(v, v) >= kClothCarriedSpeedSq &&
                             v.y - skin.mLastRootVelocity.y >= kClothCarriedFallLimit;
        VintraMath::Mat44 m;
        if (carried) {
            // The inverse of world times the inverse move equals the move combined with the
            // inverse world, so the vertices also carry the owner's stored move. The other branch
            // uses the plain inverse and resets the move, so that a stale one is not picked up
            // later.
            m = ClothInvert(ClothMul(world, ClothInvert(skin.mMoveTransform)));
        } else {
            m = ClothInvert(world);
            skin.mMoveTransform = VintraMath::Mat44();
        }
        const ClothVertexLayout::Element& position = skin.mDrawLayout.mEntries[ClothVertexLayout::kPosition];
        const ClothVertexLayout::Element& normal = skin.mDrawLayout.mEntries[ClothVertexLayout::kNormal];
        ClothVec lo = ClothZero(), hi = ClothZero();
        for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
            const ClothParticle& p = skin.mParticles[i];
            const ClothParticleHotData& hot = skin.mParticleHot[i];
            // An orphan draws from the particle it was welded into, or from itself when it never was.
            uint32_t source = i;
            // A weld target of 0 counts as not welded, and one beyond the particle count is
            // ignored.
            if ((hot.mFlags & kClothParticleOrphan) && hot.mWeldTarget != 0 && hot.mWeldTarget < skin.mParticleCount)
                source = hot.mWeldTarget;
            const ClothParticle& s = skin.mParticles[source];
            ClothVec at = ClothTransformPoint(s.mDrawPosition, m);
            const ClothVec n = ClothTransformDirection(s.mNormal, m);
            // The slot comes from the particle itself even when its position and normal come from
            // the weld target, so welded duplicates land on the same point and no gap opens
            // between them.
            const size_t offset = size_t(uint32_t(p.mVertexIndex)) * data->stride;
            // The whole vertex must fit: with a stride of 32 and 96 bytes, index 2 ends exactly at
            // 96 and is written, while index 3 is not. Negative indices mark no vertex to write.
            if (p.mVertexIndex >= 0 && offset + data->stride <= data->byteLength) {
                uint8_t* vertex = data->verticesA + offset;
                if (position.mPresent) {
                    if (position.mType == kClothHalfPositionType) {
                        // The fourth half is 0x3C00, which is 1.0.
                        const uint16_t h[4] = {ClothHalfFromFloat(at.x), ClothHalfFromFloat(at.y), ClothHalfFromFloat(at.z), 0x3C00};
                        if (position.mOffset + sizeof h <= data->stride)
                            std::memcpy(vertex + position.mOffset, h, sizeof h);
                    } else if (position.mOffset + 12 <= data->stride) {
                        // Twelve bytes are the x, y and z floats; w is not copied, so whatever
                        // follows in the vertex is preserved.
                        std::memcpy(vertex + position.mOffset, &at.x, 12);
                    }
                }
                if (normal.mPresent) {
                    if (normal.mType == kClothPackedNormalType) {
                        const uint32_t packed = ClothPackNormal(n);
                        if (normal.mOffset + 4 <= data->stride)
                            std::memcpy(vertex + normal.mOffset, &packed, 4);
                    } else if (normal.mOffset + 12 <= data->stride) {
                        std::memcpy(vertex + normal.mOffset, &n.x, 12);
                    }
                }
            }
            // The bounds follow the simulated positions, not the drawn ones, and include particles
            // that have no vertex.
            const ClothVec simulated = ClothTransformPoint(hot.mPos, m);
            // The first particle seeds both corners; starting from zero would stretch the box to
            // the model's origin. With no particles the box stays at zero.
            if (i == 0) {
                lo = hi = simulated;
            } else {
                lo = ClothVec(std::min(lo.x, simulated.x), std::min(lo.y, simulated.y), std::min(lo.z, simulated.z),
                              std::min(lo.w, simulated.w));
                hi = ClothVec(std::max(hi.x, simulated.x), std::max(hi.y, simulated.y), std::max(hi.z, simulated.z),
                              std::max(hi.w, simulated.w));
            }
        }
        skin.mRenderBoundsMin = lo;
        skin.mRenderBoundsMax = hi;
        // Swapped only after the last vertex is written, so the renderer is not handed a
        // half-filled buffer.
        ClothRenderData::SwapBuffers(data);
    }
    // Runs even when there was no vertex buffer to fill, using the bounds last stored in the skin.
    // A box from -1 to 3 on an axis gives centre 1 and half extent 2.
    if (RenderItemHeader* item = ClothOwnRenderItem(mPiece)) {
        const ClothVec centre = ClothScale(ClothAdd(skin.mRenderBoundsMin, skin.mRenderBoundsMax), 0.5f);
        item->boundCentre = centre;
        item->halfExtents = ClothSub(skin.mRenderBoundsMax, centre);
    }
}

} // namespace Morvek
