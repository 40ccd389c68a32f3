// Behaviour kit: an agent's parts as rigid bodies of the physics kit, each
// held to its parent by a ragdoll joint (ball and cone-twist joints) or a
// limited hinge whose motors the behaviours drive; insertion into and removal
// from the host's world, the velocities a part takes from the two
// component-transform slots, and the joint readings of the test view.
#include "KitState.h"

#include "hkpConvexShapes.h"
#include "hkpShapeUtilities.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>

namespace ART::detail {

namespace {

constexpr float kPi = 3.14159265f;

hkVector4 rotate(const hkRotation& r, const hkVector4& v)
{
    hkVector4 out;
    r.multiplyVector(v, out);
    return out;
}

// A rotation's transpose is its inverse, so this takes a world direction into the space of a body
// turned by r.
hkVector4 rotateInverse(const hkRotation& r, const hkVector4& v)
{
    hkRotation t;
    t.setTranspose(r);
    return rotate(t, v);
}

// Columns x, y made perpendicular to x, and x × y.
hkRotation basis(const hkVector4& x, const hkVector4& y)
{
    hkVector4 yy;
    // x must have unit length, or the subtraction would not take out exactly the part of y along
    // x. With x = (1, 0, 0) and y = (0.6, 0.8, 0) the rest is (0, 0.8, 0), which normalizes to (0,
    // 1, 0).
    yy.setAddMul4(y, x, -x.dot3(y));
    yy(3) = 0;
    yy.normalize3();
    hkVector4 z;
    z.setCross(x, yy);
    hkRotation r;
    r.getColumn(0) = x;
    r.getColumn(1) = yy;
    r.getColumn(2) = z;
    return r;
}

// The shape is in the body's own space, with shapeLocal built into it. The caller owns the one
// reference returned.
hkpShape* makeShape(const RigPart& part)
{
    const hkTransform& local = part.shapeLocal;
    switch (part.shape) {
    case ShapeKind::Capsule: {
        hkVector4 a, b;
        // The core segment runs along the local x axis and its length leaves out the round ends:
        // length 0.4 with radius 0.1 gives ends at -0.2 and 0.2 and a capsule 0.6 long.
        local.transformPosition(hkVector4(-0.5f * part.length, 0, 0), a);
        local.transformPosition(hkVector4(0.5f * part.length, 0, 0), b);
        return new hkpCapsuleShape(a, b, part.radius);
    }
    case ShapeKind::Sphere: {
        auto* sphere = new hkpSphereShape(part.radius);
        // Only the translation counts here, since turning a sphere changes nothing.
        if (local.getTranslation().lengthSquared3() == 0.0f)
            return sphere;
        auto* moved = new hkpConvexTranslateShape(sphere, local.getTranslation());
        // The wrapper holds its own reference to the sphere, so dropping the creating one leaves
        // the wrapper as sole owner.
        sphere->removeReference();
        return moved;
    }
    case ShapeKind::Box: {
        auto* box = new hkpBoxShape(part.halfExtents, 0.0f);
        if (local.isApproximatelyEqual(hkTransform::getIdentity(), 0.0f))
            return box;
        auto* placed = new hkpConvexTransformShape(box, local);
        box->removeReference();
        return placed;
    }
    }
    return nullptr;
}

hkpRigidBody* makeBody(const RigPart& part)
{
    hkpShape* shape = makeShape(part);
    hkpRigidBodyCinfo info;
    info.m_shape = shape;
    info.m_position = part.rest.getTranslation();
    info.m_rotation = hkQuaternionFromRotation(part.rest.getRotation());
    info.m_motionType = hkpMotion::MOTION_DYNAMIC;
    info.m_qualityType = HK_COLLIDABLE_QUALITY_MOVING;
    // Fills in mass, inertia and centre of mass from the placed shape, so it has to come before
    // the body is built from info. A shape set off from the origin moves the centre of mass away
    // from the body's origin, which insertParts allows for.
    hkpInertiaTensorComputer::setShapeVolumeMassProperties(shape, part.mass, info);
    auto* body = new hkpRigidBody(info);
    shape->removeReference();
    return body;
}

hkpPositionConstraintMotor* makeMotor()
{
    auto* motor = new hkpPositionConstraintMotor;
    // With zero force limits the motor exerts nothing, so a new joint moves freely within its
    // limits until these are raised.
    motor->setForceLimits(0.0f, 0.0f);
    return motor;
}

// The parent is body A and the child body B of the joint. The pivot and axes in def are in the
// same space as the rest transforms, and child.body must exist already.
void makeJoint(AgentPart& child, const RigPart& def, const RigPart& parentDef, hkpRigidBody* parentBody)
{
    const hkTransform& ra = parentDef.rest;
    const hkTransform& rb = def.rest;
    hkTransform invA, invB;
    invA.setInverse(ra);
    invB.setInverse(rb);
    hkVector4 pivotA, pivotB;
    // The one pivot is written in each body's space. With unrotated bodies at heights 1.0 (parent)
    // and 1.5 (child) and a pivot at 1.2, pivotA is 0.2 up and pivotB is 0.3 down.
    invA.transformPosition(def.pivot, pivotA);
    invB.transformPosition(def.pivot, pivotB);
    const hkVector4 twistA = rotateInverse(ra.getRotation(), def.twistAxis);
    const hkVector4 twistB = rotateInverse(rb.getRotation(), def.twistAxis);
    const hkVector4 planeA = rotateInverse(ra.getRotation(), def.planeAxis);
    const hkVector4 planeB = rotateInverse(rb.getRotation(), def.planeAxis);
    // Both frames come from the same rest axes, so they coincide in the rest pose and swing and
    // twist read zero there. readJoint measures from these stored frames.
    child.frameInParent = basis(twistA, planeA);
    child.frameInChild = basis(twistB, planeB);
    hkpConstraintData* data = nullptr;
    if (def.joint == JointKind::Hinge) {
        auto* hinge = new hkpLimitedHingeConstraintData;
        // The twist axis serves as the hinge axis, and the frames' second columns mark angle zero.
        hinge->setInBodySpace(pivotA, pivotB, twistA, twistB, child.frameInParent.getColumn(1), child.frameInChild.getColumn(1));
        hinge->setMinAngularLimit(def.hingeMin);
        hinge->setMaxAngularLimit(def.hingeMax);
        child.motors[0] = makeMotor();
        hinge->setMotor(child.motors[0]);
        // The joint data keeps the motor alive from here on; the pointer in child.motors is
        // borrowed and is good only as long as the joint.
        child.motors[0]->removeReference();
        child.hinge = hinge;
        data = hinge;
    } else {
        auto* ragdoll = new hkpRagdollConstraintData;
        ragdoll->setInBodySpace(pivotA, pivotB, planeA, planeB, twistA, twistB);
        const bool cone = def.joint == JointKind::ConeTwist;
        // a ball is a ragdoll joint with nothing limited, so that it too has motors
        ragdoll->setConeAngularLimit(cone ? def.cone : kPi);
        ragdoll->setTwistMinAngularLimit(cone ? def.twistMin : -kPi);
        ragdoll->setTwistMaxAngularLimit(cone ? def.twistMax : kPi);
        ragdoll->setPlaneMinAngularLimit(-0.5f * kPi);
        ragdoll->setPlaneMaxAngularLimit(0.5f * kPi);
        for (int axis = 0; axis < 3; ++axis) {
            child.motors[axis] = makeMotor();
            ragdoll->setMotor(axis, child.motors[axis]);
            child.motors[axis]->removeReference();
        }
        child.ragdoll = ragdoll;
        data = ragdoll;
    }
    child.joint = new hkpConstraintInstance(parentBody, child.body, data);
    // The constraint instance now holds the data, so releasing the joint also lets go of the data
    // and its motors.
    data->removeReference();
}

} // namespace

// Gives the rotation as its axis times its angle in radians. For 90° about y, s and w are both
// 0.7071, the angle is 1.5708 and the result is (0, 1.5708, 0).
hkVector4 rotationVector(const hkRotation& r)
{
    hkQuaternion q = hkQuaternionFromRotation(r);
    hkVector4 v = q.getImag();
    float w = q.getReal();
    // q and -q are the same rotation; taking the one with w >= 0 keeps the angle within 180°, so a
    // turn of 270° comes out as 90° the other way.
    if (w < 0.0f) {
        v.setNeg4(v);
        w = -w;
    }
    v(3) = 0;
    const float s = v.length3();
    // Close to no rotation the axis is undefined and the division by s below would blow up.
    if (s < 1e-9f)
        return hkVector4(0, 0, 0);
    const float angle = 2.0f * std::atan2(s, w);
    v.mul4(angle / s);
    return v;
}

float twistBetween(const hkRotation& fa, const hkRotation& fb)
{
    // as the joints measure it: about the mean of the two x axes
    const hkVector4& ta = fa.getColumn(0);
    const hkVector4& tb = fb.getColumn(0);
    hkVector4 axis;
    axis.setAdd4(ta, tb);
    axis(3) = 0;
    // The sum vanishes when the two x axes point opposite ways, and then there is no mean to use.
    if (axis.normalize3() != HK_SUCCESS)
        axis = ta;
    hkVector4 pa, pb, cross;
    // The projections need no normalizing: their lengths scale the sine and the cosine alike, and
    // atan2 depends only on the ratio and the signs.
    pa.setAddMul4(fa.getColumn(1), axis, -axis.dot3(fa.getColumn(1)));
    pb.setAddMul4(fb.getColumn(1), axis, -axis.dot3(fb.getColumn(1)));
    cross.setCross(pa, pb);
    return std::atan2(cross.dot3(axis), pa.dot3(pb));
}

// The matrix keeps the axes in its rows and the position in row 3, while hkRotation keeps them in
// columns. The fourth column is ignored, and the axes must be unit length and perpendicular.
hkTransform fromMatrix(const Matrix44& m)
{
    hkRotation r;
    for (int i = 0; i < 3; ++i)
        r.getColumn(i).set(m.m[i][0], m.m[i][1], m.m[i][2]);
    return hkTransform(r, hkVector4(m.m[3][0], m.m[3][1], m.m[3][2]));
}

Matrix44 toMatrix(const hkTransform& t)
{
    Matrix44 m{};
    for (int i = 0; i < 3; ++i) {
        const hkVector4& c = t.getRotation().getColumn(i);
        m.m[i][0] = c(0);
        m.m[i][1] = c(1);
        m.m[i][2] = c(2);
    }
    const hkVector4& p = t.getTranslation();
    m.m[3][0] = p(0);
    m.m[3][1] = p(1);
    m.m[3][2] = p(2);
    m.m[3][3] = 1.0f;
    return m;
}

// The agent keeps a pointer to the rig, so the rig must outlive it. The bodies stand in the rest
// pose and are in no world until insertParts.
Agent* buildAgent(const RigAsset& rig, int32_t id)
{
    Agent* agent = ART_NEW_ZEROED(Agent);
    agent->id = id;
    agent->rig = &rig;
    // NaN stands for nothing holding, as the test view reports it.
    agent->holdStrength = std::nanf("");
    agent->parts.resize(rig.parts.size());
    for (size_t i = 0; i < rig.parts.size(); ++i) {
        AgentPart& part = agent->parts[i];
        part = AgentPart{};
        part.body = makeBody(rig.parts[i]);
        part.baseAngularDamping = part.body->getAngularDamping();
    }
    // A second pass, because a joint needs its parent's body whatever the order of the parts in
    // the rig.
    for (size_t i = 0; i < rig.parts.size(); ++i) {
        const RigPart& def = rig.parts[i];
        if (def.parent >= 0)
            makeJoint(agent->parts[i], def, rig.parts[static_cast<size_t>(def.parent)], agent->parts[static_cast<size_t>(def.parent)].body);
    }
    // refreshOutput writes by index and does not resize, so the size is set first.
    agent->output.resize(rig.parts.size());
    refreshOutput(*agent);
    return agent;
}

// Parts leave the world first, then the joints go, and last the references to the bodies, which
// the joints also hold.
void destroyAgentRecord(Agent* agent)
{
    if (agent->inserted)
        removeParts(*agent);
    for (AgentPart& part : agent->parts)
        if (part.joint)
            part.joint->removeReference();
    for (AgentPart& part : agent->parts)
        part.body->removeReference();
    kitDelete(agent);
}

// Slot 0 holds the current transforms and slot 1 those one frameTime earlier. A slot counts only
// when it has one matrix for each part; without slot 0 the bodies go in where they stand.
void insertParts(Agent& agent, hkpWorld* world, float frameTime, float multiplier)
{
    const size_t n = agent.parts.size();
    const bool placed = agent.slots[0].size() == n;
    const bool hasPrevious = agent.slots[1].size() == n;
    // Id 0 gives 0x00010000 and id 4 gives 0x00050000. Only the low byte is kept, so ids 256 apart
    // share a tag.
    const hkUint32 tag = static_cast<hkUint32>((agent.id + 1) & 0xFF) << 16;
    world->lock();
    // Pose and filter are set before a body enters the world, so its first collision pairs are
    // already found with them. Joints follow in their own loop, once both of their bodies are in.
    for (size_t i = 0; i < n; ++i) {
        hkpRigidBody* body = agent.parts[i].body;
        if (placed)
            body->setTransform(fromMatrix(agent.slots[0][i]));
        // the host's low half (its layers) stays; the upper half names the agent
        body->setCollisionFilterInfo((body->getCollisionFilterInfo() & 0xFFFFu) | tag);
        world->addEntity(body);
    }
    for (size_t i = 0; i < n; ++i)
        if (agent.parts[i].joint)
            world->addConstraint(agent.parts[i].joint);
    // With multiplier 1 and a frame of 1/30 s the scale is 30, so a move of 0.01 becomes a speed
    // of 0.3. A frame time of zero or less gives no velocity instead of a division by zero.
    const float scale = frameTime > 0.0f ? multiplier / frameTime : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        hkpRigidBody* body = agent.parts[i].body;
        if (!placed || !hasPrevious || scale == 0.0f) {
            // Written out because a body inserted again would otherwise keep the velocity it had
            // before.
            body->setLinearVelocity(hkVector4(0, 0, 0));
            body->setAngularVelocity(hkVector4(0, 0, 0));
            continue;
        }
        const hkTransform now = fromMatrix(agent.slots[0][i]);
        const hkTransform before = fromMatrix(agent.slots[1][i]);
        // the centre of mass's path, so a turning part's linear velocity is its centre's
        hkVector4 comNow, comBefore, linear;
        now.transformPosition(body->getCenterOfMassLocal(), comNow);
        before.transformPosition(body->getCenterOfMassLocal(), comBefore);
        linear.setSub4(comNow, comBefore);
        linear.mul4(scale);
        linear(3) = 0;
        hkRotation beforeInverse, turn;
        beforeInverse.setTranspose(before.getRotation());
        // In this order the turn is expressed in world axes, as the angular velocity must be; the
        // reverse order would give it in the part's own axes.
        turn.setMul(now.getRotation(), beforeInverse);
        hkVector4 angular = rotationVector(turn);
        angular.mul4(scale);
        body->setLinearVelocity(linear);
        body->setAngularVelocity(angular);
    }
    world->unlock();
    agent.world = world;
    agent.inserted = true;
    refreshOutput(agent);
}

