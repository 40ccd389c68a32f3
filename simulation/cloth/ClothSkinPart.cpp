/*
 * Holds a cloth part's tuning and the small requests that wait between steps. Construct has to
 * come first because it wipes every field; ReadDefinition then loads the tuning, derives squares,
 * reciprocals and lane masks from it, and copies some values into the linked piece. The two Ramp
 * methods just store a target and a rate, and UpdateRamps later moves the live values, one of
 * which UpdateBinding watches to sort the particles again. A detangle request likewise waits in
 * fields until PrepareStep picks it up. Release gives the arrays back and leaves null pointers
 * behind.
 */
#include "simulation/cloth/ClothSkinPart.h"

#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"
#include "simulation/cloth/ClothTaskAppend.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/System/MorvekRenderer/Scene/ClothRenderer.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Morvek {

namespace {

// A field of another type, or one without data, reads as 0, so a mistyped entry shows up as zero
// tuning and not as an error.
float ClothDefFloat(const Def::BlockHandle& def, const char* name)
{
    const Def::FieldHandle f = def.find(name);
    return f.mKind == Def::DT_FLOAT && f.mData ? *static_cast<const float*>(f.mData) : 0.0f;
}

bool ClothDefBool(const Def::BlockHandle& def, const char* name)
{
    const Def::FieldHandle f = def.find(name);
    return f.mKind == Def::DT_BOOL && f.mData && *static_cast<const uint8_t*>(f.mData) != 0;
}

// Asset and CRC fields pass as integers too, since their 32 bits are read the same way.
int32_t ClothDefInt(const Def::BlockHandle& def, const char* name)
{
    const Def::FieldHandle f = def.find(name);
    const bool integer = f.mKind == Def::DT_INT || f.mKind == Def::DT_ASSET || f.mKind == Def::DT_CRC;
    return integer && f.mData ? *static_cast<const int32_t*>(f.mData) : 0;
}

// All bits set is a NaN when read as a float, so the result serves bitwise lane selection and not
// arithmetic or comparison.
VintraMath::Vec4 ClothMask(bool on)
{
    const float lane = std::bit_cast<float>(on ? 0xFFFFFFFFu : 0u);
    return VintraMath::Vec4(lane, lane, lane, lane);
}

} // namespace

// The rate is fixed here from the current value. Going from 0 to 1 in 2 seconds gives 0.5 per
// second; an Update of 0.5 then adds 0.25 and leaves 1.5 seconds. A negative time reaches the
// target at the next update.
void ClothValueRamp::Start(float target, float current, float time)
{
    if (time != 0.0f || std::isnan(time)) {
        mRemaining = time;
        mTarget = target;
        mRate = (target - current) / time;
        mState = kRamping;
    } else {
        mRemaining = 0.0f;
        mTarget = target;
        mRate = 0.0f;
        mState = kTakeTarget;
    }
}

void ClothValueRamp::Update(float dt, float& value)
{
    if (dt < 0.0f)
        dt = 0.0f;
    if (mState == kTakeTarget) {
        value = mTarget;
        *this = ClothValueRamp{};
    } else if (mState == kRamping) {
        // The step is cut to the time left, so a long frame cannot carry the value past the
        // target.
        const float h = dt < mRemaining ? dt : mRemaining;
        value += h * mRate;
        mRemaining -= h;
        // The last sliver of time is dropped and the exact target written, which removes the
        // rounding gathered over the steps. The reset to idle leaves the value free for others to
        // set afterwards.
        if (mRemaining <= 1e-4f) {
            value = mTarget;
            *this = ClothValueRamp{};
        }
    }
}

void ClothSkinPart::Construct()
{
    // This overwrites pointers without freeing them, so a part that owns arrays needs Release
    // first. mPiece is cleared as well and has to be linked after this call.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    mBindingTweakRamp = ClothValueRamp{};
    mAccelMultiplierRamp = ClothValueRamp{};
    mDrawLayout = ClothVertexLayout{};
    mHipsMatrix = VintraMath::Mat44();
    mHipsMatrixInv = VintraMath::Mat44();
    mMoveTransform = VintraMath::Mat44();
    mWorldMatrix = mWorldMatrixInv = mPrevWorldMatrix = mPrevWorldMatrixInv = VintraMath::Mat44();
    mPrevHipsMatrix = mPrevHipsMatrixInv = VintraMath::Mat44();
    // A nonzero mode makes ClothSkinPartPost::PrepareStep react to owner turns beyond 15° instead
    // of 60°.
    mRotateCompensatorMode = 1;
    mSubMeshIndex = -1;
    mDrawCallbackIndex = -1;
}

