// The smart-follow camera's probes: the contour fan around the look-at
// point, the speed-reduction ray, and the camera distance made of their
// results and the camera-distance cast. Every cast is queued in one update
// and read in the next.
#include "game/camera/CameraOrbitMode.h"

#include "game/camera/CameraTransition.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"
#include "game/player/PlayerDravn.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Morvek {

namespace {

using VintraMath::Vec4;

using VintraMath::kLargest;

// The template set up for one probe: the camera's filter and flags, option
// bits 0 and 2 clear.
void SetupProbe(MorvekPhysics::CastInput& input, const MorvekPhysics::CastInput& cast, const Vec4& from,
                const Vec4& to, const char* tag)
{
    // The copy replaces the whole input, so it has to come first; the mask comes last because the
    // template built in SmartFollowAdjustments arrives with bit 0x4 set.
    input = cast;
    input.SetupInput(from, to, nullptr, GameCamera::kCameraCastFilter, GameCamera::kCameraCastFlags, false, tag);
    input.flags &= ~0x5u;
}

} // namespace

CameraOrbitMode::CameraOrbitMode()
{
    for (MorvekPhysics::CastInput& input : mSlotInputs)
        input.flags |= 0x4u;
}

// Drops the view casts, the contour rays and the speed-reduction ray. The two ground rays are left
// alone: UpdateExtraPitchFromSlopesAndJumpingAndTitans reads and clears their handles itself.
// SmartFollowAdjustments calls this once it has read the last results, so a handle left empty here
// makes the next update skip that probe.
void CameraOrbitMode::CancelProbes()
{
    for (CollisionSystem::QueryHandle& handle : mViewCasts) {
        CollisionSystem::CancelQuery(&handle);
        handle = CollisionSystem::QueryHandle();
    }
    for (int i = 0; i < kContourRays; ++i) {
        CollisionSystem::CancelQuery(&mSlotHandles[i]);
        mSlotHandles[i] = CollisionSystem::QueryHandle();
    }
    CollisionSystem::CancelQuery(&mSlotHandles[kSpeedReductionSlot]);
    mSlotHandles[kSpeedReductionSlot] = CollisionSystem::QueryHandle();
}

// Used on a camera cut, where distances and flags measured around the old place must not shape the
// new view.
void CameraOrbitMode::ResetProbes()
{
    CancelProbes();
    for (auto& row : mContourDistances)
        std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& row : mContourAngles)
        std::fill(std::begin(row), std::end(row), 0.0f);
    std::fill(std::begin(mBlocked), std::end(mBlocked), false);
    miSpeedIndex = 0;
}

// Packs the queued slots together, keeping pointers into the members so that the handles land in
// mSlotHandles at their own slot. With only the ground and speed-reduction slots queued, the chain
// holds three rays.
void CameraOrbitMode::SubmitCastSlots()
{
    const MorvekPhysics::CastInput* inputs[kCastSlots];
    CollisionSystem::QueryHandle* handles[kCastSlots];
    int count = 0;
    for (int i = 0; i < kCastSlots; ++i) {
        if (!mSlotQueued[i])
            continue;
        inputs[count] = &mSlotInputs[i];
        handles[count] = &mSlotHandles[i];
        ++count;
    }
    if (count > 0 && !CollisionSystem::QueueRayCastChain(inputs, handles, count, "Update_SmartFollow"))
        for (int i = 0; i < count; ++i)
            *handles[i] = CollisionSystem::QueryHandle();   // the table was full: nothing to read next update
}

// Carries on past a missing ray so that the others are still collected, but one gap makes the
// whole fan unusable. A ray without a valid handle keeps its older result, which does no harm
// because ResolveDistanceFromProbes reads the fan only when this returns true.
bool CameraOrbitMode::FetchContourResults()
{
    bool ok = true;
    for (int i = 0; i < kContourRays; ++i) {
        if (!CollisionSystem::IsQueryValid(&mSlotHandles[i])) {
            ok = false;
            continue;
        }
        mContourResults[i] = CollisionSystem::DeferredResult();
        if (!CollisionSystem::FetchQueryResult(&mSlotHandles[i], CollisionSystem::kDeferredRay, &mContourResults[i]))
            ok = false;   // not answered: as good as missing
    }
    return ok;
}

