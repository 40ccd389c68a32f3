/*
 * Supplies the plain behaviour of a world with no kit simulation behind it. The three body calls
 * share one helper that makes an entity holding just a position, and five of the constraint calls
 * share another that makes a bare constraint object; the remaining constraint kinds give null.
 * Nothing is recorded in the world itself, so what is returned belongs to the caller alone. The
 * Havok world falls back to the body calls here until its kit world has been created.
 */
#include "physics/MorvekPhysicsWorld_Base.h"

namespace {

// The shape and the fixed flag do not reach this helper, so a sphere, a box and a cylinder asked
// for at (1, 2, 3) give the same kind of entity.
MorvekPhysicsEntity_Base* FixedBodyAt(const VintraMath::Vec4& position)
{
    auto* body = new MorvekPhysicsEntity_Havok;
    VintraMath::Mat44 transform;
    // Row 3 of the matrix holds the translation; position.w is not used.
    transform.m[3][0] = position.x, transform.m[3][1] = position.y, transform.m[3][2] = position.z;
    body->SetTransform(transform);
    return body;
}

// A template because the info records share no base type; it compiles for a record that has
// entityA and entityB.
template <class Info>
MorvekPhysicsConstraint_Base* ConstraintBetween(const Info& info)
{
    // One missing entity is accepted, since that side then stands for the world. With both missing
    // there is nothing to hold, and the caller must expect null.
    if (!info.entityA && !info.entityB)
        return nullptr;
    return new MorvekPhysicsConstraint_Base;
}

} // namespace

MorvekPhysicsWorld_Base::~MorvekPhysicsWorld_Base() = default;

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Base::CreateSphereBody(bool, const MorvekPhysics::SphereShapeDesc&,
                                                                    const VintraMath::Vec4& position)
{
    return FixedBodyAt(position);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Base::CreateBoxBody(bool, const MorvekPhysics::BoxShapeDesc&,
                                                                 const VintraMath::Vec4& position)
{
    return FixedBodyAt(position);
}

MorvekPhysicsEntity_Base* MorvekPhysicsWorld_Base::CreateCylinderBody(bool, const MorvekPhysics::CylinderShapeDesc&,
                                                                      const VintraMath::Vec4& position)
{
    return FixedBodyAt(position);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateBallAndSocketConstraint(
    const MorvekPhysics::BallAndSocketConstraintInfo& info)
{
    return ConstraintBetween(info);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateStiffSpringConstraint(
    const MorvekPhysics::StiffSpringConstraintInfo& info)
{
    return ConstraintBetween(info);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateHingeConstraint(const MorvekPhysics::HingeConstraintInfo& info)
{
    return ConstraintBetween(info);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateLimitedHingeConstraint(
    const MorvekPhysics::LimitedHingeConstraintInfo& info)
{
    return ConstraintBetween(info);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreatePrismaticConstraint(const MorvekPhysics::SliderConstraintInfo& info)
{
    return ConstraintBetween(info);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateRagdollConstraint(const MorvekPhysics::RagdollConstraintInfo&)
{
    return nullptr;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreatePulleyConstraint(const MorvekPhysics::PulleyConstraintInfo&)
{
    return nullptr;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateSpringAction(const MorvekPhysics::SpringActionInfo&)
{
    return nullptr;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateGenericConstraint(const MorvekPhysics::GenericConstraintInfo&)
{
    return nullptr;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreateBallSocketChain(
    const MorvekPhysics::ChainBallAndSocketConstraintInfo&)
{
    return nullptr;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Base::CreatePoweredChain(
    const std::vector<MorvekPhysics::PoweredChainConstraintInfoElement>&)
{
    return nullptr;
}
