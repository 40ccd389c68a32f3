// The cape correction: forces that make a character's cape answer its
// motion. A fast turn of the hips carries the cloth around, the player's
// melee weapon pushes particles out of its reach, and five built-in winds
// follow sudden horizontal accelerations, lift, airborne states, swings to
// the front and blocking. It also leaves flags for the body collision, the
// self-collision and the external forces of the same frame.
#include "simulation/cloth/ClothStages.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothServices.h"

#include <cmath>

namespace Morvek {

namespace {

// Compared with squared lengths, so it stands for a length of about 0.00035.
constexpr float kCapeEps = 1.1920929e-7f;   // 2^-23
constexpr float kCapePi = 3.14159265f;
constexpr float kCapeTurnTrigger = 3.0f;     // radians per second
constexpr uint32_t kCapeTurnHoldFlag = 1u << 11;
constexpr int32_t kCapeMovingSupportMode = 1;
constexpr int32_t kCapeWeaponMode = 3;

float CapeLength(const ClothVec& v)
{
    // q times 1/sqrt(q) is sqrt(q). Zero is caught first, because the reciprocal root of zero is
    // infinite and zero times infinity would give NaN.
    const float q = ClothDot3(v, v);
    return q > 0.0f ? q * ClothRsqrt(q) : 0.0f;
}

ClothVec CapeNormalise(const ClothVec& v)
{
    // A vector too short to have a usable direction becomes +Y. Callers always get a unit vector
    // and need no check of their own, but the fallback is a real direction and not zero.
    const float q = ClothDot3(v, v);
    return q > kCapeEps ? ClothScale(v, ClothRsqrt(q)) : ClothVec(0.0f, 1.0f, 0.0f, 0.0f);
}

ClothVec CapeRow(const VintraMath::Mat44& m, int r, float w = 0.0f)
{
    return ClothVec(m.m[r][0], m.m[r][1], m.m[r][2], w);
}

// Taylor polynomials without range reduction: the argument lies in [π/4, π].
float CapeSin(float x)
{
    const float x2 = x * x;
    float term = x, sum = x;
    // Six terms after the first carry the series to x^13/13!. The largest argument is the worst
    // case: at π the next term is about 0.00002. Each term is made from the one before it, so no
    // factorials are needed.
    for (int n = 1; n <= 6; ++n) {
        term *= -x2 / float((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

float CapeCos(float x)
{
    const float x2 = x * x;
    float term = 1.0f, sum = 1.0f;
    for (int n = 1; n <= 6; ++n) {
        // The series stops at x^12/12!; at π the next term is about 0.0001.
        term *= -x2 / float((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

bool CapeOwnerBlocking(uint32_t owner)
{
    // A host that installs no such callback counts as never blocking.
    const ClothServices& services = GetClothServices();
    return services.playerBlocking && services.playerBlocking(owner);
}

// Backwards and slightly down in the owner's model space, (0, -0.25, -1) normalised.
const ClothVec kCapeBackDown(0.0f, -0.24253563f, -0.9701425f, 0.0f);

} // namespace

void ClothWindState::CapeCorrection(float dt)
{
    ClothPiece& piece = *mPiece;
    ClothSkinPart& skin = piece.mSkin;
    const float idtValue = ClothRcp(dt);
    const ClothVec s(skin.mParticleMass, skin.mParticleMass, skin.mParticleMass, skin.mParticleMass);
    const ClothVec dtv(dt, dt, dt, dt), idt(idtValue, idtValue, idtValue, idtValue);

    // The flags are cleared before the first early return. Later stages of the frame read them,
    // and a skipped correction must not leave last frame's values in force.
    mSkipBodyCollision = mSuppressSwingVortex = mSuppressAccelWinds = 0;
    mRootMovingFast = mAirborneSelfCollide = mAirborneNoDrag = mAirborneFullAccel = 0;
    if (piece.mFreshlySetUp || mSettleFrames != 0)
        return;
    const bool overrideMode = piece.mOverrideSeen;
    // While an override has been seen only weapon mode goes on; the other modes leave the cape to
    // the remaining stages.
    if (overrideMode && mCapeSpecialMode != kCapeWeaponMode)
        return;
    if (!skin.mRotateCompensatorMode || (!mCapeCorrectionMode && !mIgnoreBlockingMode))
        return;
    // Every wind starts out disabled and the two Prepare methods switch on those whose condition
    // holds now. Without this a wind started by one sudden move would go on blowing.
    for (ClothWindRecord* r : {&mAccelWind, &mLiftWind, &mAirborneWind, &mSwingVortex, &mBlockingWind})
        r->mFlags |= kWindDisabled;
    // Has to run before the winds are prepared: a fast turn sets mSuppressAccelWinds and
    // mSuppressSwingVortex, which the Prepare methods read. Modes 2 and up answer turns; blocking
    // only holds back the weapon push.
    if (mCapeSpecialMode > 1) {
        const bool blocking = CapeOwnerBlocking(piece.mOwner);
        TurnResponse(dtv, idt, s);
        if (!blocking && mCapeSpecialMode == kCapeWeaponMode)
            WeaponPush();
    }
    PrepareMotionWinds(dtv, idt, overrideMode);
    PrepareHangWinds(dtv, idt);
    const VintraMath::Mat44 identity;
    for (const ClothWindRecord* r : {&mAccelWind, &mLiftWind, &mAirborneWind, &mSwingVortex, &mBlockingWind})
        if (!(r->mFlags & kWindDisabled))
            EvaluateWind(*r, identity, s);
}

void ClothWindState::TurnResponse(const VintraMath::Vec4& dt, const VintraMath::Vec4& idt, const VintraMath::Vec4& s)
{
    ClothPiece& piece = *mPiece;
    ClothSkinPart& skin = piece.mSkin;
    const ClothVec omega(mFrameAngularVelocity.x, mFrameAngularVelocity.y, mFrameAngularVelocity.z, 0.0f);
    const float rate = CapeLength(omega);
    uint32_t flags = 0;
    bool suppressed = false;
    const ClothServices& services = GetClothServices();
    // The callback may have written to flags before it returned false, so they are cleared again.
    if (services.ownerEventState && !services.ownerEventState(piece.mOwner, flags, suppressed))
        flags = 0;  // no event component: nothing holds the turn back
    // Three radians per second are about 172 degrees per second. Written as a negated comparison,
    // so that a NaN rate also leaves here.
    if (!(rate > kCapeTurnTrigger))
        return;
    // The hold flag counts only on the ground; in the air the cape follows the turn whatever the
    // flag says.
    if (piece.mCollision.mFloorActive && (flags & kCapeTurnHoldFlag))
        return;
    mSuppressSwingVortex = 1;
    mSkipBodyCollision = 1;
    mSuppressAccelWinds = 1;
    mMotionWindActive = 1;

    // Where the turning frame carries a point that kept its place relative to it.
    const VintraMath::Mat44 carry = ClothMul(skin.mPrevHipsMatrixInv, skin.mHipsMatrix);
    // back is the hips' negated z row. The push is an acceleration along it that fades with the
    // distance from the turning axis.
    const ClothVec axis = CapeNormalise(omega);
    const ClothVec back = ClothScale(CapeRow(skin.mHipsMatrix, 2), -1.0f);
    const ClothVec origin = CapeRow(skin.mHipsMatrix, 3);
    const float half = 25.0f * ClothRcp(2.0f);
    const float h = dt.x, i2 = idt.x * idt.x;
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        ClothParticleHotData& hot = skin.mParticleHot[i];
        const ClothVec p(hot.mPos.x, hot.mPos.y, hot.mPos.z, 0.0f);
        ClothVec d = ClothSub(p, origin);
        // Taking out the component along the axis leaves the distance from the axis itself, so
        // particles high and low on the cape are treated alike.
        d = ClothSub(d, ClothScale(axis, ClothDot3(d, axis)));
        const float dist = CapeLength(d);
        // Falls linearly to zero at a distance of 4. The push is 12.5 times this value: 50 on the
        // axis, 37.5 at a distance of 1 and nothing from 4 outwards.
        const float reach = 4.0f - dist > 0.0f ? 4.0f - dist : 0.0f;
        const ClothVec push = ClothScale(back, half * reach);
        ClothVec moved = ClothTransformPoint(p, carry);
        moved.w = 0.0f;
        const ClothVec ahead(p.x + hot.mVel.x * h, p.y + hot.mVel.y * h, p.z + hot.mVel.z * h, 0.0f);
        // An acceleration a held for one step h shifts a particle by a·h², so dividing the gap by
        // h² gives what closes it in one step. At h = 1/30 a gap of 0.01 asks for an acceleration
        // of 9. The particle's own travel is already in ahead, so it is not counted twice.
        const ClothVec pull = ClothScale(ClothSub(moved, ahead), i2);
        hot.mVuror = ClothAdd(hot.mVuror, ClothScale(ClothAdd(push, pull), s.x));
    }
}

void ClothWindState::WeaponPush()
{
    ClothPiece& piece = *mPiece;
    ClothSkinPart& skin = piece.mSkin;
    const ClothServices& services = GetClothServices();
    VintraMath::Mat44 weapon;
    if (!services.playerWeaponMatrix || !services.playerWeaponMatrix(piece.mOwner, weapon))
        return;
    uint32_t flags = 0;
    bool suppressed = false;
    // Stricter than the turn response: without event state there is no push at all, whereas the
    // turn goes on as if no flag were set.
    if (!services.ownerEventState || !services.ownerEventState(piece.mOwner, flags, suppressed) || suppressed)
        return;
    const ClothVec up = CapeRow(weapon, 1), at = CapeRow(weapon, 3);
    const ClothVec toSpine = ClothSub(CapeRow(mSpineWorldMatrix, 3), at);
    // The push is horizontal and sideways to the line from weapon to spine. If the weapon is
    // straight above or below the spine, that line has no horizontal part and CapeNormalise
    // answers +Y.
    const ClothVec side = CapeNormalise(ClothVec(toSpine.z, 0.0f, -toSpine.x, 0.0f));  // Y × toSpine
    for (uint32_t i = 0; i < skin.mParticleCount; ++i) {
        ClothParticleHotData& hot = skin.mParticleHot[i];
        ClothVec r(hot.mPos.x - at.x, hot.mPos.y - at.y, hot.mPos.z - at.z, 0.0f);
        // t is the position along the weapon's y axis. What remains of r after taking it out is
        // the offset from that axis, and its length is the distance the push depends on.
        const float t = ClothDot3(r, up);
        r = ClothSub(r, ClothScale(up, t));
        const float dist = CapeLength(r);
        if (t < 0.0f)
            continue;  // behind the weapon's origin
        // Acts within 0.25 of the weapon's axis and grows towards it: 2 at a distance of 0.125 and
        // 4 on the axis. The force is added as it is and not scaled by the particle's mass.
        const float push = (0.25f - dist) * 16.0f;
        if (push > 0.0f)
            hot.mVuror = ClothAdd(hot.mVuror, ClothScale(side, push));
    }
}

void ClothWindState::PrepareMotionWinds(const VintraMath::Vec4&, const VintraMath::Vec4& idt, bool overrideMode)
{
    ClothPiece& piece = *mPiece;
    const ClothSkinPart& skin = piece.mSkin;
    const ClothBodyCollider& collision = piece.mCollision;
    // The change of the root's velocity without its vertical part, divided by the step, is the
    // horizontal acceleration. Jumps and landings therefore do not start the acceleration wind.
    ClothVec a = ClothSub(skin.mRootVelocity, skin.mLastRootVelocity);
    a.y = 0.0f;
    a.w = 0.0f;
    a = ClothScale(a, idt.x);
    const float q = ClothDot3(a, a);
    mRootMovingFast = mAirborneSelfCollide = mAirborneNoDrag = mAirborneFullAccel = 0;
    // Only mode 1 looks at the support. When the ground itself moves, the speed it gives the
    // character must not count as the character's own motion.
    const bool movingSupport = mCapeSpecialMode == kCapeMovingSupportMode && CapeLength(collision.mSupportVelocity) > 0.1f;

    if (collision.mFloorActive) {
        // 5625 is 75 squared. At a step of 1/30 a change of speed of 3 is an acceleration of 90
        // and starts the wind, while 2 gives 60 and does not.
        if (!movingSupport && q > 5625.0f && !mSuppressAccelWinds) {
            mMotionWindActive = 1;
            mAccelWind.mFlags &= ~kWindDisabled;
            mAccelWind.mKind = kWindDirectional;
            const float r = ClothRsqrt(q);
            // The reciprocal root serves twice: a·r is the unit direction and q·r the length, so
            // the wind is as strong as the acceleration and blows the same way.
            mAccelWind.mAxis = ClothScale(a, r);
            mAccelWind.mIntensity = q * r;
        }
    } else if (!overrideMode) {
        mAirborneSelfCollide = mAirborneNoDrag = mAirborneFullAccel = 1;
    }
    const ClothVec backDown = ClothTransformDirection(kCapeBackDown, skin.mWorldMatrix);
    if (mIgnoreBlockingMode) {
        mBlockingWind.mFlags &= ~kWindDisabled;
        mBlockingWind.mKind = kWindDirectionalNormals;
        mBlockingWind.mAxis = backDown;
        mBlockingWind.mIntensity = 150.0f;
        mSkipBodyCollision = 1;
    }
    // Suppressed after a fast turn by the same flag as the acceleration wind. It can blow together
    // with the blocking wind, which has no such condition; both point backwards and slightly down
    // and both turn body collision off.
    if (!collision.mFloorActive && !overrideMode && !mSuppressAccelWinds) {
        mAirborneWind.mFlags &= ~kWindDisabled;
        mAirborneWind.mKind = kWindDirectionalNormals;
        mAirborneWind.mAxis = backDown;
        mAirborneWind.mIntensity = mCapeSpecialMode == 2 ? 75.0f : 30.0f;
        mSkipBodyCollision = 1;
    }
    const ClothVec v(skin.mRootVelocity.x, skin.mRootVelocity.y, skin.mRootVelocity.z, 0.0f);
    // 25 is a speed of 5 squared. The body collision reads the flag and then stops redirecting
    // contacts to the outward direction.
    if (!movingSupport && ClothDot3(v, v) > 25.0f)
        mRootMovingFast = 1;
}

void ClothWindState::PrepareHangWinds(const VintraMath::Vec4&, const VintraMath::Vec4& idt)
{
    ClothPiece& piece = *mPiece;
    const ClothSkinPart& skin = piece.mSkin;
    const VintraMath::Mat44& frame = skin.mHipsMatrix;
    const float theta0 = mHangAngles[0], theta1 = mHangAngles[1], theta1Was = mPrevHangAngles[1];

    // The lift wind starts at 45 degrees, which also keeps the argument of CapeSin and CapeCos
    // inside the range their series are made for.
    if (theta0 > kCapePi / 4.0f) {
        mLiftWind.mFlags &= ~kWindDisabled;
        mLiftWind.mKind = kWindDirectional;
        // The direction turns with the angle: at 90 degrees it is the hips' negative y axis, and
        // towards 180 degrees it swings round to their positive z axis.
        mLiftWind.mAxis = ClothSub(ClothScale(CapeRow(frame, 1), -CapeSin(theta0)), ClothScale(CapeRow(frame, 2), CapeCos(theta0)));
        // Rises linearly from 0 at 45 degrees to about 300 at 180 degrees; 90 degrees is a third
        // of the way and gives about 100.
        mLiftWind.mIntensity = (theta0 - kCapePi / 4.0f) * ClothRcpEstimate(3.0f * kCapePi / 4.0f) * 300.0f;
    }
    const bool blocking = CapeOwnerBlocking(piece.mOwner);
    // The swing has to be past 90 degrees and still growing. Once the cape swings back, the angle
    // shrinks and the vortex is no longer switched on.
    if (!blocking && std::fabs(theta1) > kCapePi / 2.0f && std::fabs(theta1) > std::fabs(theta1Was) &&
        !mSuppressSwingVortex) {
        const ClothVec origin = CapeRow(frame, 3);
        mSwingVortex.mFlags &= ~kWindDisabled;
        mSwingVortex.mKind = kWindVortex;
        mSwingVortex.mPoint = origin;
        mSwingVortex.mAxis = CapeRow(frame, 1);
        mSwingVortex.mBaseRadius = 1.0f;
        mSwingVortex.mSlope = 0.0f;
        ClothVec c = ClothSub(mCentroid, origin);
        c.w = 0.0f;
        // (c × v) × c is v·|c|² minus c·(c·v): the part of the centroid's velocity across the line
        // from the hips, scaled by the squared distance. Motion straight towards or away from the
        // hips adds nothing.
        const ClothVec u = ClothCross(ClothCross(c, mCentroidVelocity), c);
        const float q = ClothDot3(u, u);
        const float m = q > kCapeEps ? q * ClothRsqrt(q) : u.y;
        // Limited to between 50 and 500. With m = 10 and a step of 1/30 the value is 300; slow
        // swings are lifted to 50 so that the vortex does something.
        const float capped = m * idt.x < 500.0f ? m * idt.x : 500.0f;
        const float strength = std::fabs(capped) > 50.0f ? std::fabs(capped) : 50.0f;
        // The sign is opposite to that of the angle, so the vortex turns the cloth back from
        // whichever side it went to.
        mSwingVortex.mIntensity = theta1 < 0.0f ? strength : -strength;
    }
}

} // namespace Morvek
