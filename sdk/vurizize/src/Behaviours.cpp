// Behaviour kit: what the primitives share, the drive of the joints' motors
// (limp, held, blended to the incoming pose) and the dispatch of the running
// behaviours before and after each physics step.
#include "Behaviours.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ART::detail {

// Turns a ragdoll's running behaviours into motor targets, torques, forces and velocities around
// each physics step. Before the step, applyDrives clears the driven marks, lets each behaviour
// prepare, and then either holds the joints to a pose or lets them go limp. After the step,
// observeBehaviours updates the rest time and lets behaviours raise their events. The helpers in
// between read parameters and dynamic objects, measure the body and act on single parts. Parts are
// addressed by one index that must mean the same part in the agent, its rig and its pose slots.
const RigParam* findValue(const RunningBehaviour& b, const char* name)
{
    for (const RigParam& p : b.values)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

// ---- parameters and dynamic objects ------------------------------------------------------

float paramFloat(const RunningBehaviour& b, const char* name, float fallback)
{
    const RigParam* p = findValue(b, name);
    // There is no conversion between types: an int stored under this name gives the fallback, as
    // does a NaN or infinite float.
    return p && p->type == kParamFloat && std::isfinite(p->f) ? p->f : fallback;
}

int32_t paramInt(const RunningBehaviour& b, const char* name, int32_t fallback)
{
    const RigParam* p = findValue(b, name);
    return p && p->type == kParamInt ? p->i : fallback;
}

bool paramBool(const RunningBehaviour& b, const char* name, bool fallback)
{
    const RigParam* p = findValue(b, name);
    return p && p->type == kParamBool ? p->b : fallback;
}

hkVector4 paramVector(const RunningBehaviour& b, const char* prefix)
{
    char name[40];
    float v[3];
    for (int k = 0; k < 3; ++k) {
        // A prefix "push" reads "pushX", "pushY" and "pushZ". A component that is absent counts as
        // 0. The buffer holds a prefix of up to 38 characters plus the letter and the terminator.
        std::snprintf(name, sizeof name, "%s%c", prefix, "XYZ"[k]);
        v[k] = paramFloat(b, name, 0.0f);
    }
    return hkVector4(v[0], v[1], v[2]);
}

namespace {

const DynamicObject* findDynamic(const ContextState& state, int32_t handle)
{
    // Callers pass -1 when a behaviour has no handle parameter; the test must come before the
    // cast, which would turn it into a large valid-looking number.
    if (handle < 0)
        return nullptr;
    for (const DynamicObject& d : state.dynamics)
        if (d.handle == static_cast<uint32_t>(handle))
            return d.pointer ? &d : nullptr;
    return nullptr;
}

} // namespace

bool dynamicFloat(const ContextState& state, int32_t handle, float& out)
{
    const DynamicObject* d = findDynamic(state, handle);
    if (!d)
        return false;
    switch (d->kind) {
    // out is written even when the value is not finite, so callers must go by the return value;
    // floatOrDynamic reads into a separate variable for this reason.
    case DynamicKind::Float: out = *static_cast<const float*>(d->pointer); return std::isfinite(out);
    case DynamicKind::Int: out = static_cast<float>(*static_cast<const int32_t*>(d->pointer)); return true;
    case DynamicKind::Bool: out = *static_cast<const bool*>(d->pointer) ? 1.0f : 0.0f; return true;
    case DynamicKind::Vector:
    case DynamicKind::Body: return false;
    }
    return false;
}

bool dynamicVector(const ContextState& state, int32_t handle, hkVector4& out)
{
    const DynamicObject* d = findDynamic(state, handle);
    if (!d)
        return false;
    if (d->kind == DynamicKind::Vector) {
        const float* v = static_cast<const float*>(d->pointer);
        // Checked before out is touched: vectorOrDynamic passes in the fixed value and relies on
        // it surviving a failed read.
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]))
            return false;
        out.set(v[0], v[1], v[2]);
        return true;
    }
    if (d->kind == DynamicKind::Body) {
        // A body stands for the position of its frame origin, which need not be its centre of
        // mass.
        out = static_cast<const hkpRigidBody*>(d->pointer)->getPosition();
        out(3) = 0;
        return true;
    }
    return false;
}