void ClothSkinPart::ReadDefinition(const Def::BlockHandle& def)
{
    // These values do not come from the definition. The mass and its reciprocal (1 / 0.01 = 100)
    // have to change together, because the step factors use only the reciprocal.
    mParticleMass = 0.01f;
    mInvParticleMass = 100.0f;
    mParticleSizeMargin = 0.025f;
    mAccelMultiplier = 0.0f;
    mBindingSkinningThreshold = 0.001f;
    mBindingFreezeThreshold = 0.999f;
    mBindingSkinningTweakValue = 0.0f;

    mExpansionSpringCoMin = ClothDefFloat(def, "mExpansionSpringCoMin");
    mExpansionSpringCoMax = ClothDefFloat(def, "mExpansionSpringCoMax");
    mExpansionSpringAdjCo = ClothDefFloat(def, "mExpansionSpringAdjCo");
    mNeutralExpLengthScale = ClothDefFloat(def, "mNeutralExpLengthScale");
    mCompressionSpringCoMin = ClothDefFloat(def, "mCompressionSpringCoMin");
    mCompressionSpringCoMax = ClothDefFloat(def, "mCompressionSpringCoMax");
    mCompressionSpringAdjCo = ClothDefFloat(def, "mCompressionSpringAdjCo");
    mNeutralCompLengthScale = ClothDefFloat(def, "mNeutralCompLengthScale");
    mBendingCompSpringCo = ClothDefFloat(def, "mBendingCompSpringCo");
    mDampCo = ClothDefFloat(def, "mDampCo");
    mClothWindEffect = ClothDefFloat(def, "mClothWindEffect");
    mClothDensity = ClothDefFloat(def, "mClothDensity");
    // A multiplier of 1 gives -9.81, a downward pull along a y-up axis; a missing field means no
    // gravity.
    mGravity = ClothDefFloat(def, "mGravityMultiplier") * -9.81f;
    mFrictionCoeff = 0.0f;
    mSkinnedVertRestorationStr = ClothDefFloat(def, "mSkinnedVertRestorationStr");
    mSkinnedVertRestorationDamp = ClothDefFloat(def, "mSkinnedVertRestorationDamp");
    mSkinnedVertRestorationRopeLen = ClothDefFloat(def, "mSkinnedVertRestorationRopeLen");
    mInvRopeLen = 1.0f / mSkinnedVertRestorationRopeLen;  // a rope of 0 gives infinity
    mRopeLenSq = mSkinnedVertRestorationRopeLen * mSkinnedVertRestorationRopeLen;
    mCollideRepulsionMaxDist = ClothDefFloat(def, "mCollideRepulsionMaxDist");
    mCollideRepulsionSprStr = ClothDefFloat(def, "mCollideRepulsionSprStr");
    mCollideRepulsionDampStr = ClothDefFloat(def, "mCollideRepulsionDampStr");
    mMaxPostCollisionAdjust = 1000.0f;
    // Kept equal to the square of the line above, 1000 * 1000.
    mMaxPostCollisionAdjustSq = 1000000.0f;
    mSelfCollisionRepulseDist = ClothDefFloat(def, "mSelfCollisionRepulseDist");
    mSelfCollisionRepulseDistSq = mSelfCollisionRepulseDist * mSelfCollisionRepulseDist;
    mSelfCollisionRepulseExclDist = ClothDefFloat(def, "mSelfCollisionRepulseExclDist");
    mSelfCollisionRepulseStr = ClothDefFloat(def, "mSelfCollisionRepulseStr");
    mSelfCollisionRepulseStrDetangle = ClothDefFloat(def, "mSelfCollisionRepulseStrDetangle");
    mSelfCollisionRepulseStrongDist = ClothDefFloat(def, "mSelfCollisionRepulseStrongDist");
    mSelfCollisionRepulseStrongDistSq = mSelfCollisionRepulseStrongDist * mSelfCollisionRepulseStrongDist;
    mSelfCollisionRepulseStrongStr = ClothDefFloat(def, "mSelfCollisionRepulseStrongStr");
    mUsesBodyAccurateCollision = 0;
    mBodyInterpenetrationsDisallowed = 0;
    mBodyAccurateRepulsionsOn = ClothDefBool(def, "mBodyAccurateRepulsionsOn");
    mUsesSelfCollision = ClothDefBool(def, "mUsesSelfCollision");
    mBracketBindingMinVal = ClothDefFloat(def, "mBracketBindingMinVal");
    mBracketBindingMaxVal = ClothDefFloat(def, "mBracketBindingMaxVal");
    mVurorOutDir = VintraMath::Vec4(ClothDefFloat(def, "mVurorOutDirX"), ClothDefFloat(def, "mVurorOutDirY"),
                                    ClothDefFloat(def, "mVurorOutDirZ"), 0.0f);
    mCapeSpecialMode = ClothDefInt(def, "mCapeSpecialMode");
    // The piece keeps its own copies, so a part that is linked after this call does not pass these
    // values on.
    if (mPiece) {
        mPiece->mForces.mCapeSpecialMode = mCapeSpecialMode;
        mPiece->mForces.mCapeSpecialModeOn = mCapeSpecialMode != 0;
    }
    mVurorWeldVerts = ClothDefBool(def, "mVurorWeldVerts");

    const VintraMath::Vec4& d = mVurorOutDir;
    const float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // Too short a direction cannot be normalised reliably, so it stays as read and its mask is
    // cleared. For (0, 3, 4) the squared length is 25 and the factor about 0.2, giving (0, 0.6,
    // 0.8).
    if (std::sqrt(lengthSq) > 0.001f) {
        const float r = ClothRsqrt(lengthSq);
        mVurorOutDir = VintraMath::Vec4(d.x * r, d.y * r, d.z * r, d.w);
        mVurorOutActiveMask = ClothMask(true);
    } else {
        mVurorOutActiveMask = ClothMask(false);
    }
    // This comes after the length test because it switches the active mask on even when the
    // direction itself was too short.
    if (ClothDefBool(def, "mVurorOutToSkinned")) {
        mVurorOutToSkinnedMask = ClothMask(true);
        mVurorOutActiveMask = ClothMask(true);
    } else {
        mVurorOutToSkinnedMask = ClothMask(false);
    }

    // Without a manager that allows debug drawing, both debug settings fall back to off whatever
    // the definition says.
    const bool debug = gpClothManager && gpClothManager->mDebugDrawAllowed;
    const int32_t wireframe = debug ? ClothDefInt(def, "mWireframeMode") : 0;
    mWireframeMode = wireframe < 0 ? 0 : wireframe > 4 ? 4 : wireframe;
    mShowBody = debug && ClothDefBool(def, "mShowBody");
    if (mPiece) {
        mPiece->mDraw.mWireframeMode = mWireframeMode;
        mPiece->mDraw.mShowBody = mShowBody;
    }
    mUseNewCollider = ClothDefBool(def, "mUseNewCollider");
    mAdjustClothToCameraDist = ClothDefFloat(def, "mAdjustClothToCameraDist");
    mAdjustsToCamera = mAdjustClothToCameraDist != 0.0f || std::isnan(mAdjustClothToCameraDist);

    // The thresholds set above never equal these values, so the next UpdateBinding finds a change
    // and sorts all particles. The order has to match the array built there.
    const float cache[5] = {-1.0f, -1.0f, -1.0f, 2.0f, 0.0f};
    std::memcpy(mBindingCache, cache, sizeof cache);
}

