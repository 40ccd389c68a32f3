// Wind fields on a cloth: the pool of started winds with its two lists,
// the four start operations, stopping, the evaluation of one wind record on
// every particle, and the per-frame wind step.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"

#include <cstring>

namespace Morvek {

namespace {

constexpr jov::AllocCategory kClothWindCategory = 3;
// Compared with squared lengths, so it stands for a length of about 0.00035.
constexpr float kClothWindEps = 1.1920929e-7f;   // 2^-23
// A base radius below this switches the falloff off, which also keeps the reciprocal away from a
// division by nearly zero.
constexpr float kClothNoFalloff = 1e-5f;

// v normalised with the refined estimate, or the unit y axis when (nearly) zero.
ClothVec ClothWindAxis(const ClothVec& v)
{
    // For (0, 3, 4) the squared length is 25 and the result is about (0, 0.6, 0.8). The fallback
    // axis keeps a zero direction from producing values that are not finite.
    const float q = ClothDot3(v, v);
    return q > kClothWindEps ? ClothScale(v, ClothRsqrt(q)) : ClothVec(0.0f, 1.0f, 0.0f, 0.0f);
}

// mPrevLink holds the address of the pointer that leads to this record, either a list head or the
// previous record's mNext, so no head has to be passed in. The record must be on a list: a second
// unlink would write through null.
void ClothWindUnlink(ClothWindRecord* r)
{
    *r->mPrevLink = r->mNext;
    if (r->mNext)
        r->mNext->mPrevLink = r->mPrevLink;
    r->mNext = nullptr;
    r->mPrevLink = nullptr;
}

// The record must already be off its old list. The former first record's back link has to move to
// r->mNext before the head changes, or a later unlink of it would overwrite the head instead.
void ClothWindPushFront(ClothWindRecord*& head, ClothWindRecord* r)
{
    r->mNext = head;
    r->mPrevLink = &head;
    if (head)
        head->mPrevLink = &r->mNext;
    head = r;
}

void ClothWindDisableBuiltIns(ClothWindState& w)
{
    for (ClothWindRecord* r : {&w.mAccelWind, &w.mLiftWind, &w.mAirborneWind, &w.mSwingVortex, &w.mBlockingWind})
        r->mFlags |= kWindDisabled;
}

} // namespace

ClothWindState::ClothWindState() = default;

// May be called again on a live state: the pool is kept and zeroed, which drops the running winds
// along with their links, and both lists are then built anew.
void ClothWindState::Setup()
{
    if (!mWindPool) {
        mWindPool = static_cast<ClothWindRecord*>(
            jov_alloc(128, sizeof(ClothWindRecord) * kClothWindPoolSize, kClothWindCategory, "", "", 0));
    }
    std::memset(static_cast<void*>(mWindPool), 0, sizeof(ClothWindRecord) * kClothWindPoolSize);
    mActiveWinds = nullptr;
    mFreeWinds = nullptr;
    for (int i = kClothWindPoolSize - 1; i >= 0; --i)
        ClothWindPushFront(mFreeWinds, &mWindPool[i]);  // record 0 first
    ClothWindDisableBuiltIns(*this);
    mRootMovingFast = mAirborneSelfCollide = mAirborneNoDrag = mAirborneFullAccel = 0;
}

void ClothWindState::Release()
{
    if (mWindPool)
        jov_free(mWindPool);
    mWindPool = nullptr;
    mActiveWinds = nullptr;
    mFreeWinds = nullptr;
}

// Records are pushed at the front, so the tail of the active list is the wind started longest ago;
// when the pool is used up, that one is recycled. Null comes back only if both lists are empty.
// The record keeps its old values, so a start operation must write the fields its kind reads.
ClothWindRecord* ClothWindState::AcquireWindRecord()
{
    if (!mFreeWinds) {
        ClothWindRecord* oldest = mActiveWinds;
        while (oldest && oldest->mNext)
            oldest = oldest->mNext;
        if (!oldest)
            return nullptr;
        ClothWindUnlink(oldest);
        ClothWindPushFront(mFreeWinds, oldest);
    }
    ClothWindRecord* r = mFreeWinds;
    ClothWindUnlink(r);
    ClothWindPushFront(mActiveWinds, r);
    return r;
}

void ClothWindState::StopAllWinds()
{
    // The head is read afresh on each pass, because unlinking clears the mNext that a plain walk
    // would follow.
    while (ClothWindRecord* r = mActiveWinds) {
        ClothWindUnlink(r);
        ClothWindPushFront(mFreeWinds, r);
    }
}

int ClothWindState::ActiveWindCount() const
{
    int n = 0;
    for (const ClothWindRecord* r = mActiveWinds; r; r = r->mNext)
        ++n;
    return n;
}

namespace {

// The record a start operation fills, or null: a failed piece or one never set up takes none.
ClothWindRecord* ClothWindStart(ClothWindState& w)
{
    if ((w.mPiece && w.mPiece->mFailed) || !w.mWindPool)
        return nullptr;
    return w.AcquireWindRecord();
}

} // namespace

void ClothWindState::StartDirectionalWind(const VintraMath::Vec4& direction, float intensity, bool useNormals)
{
    if (ClothWindRecord* r = ClothWindStart(*this)) {
        r->mKind = useNormals ? kWindDirectionalNormals : kWindDirectional;
        r->mAxis = ClothWindAxis(direction);
        r->mIntensity = intensity;
    }
}

// The intensity holds exactly at baseRadius and changes linearly with distance. With intensity 10,
// base radius 2 and slope 0.5, the strength is 10 at distance 2, 7.5 at distance 3 and zero from
// distance 6 on.
void ClothWindState::StartRadialWind(const VintraMath::Vec4& centre, float intensity, float baseRadius, float slope,
                                     bool useNormals)
{
    if (ClothWindRecord* r = ClothWindStart(*this)) {
        r->mKind = useNormals ? kWindRadialNormals : kWindRadial;
        r->mPoint = centre;
        r->mIntensity = intensity;
        r->mBaseRadius = baseRadius;
        r->mSlope = slope;
    }
}

void ClothWindState::StartCylinderWind(const VintraMath::Vec4& point, const VintraMath::Vec4& axis, float intensity,
                                       float baseRadius, float slope, bool useNormals)
{
    if (ClothWindRecord* r = ClothWindStart(*this)) {
        r->mKind = useNormals ? kWindCylinderNormals : kWindCylinder;
        r->mPoint = point;
        r->mAxis = ClothWindAxis(axis);
        r->mIntensity = intensity;
        r->mBaseRadius = baseRadius;
        r->mSlope = slope;
    }
}

void ClothWindState::StartVortexWind(const VintraMath::Vec4& point, const VintraMath::Vec4& axis, float intensity,
                                     float baseRadius, float slope, bool useNormals)
{
    if (ClothWindRecord* r = ClothWindStart(*this)) {
        r->mKind = useNormals ? kWindVortexNormals : kWindVortex;
        r->mPoint = point;
        r->mAxis = ClothWindAxis(axis);
        r->mIntensity = intensity;
        r->mBaseRadius = baseRadius;
        r->mSlope = slope;
    }
}

void ClothWindState::EvaluateWind(const ClothWindRecord& record, const VintraMath::Mat44& frame,
                                  const VintraMath::Vec4& scale)
{
    if (record.mKind > kWindVortexNormals || !mPiece)
        return;
    ClothSkinPart& skin = mPiece->mSkin;
    // Relies on the order of the kinds: the low two bits give the shape, and the kinds that use
    // normals come after the plain ones.
    const uint32_t shape = record.mKind & 3u;
    const bool normals = record.mKind >= kWindDirectionalNormals;
    const float s = scale.x;
    ClothVec P = ClothTransformPoint(record.mPoint, frame);
    P.w = 0.0f;
    const ClothVec A = ClothTransformDirection(record.mAxis, frame);
    // The scale is applied once per kind. Plain kinds take it here; kinds with normals take it on
    // the final product, so it covers the root and particle velocities as well.
    const float k = normals ? record.mIntensity : record.mIntensity * s;
    float g = 0.0f, inv = 1.0f;
    if (shape != kWindDirectional && !(record.mBaseRadius < kClothNoFalloff)) {
        g = -record.mSlope;
        inv = ClothRcp(record.mBaseRadius);
    }
    const ClothVec R = skin.mRootVelocity;
    const ClothVec directional = ClothScale(A, k);
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        ClothParticleHotData& hot = skin.mParticleHot[i];
        ClothVec F = directional;
        if (shape != kWindDirectional) {
            ClothVec d(hot.mPos.x - P.x, hot.mPos.y - P.y, hot.mPos.z - P.z, 0.0f);
            // Cylinder and vortex measure distance from the axis, so the part of the offset along
            // it is removed. This needs an axis of unit length, which the start operations
            // provide.
            if (shape != kWindRadial)
                d = ClothSub(d, ClothScale(A, ClothDot3(d, A)));
            const float q = ClothDot3(d, d);
            const float e = ClothRsqrtEstimate(q);
            const float dist = q * e;
            const ClothVec u = ClothScale(d, e);
            float m = k + g * (dist * inv - 1.0f) * k;
            if (q < kClothWindEps)
                m = 0.0f;
            // Past the distance where the falloff reaches zero the wind stops instead of
            // reversing; a negative intensity is held at or below zero in the same way.
            m = k > 0.0f ? (m > 0.0f ? m : 0.0f) : (m < 0.0f ? m : 0.0f);
            F = shape == kWindVortex ? ClothScale(ClothCross(A, u), m) : ClothScale(u, m);
            if (q < kClothWindEps)
                F = ClothZero();  // the estimate of 0 is not finite: the centre itself gets nothing
        }
        if (!normals) {
            hot.mVuror = ClothAdd(hot.mVuror, F);
        } else {
            const ClothVec& n = skin.mParticles[i].mNormal;
            const ClothVec W = ClothAdd(F, R);
            // Only the wind relative to the particle, measured along its normal, pushes. The
            // normal enters twice, so flipping it leaves the force unchanged, and a particle
            // already moving with the wind gets none.
            const float c = ClothDot3(ClothSub(W, hot.mVel), n);
            hot.mVuror = ClothAdd(hot.mVuror, ClothScale(n, c * s));
        }
    }
}

void ClothWindState::Step(float dt)
{
    // Cleared before the early return, so a state without a piece does not keep the flag of an
    // earlier frame.
    mMotionWindActive = 0;
    if (!mPiece)
        return;
    if (mCapeSpecialModeOn && !ClothOwnerBehaviorDriving(mPiece->mBodyParts))
        CapeCorrection(dt);
    const LocationComp* location = RenGetMatrix(mPiece->mOwner);
    // An owner without a location leaves the winds in world space through the default matrix.
    const VintraMath::Mat44 world = location ? location->matrix : VintraMath::Mat44();
    const float s = mPiece->mSkin.mClothWindEffect;
    const ClothVec scale(s, s, s, s);
    for (const ClothWindRecord* r = mActiveWinds; r; r = r->mNext)
        EvaluateWind(*r, world, scale);
}

} // namespace Morvek
