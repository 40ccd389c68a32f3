/*
 * Holds a mover's position, heading, speed and velocity while steering runs. The Ren is read here
 * but not written: ResetToRen and SyncPositionToRen copy from it, and SteerToward then turns the
 * heading through SetForward. Velocity is worked out only in SetSpeed, so after a turn it keeps
 * the old heading until SetSpeed runs again.
 */
#include "game/locomotion/SteeringCursor.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/components/Vec3Ops.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

SteeringCursor::SteeringCursor(RenID owner) : ownerRen(owner) {}

void SteeringCursor::Init(MobilityComp* owner)
{
    mobility = owner;
    radius = RenAttribGetFloat(ownerRen, kMoverRadiusAttrib);
}

void SteeringCursor::GetPosition(float* out) const
{
    out[0] = position.x, out[1] = position.y, out[2] = position.z;
}

void SteeringCursor::GetForward(float* out) const
{
    out[0] = forward.x, out[1] = forward.y, out[2] = forward.z;
}

void SteeringCursor::SetForward(const Vec4& direction)
{
    // A direction straight up or down has no heading to keep, so it becomes (0, 0, 1). Others are
    // stored at the length given: callers must pass unit vectors, as SteerToward does.
    if (std::fabs(direction.x) < kSteeringEpsilon && std::fabs(direction.z) < kSteeringEpsilon)
        forward = Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    else
        forward = Vec4(direction.x, direction.y, direction.z, 0.0f);
}

void SteeringCursor::SetSpeed(float newSpeed)
{
    speed = newSpeed;
    velocity = Vec4(forward.x * newSpeed, forward.y * newSpeed, forward.z * newSpeed, 0.0f);
}

void SteeringCursor::ResetToRen(bool takePosition, bool takeForward)
{
    if (takePosition)
        SyncPositionToRen();
    if (takeForward) {
        if (const LocationComp* location = RenGetMatrix(ownerRen))
            SetForward(Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2], 0.0f));
    }
}

void SteeringCursor::SyncPositionToRen()
{
    // A Ren without a position leaves the last known one in place.
    if (const Vec4* p = RenGetPosition(ownerRen))
        position = Vec4(p->x, p->y, p->z, 0.0f);
}

void SteeringCursor::Translate(const Vec4& offset) { position = AddScaled3(position, offset, 1.0f); }

void SteeringCursor::SteerToward(const Vec4& offset)
{
    // A zero vector has no direction to normalise, so it must stop here.
    if (Dot3(offset, offset) > 0.0f)
        SetForward(Normalised(offset));
}

void SteeringCursor::DebugDraw(const Vec4& colour) const
{
    VintraMath::Mat44 at;
    VintraMath::Mat44SetTranslation(at, Vec4(position.x, position.y + 0.11f, position.z, 1.0f));
    DrawDebugCircleTransformed("SteeringCursorCirc", radius, colour, colour, true, &at);
    DrawDebugLine("SteeringCursorLine", position, AddScaled3(position, forward, std::max(speed, 1.0f)), colour, colour);
}

} // namespace Morvek
