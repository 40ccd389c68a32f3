// Behaviour kit: the primitives that push and shake the body from outside
// or through its joints: a force on a part, a one-off impulse, electrocution
// (random kicks at every joint) and writhing (sine torques on spine and limbs).
#include "Behaviours.h"

#include <algorithm>
#include <cmath>

namespace ART::detail {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kRestEvent = 0;  // the bit of the "… with 3" event

int partOf(const Agent& agent, const RunningBehaviour& b)
{
    const int32_t part = paramInt(b, "partIndex", 0);
    return part >= 0 && static_cast<size_t>(part) < agent.parts.size() ? part : -1;
}

float strongestJoint(const Agent& agent)
{
    float most = 0.0f;
    for (const RigPart& def : agent.rig->parts)
        if (def.parent >= 0)
            most = std::max(most, def.strength);
    return most;
}

// The joint's frame in the world: twist, plane and their cross as columns.
hkRotation jointFrame(const Agent& agent, int part)
{
    const AgentPart& p = agent.parts[static_cast<size_t>(part)];
    const int parent = agent.rig->parts[static_cast<size_t>(part)].parent;
    hkRotation frame;
    frame.setMul(agent.parts[static_cast<size_t>(parent)].body->getTransform().getRotation(), p.frameInParent);
    return frame;
}

} // namespace

Posture prepareForce(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    const int part = partOf(agent, b);
    if (part < 0 || dt <= 0.0f)
        return {};
    // a timed force gives exactly force × gain × duration newton seconds,
    // however the frames fall
    const float duration = paramFloat(b, "duration", 0.0f);
    const float span = duration > 0.0f ? std::clamp(duration - b.time, 0.0f, dt) : dt;
    hkVector4 force = vectorOrDynamic(state, b, "force", "dynamicForce");
    force.mul4(paramFloat(b, "gain", 1.0f));
    force(3) = 0;
    if (span > 0.0f)
        agent.parts[static_cast<size_t>(part)].body->applyVuror(span, force);
    return {};
}

Posture prepareImpulse(ContextState&, Agent& agent, RunningBehaviour& b, float dt)
{
    const int part = partOf(agent, b);
    if (part >= 0 && b.state.stage == 0 && dt > 0.0f) {
        hkVector4 impulse = paramVector(b, "impulse");
        impulse.mul4(paramFloat(b, "gain", 1.0f));
        impulse(3) = 0;
        if (paramBool(b, "velocityChange", false)) {
            // the vector is a velocity the whole body takes: every part is
            // pushed by its own mass times it
            for (size_t i = 0; i < agent.parts.size(); ++i) {
                hkVector4 push;
                push.setMul4(agent.parts[i].body->getMass(), impulse);
                push(3) = 0;
                agent.parts[i].body->applyLinearImpulse(push);
            }
        } else {
            agent.parts[static_cast<size_t>(part)].body->applyPointImpulse(impulse, partCentre(agent, part));
        }
        b.state.stage = 1;
    }
    const float stiffness = paramFloat(b, "stiffness", 0.0f);
    if (stiffness > 0.0f)
        return {Posture::Hold, stiffness};
    return {Posture::Limp, 0.05f};
}

// Kicks while the strength is above 0 and the rate too; the phase counts
// towards the next kick. Stage 1 once the body rested after the kicks stopped.
Posture prepareElectrocute(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    const float strength = floatOrDynamic(state, b, "strength", "dynamicStrength", 30.0f);
    const float rate = paramFloat(b, "rate", 12.0f);
    b.state.memo[0] = strength > 0.0f && rate > 0.0f ? 1.0f : 0.0f;  // shocking
    if (b.state.memo[0] == 0.0f || dt <= 0.0f)
        return {Posture::Limp, 0.2f};
    b.state.phase += dt * rate;
    if (b.state.phase < 1.0f)
        return {Posture::Limp, 0.2f};
    b.state.phase -= std::floor(b.state.phase);
    const float most = std::max(strongestJoint(agent), 1.0f);
    // a kick lasts a twentieth of a second, as one impulse
    for (size_t i = 0; i < agent.parts.size(); ++i) {
        const RigPart& def = agent.rig->parts[i];
        if (def.parent < 0)
            continue;
        hkVector4 direction(2.0f * drawRandom(state) - 1.0f, 2.0f * drawRandom(state) - 1.0f, 2.0f * drawRandom(state) - 1.0f);
        hkVector4 torque;
        torque.setMul4(strength * def.strength / most, direction);
        torque(3) = 0;
        twistJoint(agent, static_cast<int>(i), torque, 0.05f);
    }
    b.state.timer = 0.0f;
    return {Posture::Limp, 0.2f};
}

void observeElectrocute(ContextState&, Agent& agent, RunningBehaviour& b, float)
{
    if (b.state.memo[0] == 0.0f && atRest(agent))
        raiseOnce(agent, b, kRestEvent, "Standing Electrocute", 3.0f);
    else if (b.state.memo[0] != 0.0f)
        b.state.raised &= ~(1u << kRestEvent);  // shocking again: another rest comes later
}

// Every jointed part bends about its joint's plane axis and turns a little
// about the cross axis, each on its own phase, the torque in proportion to
// the joint's strength.
Posture prepareWrithe(ContextState& state, Agent& agent, RunningBehaviour& b, float dt)
{
    const float amplitude = floatOrDynamic(state, b, "amplitude", "dynamicAmplitude", 20.0f);
    b.state.memo[0] = amplitude;
    if (amplitude == 0.0f || dt <= 0.0f)
        return {Posture::Limp, 0.2f};
    const float frequency = paramFloat(b, "frequency", 1.5f);
    b.state.phase += dt * frequency;
    const float most = std::max(strongestJoint(agent), 1.0f);
    for (size_t i = 0; i < agent.parts.size(); ++i) {
        const RigPart& def = agent.rig->parts[i];
        if (def.parent < 0)
            continue;
        const float offset = 1.3f * static_cast<float>(i);
        const float bend = std::sin(kTwoPi * b.state.phase + offset);
        const float turn = 0.4f * std::sin(kTwoPi * 0.7f * b.state.phase + 2.0f * offset);
        const hkRotation frame = jointFrame(agent, static_cast<int>(i));
        hkVector4 torque;
        torque.setMul4(bend, frame.getColumn(1));
        torque.setAddMul4(torque, frame.getColumn(2), turn);
        torque.mul4(amplitude * def.strength / most);
        torque(3) = 0;
        twistJoint(agent, static_cast<int>(i), torque, dt);
    }
    return {Posture::Limp, 0.2f};
}

void observeWrithe(ContextState&, Agent& agent, RunningBehaviour& b, float)
{
    if (b.state.memo[0] == 0.0f && atRest(agent))
        raiseOnce(agent, b, kRestEvent, "Writhe", 3.0f);
    else if (b.state.memo[0] != 0.0f)
        b.state.raised &= ~(1u << kRestEvent);
}

} // namespace ART::detail