// Turns the fan into a distance for the present orbit, blends that into a limit, lets the view
// cast lower the limit and then eases the camera distance toward it.
void CameraOrbitMode::ResolveDistanceFromProbes(const CollisionSystem::DeferredResult& r0, float desired,
                                                const Vec4& eye, float dt, bool ok,
                                                GameCameraSharedVariables& shared)
{
    const float dir = SweepDirectionNow(shared);
    float contourDist = 0.0f;
    // The fan was cast for the remembered sweep direction. When the stick has just been reversed
    // the product is negative and the fan, which looks the wrong way, is passed over for this
    // update.
    const bool useContour = dir * mfSweepDirection > 0.0f && ok;
    if (useContour) {
        const int table = dir < 0.0f ? 1 : 0;
        const float* angles = mContourAngles[table];
        float* distances = mContourDistances[table];
        float original[kContourRays];
        for (int k = 0; k < kContourRays; ++k)
            distances[k] = original[k] = mContourResults[k].hit ? mContourResults[k].closest.distance : desired;
        // An obstacle at one ray limits the rays before it by 5 per 90 degrees.
        for (int r = kContourRays - 1; r >= 1; --r)
            for (int j = r - 1; j >= 0; --j) {
                // Rays 15 degrees apart add 5 * 15 / 90 = 0.83, so a hit at 2.0 holds the
                // neighbour before it to 2.83 and the next one to 3.67. The camera thus draws in
                // before it reaches the obstacle. Reading from original keeps one limit from
                // feeding the next.
                const float v = original[r] + 5.0f * std::fabs(ShortestAngleDeltaDegrees(angles[r], angles[j])) / 90.0f;
                distances[j] = std::min(distances[j], v);
                if (v > desired)
                    break;
            }
        const float o = WrapDegreesPositive(shared.mfOrbit);
        const float span = ShortestAngleDeltaDegrees(angles[0], angles[1]);
        const float w = std::fabs(span);
        contourDist = 0.1f;
        // Finds the pair of rays that brackets the orbit and interpolates. With rays at 45 and 60
        // degrees, distances 2.0 and 3.5 and an orbit of 50, the weight is 5 / 15 and the result
        // 2.5.
        for (int i = 0; i + 1 < kContourRays; ++i) {
            const float delta = ShortestAngleDeltaDegrees(angles[i], o);
            if (delta * span > 0.0f && std::fabs(delta) < w) {
                contourDist = std::max(distances[i] + (distances[i + 1] - distances[i]) * std::fabs(delta) / w, 0.1f);
                break;
            }
        }
    }

    float limit = kLargest;
    if (mbContourActive && useContour) {
        bool swapNow = false;
        if (!mbContourActiveLast) {
            mbSwapped = false;
            mfBlendProgress = 0.0f;
        } else if (dir * mfLastSweepDirection < 0.0f) {
            // The sweep turned round during a contour, so the other table now supplies the
            // distance. Restarting the blend hides the jump between the two.
            mbSwapped = true;
            mfBlendProgress = 0.0f;
            swapNow = true;
        }
        // The blend takes half a second: at 60 updates a second it grows by about 0.033 each time.
        mfBlendProgress = mfBlendProgress + 2.0f * dt;
        mfBlendProgress = mfBlendProgress > 0.0f ? std::min(mfBlendProgress, 1.0f) : 0.0f;
        if (!mbSwapped) {
            limit = mfBlendProgress * (contourDist - desired) + desired;
        } else {
            if (swapNow)
                mfSwapOffset = contourDist - shared.mfDistance;
            // Starts near the present distance and ends at the contour's. With contourDist 3 and a
            // distance of 2 the offset is 1, so the limit runs from about 2 up to 3.
            limit = contourDist - (1.0f - mfBlendProgress) * mfSwapOffset;
        }
        if (std::fabs(shared.mfDistance - limit) < 0.01f)
            mfBlendProgress = 1.0f;
        if (!mbManualInput && limit > desired - 0.01f)
            mbContourActive = false;
        if (shared.mbNearModeChanged) {
            mbContourActive = false;
            limit = kLargest;
        }
        mfLastSweepDirection = dir;
    }
    float rate = limit >= shared.mfDistance ? 0.06f : 0.75f;
    LimitDistanceByViewCast(limit, rate, r0, eye, desired, shared);
    // The rate is a share of the gap per update: from 4 toward 2 at 0.75 the distance becomes 2.5,
    // then 2.125. The starting value kLargest does not get this far, since the view cast step
    // brings the limit down to desired or less.
    shared.mfDistance += (std::max(limit, 0.1f) - shared.mfDistance) * rate;
    mbContourActiveLast = mbContourActive;
}

void CameraOrbitMode::LimitDistanceByViewCast(float& limit, float& rate, const CollisionSystem::DeferredResult& r0,
                                              const Vec4& eye, float desired,
                                              const GameCameraSharedVariables& shared) const
{
    if (r0.hit) {
        const float near = std::min(VintraMath::Vec3DistSqr(mFocusPoint, eye),
                                    VintraMath::Vec3DistSqr(shared.mLastRequestedTarget, eye));
        // A hit whose nearer squared distance is 4 gives 2.12, unless kNearestEyeDistance raises
        // it or desired lowers it.
        const float c = std::min(std::max(std::sqrt(near) + 0.12f, kNearestEyeDistance), desired);
        if (limit > c) {
            limit = std::max(c, 0.1f);
            if (shared.mfDistance > c)
                rate = 0.75f;   // pull in fast
        }
    } else if (limit > desired) {
        limit = desired;
        rate = 0.06f;   // ease out slowly
    }
}