hkpRigidBody* dynamicBody(const ContextState& state, int32_t handle)
{
    const DynamicObject* d = findDynamic(state, handle);
    return d && d->kind == DynamicKind::Body ? static_cast<hkpRigidBody*>(const_cast<void*>(d->pointer)) : nullptr;
}

float floatOrDynamic(const ContextState& state, const RunningBehaviour& b, const char* name, const char* handle, float fallback)
{
    float v = paramFloat(b, name, fallback);
    float dynamic = 0.0f;
    // The dynamic value takes precedence over the fixed one whenever it can be read. A null handle
    // name, a missing handle or an unusable object leaves the fixed value.
    if (handle && dynamicFloat(state, paramInt(b, handle, -1), dynamic))
        v = dynamic;
    return v;
}

hkVector4 vectorOrDynamic(const ContextState& state, const RunningBehaviour& b, const char* prefix, const char* handle)
{
    hkVector4 v = paramVector(b, prefix);
    if (handle)
        dynamicVector(state, paramInt(b, handle, -1), v);
    return v;
}

float drawRandom(ContextState& state)
{
    if (!state.random)
        return 0.5f;
    const float r = state.random->Random0to1();
    // The upper limit stays just under 1, so a result scaled by n and truncated cannot reach n for
    // small n. Without a generator, or with a non-finite draw, the middle value 0.5 is used.
    return std::isfinite(r) ? std::clamp(r, 0.0f, 0.9999999f) : 0.5f;
}

// ---- events ----------------------------------------------------------------------------

void raiseEvent(Agent& agent, const char* name, float value)
{
    FeedbackValue v{};
    v.value.f = value;
    v.type = kFeedbackFloat;
    queueCall(agent, kCallEvent, name, &v, 1);
}

bool raiseOnce(Agent& agent, RunningBehaviour& b, int bit, const char* name, float value)
{
    // bit must be from 0 to 31. Bit 3 gives mask 8, and once that is set in the behaviour's state
    // further calls return false until the state is reset.
    const uint32_t mask = 1u << bit;
    if (b.state.raised & mask)
        return false;
    b.state.raised |= mask;
    raiseEvent(agent, name, value);
    return true;
}

// restTime grows in observeBehaviours while the fastest part stays below 0.3, so at 60 steps a
// second this takes about 30 quiet steps in a row.
bool atRest(const Agent& agent) { return agent.restTime >= 0.5f; }

// ---- the body ------------------------------------------------------------------------------

float totalMass(const Agent& agent)
{
    float m = 0.0f;
    for (const AgentPart& p : agent.parts)
        m += p.body->getMass();
    return m;
}

hkVector4 partCentre(const Agent& agent, int part)
{
    hkVector4 c;
    agent.parts[static_cast<size_t>(part)].body->getCenterOfMassInWorld(c);
    c(3) = 0;
    return c;
}

hkVector4 centreOfMass(const Agent& agent, hkVector4* velocity)
{
    hkVector4 sum(0, 0, 0), momentum(0, 0, 0);
    float mass = 0.0f;
    for (size_t i = 0; i < agent.parts.size(); ++i) {
        const hkpRigidBody* body = agent.parts[i].body;
        // Each centre is weighted by its mass: 2 kg at x = 0 and 6 kg at x = 4 sum to 24, which
        // over 8 kg gives x = 3. The velocity is the momentum averaged in the same way.
        sum.setAddMul4(sum, partCentre(agent, static_cast<int>(i)), body->getMass());
        momentum.setAddMul4(momentum, body->getLinearVelocity(), body->getMass());
        mass += body->getMass();
    }
    // With no mass at all the division is skipped and both results stay zero.
    if (mass > 0.0f) {
        sum.mul4(1.0f / mass);
        momentum.mul4(1.0f / mass);
    }
    sum(3) = 0;
    momentum(3) = 0;
    if (velocity)
        *velocity = momentum;
    return sum;
}

