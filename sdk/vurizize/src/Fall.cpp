// Behaviour kit: falling and rolling.
//
//   breakfall  while nothing is below the hips within 1.2, the body falls:
//              "Break Fall" 1 and the arms out to the sides; when a ray along
//              the velocity finds the ground less than 0.5 s ahead, 2 and
//              the arms forward, along the fall; once it lands, 3 + the
//              landing speed / 100 (kept below 4). A body falling head first
//              (its head below its hips) takes its arms to the head instead,
//              and "Protect Head" 3 comes once it rests after landing.
//   tumble     the hands and feet pulled in to the hips; "Tumble" 1 when the
//              hips have turned faster than 2 rad/s for 0.2 s, 2 once the
//              roll has stopped (the body at rest).
// The arms are pulled by the shoulders, as in the reach, with "strength".
#include "Behaviours.h"

#include "hkpWorld.h"

#include <algorithm>
#include <cmath>

namespace ART::detail {

namespace {

enum FallStage { kWatching = 0, kFalling = 1, kLanded = 2 };
enum FallBit { kFallStarts, kImpactNear, kLands, kHeadRests };
enum TumbleBit { kRolls, kRollStops };

// Pulls the hand (or foot) part towards a point, the limb's root taking the pull back.
void pullLimb(Agent& agent, int end, const hkVector4& point, float strength, float dt)
{
    if (end < 0)
        return;
    const int pelvis = agent.rig->role(Role::Pelvis), spine = agent.rig->role(Role::Spine);
    float mass = 0.0f;
    int root = end;
    for (int p = end; p >= 0 && p != spine && p != pelvis; p = agent.rig->parts[static_cast<size_t>(p)].parent) {
        mass += agent.parts[static_cast<size_t>(p)].body->getMass();
        agent.driven[static_cast<size_t>(p)] = 1;
        root = p;
    }
    const float rate = 8.0f * std::sqrt(std::max(strength, 0.0f));
    hkpRigidBody* body = agent.parts[static_cast<size_t>(end)].body;
    hkVector4 offset, force;
    offset.setSub4(point, partCentre(agent, end));
    force.setMul4(mass * rate * rate, offset);
    force.setAddMul4(force, body->getLinearVelocity(), -2.0f * mass * rate);
    force(3) = 0;
    body->applyVuror(dt, force);
    if (const int back = agent.rig->parts[static_cast<size_t>(root)].parent; back >= 0) {
        force.setNeg4(force);
        agent.parts[static_cast<size_t>(back)].body->applyVuror(dt, force);
    }
}

// Both arms to points: out to the sides, along a direction, or to the head.
enum class Arms { Out, Along, Head };
void placeArms(Agent& agent, Arms how, const hkVector4& along, float strength, float dt)
{
    const int left = agent.rig->role(Role::LeftHand), right = agent.rig->role(Role::RightHand);
    if (left < 0 && right < 0)
        return;
    const int spine = agent.rig->role(Role::Spine);
    const hkVector4 chest = partCentre(agent, spine);
    hkVector4 side(0, 0, 0);
    if (left >= 0 && right >= 0) {
        side.setSub4(agent.rig->parts[static_cast<size_t>(left)].rest.getTranslation(), agent.rig->parts[static_cast<size_t>(right)].rest.getTranslation());
        // the rig's side axis carried by the spine's turn from its own pose
        hkRotation inverse, turn;
        inverse.setTranspose(agent.rig->parts[static_cast<size_t>(spine)].rest.getRotation());
        turn.setMul(agent.parts[static_cast<size_t>(spine)].body->getTransform().getRotation(), inverse);
        hkVector4 s;
        turn.multiplyVector(side, s);
        side = s;
        side(3) = 0;
        side.normalize3();
    }
    const int head = agent.rig->role(Role::Head);
    for (int k = 0; k < 2; ++k) {
        const int hand = k == 0 ? left : right;
        if (hand < 0)
            continue;
        const float sign = k == 0 ? 1.0f : -1.0f;
        hkVector4 point;
        switch (how) {
        case Arms::Out: point.setAddMul4(chest, side, 0.6f * sign); break;
        case Arms::Along:
            point.setAddMul4(chest, along, 0.5f);
            point.setAddMul4(point, side, 0.2f * sign);
            break;
        case Arms::Head:
            point = head >= 0 ? partCentre(agent, head) : chest;
            point.setAddMul4(point, side, 0.2f * sign);
            break;
        }
        point(3) = 0;
        pullLimb(agent, hand, point, strength, dt);
    }
}

bool headFirst(const Agent& agent, const hkVector4& up)
{
    const int head = agent.rig->role(Role::Head);
    return head >= 0 && partCentre(agent, head).dot3(up) < partCentre(agent, agent.rig->role(Role::Pelvis)).dot3(up);
}

} // namespace

Posture prepareBreakFall(ContextState&, Agent& agent, RunningBehaviour& b, float dt)
{
    const float strength = paramFloat(b, "strength", 1.0f);
    if (dt <= 0.0f)
        return {Posture::Limp, 0.3f};
    const hkVector4 up = upAxis(agent);
    hkVector4 down;
    down.setNeg4(up);
    hkVector4 velocity;
    const hkVector4 centre = centreOfMass(agent, &velocity);
    const hkVector4 hips = partCentre(agent, agent.rig->role(Role::Pelvis));
    const float speed = velocity.length3();
    const bool supported = clearance(agent, hips, down, 1.2f) >= 0.0f;
    if (b.state.stage == kWatching && !supported) {
        b.state.stage = kFalling;
        b.state.memo[1] = headFirst(agent, up) ? 1.0f : 0.0f;
        raiseOnce(agent, b, kFallStarts, "Break Fall", 1.0f);
    }
    if (b.state.stage == kFalling) {
        // the ground ahead along the velocity, in seconds
        float ahead = -1.0f;
        if (speed > 0.1f) {
            hkVector4 direction = velocity;
            direction.mul4(1.0f / speed);
            const float d = clearance(agent, centre, direction, speed * 2.0f + 1.5f);
            ahead = d >= 0.0f ? d / speed : -1.0f;
        }
        if (ahead >= 0.0f && ahead < 0.5f)
            raiseOnce(agent, b, kImpactNear, "Break Fall", 2.0f);
        // landing: the fall's speed gone at once, or the hips on the ground
        const bool landed = b.state.memo[0] > 1.0f && (speed < 0.5f * b.state.memo[0] || clearance(agent, hips, down, 0.3f) >= 0.0f);
        if (landed) {
            b.state.stage = kLanded;
            raiseOnce(agent, b, kLands, "Break Fall", std::min(3.0f + b.state.memo[0] / 100.0f, 3.999f));
        } else
            b.state.memo[0] = speed;
    }
    const bool protectHead = b.state.memo[1] != 0.0f;
    if (b.state.stage == kLanded && protectHead && atRest(agent))
        raiseOnce(agent, b, kHeadRests, "Protect Head", 3.0f);
    if (b.state.stage == kFalling || (b.state.stage == kLanded && protectHead && !(b.state.raised & (1u << kHeadRests)))) {
        if (protectHead)
            placeArms(agent, Arms::Head, velocity, strength, dt);
        else if (b.state.raised & (1u << kImpactNear)) {
            hkVector4 along = velocity;
            along(3) = 0;
            if (along.normalize3() != HK_SUCCESS)
                along = down;
            placeArms(agent, Arms::Along, along, strength, dt);
        } else
            placeArms(agent, Arms::Out, velocity, strength, dt);
    }
    return {Posture::Limp, 0.3f};
}

Posture prepareTumble(ContextState&, Agent& agent, RunningBehaviour& b, float dt)
{
    const float strength = paramFloat(b, "strength", 1.0f);
    if (dt <= 0.0f)
        return {Posture::Limp, 0.3f};
    const hkVector4 hips = partCentre(agent, agent.rig->role(Role::Pelvis));
    for (Role end : {Role::LeftHand, Role::RightHand, Role::LeftFoot, Role::RightFoot})
        pullLimb(agent, agent.rig->role(end), hips, 0.3f * strength, dt);
    const float spin = agent.parts[static_cast<size_t>(agent.rig->role(Role::Pelvis))].body->getAngularVelocity().length3();
    b.state.timer = spin > 2.0f ? b.state.timer + dt : 0.0f;
    if (b.state.timer >= 0.2f)
        raiseOnce(agent, b, kRolls, "Tumble", 1.0f);
    if ((b.state.raised & (1u << kRolls)) && atRest(agent))
        raiseOnce(agent, b, kRollStops, "Tumble", 2.0f);
    return {Posture::Limp, 0.3f};
}

} // namespace ART::detail