float CameraOrbitMode::SweepDirectionNow(const GameCameraSharedVariables& shared) const
{
    // The way the right stick turns the camera now; while it rests (or
    // without a player character controller) the remembered one.
    const PlayerDravn* player = FollowController(shared);
    const float dir = player ? -player->mOrbitSpeed : 0.0f;
    return std::fabs(dir) < 1.1920929e-7f ? mfSweepDirection : dir;
}

void CameraOrbitMode::ApplySpeedReduction(float desired, float dt, const GameCameraSharedVariables& shared)
{
    PlayerDravn* player = FollowController(shared);
    if (!player)
        return;
    float cap = 0.0f, pitchLimit = 0.0f;
    player->GetCameraSpeedLimits(cap, pitchLimit);
    bool blocked = shared.mfDistance < desired - 0.1f;
    for (const bool b : mBlocked)
        blocked = blocked || b;
    if (blocked)
        cap = std::min(cap, 130.0f);
    // While the camera is turning, the cap moves by at most 35 per second, so going from 200 to
    // 130 takes two seconds. At rest it changes at once.
    if (std::fabs(player->mOrbitSpeed) >= 1.1920929e-7f) {
        const float most = 35.0f * std::fabs(dt);
        cap = player->mMaxOrbitSpeed + std::clamp(cap - player->mMaxOrbitSpeed, -most, most);
    }
    player->mMaxOrbitSpeed = cap;
}

void CameraOrbitMode::FetchSpeedReductionResult()
{
    mBlocked[miSpeedIndex] = false;
    CollisionSystem::DeferredResult result;
    if (!CollisionSystem::FetchQueryResult(&mSlotHandles[kSpeedReductionSlot], CollisionSystem::kDeferredRay, &result))
        return;   // no answer: the old flag stays and the index waits
    mBlocked[miSpeedIndex] = result.hit;
    // The index moves on only after an answer, because the ray in flight was cast for the present
    // index. SpeedReductionRayCast runs later in the same update and uses the new one.
    miSpeedIndex = (miSpeedIndex + 1) % kSpeedDirections;
}

// Lays the fan so that its first two rays bracket the orbit and the others run ahead in the sweep
// direction. At an orbit of 50 a positive sweep casts 45, 60, 75 and so on; a negative one casts
// 60, 45, 30.
void CameraOrbitMode::Contour360RayCasts(const Vec4& t, const MorvekPhysics::CastInput& cast,
                                         const GameCameraSharedVariables& shared)
{
    const float dir = SweepDirectionNow(shared);
    const float o = WrapDegreesPositive(shared.mfOrbit);
    float a = -1.0f;
    for (int mark = 0; mark < 360; mark += 15) {
        const float delta = ShortestAngleDeltaDegrees(float(mark), o);
        if (delta > 0.0f && delta < 15.0f) {
            a = float(mark);
            break;
        }
    }
    if (a < 0.0f)
        return;   // the orbit lies on a 15-degree mark: no fan this update
    float step = 15.0f;
    int table = 0;
    if (dir < 0.0f) {
        a += 15.0f;
        if (a >= 360.0f)
            a -= 360.0f;
        step = -15.0f;
        table = 1;
    }
    for (int i = 0; i < kContourRays; ++i) {
        // The angles are kept because the orbit may have moved by the time the results are read.
        mContourAngles[table][i] = a;
        Vec4 end(0, 0, 0, 1);
        EyeFromAngles(end, t, WrapDegreesSigned(a), shared.mfPitch + mfExtraPitch, shared.mfIdealDistance);
        SetupProbe(mSlotInputs[i], cast, t, end, "Contour360RayCasts");
        mSlotQueued[i] = true;
        a += step;
        if (a < 0.0f)
            a += 360.0f;
    }
}

// Casts one 4-unit ray per update at a world angle that does not depend on the orbit; index 3
// looks along 135 degrees.
void CameraOrbitMode::SpeedReductionRayCast(const Vec4& t, const MorvekPhysics::CastInput& cast,
                                            const GameCameraSharedVariables& shared)
{
    Vec4 end(0, 0, 0, 1);
    EyeFromAngles(end, t, WrapDegreesSigned(float(miSpeedIndex) * 45.0f), shared.mfPitch + mfExtraPitch, 4.0f);
    SetupProbe(mSlotInputs[kSpeedReductionSlot], cast, t, end, "SpeedReductionRayCast");
    mSlotQueued[kSpeedReductionSlot] = true;
}

} // namespace Morvek