// The agent must be inserted, since its world is used unchecked; destroyAgentRecord tests that
// first.
void removeParts(Agent& agent)
{
    hkpWorld* world = agent.world;
    releaseHolds(agent, false);  // a grip holds nothing out of the world
    world->lock();
    // Joints come out while both bodies are still in the world. The owner test, like the world
    // test for bodies below, skips what has already left.
    for (AgentPart& part : agent.parts)
        if (part.joint && part.joint->getOwner() == world)
            world->removeConstraint(part.joint);
    for (AgentPart& part : agent.parts)
        if (part.body->getWorld() == world)
            world->removeEntity(part.body);
    world->unlock();
    agent.inserted = false;
    agent.world = nullptr;
}

void refreshOutput(Agent& agent)
{
    for (size_t i = 0; i < agent.parts.size(); ++i)
        agent.output[i] = toMatrix(agent.parts[i].body->getTransform());
}

// A part out of range reads as all zeros, kind 0. A root also has zero angles, but its limits are
// filled in.
JointReading readJoint(const Agent& agent, int part)
{
    JointReading r{};
    if (part < 0 || static_cast<size_t>(part) >= agent.parts.size())
        return r;
    const RigPart& def = agent.rig->parts[static_cast<size_t>(part)];
    // The cast relies on JointKind having the same numbers as JointReading's kind.
    r.kind = static_cast<int>(def.joint);
    r.coneLimit = def.joint == JointKind::ConeTwist ? def.cone : kPi;
    r.twistMin = def.joint == JointKind::ConeTwist ? def.twistMin : -kPi;
    r.twistMax = def.joint == JointKind::ConeTwist ? def.twistMax : kPi;
    r.hingeMin = def.hingeMin;
    r.hingeMax = def.hingeMax;
    if (def.parent < 0)
        return r;
    const AgentPart& child = agent.parts[static_cast<size_t>(part)];
    const hkpRigidBody* parentBody = agent.parts[static_cast<size_t>(def.parent)].body;
    hkRotation fa, fb;
    // A body's rotation times its stored frame gives the joint frame in the world.
    fa.setMul(parentBody->getTransform().getRotation(), child.frameInParent);
    fb.setMul(child.body->getTransform().getRotation(), child.frameInChild);
    // Rounding can take the product of two unit vectors just past 1, where acos would return NaN.
    r.swing = std::acos(std::clamp(fa.getColumn(0).dot3(fb.getColumn(0)), -1.0f, 1.0f));
    r.twist = twistBetween(fa, fb);
    // The hinge axis is the frames' x axis, so the turn about it is the twist already measured.
    r.hingeAngle = def.joint == JointKind::Hinge ? r.twist : 0.0f;
    return r;
}

} // namespace ART::detail
