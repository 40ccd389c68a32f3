#include "game/camera/CameraGeometry.h"

#include "engine/entity/LocationComp.h"
#include "engine/root/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include <cmath>

namespace Morvek {

float GetWorldExtent()
{
    const MorvekPhysicsWorld_Havok* world = gpMorvekEngine ? gpMorvekEngine->physicsWorld : nullptr;
    return world ? world->GetWorldSize() : MorvekPhysicsWorld_Havok::kDefaultWorldSize;
}

bool WorldBoundsExcess(VintraMath::Vec4& out, const VintraMath::Vec4& p)
{
    const float extent = GetWorldExtent();
    const float limits[3] = {std::fabs(extent), std::fabs(0.1f * extent), std::fabs(extent)};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        out[i] = 0.0f;
        const float a = std::fabs(p[i]);
        if (a < limits[i])
            continue;
        inside = false;   // a NaN coordinate is outside too
        if (std::isfinite(a))
            out[i] = std::copysign(a - limits[i], p[i]);
    }
    return inside;
}

RenID GetSupportRen(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    if (!record || !record->physics)
        return kNoRen;
    uint32_t support = kNoRen;
    return record->physics->IsSupported(nullptr, &support, nullptr, nullptr) ? support : kNoRen;
}

VintraMath::Vec4 GetSupportVelocity(RenID ren)
{
    VintraMath::Vec4 velocity;
    const Ren* support = RenGetRecord(GetSupportRen(ren));
    if (support)
        RenRecordGetVelocity(support, velocity);
    return velocity;
}

VintraMath::Vec4 GetSupportDisplacement(RenID ren)
{
    VintraMath::Vec4 d = GetSupportVelocity(ren);
    VintraMath::Vec3Scale(d, d, gEngineBoundedFrameTime);
    return d;
}

} // namespace Morvek