void twistJoint(Agent& agent, int part, const hkVector4& torque, float dt)
{
    AgentPart& p = agent.parts[static_cast<size_t>(part)];
    p.body->applyTorque(dt, torque);
    const int parent = agent.rig->parts[static_cast<size_t>(part)].parent;
    // The parent takes the opposite torque, as with a muscle between the two, so the pair gains no
    // net spin. The root has no parent and therefore gets the torque without a reaction.
    if (parent >= 0) {
        hkVector4 reaction;
        reaction.setNeg4(torque);
        agent.parts[static_cast<size_t>(parent)].body->applyTorque(dt, reaction);
    }
}

void turnPart(Agent& agent, int part, const hkRotation& target, float stiffness, float damping, float dt, float inertia, bool external)
{
    AgentPart& p = agent.parts[static_cast<size_t>(part)];
    hkRotation inverse, error;
    inverse.setTranspose(p.body->getTransform().getRotation());
    // The rotation that still remains, in world space: target times the inverse of the current
    // one. rotationVector turns it into an axis scaled by angle, which the spring term below
    // multiplies.
    error.setMul(target, inverse);
    const hkVector4 angle = rotationVector(error);
    hkVector4 relative = p.body->getAngularVelocity();
    const int parent = agent.rig->parts[static_cast<size_t>(part)].parent;
    // A joint torque is damped against the parent's spin, so a limb is not braked for turning
    // along with the whole body. An external torque is damped against the world.
    if (parent >= 0 && !external)
        relative.sub4(agent.parts[static_cast<size_t>(parent)].body->getAngularVelocity());
    // scaled by the part's own inertia about its axes, so one stiffness suits light and heavy parts
    hkMatrix3 own;
    p.body->getInertiaLocal(own);
    // a part turns about its joint: its own inertia and its mass at its centre's
    // distance from the pivot (the centre need not be the part's frame origin)
    const RigPart& def = agent.rig->parts[static_cast<size_t>(part)];
    hkVector4 centre, lever;
    // Moves the centre of mass through the rest pose so that it can be compared with the pivot.
    def.rest.transformPosition(p.body->getCenterOfMassLocal(), centre);
    lever.setSub4(centre, def.pivot);
    // A positive inertia from the caller wins. Otherwise, with own axes 0.1, 0.2 and 0.3, a mass
    // of 4 and a lever of 0.5, the scale is 0.2 + 4 * 0.25 = 1.2; stiffness 100 and an error of
    // 0.1 radians then give a torque of 12.
    const float scale = inertia > 0.0f ? inertia : (own(0, 0) + own(1, 1) + own(2, 2)) / 3.0f + p.body->getMass() * lever.lengthSquared3();
    hkVector4 torque;
    torque.setMul4(stiffness * scale, angle);
    torque.setAddMul4(torque, relative, -damping * scale);
    torque(3) = 0;
    if (external)
        p.body->applyTorque(dt, torque);
    else
        twistJoint(agent, part, torque, dt);
    // Tells holdJoints to switch this joint's motor off, which would otherwise work against the
    // torque. The marks count only for the current applyDrives pass.
    if (agent.driven.size() == agent.parts.size())
        agent.driven[static_cast<size_t>(part)] = 1;
}

// Estimates what a joint must turn when a part carries others, such as an upper arm with its
// forearm and hand. Parts further down the chain count as point masses at their distance from this
// part's centre: 2 kg at 0.5 adds 0.5. Their own inertia is not added.
float carriedInertia(const Agent& agent, int part)
{
    const hkVector4 centre = partCentre(agent, part);
    hkMatrix3 own;
    agent.parts[static_cast<size_t>(part)].body->getInertiaLocal(own);
    float sum = (own(0, 0) + own(1, 1) + own(2, 2)) / 3.0f;
    for (size_t i = 0; i < agent.parts.size(); ++i) {
        bool below = false;
        // Climbs from part i towards the root and stops on meeting the given part. The climb
        // starts at the parent, so the part does not count itself.
        for (int p = agent.rig->parts[i].parent; p >= 0 && !below; p = agent.rig->parts[static_cast<size_t>(p)].parent)
            below = p == part;
        if (!below)
            continue;
        hkVector4 d;
        d.setSub4(partCentre(agent, static_cast<int>(i)), centre);
        sum += agent.parts[i].body->getMass() * d.lengthSquared3();
    }
    return sum;
}

