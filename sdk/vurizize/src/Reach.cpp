// Behaviour kit: the primitives that carry the body to a point and turn it
// towards one (seek, look-at), and the arms' reach with the hands' grips.
//
//   seek     the root part is pulled to "target" (or the vector or body of
//            "dynamicTarget") by a critically damped spring of 8 × 
//            "springStrength" rad/s that follows the target's own motion and
//            carries the body's weight; with "useLean" the spine's long axis
//            turns to "up" + "lean" (each a dynamic vector when given), with
//            "useLookAt" the head to "lookAt"; the rest holds the pose with
//            "strength".
//   lookat   the head turned to "target", at most its joint's cone away
//            from where the spine would have it look.
//   armreach the hand of "hand" (0 left, 1 right) pulled to "target", the
//            nearest point of the segment to "segment" with "useSegment", or
//            the nearest point of the body "dynamicBody", the shoulder
//            taking the pull back; "Arm Reach Line" (a point or segment) or
//            "Arm Reach Object" (a body) with 1 at the start and 2 when the
//            hand is within 0.1. With "grab", a hand within "grabDistance"
//            of a fixed body, or of one at least four times the agent's
//            mass, grips it ("Constrain Left Hand" / "… Right Hand") until
//            one step's pull reaches "holdStrength" (an impulse; a grip torn
//            away is not taken again while the reach runs) or the reach
//            stops ("UnConstrain …"); a body that hung from its grips when
//            the last lets go gives "Hang Fall".
#include "Behaviours.h"

#include "hkpConstraintInstance.h"
#include "hkpWorld.h"

#include <algorithm>
#include <cmath>

