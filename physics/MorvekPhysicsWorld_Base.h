// What the game asks of a physics world: fixed bodies of simple shapes and
// constraints between bodies, each from a description record. A world that
// refuses a description returns null.
#pragma once

#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <vector>
#include <vector>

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

// A shoulder or hip: the twist axis of B stays in a cone about A's, at an
// angle to A's plane axis within the plane limits, twisted within the twist
// limits. Angles in radians.
struct RagdollConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB;
    Vec3 planeAxisA{0.0f, 1.0f, 0.0f}, planeAxisB{0.0f, 1.0f, 0.0f};
    Vec3 twistAxisA{1.0f, 0.0f, 0.0f}, twistAxisB{1.0f, 0.0f, 0.0f};
    float limitTauFactor = 0.8f;
    float coneMin = -1.5707964f;
    float coneMax = 1.5707964f;
    float coneAngle = 1.5707964f;
    float maxFrictionTorque = 0.0f;
    float planeMin = -1.5707964f;
    float planeMax = 1.5707964f;
    float twistMin = -1.5707964f;
    float twistMax = 1.5707964f;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

// A rope over two pulleys; every point is in world space. A rope length of 0
// or less keeps the length the bodies span when the joint is made.
struct PulleyConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB, pulleyPivotA, pulleyPivotB;
    float leverageRatio = 1.0f;
    float ropeLength = 0.0f;
    float breakThreshold = -1.0f;
    float strength = 1.0f;
};

// A spring and damper between a point of each body (in its own space).
struct SpringActionInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 positionA, positionB;
    float strength = 0.0f;
    float damping = 0.0f;
    float restLength = 0.0f;
    uint8_t onCompression = 1;
    uint8_t onExtension = 1;
};

struct GenericLinearAxis {
    Vec3 direction;
    int32_t frame = 0;  // 0 in A's space, 1 in B's, 2 in world space; other values are skipped
    int32_t id = 0;
};

// One step of a generic constraint's scheme (see CreateGenericConstraint).
struct GenericConstraintCommand {
    int32_t command = 0;
    int32_t axis = 0;
    int32_t secondAxis = 0;
    float value1 = 0.0f;
    float value2 = 0.0f;
};

struct GenericConstraintInfo {
    MorvekPhysicsEntity_Base* entityA = nullptr;
    MorvekPhysicsEntity_Base* entityB = nullptr;
    Vec3 pivotA, pivotB;
    std::vector<GenericLinearAxis> linearAxes;
    Vec3 angularBasisA[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 angularBasisB[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<GenericConstraintCommand> commands;
};

// A chain element: its body and the link's pivots in the previous element's
// body and in its own (the first element's pivots are not used).
struct ChainBallAndSocketConstraintInfoElement {
    MorvekPhysicsEntity_Base* entity = nullptr;
    Vec3 pivotInPrevious, pivotInThis;
};

// Negative solver settings keep the kit's own.
struct ChainBallAndSocketConstraintInfo {
    std::vector<ChainBallAndSocketConstraintInfoElement> elements;
    float tau = -1.0f;
    float damping = -1.0f;
    float constraintForceMixing = -1.0f;
    float maxErrorDistance = -1.0f;
};

// A powered chain element: per angular axis, a spring constant below
// 0.000001 gives a position motor, any other a spring and damper.
struct PoweredChainConstraintInfoElement {
    MorvekPhysicsEntity_Base* entity = nullptr;
    Vec3 pivotInPrevious, pivotInThis;
    float maxForce[3] = {0.0f, 0.0f, 0.0f};
    float springConstant[3] = {0.0f, 0.0f, 0.0f};
    float springDamping[3] = {0.0f, 0.0f, 0.0f};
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

// A convex hull of caller-owned vertices (count × 3 floats, only read). A
// read-back fills the array with a new[] array the caller frees (FreeArrays).
struct ConvexMeshShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    int32_t vertexCount = 0;
    const float* vertices = nullptr;
    bool computePlanes = false;

    void FreeArrays();
};

struct CylinderShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    float radius = 0.0f;
    Vec3 end1, end2;
};

// A plane through point (the normal times its distance from the origin).
struct PlaneShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    Vec3 point, normal;
};

// A triangle mesh of caller-owned vertices (count × 3 floats) and triangles
// (count × 3 vertex indices). A read-back fills the arrays with new[] arrays
// the caller frees (FreeArrays).
struct MeshShapeDesc {
    VintraMath::Mat44 local;
    int32_t kind = 0;
    int32_t vertexCount = 0;
    const float* vertices = nullptr;
    int32_t triangleCount = 0;
    const int32_t* triangles = nullptr;

    void FreeArrays();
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
    // Kinds a world without a kit world cannot record: these make none here.
    virtual MorvekPhysicsConstraint_Base* CreateRagdollConstraint(const MorvekPhysics::RagdollConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreatePulleyConstraint(const MorvekPhysics::PulleyConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateSpringAction(const MorvekPhysics::SpringActionInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateGenericConstraint(const MorvekPhysics::GenericConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreateBallSocketChain(const MorvekPhysics::ChainBallAndSocketConstraintInfo& info);
    virtual MorvekPhysicsConstraint_Base* CreatePoweredChain(
        const std::vector<MorvekPhysics::PoweredChainConstraintInfoElement>& elements);
};
