/*
 * Flattens the wanted direction, casts one ray along it at a fixed height above the start and
 * returns a point short of whatever the ray meets, at the start's own height rather than dropped
 * onto the ground.
 */
#include "game/ai/AIReachablePoint.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

constexpr float kProbeHeight = 0.5f;   // above the feet, so the floor is not the first hit
constexpr float kWallMargin = 0.5f;

} // namespace

VintraMath::Vec4 AIComputeReachablePoint(const VintraMath::Vec4& direction, const VintraMath::Vec4& start, RenID ren,
                                         float distance)
{
    VintraMath::Vec4 d(direction.x, 0.0f, direction.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    // The negated comparisons also catch NaN. A direction straight up or down flattens to length
    // zero and returns the start instead of dividing by zero.
    if (!(length > 1e-6f) || !(distance > 0.0f))
        return VintraMath::Vec4(start.x, start.y, start.z, 1.0f);
    d.x /= length;
    d.z /= length;
    float open = distance;
    if (CollisionSystem::GetWorld()) {
        const float from[4] = {start.x, start.y + kProbeHeight, start.z, 1.0f};
        const float to[4] = {start.x + d.x * distance, start.y + kProbeHeight, start.z + d.z * distance, 1.0f};
        MorvekPhysics::CastInput input;
        input.SetupInput(from, to, nullptr, MorvekCollisionFlags::kAllPhysical, MorvekCollisionFlags::kAllPhysical,
                         false, "AIComputeReachablePoint");
        MorvekPhysics::CastInput::IgnoreRen(ren, input, true);
        CollisionSystem::CollisionResult hit;
        if (CollisionSystem::RayCastClosest(input, hit)) {
            const float dx = hit.position.x - start.x, dz = hit.position.z - start.z;
            // A wall 3 units away gives 2.5; one 0.3 away gives -0.2, which the clamp turns into
            // 0.
            open = std::max(0.0f, std::sqrt(dx * dx + dz * dz) - kWallMargin);
        }
    }
    return VintraMath::Vec4(start.x + d.x * open, start.y, start.z + d.z * open, 1.0f);
}

} // namespace Morvek
