/*
 * Turns two kinds of markers into physics data: a primitive becomes a body on a new entity, and an
 * edge list becomes edges on an entity that already exists. In both, the world scale goes into the
 * geometry itself, while position and rotation are applied separately, to the entity or through a
 * placement matrix.
 */
#include "engine/world/PhysicsPrimitiveMarkers.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineAccess.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"
#include "simulation/destruction/EdgeSystemManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Mat44;
using VintraMath::Vec4;

// Sizes lose their sign because a mirrored marker arrives with a negative scale x. A cube of scale
// (-4, 2, 2) gets half extents (2, 1, 1). A cylinder of scale (2, 3, 1) gets radius 2 and ends at
// y 3 and -3; a negative y merely swaps the ends. The marker's position is not used here, as the
// entity receives it later.
MorvekPhysicsEntity_Base* CreatePrimitiveBody(MorvekPhysicsWorld_Base& world, int32_t type, const Vec4& s)
{
    const Vec4 origin;
    switch (type) {
    case PRIMITIVE_TYPE_SPHERE: {
        MorvekPhysics::SphereShapeDesc shape;
        shape.radius = std::fabs(s.x);
        return world.CreateSphereBody(true, shape, origin);
    }
    case PRIMITIVE_TYPE_CUBE: {
        MorvekPhysics::BoxShapeDesc shape;
        shape.halfExtents = {std::fabs(s.x / 2), std::fabs(s.y / 2), std::fabs(s.z / 2)};
        return world.CreateBoxBody(true, shape, origin);
    }
    case PRIMITIVE_TYPE_CYLINDER: {
        MorvekPhysics::CylinderShapeDesc shape;
        shape.radius = std::fabs(s.x);
        shape.end1 = {0.0f, s.y, 0.0f};
        shape.end2 = {0.0f, -s.y, 0.0f};
        return world.CreateCylinderBody(true, shape, origin);
    }
    default:
        return nullptr;
    }
}

uint32_t LineOfSightTag()
{
    static const uint32_t tag = NameCrc("rb_lineOfSightCollision");
    return tag;
}

// p·M, a point.
Vec4 Place(const Vec4& p, const Mat44& m)
{
    Vec4 out(0, 0, 0, p.w);
    for (int c = 0; c < 3; ++c)
        (&out.x)[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return out;
}

} // namespace

RenID CreatePhysicsPrimitiveFromMarker(const HavokPrimitiveDef* marker, const char* name, const Vec4& worldScale,
                                       const Vec4& worldPosition, const VintraMath::Quat& worldRotation, const AttribSet* set,
                                       const char* folder, bool skip)
{
    MorvekPhysicsWorld_Base* world = Engine().PhysicsWorld();
    if (skip || !marker || !world || !gpPhysicsManager)
        return kNoRen;
    // The body is made before the entity, so a type without a shape leaves no empty entity behind.
    MorvekPhysicsEntity_Base* body = CreatePrimitiveBody(*world, marker->mType, worldScale);
    if (!body)
        return kNoRen;
    if (auto* kitBody = dynamic_cast<MorvekPhysicsEntity_Havok*>(body))
        kitBody->SetCollisionMaterial(uint32_t(marker->mCollisionMaterial));
    Ren* ren = RenCreateInPath(name, folder);
    if (!ren) {
        // No component holds the body yet, so it has to be deleted here.
        delete body;
        return kNoRen;
    }
    if (set)
        RenCopyAttribs(ren, &set->map);
    if (gpLocationManager)
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
    PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(ren->renID);
    RenRigidBodyStruct entry;
    entry.body = body;
    // From here the component's list refers to the body, and the body's owner field leads back to
    // the entity.
    comp->bodies.push_back(entry);
    body->owner = ren->renID;
    body->SetCollisionTypeCountData(comp->typeCounts);
    // Gives the entity an explicit false, unless the attributes copied above already made the tag
    // true.
    if (!RenAttribGetOwnBoolean(ren->renID, LineOfSightTag()))
        RenAttribSetBoolean(ren->renID, LineOfSightTag(), false);
    gpPhysicsManager->RefreshPhysicsComp(ren->renID);
    // Only position and rotation are set, since the scale is already part of the shape.
    RenRecordSetPosition(ren, worldPosition);
    RenRecordSetRotation(ren, worldRotation);
    return ren->renID;
}

void CreateEdgesFromMarker(Ren* ren, const EdgeListDef* marker, const Vec4& worldPosition, const VintraMath::Quat& worldRotation,
                           const Vec4& worldScale)
{
    if (!ren || !marker || !gpEdgeSystemManager)
        return;
    EdgeSystemComp* comp = gpEdgeSystemManager->GetEdgeSystemComp(ren->renID);
    // Remembered before the component is created, because numbering continues after the edges of
    // an existing one.
    const bool existed = comp != nullptr;
    if (!comp)
        comp = gpEdgeSystemManager->GetOrCreateComp(ren->renID);
    if (!comp)
        return;
    const LocationComp* location = RenGetLocationComp(ren);
    const Mat44 entity = location ? location->matrix : Mat44();
    Mat44 entityInverse;
    VintraMath::Mat44InvertOrtho(entityInverse, entity);
    Mat44 marker44;
    VintraMath::QuatToMat44_UA(marker44, worldRotation);
    marker44.m[3][0] = worldPosition.x, marker44.m[3][1] = worldPosition.y, marker44.m[3][2] = worldPosition.z;
    Mat44 placement;
    // Takes a point from marker space to the world and then into entity space. Without rotations,
    // point x 1 on a marker at x 12, for an entity at x 10, ends at x 3.
    VintraMath::Mat44Mul_UA(placement, marker44, entityInverse);
    int counter = existed ? comp->GetEdgeCount() : 0;
    if (marker->mpPointsCount < 2 || !marker->mpPoints)
        return;
    const uint32_t flags = EdgeSystemManager::GetEdgeFlagsFromSchema(marker->mEdgeFlags);
    // The polyline stays open: the last point is not joined to the first. With four points of
    // which the middle two coincide, two edges are made.
    for (uint32_t i = 0; i + 1 < marker->mpPointsCount; ++i) {
        const DefSchemaVector& pa = marker->mpPoints[i];
        const DefSchemaVector& pb = marker->mpPoints[i + 1];
        const Vec4 a(pa.x, pa.y, pa.z, pa.w), b(pb.x, pb.y, pb.z, pb.w);
        // Compares the points before scaling, so the limit applies to the marker's own units.
        if (VintraMath::Vec3Cmp(a, b, 1e-5f))
            continue;
        const Vec4 sa(a.x * worldScale.x, a.y * worldScale.y, a.z * worldScale.z, a.w);
        const Vec4 sb(b.x * worldScale.x, b.y * worldScale.y, b.z * worldScale.z, b.w);
        // The number advances only when the edge was accepted, so refused or skipped segments
        // leave no gaps.
        if (comp->AddEdge(counter, Place(sa, placement), Place(sb, placement), flags))
            ++counter;
    }
}

} // namespace Morvek