void pullPart(Agent& agent, int part, const hkVector4& point, float stiffness, float damping, float dt)
{
    hkpRigidBody* body = agent.parts[static_cast<size_t>(part)].body;
    hkVector4 offset, force;
    offset.setSub4(point, partCentre(agent, part));
    // Unlike turnPart, nothing is scaled by mass here: the caller's stiffness and damping must
    // already suit the weight to be moved.
    force.setMul4(stiffness, offset);
    force.setAddMul4(force, body->getLinearVelocity(), -damping);
    force(3) = 0;
    body->applyVuror(dt, force);
}

namespace {

// The nearest hit that is not one of the agent's own parts.
class NotOwnCollector : public hkpRayHitCollector {
public:
    explicit NotOwnCollector(const Agent& agent) : m_agent(agent) {}
    void addRayHit(const hkpWorldRayCastOutput& hit) override
    {
        for (const AgentPart& p : m_agent.parts)
            if (hit.m_rootCollidable == p.body->getCollidable())
                return;
        if (hit.m_hitFraction < fraction) {
            fraction = hit.m_hitFraction;
            // Lets the cast skip anything farther than the nearest hit so far.
            m_earlyOutHitFraction = fraction;
        }
    }
    float fraction = 1.0f;

private:
    const Agent& m_agent;
};

} // namespace

// Returns the distance to the first obstacle along a ray, or -1 when there is no world or nothing
// is hit, so test for a negative result before comparing distances. direction must have unit
// length for the result to be a true distance: a length of 2 and a hit fraction of 0.25 give 0.5.
float clearance(const Agent& agent, const hkVector4& from, const hkVector4& direction, float length)
{
    if (!agent.world)
        return -1.0f;
    hkpWorldRayCastInput input;
    input.m_from = from;
    input.m_to.setAddMul4(from, direction, length);
    input.m_to(3) = 0;
    NotOwnCollector collector(agent);
    agent.world->castRay(input, collector);
    return collector.fraction < 1.0f ? collector.fraction * length : -1.0f;
}

hkVector4 worldGravity(const Agent& agent)
{
    if (agent.world) {
        hkVector4 g = agent.world->getGravity();
        g(3) = 0;
        return g;
    }
    return hkVector4(0, -9.8f, 0);
}

hkVector4 upAxis(const Agent& agent)
{
    hkVector4 up;
    up.setNeg4(worldGravity(agent));
    up(3) = 0;
    // Zero gravity has no direction to normalize, so Y is taken as up.
    if (up.normalize3() != HK_SUCCESS)
        up.set(0, 1, 0);
    return up;
}

// ---- the motors ----------------------------------------------------------------------------