namespace ART::detail {

namespace {

constexpr float kSeekRate = 8.0f;
constexpr float kReached = 0.1f;
enum ReachBit { kReachStarts, kReachArrives };

// The part's axis in its own frame that points along a world direction in the rig's pose.
hkVector4 localAxis(const RigPart& def, const hkVector4& rigDirection)
{
    hkRotation inverse;
    inverse.setTranspose(def.rest.getRotation());
    hkVector4 out;
    inverse.multiplyVector(rigDirection, out);
    out(3) = 0;
    if (out.normalize3() != HK_SUCCESS)
        out.set(1, 0, 0);
    return out;
}

hkVector4 worldAxis(const hkpRigidBody* body, const hkVector4& local)
{
    hkVector4 out;
    body->getTransform().getRotation().multiplyVector(local, out);
    out(3) = 0;
    return out;
}

// The rotation that takes unit a onto unit b by the shortest way.
hkRotation arc(const hkVector4& a, const hkVector4& b)
{
    hkVector4 axis;
    axis.setCross(a, b);
    axis(3) = 0;
    const float s = axis.length3(), c = std::clamp(a.dot3(b), -1.0f, 1.0f);
    hkRotation r;
    if (s < 1e-6f) {
        if (c > 0.0f)
            return r;
        // opposite: any perpendicular will do
        axis.setCross(a, std::fabs(a(0)) < 0.9f ? hkVector4(1, 0, 0) : hkVector4(0, 1, 0));
        axis(3) = 0;
        axis.normalize3();
        r.set(hkQuaternion(axis, 3.1415927f));
        return r;
    }
    axis.mul4(1.0f / s);
    r.set(hkQuaternion(axis, std::atan2(s, c)));
    return r;
}

// Turns the part so that its local axis points along the world direction:
// by the joint, or from outside (external) as a seek carries the body.
void aimPart(Agent& agent, int part, const hkVector4& local, hkVector4 direction, float strength, float dt, bool external)
{
    direction(3) = 0;
    if (direction.normalize3() != HK_SUCCESS)
        return;
    const hkpRigidBody* body = agent.parts[static_cast<size_t>(part)].body;
    hkRotation target;
    target.setMul(arc(worldAxis(body, local), direction), body->getTransform().getRotation());
    // a hand from outside turns the part with all it carries; a joint turns only the part
    const float rate = (external ? 11.0f : 16.0f) * std::sqrt(std::max(strength, 0.0f));
    turnPart(agent, part, target, rate * rate, 1.8f * rate, dt, external ? carriedInertia(agent, part) : 0.0f, external);
}

// The direction a look at the point takes, kept within the head joint's cone about the spine's own look.
hkVector4 lookWithinLimits(const Agent& agent, int head, const hkVector4& point)
{
    const RigPart& def = agent.rig->parts[static_cast<size_t>(head)];
    hkVector4 wanted;
    wanted.setSub4(point, partCentre(agent, head));
    wanted(3) = 0;
    if (wanted.normalize3() != HK_SUCCESS || def.parent < 0)
        return wanted;
    const RigPart& parentDef = agent.rig->parts[static_cast<size_t>(def.parent)];
    const hkVector4 neutral = worldAxis(agent.parts[static_cast<size_t>(def.parent)].body, localAxis(parentDef, agent.rig->facing));
    const float limit = def.joint == JointKind::ConeTwist ? def.cone : (def.joint == JointKind::Hinge ? def.hingeMax : 3.1415927f);
    const float angle = std::acos(std::clamp(neutral.dot3(wanted), -1.0f, 1.0f));
    if (angle <= limit || angle < 1e-4f)
        return wanted;
    // the part of the turn the joint allows
    hkVector4 axis;
    axis.setCross(neutral, wanted);
    axis(3) = 0;
    if (axis.normalize3() != HK_SUCCESS)
        return neutral;
    hkRotation r;
    r.set(hkQuaternion(axis, limit));
    hkVector4 out;
    r.multiplyVector(neutral, out);
    out(3) = 0;
    return out;
}

void lookAt(Agent& agent, const hkVector4& point, float strength, float dt)
{
    const int head = agent.rig->role(Role::Head);
    if (head < 0)
        return;
    // the neck carries the head's weight about its pivot, so the turn is the look's alone
    const RigPart& def = agent.rig->parts[static_cast<size_t>(head)];
    if (def.parent >= 0) {
        hkTransform parentInverse;
        parentInverse.setInverse(agent.rig->parts[static_cast<size_t>(def.parent)].rest);
        hkVector4 local, pivot, arm, weight, torque;
        parentInverse.transformPosition(def.pivot, local);
        agent.parts[static_cast<size_t>(def.parent)].body->getTransform().transformPosition(local, pivot);
        arm.setSub4(partCentre(agent, head), pivot);
        weight.setMul4(-agent.parts[static_cast<size_t>(head)].body->getMass(), worldGravity(agent));
        torque.setCross(arm, weight);
        torque(3) = 0;
        twistJoint(agent, head, torque, dt);
    }
    aimPart(agent, head, localAxis(agent.rig->parts[static_cast<size_t>(head)], agent.rig->facing), lookWithinLimits(agent, head, point),
            strength, dt, false);
}

// The hand's core (a capsule's segment, else its centre) and its radius.
float gapTo(const Agent& agent, int part, const hkVector4& point, hkVector4* nearest = nullptr)
{
    const RigPart& def = agent.rig->parts[static_cast<size_t>(part)];
    const hkTransform& t = agent.parts[static_cast<size_t>(part)].body->getTransform();
    hkVector4 a, b;
    hkTransform shape;
    shape.setMul(t, def.shapeLocal);
    const float half = def.shape == ShapeKind::Capsule ? 0.5f * def.length : 0.0f;
    shape.transformPosition(hkVector4(-half, 0, 0), a);
    shape.transformPosition(hkVector4(half, 0, 0), b);
    hkVector4 ab, ap;
    ab.setSub4(b, a);
    ap.setSub4(point, a);
    const float len2 = ab.lengthSquared3();
    const float f = len2 > 0.0f ? std::clamp(ap.dot3(ab) / len2, 0.0f, 1.0f) : 0.0f;
    hkVector4 on;
    on.setAddMul4(a, ab, f);
    on(3) = 0;
    if (nearest)
        *nearest = on;
    hkVector4 d;
    d.setSub4(point, on);
    const float radius = def.shape == ShapeKind::Box ? 0.0f : def.radius;
    return std::max(d.length3() - radius, 0.0f);
}

// Ignores everything but the body.
class OneBodyCollector : public hkpRayHitCollector {
public:
    explicit OneBodyCollector(const hkpRigidBody* body) : m_body(body) {}
    void addRayHit(const hkpWorldRayCastOutput& hit) override
    {
        if (hit.m_rootCollidable == m_body->getCollidable() && hit.m_hitFraction < fraction) {
            fraction = hit.m_hitFraction;
            m_earlyOutHitFraction = fraction;
        }
    }
    float fraction = 1.0f;

private:
    const hkpRigidBody* m_body;
};

// Where the hand reaches: the point, the segment's nearest point or the body's surface towards the hand.
hkVector4 reachPoint(const ContextState& state, const Agent& agent, const RunningBehaviour& b, int hand, hkpRigidBody*& body)
{
    const hkVector4 handAt = partCentre(agent, hand);
    body = dynamicBody(state, paramInt(b, "dynamicBody", -1));
    if (body && body->getWorld() && agent.world) {
        hkVector4 centre;
        body->getCenterOfMassInWorld(centre);
        centre(3) = 0;
        hkpWorldRayCastInput input;
        input.m_from = handAt;
        input.m_to = centre;
        OneBodyCollector collector(body);
        agent.world->castRay(input, collector);
        hkVector4 hit;
        hit.setInterpolate4(handAt, centre, collector.fraction < 1.0f ? collector.fraction : 1.0f);
        hit(3) = 0;
        return hit;
    }
    body = nullptr;
    hkVector4 a = vectorOrDynamic(state, b, "target", "dynamicTarget");
    a(3) = 0;
    if (!paramBool(b, "useSegment", false))
        return a;
    hkVector4 ab, ap;
    ab.setSub4(paramVector(b, "segment"), a);
    ap.setSub4(handAt, a);
    const float len2 = ab.lengthSquared3();
    hkVector4 out;
    out.setAddMul4(a, ab, len2 > 0.0f ? std::clamp(ap.dot3(ab) / len2, 0.0f, 1.0f) : 0.0f);
    out(3) = 0;
    return out;
}

const char* const kConstrain[2] = {"Constrain Left Hand", "Constrain Right Hand"};
const char* const kUnconstrain[2] = {"UnConstrain Left Hand", "UnConstrain Right Hand"};

void grip(Agent& agent, int side, int hand, hkpRigidBody* body, const hkVector4& at, float strength)
{
    hkTransform handInverse, bodyInverse;
    handInverse.setInverse(agent.parts[static_cast<size_t>(hand)].body->getTransform());
    bodyInverse.setInverse(body->getTransform());
    hkVector4 inHand, inBody;
    handInverse.transformPosition(at, inHand);
    bodyInverse.transformPosition(at, inBody);
    auto* ball = new hkpBallAndSocketConstraintData;
    ball->setInBodySpace(inHand, inBody);
    auto* breakable = new hkpBreakableConstraintData(ball);
    ball->removeReference();
    breakable->setThreshold(strength);
    agent.holds[side] = new hkpConstraintInstance(agent.parts[static_cast<size_t>(hand)].body, body, breakable);
    breakable->removeReference();
    agent.holdLimits[side] = strength;
    agent.world->addConstraint(agent.holds[side]);
    raiseEvent(agent, kConstrain[side], 1.0f);
}

void letGo(Agent& agent, int side, bool report)
{
    hkpConstraintInstance*& hold = agent.holds[side];
    if (!hold)
        return;
    if (hold->getOwner())
        hold->getOwner()->removeConstraint(hold);
    hold->removeReference();
    hold = nullptr;
    if (!report)
        return;
    raiseEvent(agent, kUnconstrain[side], 1.0f);
    if (!agent.holds[0] && !agent.holds[1] && agent.hanging)
        raiseEvent(agent, "Hang Fall", 1.0f);
}

// Off the ground: nothing but the grips below the lowest part within a reach of 0.15.
bool offTheGround(const Agent& agent)
{
    int lowest = 0;
    const hkVector4 up = upAxis(agent);
    for (size_t i = 1; i < agent.parts.size(); ++i)
        if (partCentre(agent, static_cast<int>(i)).dot3(up) < partCentre(agent, lowest).dot3(up))
            lowest = static_cast<int>(i);
    const RigPart& def = agent.rig->parts[static_cast<size_t>(lowest)];
    const float reach = 0.5f * def.length + def.radius + 0.15f + (def.shape == ShapeKind::Box ? def.halfExtents.length3() : 0.0f);
    hkVector4 down;
    down.setNeg4(up);
    return clearance(agent, partCentre(agent, lowest), down, reach) < 0.0f;
}

} // namespace

Posture prepareSeek(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    const float strength = paramFloat(b, "strength", 1.0f);
    if (dt <= 0.0f)
        return {Posture::Hold, strength};
    const int rootPart = agent.rig->role(Role::Pelvis);
    hkpRigidBody* root = agent.parts[static_cast<size_t>(rootPart)].body;
    const hkVector4 target = vectorOrDynamic(state, b, "target", "dynamicTarget");
    // the target's own velocity, from where it stood at the last pre-step;
    // without it the root is damped toward rest at the target, so a target
    // that is moved onto the root each frame holds the body where it is
    hkVector4 targetVelocity(0, 0, 0);
    if (b.state.stage == 1 && paramBool(b, "followTargetVelocity", true)) {
        targetVelocity.setSub4(target, hkVector4(b.state.memo[0], b.state.memo[1], b.state.memo[2]));
        targetVelocity.mul4(1.0f / dt);
    }
    b.state.memo[0] = target(0), b.state.memo[1] = target(1), b.state.memo[2] = target(2);
    b.state.stage = 1;
    const float rate = kSeekRate * std::max(floatOrDynamic(state, b, "springStrength", "dynamicSpringStrength", 1.0f), 0.0f);
    const float mass = totalMass(agent);
    hkVector4 offset, relative, force;
    offset.setSub4(target, partCentre(agent, rootPart));
    relative.setSub4(targetVelocity, root->getLinearVelocity());
    force.setMul4(mass * rate * rate, offset);
    force.setAddMul4(force, relative, 2.0f * mass * rate);
    if (rate > 0.0f)
        force.setAddMul4(force, worldGravity(agent), -mass);
    force(3) = 0;
    root->applyVuror(dt, force);
    if (paramBool(b, "useLean", false)) {
        const int spine = agent.rig->role(Role::Spine);
        const int head = agent.rig->role(Role::Head);
        const RigPart& def = agent.rig->parts[static_cast<size_t>(spine)];
        // the spine's long axis in the rig's pose: from it to the head, or from the pelvis to it
        hkVector4 along;
        along.setSub4(head >= 0 ? agent.rig->parts[static_cast<size_t>(head)].rest.getTranslation() : def.rest.getTranslation(),
                      head >= 0 ? def.rest.getTranslation() : agent.rig->parts[static_cast<size_t>(rootPart)].rest.getTranslation());
        hkVector4 direction = vectorOrDynamic(state, b, "up", "dynamicUp");
        direction.add4(vectorOrDynamic(state, b, "lean", "dynamicLean"));
        aimPart(agent, spine, localAxis(def, along), direction, paramFloat(b, "turnStrength", 1.0f), dt, true);
    }
    if (paramBool(b, "useLookAt", false))
        lookAt(agent, vectorOrDynamic(state, b, "lookAt", "dynamicLookAt"), paramFloat(b, "turnStrength", 1.0f), dt);
    root->activate();
    return {Posture::Hold, strength};
}

Posture prepareLookAt(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    if (dt > 0.0f)
        lookAt(agent, vectorOrDynamic(state, b, "target", "dynamicTarget"), paramFloat(b, "strength", 1.0f), dt);
    return {};
}

Posture prepareReach(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    const int side = paramInt(b, "hand", 0) == 1 ? 1 : 0;
    const int hand = agent.rig->role(side ? Role::RightHand : Role::LeftHand);
    if (hand < 0 || dt <= 0.0f)
        return {};
    hkpRigidBody* body = nullptr;
    const hkVector4 point = reachPoint(state, agent, b, hand, body);
    const char* event = body ? "Arm Reach Object" : "Arm Reach Line";
    raiseOnce(agent, b, kReachStarts, event, 1.0f);
    hkVector4 nearest;
    const float gap = gapTo(agent, hand, point, &nearest);
    if (gap < kReached)
        raiseOnce(agent, b, kReachArrives, event, 2.0f);
    if (agent.holds[side])
        return {};
    const bool heavy = body && (body->isFixedOrKeyframed() || body->getMass() >= 4.0f * totalMass(agent));
    if (heavy && b.state.stage == 0 && paramBool(b, "grab", true) && gap < paramFloat(b, "grabDistance", 0.1f)) {
        grip(agent, side, hand, body, point, std::max(paramFloat(b, "holdStrength", 40.0f), 0.0f));
        return {};
    }
    // the arm pulls the hand, the shoulder takes it back; the arm's joints are the pull's
    float chain = 0.0f;
    const int spine = agent.rig->role(Role::Spine);
    int shoulder = hand;
    for (int p = hand; p >= 0 && p != spine; p = agent.rig->parts[static_cast<size_t>(p)].parent) {
        chain += agent.parts[static_cast<size_t>(p)].body->getMass();
        agent.driven[static_cast<size_t>(p)] = 1;
        shoulder = p;
    }
    const float rate = 10.0f * std::sqrt(std::max(paramFloat(b, "strength", 1.0f), 0.0f));
    hkVector4 offset, force;
    offset.setSub4(point, nearest);
    force.setMul4(chain * rate * rate, offset);
    force.setAddMul4(force, agent.parts[static_cast<size_t>(hand)].body->getLinearVelocity(), -2.0f * chain * rate);
    force(3) = 0;
    agent.parts[static_cast<size_t>(hand)].body->applyVuror(dt, force, nearest);
    const int back = agent.rig->parts[static_cast<size_t>(shoulder)].parent;
    if (back >= 0) {
        force.setNeg4(force);
        agent.parts[static_cast<size_t>(back)].body->applyVuror(dt, force);
    }
    return {};
}

void observeReach(ContextState&, Agent& agent, RunningBehaviour& b, float)
{
    // a grip torn away is not taken again while this reach runs
    const int side = paramInt(b, "hand", 0) == 1 ? 1 : 0;
    if (agent.holds[side] && hkpBreakableConstraintData::getIsBroken(agent.holds[side]->getRuntime())) {
        letGo(agent, side, true);
        b.state.stage = 1;
    }
    if (agent.holds[0] || agent.holds[1])
        agent.hanging = offTheGround(agent);
}

void releaseHolds(Agent& agent, bool report)
{
    for (int side = 0; side < 2; ++side)
        letGo(agent, side, report);
    agent.hanging = false;
}

// A grip whose reach no longer runs lets go.
void releaseStoppedHolds(Agent& agent)
{
    for (int side = 0; side < 2; ++side) {
        if (!agent.holds[side])
            continue;
        bool reaching = false;
        for (const RunningBehaviour& b : agent.running)
            reaching = reaching || (b.def->primitive == Primitive::ArmReach && (paramInt(b, "hand", 0) == 1 ? 1 : 0) == side);
        if (!reaching)
            letGo(agent, side, true);
    }
    if (!agent.holds[0] && !agent.holds[1])
        agent.hanging = false;
}

} // namespace ART::detail
