// Behaviour kit: standing over the feet, staggering and tripping.
//
// The body holds the incoming pose (the standing one) with "stiffness". While
// a foot finds the ground below it, the balance looks at where the centre of
// mass is heading: its point of capture, the centre moved on by its
// horizontal velocity times sqrt(height / g), against the middle of the feet.
//   - Within the feet's reach (0.1) the ground turns the body back through
//     the feet, as flat feet would: a torque on the pelvis of at most the
//     weight times that reach.
//   - Beyond the reach by more than "margin" the body staggers: a corrective
//     impulse through the legs (a step) takes the point of capture back over
//     the feet, changing the centre's speed by at most 1.2, given to every
//     part by its mass so that it does not turn the body; at most
//     "maxSteps" of them, one every 0.15 s.
//   - Twice the margin out the arms join; three times it they windmill.
// "Stagger" events, each once in an episode (from the first correction to
// standing again): 10 the first correction, 8 the arms join, 6 the windmill
// starts, 9 it ends, 4 balanced again (within the reach and slower than
// 0.15 for 0.3 s), 2 the body trips (the pelvis below 70 % of its standing
// height, or the trunk 45° off upright; the body then goes limp), 7 a
// correction is needed and none is left.
#include "Behaviours.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>

namespace ART::detail {

namespace {

constexpr float kReach = 0.1f;
constexpr float kStepEvery = 0.15f;
constexpr float kStepSpeed = 1.2f;  // the most a step changes the centre's speed

enum StaggerBit { kFirstStep, kArmsJoin, kWindmillStarts, kWindmillEnds, kBalanced, kTrips, kStepsSpent };
enum Stage { kMeasure = 0, kStanding = 1, kFallen = 2 };

// The ground below the feet: the middle of the supported feet; false with none.
bool support(const Agent& agent, hkVector4& middle)
{
    const hkVector4 up = upAxis(agent);
    hkVector4 sum(0, 0, 0);
    int found = 0;
    for (Role role : {Role::LeftFoot, Role::RightFoot}) {
        const int foot = agent.rig->role(role);
        if (foot < 0)
            continue;
        const hkVector4 from = partCentre(agent, foot);
        hkVector4 down;
        down.setNeg4(up);
        const float d = clearance(agent, from, down, 0.4f);
        if (d < 0.0f)
            continue;
        hkVector4 hit;
        hit.setAddMul4(from, down, d);
        sum.add4(hit);
        ++found;
    }
    if (!found)
        return false;
    sum.mul4(1.0f / static_cast<float>(found));
    sum(3) = 0;
    middle = sum;
    return true;
}

hkVector4 horizontal(const hkVector4& v, const hkVector4& up)
{
    hkVector4 out;
    out.setAddMul4(v, up, -v.dot3(up));
    out(3) = 0;
    return out;
}

void staggerEvent(Agent& agent, RunningBehaviour& b, StaggerBit bit)
{
    static const float kValues[] = {10, 8, 6, 9, 4, 2, 7};
    raiseOnce(agent, b, bit, "Stagger", kValues[bit]);
}

bool inEpisode(const RunningBehaviour& b) { return (b.state.raised & (1u << kFirstStep)) != 0; }

// The trunk's long axis: pelvis to head (or spine) in the world.
hkVector4 trunkAxis(const Agent& agent)
{
    const int top = agent.rig->role(Role::Head) >= 0 ? agent.rig->role(Role::Head) : agent.rig->role(Role::Spine);
    hkVector4 axis;
    axis.setSub4(partCentre(agent, top), partCentre(agent, agent.rig->role(Role::Pelvis)));
    axis(3) = 0;
    if (axis.normalize3() != HK_SUCCESS)
        axis = upAxis(agent);
    return axis;
}

void windmill(Agent& agent, const hkVector4& lean, const hkVector4& up, float phase, float dt)
{
    // the arms circle about the axis the body falls about, the way that pushes back against the fall
    hkVector4 axis;
    axis.setCross(up, lean);
    axis(3) = 0;
    if (axis.normalize3() != HK_SUCCESS)
        return;
    for (Role hand : {Role::LeftHand, Role::RightHand}) {
        int arm = agent.rig->role(hand);
        if (arm < 0)
            continue;
        // turn the arm at the shoulder: the hand's ancestor just below the spine
        const int spine = agent.rig->role(Role::Spine);
        while (agent.rig->parts[static_cast<size_t>(arm)].parent >= 0 && agent.rig->parts[static_cast<size_t>(arm)].parent != spine)
            arm = agent.rig->parts[static_cast<size_t>(arm)].parent;
        if (agent.rig->parts[static_cast<size_t>(arm)].parent < 0)
            continue;
        hkVector4 torque;
        torque.setMul4(-(0.6f + 0.4f * std::sin(phase)) * agent.rig->parts[static_cast<size_t>(arm)].strength * 0.3f, axis);
        torque(3) = 0;
        twistJoint(agent, arm, torque, dt);
    }
}

} // namespace

Posture prepareBalance(ContextState&, Agent& agent, RunningBehaviour& b, float dt)
{
    const float stiffness = paramFloat(b, "stiffness", 1.0f);
    if (b.state.stage == kFallen)
        return {Posture::Limp, 0.05f};
    hkVector4 middle;
    if (dt <= 0.0f || !support(agent, middle))
        return {Posture::Hold, stiffness};
    const hkVector4 up = upAxis(agent);
    hkVector4 velocity;
    const hkVector4 centre = centreOfMass(agent, &velocity);
    hkVector4 rise;
    rise.setSub4(partCentre(agent, agent.rig->role(Role::Pelvis)), middle);
    const float pelvisHeight = rise.dot3(up);
    if (b.state.stage == kMeasure) {
        b.state.memo[0] = pelvisHeight;
        b.state.stage = kStanding;
    }
    // tripped: the body is going down
    if (pelvisHeight < 0.7f * b.state.memo[0] || trunkAxis(agent).dot3(up) < 0.7071f) {
        staggerEvent(agent, b, kTrips);
        b.state.stage = kFallen;
        return {Posture::Limp, 0.05f};
    }
    hkVector4 offset;
    offset.setSub4(centre, middle);
    const float height = std::max(offset.dot3(up), 0.1f);
    const float g = std::max(worldGravity(agent).length3(), 0.1f);
    hkVector4 capture = horizontal(offset, up);
    const hkVector4 along = horizontal(velocity, up);
    capture.setAddMul4(capture, along, std::sqrt(height / g));
    const float out = capture.length3();
    const float margin = std::max(paramFloat(b, "margin", 0.06f), 0.0f);
    const float mass = totalMass(agent);

    // the ground's turn through the feet, bounded by what flat feet could give
    hkVector4 torque;
    torque.setCross(capture, up);
    torque.mul4(3.0f * mass * g * stiffness);
    const float limit = mass * g * kReach * stiffness;
    if (const float t = torque.length3(); t > limit)
        torque.mul4(limit / t);
    hkpRigidBody* pelvis = agent.parts[static_cast<size_t>(agent.rig->role(Role::Pelvis))].body;
    torque.setAddMul4(torque, horizontal(pelvis->getAngularVelocity(), up), -0.1f * mass * stiffness);
    torque(3) = 0;
    pelvis->applyTorque(dt, torque);

    b.state.timer += dt;
    const bool needsStep = out > kReach + margin;
    if (needsStep && b.state.count >= paramInt(b, "maxSteps", 4))
        staggerEvent(agent, b, kStepsSpent);
    else if (needsStep && b.state.timer >= kStepEvery) {
        // a step: the ground's push through the stepping leg brings the point of capture back over
        // the feet, given to every part by its mass so that it slows the centre without turning the body
        hkVector4 change;
        change.setMul4(-1.0f / std::sqrt(height / g), capture);
        if (const float c = change.length3(); c > kStepSpeed)
            change.mul4(kStepSpeed / c);
        for (AgentPart& part : agent.parts) {
            hkVector4 impulse;
            impulse.setMul4(part.body->getMass(), change);
            impulse(3) = 0;
            part.body->applyLinearImpulse(impulse);
        }
        ++b.state.count;
        b.state.timer = 0.0f;
        staggerEvent(agent, b, kFirstStep);
    }
    if (inEpisode(b)) {
        if (out > kReach + 2.0f * margin)
            staggerEvent(agent, b, kArmsJoin);
        const bool windmilling = b.state.memo[1] != 0.0f;
        if (!windmilling && out > kReach + 3.0f * margin) {
            staggerEvent(agent, b, kWindmillStarts);
            b.state.memo[1] = 1.0f;
        } else if (windmilling && out < kReach + 2.0f * margin) {
            staggerEvent(agent, b, kWindmillEnds);
            b.state.memo[1] = 0.0f;
        }
        if (b.state.memo[1] != 0.0f) {
            b.state.phase += dt * 12.0f;
            windmill(agent, capture, up, b.state.phase, dt);
        }
        // balanced again: the episode ends, and the next push starts another
        b.state.memo[2] = out < kReach && along.length3() < 0.15f ? b.state.memo[2] + dt : 0.0f;
        if (b.state.memo[2] >= 0.3f) {
            staggerEvent(agent, b, kBalanced);
            b.state.raised = 0;
            b.state.count = 0;
            b.state.memo[1] = 0.0f;
            b.state.memo[2] = 0.0f;
        }
    }
    return {Posture::Hold, stiffness};
}

} // namespace ART::detail
