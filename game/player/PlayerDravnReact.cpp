// The player controller's react pass: after physics, whether the character
// stands on something, the airborne timer, the lock time-out, the step-down
// probe, the upper body's speed and the frame's displacement.
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/ChoreManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "engine/base/EngineTime.h"
#include "game/components/CharacterComp.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

constexpr uint32_t kStepDownFilter = 4543;
constexpr float kMovingFastSpeed = 5.0f;
constexpr float kMovingFastDelay = 0.02f;

} // namespace

void PlayerDravn::React()
{
    const float step = gEngineFrameTime;
    if (step == 0.0f || mSleeping)
        return;
    const float now = gEngineGameTime;

    // What the character stands on. A support met through the second body
    // output (another character) is no footing.
    Vec4 normal(0, 1, 0, 1);
    uint32_t surface = 0, supportRen = 0;
    MorvekPhysicsPhantomObject* second = nullptr;
    bool steep = false;
    bool supported = mPhysics && mPhysics->IsSupported(nullptr, &supportRen, nullptr, &second, &normal, &steep, &surface);
    if (second)
        supported = false;
    if (mCharacter)
        mCharacter->TrackStateTimer(float(surface), supported);
    mSupportRen = supported && supportRen != kNoRen ? RenID(supportRen) : 0;

    // The airborne timer runs from the first unsupported frame.
    if (supported) {
        mAirborneTimer.pauseTime = now;
    } else {
        if (steep)
            mMoveVelocity.x = mMoveVelocity.z = 0.0f;
        if (mAirborneTimer.pauseTime >= 0.0f)
            mAirborneTimer.Start(RenAttribGetFloat(mOwner, NameCrc("Orsek_AirborneTimer")), now);
    }
    if (mAirborneTimer.IsDone(now)) {
        SetIn(kIn_DownwardVelocity, true);
    } else {
        SetIn(kIn_DownwardVelocity, false);
        if (mAirborneTimer.pauseTime < 0.0f)
            steep = false;   // a slide shows only once the fall has lasted
    }

    // A released lock-on ends once its time-out has run out; the timer is
    // left running, so each frame removes one more request.
    if (mTargeting.mLockTimeOutTimer.IsDone(now))
        SetStrafeMode(false);

    // Is there a floor within the automatic step-down reach?
    bool floorBelow = false;
    if (!mRootDriveEnabled && !supported && mPhysics) {
        const float reach = mPhysics->GetMaxStepDownHeight();
        if (reach > 0.0f) {
            const Vec4 from = RenGetPositionOrOrigin(mOwner);
            const Vec4 to(from.x, from.y - 0.05f - reach, from.z, 1.0f);
            MorvekPhysics::CastInput ray;
            ray.SetupInput(&from.x, &to.x, nullptr, kStepDownFilter, kStepDownFilter, false, "React");
            MorvekPhysics::CastInput::IgnoreRen(mOwner, ray, false);
            CollisionSystem::CollisionResult hit;
            hit.Reset();
            floorBelow = CollisionSystem::GetWorld() && CollisionSystem::RayCastClosest(ray, hit);
        }
    }

    // How fast the upper body moves while a physical behaviour drives it.
    if (mAnimation && mAnimation->behaviorDriving && mAnimation->choreManager &&
        mAnimation->choreManager->IsBehaviorDriving()) {
        static const uint32_t spine = NameCrc("Spine[0]");
        if (const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(mAnimation->FindPhysicalPartByBone(spine))) {
            const Vec4 v = part->GetLinearVelocity();
            if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > kMovingFastSpeed) {
                mReactCountdown -= step;
                SetIn(kIn_MovingFast, !(mReactCountdown > 0.0f));
            } else {
                mReactCountdown = kMovingFastDelay;
                SetIn(kIn_MovingFast, false);
            }
        }
    }

    SetIn(kIn_Supported, supported);
    SetIn(kIn_Slipping, steep);
    SetIn(kIn_WithinAutomaticStepDownHeight, floorBelow);
    mStateFlags[kSupported] = mSupportedCopy = supported;
    mSupportSteep = steep;
    mSupportNormal = normal;

    const Vec4 position = RenGetPositionOrOrigin(mOwner);
    mFrameDisplacement = Vec4(position.x - mPreviousPosition.x, position.y - mPreviousPosition.y,
                              position.z - mPreviousPosition.z);
    mHorizontalSpeed = std::sqrt(mFrameDisplacement.x * mFrameDisplacement.x +
                                 mFrameDisplacement.z * mFrameDisplacement.z) / step;
}

} // namespace Morvek
