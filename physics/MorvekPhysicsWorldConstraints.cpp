// The physics world's joints: making each kind from its record, and adding
// and removing constraints.
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/MorvekPhysicsWorld_Havok.h"

#include "hkpConstraintInstance.h"
#include "hkpGenericConstraintData.h"
#include "hkpJointConstraints.h"
#include "hkpRigidBody.h"
#include "hkpSpringAction.h"
#include "hkpWorld.h"

#include <cmath>

using MorvekPhysics::Vec3;

namespace {

// IsZeroAxis counts a component as zero up to and including this size, in either direction.
constexpr float kZeroAxis = 0.00001f;
// CreatePoweredChain gives an axis with a spring constant below this a position motor instead of a
// spring and damper.
constexpr float kSoftSpringConstant = 0.000001f;

hkVector4 Kit(const Vec3& v) { return hkVector4(v.x, v.y, v.z); }

// normalize3 works in place, so the record's vector is copied first and stays as given. A zero
// vector has no direction to keep, which is why the hinge and slider paths test IsZeroAxis before
// they come here.
hkVector4 Normalised(const Vec3& v)
{
    hkVector4 out = Kit(v);
    out.normalize3();
    return out;
}

// Tests the components one by one, not the length: (0.000009, 0, 0) counts as zero while (0.00002,
// 0, 0) does not.
bool IsZeroAxis(const Vec3& v)
{
    return std::fabs(v.x) <= kZeroAxis && std::fabs(v.y) <= kZeroAxis && std::fabs(v.z) <= kZeroAxis;
}

// The bodies a two-body joint holds, in the kit's order. With entity A none,
// B takes the first place and every A/B pair of the record swaps with it.
struct Sides {
    hkpRigidBody* first = nullptr;
    hkpRigidBody* second = nullptr;  // none: the joint holds the first body to the world
    // Set by ResolveSides when entity A is none; the four accessors below read it, so they give
    // the right side only after ResolveSides has returned true.
    bool swapped = false;

