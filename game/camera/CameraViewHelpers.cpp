/*
 * Derives camera values on demand from the shared camera variables, Ren records and the AI
 * manager, keeping no state of its own. The two orbit functions write mfOrbit in degrees and leave
 * it as it was when their input gives no usable direction. The pull-back and in-view queries
 * answer 0 or false when the data they need is absent.
 */
#include "game/camera/CameraViewHelpers.h"

#include "game/ai/AIManager.h"
#include "game/camera/CameraGeometry.h"
#include "game/camera/GameCamera.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/math/Angles.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kRadToDeg;
constexpr float kPullBackRadius = 18.0f;
constexpr int kMaxPullBacks = 64;

} // namespace

void EyeFromAngles(VintraMath::Vec4& eye, const VintraMath::Vec4& lookAt, float orbitDeg, float pitchDeg,
                   float distance)
{
    float d[4] = {};
    VintraMath::DirFromAnglesDeg(d, orbitDeg, pitchDeg);
    for (int i = 0; i < 3; ++i)
        eye[i] = lookAt[i] - d[i] * distance;
}

float HeadingDeg(const VintraMath::Mat44& m)
{
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    return VintraMath::Vec3SignedAngleXZ(m.m[2], forward) * kRadToDeg;
}

void OrbitBehindFollowRen(GameCameraSharedVariables& shared)
{
    if (const LocationComp* location = RenGetLocationComp(RenGetRecord(shared.mFollowRen))) {
        const float heading = VintraMath::Vec3HeadingDeg(location->matrix.m[2]);
        if (std::isfinite(heading))   // a vertical forward axis has no heading
            shared.mfOrbit = heading;
    }
}

void SetOrbitToLookAt(GameCameraSharedVariables& shared, const VintraMath::Vec4& point)
{
    const Ren* follow = RenGetRecord(shared.mFollowRen);
    if (!follow)
        return;
    VintraMath::Vec4 aim;
    RenGetAimPosition(follow, aim, nullptr, nullptr);
    const float dx = point.x - aim.x, dz = point.z - aim.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    // A point straight above or below the aim position has no bearing. The negated comparison also
    // turns away NaN.
    if (!(h > 0.001f))
        return;
    // Measures the angle from +z, then signs it by dx: a point toward +z gives 0, toward +x gives
    // -90 and toward -x gives 90. The clamp keeps rounding from pushing asin out of its domain.
    float orbit = (1.5707964f - std::asin(std::clamp(dz / h, -1.0f, 1.0f))) * kRadToDeg;
    if (dx > 0.0f)
        orbit = -orbit;
    shared.mfOrbit = orbit;
}

float EnemyPullBackWeight(float value, float distanceSquared)
{
    if (!(value > 0.0f) || !(distanceSquared < kPullBackRadius * kPullBackRadius))
        return 0.0f;
    // Falls linearly over the 12 units beyond 6: at distance 12, (12 - 6) / 12 leaves half of
    // value.
    return value * (1.0f - std::clamp(std::sqrt(distanceSquared) - 6.0f, 0.0f, 12.0f) / 12.0f);
}

float GetEnemyPullBack(const GameCamera& camera)
{
    if (!gpAIManager)
        return 0.0f;
    AIManager::CameraPullBack found[kMaxPullBacks];
    // The clamp keeps the loop inside found whatever count comes back.
    const int count = std::clamp(gpAIManager->GetCameraPullBacks(camera.mTarget, kPullBackRadius, found, kMaxPullBacks),
                                 0, kMaxPullBacks);
    float result = 0.0f;
    // Takes the strongest single enemy rather than a sum, so a crowd pulls the camera back no
    // further than its strongest member.
    for (int i = 0; i < count; ++i)
        result = std::max(result, EnemyPullBackWeight(found[i].value, VintraMath::Vec3DistSqr(camera.mTarget, found[i].cursor)));
    return result;
}

bool IsRenInView(const GameCamera& camera, RenID ren, float cosLimit)
{
    float f[3];
    VintraMath::Vec3Sub(f, camera.mTarget, camera.mEye);
    // With eye and target together there is no view direction, and the plain normalize below would
    // divide by almost zero.
    if (VintraMath::Vec3MagSqr(f) < 1.1920929e-7f)
        return false;
    const VintraMath::Vec4* position = RenGetPosition(ren);
    if (!position)
        return false;
    float v[3];
    VintraMath::Vec3Sub(v, *position, camera.mEye);
    VintraMath::Vec3Normalize(f, f);
    if (!VintraMath::Vec3NormalizeSafe(v, v))
        return false;   // the Ren stands on the eye: no direction to test
    // Compares cosines, so a larger cosLimit means a narrower cone: 0.5 accepts up to 60 degrees
    // off the view axis.
    return VintraMath::Vec3Dot(f, v) >= cosLimit;
}

float ConvertToGameFOV(float horizontalDeg)
{
    // Aspect divides the half-angle's tangent, not the angle: 90 degrees at 16:9 gives 2 * atan(1
    // / 1.778), about 58.7.
    return 2.0f * std::atan(std::tan(horizontalDeg * 0.5f * 0.017453292f) / EngineAspectRatio()) * kRadToDeg;
}

} // namespace Morvek
