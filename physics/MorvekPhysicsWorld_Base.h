// What the game asks of a physics world: fixed bodies of simple shapes and
// constraints between bodies, each from a description record. A world that
// refuses a description returns null.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace MorvekPhysics {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

constexpr float kLargestFloat = 3.4028235e38f;

// Pivots and axes are in the body space of their entity, or in world space
// for a side whose entity is none (the constraint then holds the other body
// against the world).
struct BallAndSocketConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

struct StiffSpringConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB;
    float restLength = 0.0f;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

struct HingeConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB, axisA, axisB;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

struct LimitedHingeConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    float friction = 0.0f;
    float minAngle = 0.0f;  // radians
    float maxAngle = 0.0f;
    Vec3 pivotA, pivotB, axisA, axisB, perpAxisA, perpAxisB;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

struct SliderConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB, axisA, axisB, perpAxisA, perpAxisB;
    float lowerLimit = -kLargestFloat;
    float upperLimit = kLargestFloat;
    float maxFrictionForce = 0.0f;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

// Shapes: a local transform (a non-identity one wraps the shape), the kit's
// shape type code a read-back found (creation ignores it), then the dimensions.
struct SphereShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    float radius = 0.0f;
};

struct BoxShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    Vec3 halfExtents;
};

struct CapsuleShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    float radius = 0.0f;
    Vec3 end1, end2;
};

// A convex hull of caller-owned vertices (count × 3 floats, only read).
struct ConvexMeshShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    int32_t vertexCount = 0;
    const float* vertices = nullptr;
    bool computePlanes = false;
};

struct CylinderShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    float radius = 0.0f;
    Vec3 end1, end2;
};

} // namespace MorvekPhysics

class MorvekPhysicsWorld_Base {
public:
    virtual ~MorvekPhysicsWorld_Base();

    // A body at the position, owned by the caller; fixed bodies never move.
    virtual MorvekPhysicsEntity_Base* CreateSphereBody(bool fixed, const MorvekPhysics::SphereShapeDesc& shape,
                                                       const VintraMath::Vec4& position);
    virtual MorvekPhysicsEntity_Base* CreateBoxBody(bool fixed, const MorvekPhysics::BoxShapeDesc& shape,
                                                    const VintraMath::Vec4& position);
    virtual MorvekPhysicsEntity_Base* CreateCylinderBody(bool fixed, const MorvekPhysics::CylinderShapeDesc& shape,
                                                         const VintraMath::Vec4& position);

    // A constraint owned by the caller, or null when both entities are none.
    virtual MorvekPhysicsConstraint_Base* CreateBallAndSocketConstraint(const MorvekPhysics::BallAndSocketConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateStiffSpringConstraint(const MorvekPhysics::StiffSpringConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateHingeConstraint(const MorvekPhysics::HingeConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateLimitedHingeConstraint(const MorvekPhysics::LimitedHingeConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreatePrismaticConstraint(const MorvekPhysics::SliderConstraintInfo& info);
};