    // Takes the record's pair in A, B order and returns the half that belongs to the first body.
    // With entity A none and pivots A = (0, 5, 0) and B = (1, 0, 0), the first body is B's, so A()
    // gives (1, 0, 0) and B() gives (0, 5, 0) for the world side.
    hkVector4 A(const Vec3& a, const Vec3& b) const { return Kit(swapped ? b : a); }
    hkVector4 B(const Vec3& a, const Vec3& b) const { return Kit(swapped ? a : b); }
    hkVector4 AxisA(const Vec3& a, const Vec3& b) const { return Normalised(swapped ? b : a); }
    hkVector4 AxisB(const Vec3& a, const Vec3& b) const { return Normalised(swapped ? a : b); }
};

// Both given bodies must stand in the kit world; a joint needs at least one.
bool ResolveSides(const hkpWorld* world, MorvekPhysicsEntity_Base* entityA, MorvekPhysicsEntity_Base* entityB,
                  Sides& out)
{
    hkpRigidBody* a = MorvekPhysicsEntity_Havok::BodyOf(entityA);
    hkpRigidBody* b = MorvekPhysicsEntity_Havok::BodyOf(entityB);
    // An entity that was given but has no body fails here, so it is not mistaken for "none" and
    // quietly joined to the world instead.
    if ((entityA && !a) || (entityB && !b))
        return false;
    if ((a && a->getWorld() != world) || (b && b->getWorld() != world))
        return false;
    if (a) {
        // second may be null here, which leaves the first body held to the world with no swap
        // needed.
        out.first = a, out.second = b;
    } else if (b) {
        // Body B moves to the first place because the kit instance needs a body there; swapped
        // makes the pivots and axes follow it.
        out.first = b, out.swapped = true;
    } else {
        return false;
    }
    return true;
}

// Limited hinges and sliders: a pivot and three axes on each side, none of the
// axes zero. Null, with nothing made, when the record cannot be used.
template <class Data, class Info>
Data* FrameJointData(const hkpWorld* world, const Info& info, Sides& sides)
{
    if (!ResolveSides(world, info.entityA, info.entityB, sides) || IsZeroAxis(info.axisA) || IsZeroAxis(info.axisB) ||
        IsZeroAxis(info.perpAxisA) || IsZeroAxis(info.perpAxisB))
        return nullptr;
    auto* data = new Data;
    // Pivots go through A and B, axes through AxisA and AxisB, so that a swapped joint exchanges
    // all three pairs together. Exchanging only some of them would mix one body's frame with the
    // other's.
    data->setInBodySpace(sides.A(info.pivotA, info.pivotB), sides.B(info.pivotA, info.pivotB),
                         sides.AxisA(info.axisA, info.axisB), sides.AxisB(info.axisA, info.axisB),
                         sides.AxisA(info.perpAxisA, info.perpAxisB), sides.AxisB(info.perpAxisA, info.perpAxisB));
    return data;
}

// The breakable and then the malleable wrapper, when the record asks for them.
hkpConstraintData* Wrap(hkpConstraintData* data, float breakThreshold, float strength)
{
    // A negative threshold means unbreakable. Zero still makes the wrapper.
    if (breakThreshold >= 0.0f) {
        auto* breakable = new hkpBreakableConstraintData(data);
        // The wrapper holds its own reference by now, so dropping the creator's leaves the wrapper
        // as the owner. Dropping it before the wrapper is made would destroy the data.
        data->removeReference();
        breakable->setThreshold(breakThreshold);
        // A broken joint stays in the kit world instead of being taken out by the kit, so the
        // constraint object's idea of its world is not changed behind its back.
        breakable->setRemoveWhenBroken(false);
        data = breakable;
    }
    // Exactly 1 is full strength and needs no wrapper; the comparison is exact, so 0.999 gets one.
    if (strength != 1.0f) {
        auto* malleable = new hkpMalleableConstraintData(data);
        data->removeReference();
        malleable->setStrength(strength);
        data = malleable;
    }
    return data;
}

// The constraint takes the instance's reference and is added to the world.
MorvekPhysicsConstraint_Base* Instantiate(MorvekPhysicsWorld_Havok& world, MorvekPhysicsConstraint_Havok* constraint,
                                                 hkpConstraintInstance* instance)
{
    // The instance is handed over before the add, so the constraint owns it whether or not the kit
    // accepts it.
    constraint->SetKitInstance(instance);
    // SetWorld marks success. When the kit refuses the instance, the constraint is still returned
    // with no world set, so a non-null result does not prove that the joint is active;
    // AddConstraint can try again later.
    if (world.GetHavokWorld()->addConstraint(instance))
        constraint->SetWorld(&world);
    return constraint;
}

// The common end of the two-body joints. The concrete data must be fully set up before this call,
// because Wrap may hide it behind one or two wrappers that lack its setters.
MorvekPhysicsConstraint_Base* MakeJoint(MorvekPhysicsWorld_Havok& world, MorvekPhysicsConstraint_Havok* constraint,
                                               const Sides& sides, hkpConstraintData* data, float breakThreshold,
                                               float strength)
{
    data = Wrap(data, breakThreshold, strength);
    auto* instance = new hkpConstraintInstance(sides.first, sides.second, data, hkpConstraintInstance::PRIORITY_PSI);
    // The instance keeps its own reference to the data, so the creator's is dropped and the data
    // lives as long as the instance does.
    data->removeReference();
    return Instantiate(world, constraint, instance);
}

} // namespace

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateBallAndSocketConstraint(
    const MorvekPhysics::BallAndSocketConstraintInfo& info)
{
    // Without a kit world the base class answers. The ball and socket, hinge, limited hinge, stiff
    // spring and prismatic makers share this fallback, while the ragdoll, pulley, spring action,
    // generic and chain makers return null.
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateBallAndSocketConstraint(info);
    Sides sides;
    if (!ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    // Made only after the sides are known to be good, so the early return has nothing to clean up.
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpBallAndSocketConstraintData;
    data->setInBodySpace(sides.A(info.pivotA, info.pivotB), sides.B(info.pivotA, info.pivotB));
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateHingeConstraint(const MorvekPhysics::HingeConstraintInfo& info)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateHingeConstraint(info);
    Sides sides;
    // A hinge has one axis on each side, so just these two are tested; the limited hinge also
    // tests its perpendicular axes, in FrameJointData.
    if (!ResolveSides(m_world, info.entityA, info.entityB, sides) || IsZeroAxis(info.axisA) || IsZeroAxis(info.axisB))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpHingeConstraintData;
    data->setInBodySpace(sides.A(info.pivotA, info.pivotB), sides.B(info.pivotA, info.pivotB),
                         sides.AxisA(info.axisA, info.axisB), sides.AxisB(info.axisA, info.axisB));
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateLimitedHingeConstraint(
    const MorvekPhysics::LimitedHingeConstraintInfo& info)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateLimitedHingeConstraint(info);
    Sides sides;
    // This call also fills sides, which MakeJoint needs below; null covers bad entities and zero
    // axes alike.
    auto* data = FrameJointData<hkpLimitedHingeConstraintData>(m_world, info, sides);
    if (data == nullptr)
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    // The limits and friction are set on the concrete hinge data, before MakeJoint can wrap it.
    data->setMinAngularLimit(info.minAngle);
    data->setMaxAngularLimit(info.maxAngle);
    data->setMaxFrictionTorque(info.friction);
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateStiffSpringConstraint(
    const MorvekPhysics::StiffSpringConstraintInfo& info)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreateStiffSpringConstraint(info);
    Sides sides;
    if (!ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpStiffSpringConstraintData;
    // restLength belongs to neither side, so it stays the same when the sides are swapped.
    data->setInBodySpace(sides.A(info.pivotA, info.pivotB), sides.B(info.pivotA, info.pivotB), info.restLength);
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreatePrismaticConstraint(const MorvekPhysics::SliderConstraintInfo& info)
{
    if (!m_world)
        return MorvekPhysicsWorld_Base::CreatePrismaticConstraint(info);
    Sides sides;
    // A slider needs the same two full frames as a limited hinge, hence the shared helper; only
    // the data class and the limits differ.
    auto* data = FrameJointData<hkpPrismaticConstraintData>(m_world, info, sides);
    if (data == nullptr)
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    data->setMinLinearLimit(info.lowerLimit);
    data->setMaxLinearLimit(info.upperLimit);
    data->setMaxFrictionForce(info.maxFrictionForce);
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateRagdollConstraint(const MorvekPhysics::RagdollConstraintInfo& info)
{
    Sides sides;
    if (!m_world || !ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpRagdollConstraintData;
    // The plane axes come before the twist axes in this call. Both are sent through the swapping
    // accessors, so a ragdoll joint with entity A none still pairs each axis with its own body.
    data->setInBodySpace(sides.A(info.pivotA, info.pivotB), sides.B(info.pivotA, info.pivotB),
                         sides.AxisA(info.planeAxisA, info.planeAxisB), sides.AxisB(info.planeAxisA, info.planeAxisB),
                         sides.AxisA(info.twistAxisA, info.twistAxisB), sides.AxisB(info.twistAxisA, info.twistAxisB));
    data->setAngularLimitsTauFactor(info.limitTauFactor);
    data->setAsymmetricConeAngle(info.coneMin, info.coneMax);
    data->setConeAngularLimit(info.coneAngle);
    data->setMaxFrictionTorque(info.maxFrictionTorque);
    data->setPlaneMinAngularLimit(info.planeMin);
    data->setPlaneMaxAngularLimit(info.planeMax);
    data->setTwistMinAngularLimit(info.twistMin);
    data->setTwistMaxAngularLimit(info.twistMax);
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreatePulleyConstraint(const MorvekPhysics::PulleyConstraintInfo& info)
{
    Sides sides;
    // Both entities are required, since the transforms of both bodies are read below. With A
    // present ResolveSides never swaps, so the record's pivots can be passed in their own order.
    if (!m_world || !info.entityA || !info.entityB || !ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpPulleyConstraintData;
    data->setInWorldSpace(sides.first->getTransform(), sides.second->getTransform(), Kit(info.pivotA), Kit(info.pivotB),
                          Kit(info.pulleyPivotA), Kit(info.pulleyPivotB), info.leverageRatio);
    // A length of zero or less means "not given" and leaves the length the data already has.
    if (info.ropeLength > 0.0f)
        data->setRopeLength(info.ropeLength);
    return MakeJoint(*this, constraint, sides, data, info.breakThreshold, info.strength);
}

// A spring is a kit action, not a constraint instance, so it skips MakeJoint and Wrap.
// info.strength is therefore the spring's own strength here, not a malleable factor, and
// AddConstraint and RemoveConstraint reach it through GetKitAction.
MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateSpringAction(const MorvekPhysics::SpringActionInfo& info)
{
    Sides sides;
    if (!m_world || !info.entityA || !info.entityB || !ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* action = new hkpSpringAction(sides.first, sides.second);
    action->setPositionsInBodySpace(Kit(info.positionA), Kit(info.positionB));
    action->setRestLength(info.restLength);
    action->setStrength(info.strength);
    action->setDamping(info.damping);
    action->setOnCompression(info.onCompression != 0);
    action->setOnExtension(info.onExtension != 0);
    // Handed over before the add, like the instance in Instantiate; no reference is dropped here,
    // so the creator's passes to the constraint.
    constraint->SetKitAction(action);
    // As with the joints, a refused action still returns the constraint, with no world set.
    if (m_world->addAction(action))
        constraint->SetWorld(this);
    return constraint;
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateGenericConstraint(const MorvekPhysics::GenericConstraintInfo& info)
{
    Sides sides;
    // Entity A is required, so the sides are never swapped and the pivots, axes and bases below
    // can be used as recorded. Entity B may be none.
    if (!m_world || !info.entityA || !ResolveSides(m_world, info.entityA, info.entityB, sides))
        return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpGenericConstraintData;
    hkpConstraintConstructionKit kit;
    // begin and end bracket the build: everything the kit records between them goes into data, in
    // call order.
    kit.begin(data);
    kit.setPivotA(Kit(info.pivotA));
    kit.setPivotB(Kit(info.pivotB));
    // Axes are defined before the commands run, because the commands refer to them by id. The
    // frame says whose space the direction is in: 0 body A, 1 body B, 2 the world; other values
    // define nothing.
    for (const MorvekPhysics::GenericLinearAxis& axis : info.linearAxes) {
        switch (axis.frame) {
        case 0: kit.setLinearDofA(Kit(axis.direction), axis.id); break;
        case 1: kit.setLinearDofB(Kit(axis.direction), axis.id); break;
        case 2: kit.setLinearDofWorld(Kit(axis.direction), axis.id); break;
        default: break;
        }
    }
    hkRotation basisA, basisB;
    for (int i = 0; i < 3; ++i) {
        // The three recorded vectors become the columns of the rotation.
        basisA.getColumn(i) = Kit(info.angularBasisA[i]);
        basisB.getColumn(i) = Kit(info.angularBasisB[i]);
    }
    kit.setAngularBasisA(basisA);
    kit.setAngularBasisB(basisB);
    // True while a setStrength from command 11 has not been matched by a restoreStrength.
    bool strengthSpan = false;
    // The commands run in record order, and command 11 applies to those that follow it until the
    // strength is restored, so reordering them changes the joint. Unknown numbers are skipped.
    for (const MorvekPhysics::GenericConstraintCommand& c : info.commands) {
        switch (c.command) {
        case 1: kit.constrainLinearDof(c.axis); break;
        case 2: kit.constrainAllLinearDof(); break;
        case 3: kit.constrainAngularDof(c.axis); break;
        case 4: kit.constrainAllAngularDof(); break;
        case 5: kit.setLinearLimit(c.axis, c.value1, c.value2); break;
        case 6: kit.setAngularLimit(c.axis, c.value1, c.value2); break;
        case 7: kit.setConeLimit(c.axis, c.value1); break;
        case 8: kit.setTwistLimit(c.axis, c.secondAxis, c.value1, c.value2); break;
        case 9: kit.setLinearFriction(c.axis, c.value1); break;
        case 10: kit.setAngularFriction(c.axis, c.value1); break;
        case 11: kit.setStrength(c.value1), strengthSpan = true; break;
        case 12:
            // A restore with no strength open is ignored. The sequence 11, 1, 12, 12 calls
            // restoreStrength once, at the first 12.
            if (strengthSpan)
                kit.restoreStrength(), strengthSpan = false;
            break;
        default: break;
        }
    }
    // Closes a span the record left open, so that end never comes with a changed strength pending.
    // For the commands 11, 1 the restore happens here.
    if (strengthSpan)
        kit.restoreStrength();
    kit.end();
    // Built directly rather than through MakeJoint, so no breakable or malleable wrapper is
    // applied.
    auto* instance = new hkpConstraintInstance(sides.first, sides.second, data, hkpConstraintInstance::PRIORITY_PSI);
    data->removeReference();
    return Instantiate(*this, constraint, instance);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreateBallSocketChain(
    const MorvekPhysics::ChainBallAndSocketConstraintInfo& info)
{
    if (!m_world || info.elements.empty())
        return nullptr;
    // Every body is checked before anything is made, so one bad element refuses the whole chain
    // with nothing to undo.
    for (const auto& element : info.elements)
        if (!MorvekPhysicsEntity_Havok::BodyOf(element.entity))
            return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpBallSocketChainData;
    // A negative value in this and the next three settings means "not given" and keeps the data's
    // own default; zero is a real value and is written.
    if (info.tau >= 0.0f)
        data->m_tau = info.tau;
    if (info.damping >= 0.0f)
        data->m_damping = info.damping;
    if (info.constraintForceMixing >= 0.0f)
        data->m_cfm = info.constraintForceMixing;
    if (info.maxErrorDistance >= 0.0f)
        data->m_maxErrorDistance = info.maxErrorDistance;
    auto* chain = new hkpConstraintChainInstance(data);
    // The data is still used below: the chain instance holds a reference, which keeps it alive
    // after this one is dropped.
    data->removeReference();
    // The first body has no predecessor, so its element's pivots are not read. Four elements give
    // four bodies and three links, each link described by the later element of its pair.
    chain->addEntity(MorvekPhysicsEntity_Havok::BodyOf(info.elements[0].entity));
    for (size_t i = 1; i < info.elements.size(); ++i) {
        data->addConstraintInfoInBodySpace(Kit(info.elements[i].pivotInPrevious), Kit(info.elements[i].pivotInThis));
        chain->addEntity(MorvekPhysicsEntity_Havok::BodyOf(info.elements[i].entity));
    }
    return Instantiate(*this, constraint, chain);
}

MorvekPhysicsConstraint_Base* MorvekPhysicsWorld_Havok::CreatePoweredChain(
    const std::vector<MorvekPhysics::PoweredChainConstraintInfoElement>& elements)
{
    if (!m_world || elements.empty())
        return nullptr;
    for (const auto& element : elements)
        if (!MorvekPhysicsEntity_Havok::BodyOf(element.entity))
            return nullptr;
    auto* constraint = new MorvekPhysicsConstraint_Havok(m_manager);
    auto* data = new hkpPoweredChainData;
    auto* chain = new hkpConstraintChainInstance(data);
    data->removeReference();
    chain->addEntity(MorvekPhysicsEntity_Havok::BodyOf(elements[0].entity));
    for (size_t i = 1; i < elements.size(); ++i) {
        const MorvekPhysics::PoweredChainConstraintInfoElement& e = elements[i];
        hkpConstraintMotor* motors[3];
        for (int axis = 0; axis < 3; ++axis) {
            hkpLimitedVurorConstraintMotor* motor;
            // Chosen axis by axis, so a single link can mix both kinds of motor. A constant of 0
            // takes the position motor, and 200 takes the spring and damper.
            if (e.springConstant[axis] < kSoftSpringConstant)
                motor = new hkpPositionConstraintMotor;
            else
                motor = new hkpSpringDamperConstraintMotor(e.springConstant[axis], e.springDamping[axis], e.maxForce[axis]);
            // Applied to both kinds, since the position motor is not told maxForce when it is
            // made. A maxForce of 40 allows -40 to 40.
            motor->setForceLimits(-e.maxForce[axis], e.maxForce[axis]);
            motors[axis] = motor;
        }
        data->addConstraintInfoInBodySpace(Kit(e.pivotInPrevious), Kit(e.pivotInThis), hkQuaternion::getIdentity(),
                                           motors[0], motors[1], motors[2]);
        // Dropped only after the chain data has taken the motors with its own references; any
        // earlier and they would be destroyed before use.
        for (hkpConstraintMotor* motor : motors)
            motor->removeReference();
        chain->addEntity(MorvekPhysicsEntity_Havok::BodyOf(e.entity));
    }
    return Instantiate(*this, constraint, chain);
}

namespace {

// Every body a kit instance holds (a chain's list, or its one or two bodies) stands in a world.
bool BodiesInAWorld(const hkpConstraintInstance* instance)
{
    // Asked first because a chain is also a constraint instance, but it keeps its bodies in a list
    // that the two-body test below does not look at.
    if (const auto* chain = dynamic_cast<const hkpConstraintChainInstance*>(instance)) {
        for (const hkpEntity* body : chain->getChainedEntities())
            if (static_cast<const hkpRigidBody*>(body)->getWorld() == nullptr)
                return false;
        // An empty chain passes the loop without a check, so it is refused here.
        return !chain->getChainedEntities().empty();
    }
    const hkpRigidBody* a = instance->getRigidBodyA();
    const hkpRigidBody* b = instance->getRigidBodyB();
    // A missing second body is fine, as the joint then holds the first to the world; a missing
    // first body is not.
    return a && a->getWorld() && (b == nullptr || b->getWorld());
}

// Unlike a joint, a spring needs both ends to be bodies, so a null on either side fails.
bool BodiesInAWorld(const hkpSpringAction* action)
{
    hkpEntity* bodies[2];
    action->getEntities(bodies);
    for (const hkpEntity* body : bodies)
        if (body == nullptr || static_cast<const hkpRigidBody*>(body)->getWorld() == nullptr)
            return false;
    return true;
}

} // namespace

bool MorvekPhysicsWorld_Havok::AddConstraint(MorvekPhysicsConstraint_Havok* constraint)
{
    // A constraint that already has a world is refused, so it must leave through RemoveConstraint
    // before it can be added again.
    if (m_world == nullptr || constraint == nullptr || constraint->GetHavokWorld() != nullptr)
        return false;
    bool added = false;
    if (hkpConstraintInstance* instance = constraint->GetKitInstance()) {
        if (!BodiesInAWorld(instance))
            return false;
        added = m_world->addConstraint(instance) != nullptr;
    } else if (hkpSpringAction* action = constraint->GetKitAction()) {
        if (!BodiesInAWorld(action))
            return false;
        added = m_world->addAction(action) != nullptr;
    }
    // A refused add leaves the constraint without a world, and the call can be repeated.
    if (added)
        constraint->SetWorld(this);
    return added;
}

bool MorvekPhysicsWorld_Havok::RemoveConstraint(MorvekPhysicsConstraint_Havok* constraint)
{
    // Only the world recorded by SetWorld may remove a constraint. GetHavokWorld on a constraint
    // gives this wrapper class, whereas on the world it gives the kit world.
    if (constraint == nullptr || constraint->GetHavokWorld() != this)
        return false;
    if (hkpConstraintInstance* instance = constraint->GetKitInstance()) {
        // The kit is asked only if it still holds the instance. If it does not, the record is
        // cleared below all the same, and the result is still true.
        if (m_world && instance->getOwner() == m_world) {
            Lock();
            m_world->removeConstraint(instance);
            Unlock();
        }
    } else if (hkpSpringAction* action = constraint->GetKitAction()) {
        if (m_world && action->getWorld() == m_world)
            m_world->removeAction(action);
    }
    // Clears the pointer that AddConstraint tests, which makes the constraint ready to be added
    // again.
    constraint->SetWorld(nullptr);
    return true;
}