// Starts from the present value, so a new ramp begun during an old one continues without a jump.
void ClothSkinPart::RampTweak(float target, float time)
{
    mBindingTweakRamp.Start(target, mBindingSkinningTweakValue, time);
}

void ClothSkinPart::RampAccelMultiplier(float target, float time)
{
    mAccelMultiplierRamp.Start(target, mAccelMultiplier, time);
}

void ClothSkinPart::UpdateRamps(float dt)
{
    mBindingTweakRamp.Update(dt, mBindingSkinningTweakValue);
    mAccelMultiplierRamp.Update(dt, mAccelMultiplier);
}

void ClothSkinPart::RequestDetangleMode(uint8_t mode)
{
    // PrepareStep counts this down and applies the request when it finds 1. Switching on thus
    // takes effect in the next step and switching off in the one after; a newer request replaces a
    // waiting one.
    mDetangleModeDelay = mode != 0 ? 1 : 2;
    mDetangleModeRequest = mode;
}

void ClothSkinPart::SetMoveTransform(const VintraMath::Mat44& move)
{
    if (!mTeleported)
        mMoveTransform = move;
}

void ClothSkinPart::ApplyClothLevel()
{
    const bool cinematic = gpClothManager ? gpClothManager->mCinematicMode : ClothCinematicSwitch();
    // Cloth is switched off only when all three hold: level 0, no cinematic, and a name outside
    // the exempt list. The name CRC must be set before this runs.
    mDisabledByDetail = ClothLevelSetting() == 0 && !cinematic && !IsAlwaysClothMeshName(mSubMeshNameCrc);
}


void ClothSkinPart::Release()
{
    jov_free(mSkinParams);
    jov_free(mBoneMatrices);
    jov_free(mBoneRotations);
    jov_free(mBoneTranslations);
    jov_free(mStretchSprings);
    jov_free(mBendSprings);
    jov_free(mParticles);
    jov_free(mParticleHot);
    // The two triangle arrays go back through delete[] and the others through jov_free, so a
    // changed allocation needs the matching change here.
    delete[] mTriangles;
    delete[] mTriangleHot;
    jov_free(mOutDirections);
    // With this pointer null, FillSkinParams and PoseNow return before they touch the freed bone
    // arrays.
    mSkinParams = nullptr;
    mBoneMatrices = nullptr;
    mBoneRotations = mBoneTranslations = nullptr;
    mStretchSprings = mBendSprings = nullptr;
    mStretchSpringCount = mBendSpringCount = 0;
    mParticles = nullptr;
    mParticleHot = nullptr;
    mParticleCount = 0;
    mTriangles = nullptr;
    mTriangleHot = nullptr;
    mTriangleCount = 0;
    mOutDirections = nullptr;
}

} // namespace Morvek