namespace {

void setMotors(AgentPart& part, bool on)
{
    // A part without a joint, such as the root, has no motors to switch.
    if (!part.joint)
        return;
    if (part.hinge)
        hkpLimitedHingeConstraintData::setMotorActive(part.joint, on);
    else
        hkpRagdollConstraintData::setMotorsActive(part.joint, on);
}

void relax(Agent& agent, float damping)
{
    // a held body lets go at once: one that went still under its motors would sleep in the pose
    const bool wasHeld = !std::isnan(agent.holdStrength);
    for (AgentPart& part : agent.parts) {
        setMotors(part, false);
        if (wasHeld)
            part.body->activate();  // also restarts the time it has been still
        if (part.body->getAngularDamping() != damping)
            part.body->setAngularDamping(damping);
    }
    agent.holdStrength = std::nanf("");
}

// The joints' motors towards the incoming pose (or the rig's own), parts a
// behaviour turns itself left free.
void holdJoints(Agent& agent, float strength)
{
    // Written as a negated test so that NaN is caught along with negative values; a NaN stored in
    // holdStrength would read as limp.
    if (!(strength >= 0.0f))
        strength = 0.0f;
    agent.holdStrength = strength;
    const size_t n = agent.parts.size();
    // The incoming pose is used only when slot 0 has one matrix per part; otherwise the rig's rest
    // pose is the target.
    const bool incoming = agent.slots[0].size() == n;
    for (size_t i = 0; i < n; ++i) {
        AgentPart& part = agent.parts[i];
        if (part.body->getAngularDamping() != part.baseAngularDamping)
            part.body->setAngularDamping(part.baseAngularDamping);
        const RigPart& def = agent.rig->parts[i];
        if (!part.joint)
            continue;
        if (agent.driven[i]) {
            setMotors(part, false);
            continue;
        }
        // A part with a joint must have a parent: a parent of -1 would become a huge index here.
        const size_t parent = static_cast<size_t>(def.parent);
        const hkRotation ra = incoming ? fromMatrix(agent.slots[0][parent]).getRotation() : agent.rig->parts[parent].rest.getRotation();
        const hkRotation rb = incoming ? fromMatrix(agent.slots[0][i]).getRotation() : def.rest.getRotation();
        hkRotation fa, fb;
        fa.setMul(ra, part.frameInParent);
        fb.setMul(rb, part.frameInChild);
        // Strength scales the torque limit and not the target. A part strength of 40 held at 0.5
        // can push with at most 20 either way, and at 0 the motors are on but exert nothing.
        const float torque = def.strength * strength;
        for (hkpPositionConstraintMotor* motor : part.motors)
            if (motor)
                motor->setForceLimits(-torque, torque);
        // A hinge has one free angle, so its target is the twist between the two joint frames. A
        // ragdoll joint takes the full rotation of the child's frame as seen from the parent's.
        if (part.hinge)
            part.hinge->m_targetAngle = twistBetween(fa, fb);
        else {
            hkRotation faInverse, target;
            faInverse.setTranspose(fa);
            target.setMul(faInverse, fb);
            part.ragdoll->setTarget(target);
        }
        setMotors(part, true);
    }
    // the incoming pose may move at any frame: a held body never sleeps
    for (AgentPart& part : agent.parts)
        part.body->activate();
}

hkTransform incomingOf(const Agent& agent, size_t part)
{
    return agent.slots[0].size() == agent.parts.size() ? fromMatrix(agent.slots[0][part]) : agent.rig->parts[part].rest;
}

// ---- relax, hold pose, blend ---------------------------------------------------------------

Posture prepareRelax(ContextState&, Agent&, RunningBehaviour& b, float)
{
    // The meaning of the value depends on the kind: angular damping for Limp, motor strength for
    // Hold.
    return {Posture::Limp, paramFloat(b, "damping", 0.05f)};
}

Posture prepareHold(ContextState& state, Agent&, RunningBehaviour& b, float)
{
    return {Posture::Hold, floatOrDynamic(state, b, "strength", "dynamicStrength", 1.0f)};
}

// Stage 0 until the first pre-step has taken the start pose; 1 while
// blending; 2 once the time is up (following the incoming pose).
Posture prepareBlend(ContextState&, Agent& agent, RunningBehaviour& b, float dt)
{
    const size_t n = agent.parts.size();
    if (b.state.stage == 0) {
        agent.blendStart.resize(n);
        // Taken once, as the fixed start of the path. Sampling it at each step would let the start
        // drift along with the body and bend the easing.
        for (size_t i = 0; i < n; ++i)
            agent.blendStart[i] = agent.parts[i].body->getTransform();
        b.state.stage = 1;
    }
    // The floor keeps a zero or negative blend time from dividing by zero; such a blend finishes
    // in about one step.
    const float blendTime = std::max(paramFloat(b, "blendTime", 0.5f), 1e-3f);
    // where the parts should stand at the end of the coming step
    const float t = std::min((b.time + dt) / blendTime, 1.0f);
    // Eases in and out: t = 0.25 gives about 0.16, 0.5 gives 0.5, and the speed is zero at both
    // ends.
    const float eased = t * t * (3.0f - 2.0f * t);
    // How far keyframe velocities replace the simulated ones: 0 up to t = 0.6, 0.5 at t = 0.8, and
    // 1 at the end.
    const float keyed = std::clamp((t - 0.6f) / 0.4f, 0.0f, 1.0f);
    // The velocities below divide by dt, and the loop indexes blendStart by part, so neither a
    // zero step nor a start pose of another size may pass.
    if (dt <= 0.0f || agent.blendStart.size() != n)
        return {Posture::Hold, paramFloat(b, "strength", 1.0f)};
    for (size_t i = 0; i < n; ++i) {
        hkpRigidBody* body = agent.parts[i].body;
        const hkTransform to = incomingOf(agent, i);
        const hkTransform& from = agent.blendStart[i];
        hkQuaternion qa = hkQuaternionFromRotation(from.getRotation());
        hkQuaternion qb = hkQuaternionFromRotation(to.getRotation());
        // A quaternion and its negative are the same rotation. Flipping one when they point apart
        // makes the blend take the short way round.
        if (qa.getImag().dot4(qb.getImag()) < 0.0f)
            qb = hkQuaternion(-qb(0), -qb(1), -qb(2), -qb(3));
        hkVector4 qv;
        qv.setInterpolate4(qa.getImag(), qb.getImag(), eased);
        hkQuaternion q(qv(0), qv(1), qv(2), qv(3));
        q.normalize();
        hkVector4 position;
        position.setInterpolate4(from.getTranslation(), to.getTranslation(), eased);
        const hkTransform goal(q, position);
        // keyframe velocities that land the part's centre and frame on the goal after dt
        hkVector4 comNow, comGoal, linear;
        body->getCenterOfMassInWorld(comNow);
        goal.transformPosition(body->getCenterOfMassLocal(), comGoal);
        // Works on the centre of mass, since that is the point a body's linear velocity moves. An
        // offset of 0.02 with dt = 1/60 asks for a speed of 1.2.
        linear.setSub4(comGoal, comNow);
        linear.mul4(1.0f / dt);
        // gravity is added in the step: take it off ahead
        linear.setAddMul4(linear, worldGravity(agent), -dt);
        linear(3) = 0;
        hkRotation inverse, turn;
        inverse.setTranspose(body->getTransform().getRotation());
        turn.setMul(goal.getRotation(), inverse);
        hkVector4 angular = rotationVector(turn);
        angular.mul4(1.0f / dt);
        if (keyed > 0.0f) {
            hkVector4 v, w;
            v.setInterpolate4(body->getLinearVelocity(), linear, keyed);
            w.setInterpolate4(body->getAngularVelocity(), angular, keyed);
            v(3) = 0;
            w(3) = 0;
            body->setLinearVelocity(v);
            // At keyed = 1 the simulated velocities are fully replaced, and since t stays at 1
            // from then on, the parts keep following the incoming pose.
            body->setAngularVelocity(w);
        } else if (i == static_cast<size_t>(agent.rig->role(Role::Pelvis))) {
            // before the keyframes the root is carried along the path, the motors shaping the rest
            const float mass = totalMass(agent);
            hkVector4 force, off;
            off.setSub4(comGoal, comNow);
            // Uses the mass of the whole agent because the other parts hang from this one. An
            // offset of 0.1 accelerates the body by 6, less 12 times this part's velocity, and the
            // last term cancels gravity for the full weight.
            force.setMul4(mass * 60.0f, off);
            force.setAddMul4(force, body->getLinearVelocity(), -mass * 12.0f);
            force.setAddMul4(force, worldGravity(agent), -mass);
            force(3) = 0;
            body->applyVuror(dt, force);
        }
    }
    return {Posture::Hold, paramFloat(b, "strength", 1.0f)};
}

void observeBlend(ContextState&, Agent& agent, RunningBehaviour& b, float)
{
    // a blend of a whole number of frames ends on its last frame, whatever the sum's rounding
    if (b.state.stage == 1 && b.time + 1e-4f >= paramFloat(b, "blendTime", 0.5f)) {
        b.state.stage = 2;
        raiseEvent(agent, "BlendFrameDone", 1.0f);
    }
}

// prepare runs before the physics step and returns the posture the behaviour wants; observe runs
// after it and may be null.
struct PrimitiveOps {
    Posture (*prepare)(ContextState&, Agent&, RunningBehaviour&, float);
    void (*observe)(ContextState&, Agent&, RunningBehaviour&, float);
};

PrimitiveOps opsOf(Primitive p)
{
    switch (p) {
    case Primitive::Relax: return {prepareRelax, nullptr};
    case Primitive::HoldPose: return {prepareHold, nullptr};
    case Primitive::Blend: return {prepareBlend, observeBlend};
    case Primitive::Force: return {prepareForce, nullptr};
    case Primitive::Impulse: return {prepareImpulse, nullptr};
    case Primitive::Electrocute: return {prepareElectrocute, observeElectrocute};
    case Primitive::Writhe: return {prepareWrithe, observeWrithe};
    case Primitive::Balance: return {prepareBalance, nullptr};
    case Primitive::Seek: return {prepareSeek, nullptr};
    case Primitive::LookAt: return {prepareLookAt, nullptr};
    case Primitive::ArmReach: return {prepareReach, observeReach};
    case Primitive::BreakFall: return {prepareBreakFall, nullptr};
    case Primitive::Tumble: return {prepareTumble, nullptr};
    }
    // Reached by a value that has no case above. Both callers test for null, so such a behaviour
    // is skipped.
    return {nullptr, nullptr};
}

} // namespace

