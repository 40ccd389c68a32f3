// Behaviour kit: the behaviours of the rigs and how they drive an agent's
// joints for the coming physics step. The behaviour started last among the
// running ones decides; with none the body is limp.
//   relax:     motors off; "damping" (float) is every part's angular damping.
//   hold pose: each joint's motors turn the child, relative to its parent,
//              towards the incoming pose (slot 0 of the component
//              transforms, else the rig's own pose), with at most the part's
//              strength × "strength" (float, 1 unless given); an int
//              "dynamicStrength" holding a registered handle reads the
//              strength from that object at each pre-step instead.
// Any behaviour may be timed by a float "duration" above 0, and may name a
// part it needs by the string "part".
#include "KitState.h"

#include <cmath>
#include <cstring>

namespace ART::detail {

const RigParam* findValue(const RunningBehaviour& b, const char* name)
{
    for (const RigParam& p : b.values)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

namespace {

float floatValue(const RunningBehaviour& b, const char* name, float fallback)
{
    const RigParam* p = findValue(b, name);
    return p && p->type == kParamFloat ? p->f : fallback;
}

// The object a handle names, as a number; false for an unknown handle or a body.
bool readDynamic(const ContextState& state, int32_t handle, float& out)
{
    for (const DynamicObject& d : state.dynamics) {
        if (d.handle != static_cast<uint32_t>(handle))
            continue;
        switch (d.kind) {
        case DynamicKind::Float: out = *static_cast<const float*>(d.pointer); return std::isfinite(out);
        case DynamicKind::Int: out = static_cast<float>(*static_cast<const int32_t*>(d.pointer)); return true;
        case DynamicKind::Bool: out = *static_cast<const bool*>(d.pointer) ? 1.0f : 0.0f; return true;
        case DynamicKind::Vector:
        case DynamicKind::Body: return false;
        }
    }
    return false;
}

void setMotors(AgentPart& part, bool on)
{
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

void holdPose(const ContextState& state, Agent& agent, const RunningBehaviour& b)
{
    float strength = floatValue(b, "strength", 1.0f);
    if (const RigParam* handle = findValue(b, "dynamicStrength"); handle && handle->type == kParamInt) {
        float dynamic = 0.0f;
        if (readDynamic(state, handle->i, dynamic))
            strength = dynamic;
    }
    if (!(strength >= 0.0f))
        strength = 0.0f;
    agent.holdStrength = strength;
    const size_t n = agent.parts.size();
    const bool incoming = agent.slots[0].size() == n;
    for (size_t i = 0; i < n; ++i) {
        AgentPart& part = agent.parts[i];
        if (part.body->getAngularDamping() != part.baseAngularDamping)
            part.body->setAngularDamping(part.baseAngularDamping);
        const RigPart& def = agent.rig->parts[i];
        if (!part.joint)
            continue;
        const size_t parent = static_cast<size_t>(def.parent);
        const hkRotation ra = incoming ? fromMatrix(agent.slots[0][parent]).getRotation() : agent.rig->parts[parent].rest.getRotation();
        const hkRotation rb = incoming ? fromMatrix(agent.slots[0][i]).getRotation() : def.rest.getRotation();
        hkRotation fa, fb;
        fa.setMul(ra, part.frameInParent);
        fb.setMul(rb, part.frameInChild);
        const float torque = def.strength * strength;
        for (hkpPositionConstraintMotor* motor : part.motors)
            if (motor)
                motor->setForceLimits(-torque, torque);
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

} // namespace

void applyDrives(ContextState& state, Agent& agent)
{
    if (!agent.inserted)
        return;
    const RunningBehaviour* decides = agent.running.empty() ? nullptr : &agent.running.back();
    if (decides && decides->def->primitive == Primitive::HoldPose)
        holdPose(state, agent, *decides);
    else
        relax(agent, decides ? floatValue(*decides, "damping", 0.05f) : agent.parts[0].baseAngularDamping);
}

} // namespace ART::detail