void applyDrives(ContextState& state, Agent& agent, float dt)
{
    if (!agent.inserted)
        return;
    // Must come before the prepare calls, in which turnPart marks the parts it turns; marks left
    // from the last step would keep those joints unpowered.
    agent.driven.assign(agent.parts.size(), 0);
    releaseStoppedHolds(agent);
    // Used when no behaviour decides: limp, with the first part's own damping. The agent needs at
    // least one part here.
    Posture decides{Posture::Limp, agent.parts[0].baseAngularDamping};
    for (RunningBehaviour& b : agent.running) {
        const PrimitiveOps ops = opsOf(b.def->primitive);
        if (!ops.prepare)
            continue;
        const Posture p = ops.prepare(state, agent, b, dt);
        // The last behaviour in running order with a posture decides, so Relax followed by
        // HoldPose holds. One that returns None may add its forces without changing the decision.
        if (p.kind != Posture::None)
            decides = p;
    }
    if (decides.kind == Posture::Hold)
        holdJoints(agent, decides.value);
    else
        relax(agent, decides.value);
}

void observeBehaviours(ContextState& state, Agent& agent, float dt)
{
    if (!agent.inserted)
        return;
    float fastest = 0.0f;
    for (const AgentPart& p : agent.parts)
        fastest = std::max(fastest, p.body->getLinearVelocity().length3());
    // A single part moving at 0.3 or more resets the time for the whole agent. Updated ahead of
    // the observe calls, so that atRest already takes this step into account.
    agent.restTime = fastest < 0.3f ? agent.restTime + dt : 0.0f;
    for (RunningBehaviour& b : agent.running)
        if (const PrimitiveOps ops = opsOf(b.def->primitive); ops.observe)
            ops.observe(state, agent, b, dt);
}

void restartBehaviour(RunningBehaviour& b)
{
    // Only these two begin again, and resetting the state also clears the raised event bits; a new
    // blend then takes a fresh start pose. Other behaviours carry on with their time and state.
    if (b.def->primitive == Primitive::Blend || b.def->primitive == Primitive::Impulse) {
        b.time = 0.0f;
        b.state = BehaviourState{};
    }
}

bool rolesPresent(const RigAsset& rig, Primitive primitive)
{
    switch (primitive) {
    // One foot is enough, as is one hand for ArmReach. Primitives not named here are accepted on
    // any rig.
    case Primitive::Balance: return rig.role(Role::LeftFoot) >= 0 || rig.role(Role::RightFoot) >= 0;
    case Primitive::LookAt: return rig.role(Role::Head) >= 0;
    case Primitive::ArmReach: return rig.role(Role::LeftHand) >= 0 || rig.role(Role::RightHand) >= 0;
    default: return true;
    }
}

} // namespace ART::detail
