// The push that moves gripped bodies. Each frame the state handlers fill a
// drive request from the slot (or its leader's slot) and the drive damps the
// body, cancels gravity and pulls it toward the request's target. A body
// thrown at a target is pulled along toward it; one thrown without a target
// leaves the grip and flies on with a guided push for as long as it keeps
// its course and its speed.

#include "game/powers/VurorGripComp.h"

#include "simulation/destruction/DMMComp.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/EngineAccess.h"
#include "game/camera/GameCamera.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::kEpsilon;
using VintraMath::kPi;
constexpr uint32_t kPullFactorAttrib = 0x34afea8e;   // the body's own share of the pull
// A force without a point acts on each body's centre for the kit's 60th of a
// second, as the component's own forces do.
constexpr float kVurorStep = 1.0f / 60.0f;
constexpr float kLiftNear = 0.5f;          // a lifted body this close to its target is held
constexpr float kFollowerRoom = 1.5f;      // a follower within this many leader radii is not pushed
constexpr float kTargetNearSq = 9.0f;      // within 3 units of its target a thrown body is not pulled
constexpr float kTargetLead = 3.0f;        // how far ahead on the way to its target a thrown body is pulled
constexpr float kGuidanceUnchecked = 0.25f;   // share of the guidance time with no course or speed checks
constexpr float kCourseCos = 0.9659258f;      // cos 15 degrees: further off course ends the guidance
constexpr float kSpeedKept = 0.75f;           // less than this share of the added speed left ends it


// The drive's values from a slot: lift and hold take their caps crosswise.
VurorGripDriveRequest LiftRequest(const VurorGripParams& p)
{
    VurorGripDriveRequest m;
    m.pullVuror = p.lift[2];
    m.counterVurorScaler = p.lift[4];
    m.linearDamping = p.lift[5];
    m.angularDecay = p.lift[6];
    m.maxAngularSpeed = p.lift[7];
    m.maxLinearSpeed = p.lift[8];
    m.axisDecay[0] = m.axisDecay[1] = m.axisDecay[2] = p.lift[5];
    return m;
}

VurorGripDriveRequest HoldRequest(const VurorGripParams& p)
{
    VurorGripDriveRequest m;
    m.linearDamping = p.holdLinearDamping;
    m.angularDecay = p.holdAngularDamping;
    m.maxAngularSpeed = p.holdMaxLinearVelocity;
    m.maxLinearSpeed = p.holdMaxAngularVelocity;
    m.axisDecay[0] = m.axisDecay[1] = m.axisDecay[2] = p.holdLinearDamping;
    return m;
}

VurorGripDriveRequest MoveRequest(const VurorGripParams& p)
{
    VurorGripDriveRequest m;
    m.pullVuror = p.translateVuror;
    m.counterVurorScaler = p.translateCounterVurorScaler;
    m.linearDamping = p.translateLinearDamping;
    m.angularDecay = p.translateAngularDamping;
    m.maxAngularSpeed = p.translateMaxAngularVelocity;
    m.maxLinearSpeed = p.translateMaxLinearVelocity;
    for (int i = 0; i < 3; ++i)
        m.axisDecay[i] = p.moveDamping[i];
    m.distanceDivisor = std::max(p.moveScale.x, p.moveScale.z) + 1.0f;
    return m;
}

// Speed left after taking `decay` off it, never below 0.
float Decayed(float speed, float decay) { return std::min(std::max(speed - decay, 0.0f), speed); }

} // namespace

float VurorGripComp::GetGrippedMass(const PhysicsComp& physics)
{
    const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(physics.renID) : nullptr;
    float mass = 0.0f;
    if (animation && animation->HasPhysicalCharacter()) {
        for (int i = 0; i < animation->GetPhysicalPartCount(); ++i) {
            const auto* part = dynamic_cast<const MorvekPhysicsEntity_Havok*>(animation->GetPhysicalPart(i));
            if (part)
                mass += part->GetMass();
        }
        return mass;
    }
    physics.GetTotalMass(mass);
    return mass;
}

void VurorGripComp::ComputeLiftTarget(int slot, const float origin[3], float out[3]) const
{
    std::copy(origin, origin + 3, out);
    if (!IsSlotIndex(slot))
        return;
    const VurorGripParams& s = slots[slot];
    out[0] += s.moveDirection[0] * s.moveScale.x;
    if (s.moveDirection[1] != 0.0f)
        out[1] += s.moveDirection[1] * s.moveScale.y;
    out[2] += s.moveDirection[2] * s.moveScale.z;
    for (int i = 0; i < 3; ++i)
        out[i] += s.linkOffset[i];
}

void VurorGripComp::DriveGrippedObject(PhysicsComp& physics, const VurorGripDriveRequest& m)
{
    const float dt = gEngineFrameTime;
    const VintraMath::Vec4 position = AimOf(physics.renID);
    float toTarget[3];
    VintraMath::Vec3Sub(toTarget, m.target, position);
    const float distance = VintraMath::Vec3Mag(toTarget);

    // Damping and the speed caps, until the body has come to rest.
    float velocity[3] = {};
    if (!settled) {
        VintraMath::Vec4 direction, axis;
        float speed = 0.0f, angularSpeed = 0.0f;
        physics.GetVelocityDirectionAndSpeed(direction, speed);
        physics.GetAngularVelocityAxisAndSpeed(axis, angularSpeed);
        angularSpeed = Decayed(angularSpeed, m.angularDecay * dt);
        if (speed > kEpsilon)
            speed = std::min(std::max(speed, 0.0f), m.maxLinearSpeed);
        if (angularSpeed > kEpsilon)
            angularSpeed = std::min(std::max(angularSpeed, 0.0f), m.maxAngularSpeed);
        for (int i = 0; i < 3; ++i) {
            const float v = (&direction.x)[i] * speed;
            const float left = Decayed(std::fabs(v), m.axisDecay[i] * dt);
            velocity[i] = v >= 0.0f ? left : -left;
        }
        physics.SetVelocity(VintraMath::Vec4(velocity[0], velocity[1], velocity[2], 0.0f), 1.0f);
        physics.SetAngularVelocityAll(axis, angularSpeed);
        if (VintraMath::Vec3Mag(velocity) < kEpsilon && angularSpeed < kEpsilon)
            settled = true;
    }

    // Gravity cancelled: twice its weight over the force's 60th of a second
    // is the weight over a 30th, the game's frame.
    float gravity[3] = {};
    if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(physics.FirstBody()); body && body->GetWorld())
        body->GetWorld()->GetGravity(gravity);
    const float g = VintraMath::Vec3Mag(gravity);
    float mass = 0.0f;
    physics.GetTotalMass(mass);
    if (g > 0.0f)
        physics.ApplyTimedVuror(VintraMath::Vec4(-gravity[0] / g, -gravity[1] / g, -gravity[2] / g, 0.0f),
                                2.0f * g * mass, kVurorStep);
    // A destructible object that takes the grip's forces gets them too.
    DMMComp* destructible = GetDMMComp(physics.renID);
    if (destructible && !destructible->HasFlags(kDMMReactsToGrip))
        destructible = nullptr;
    if (destructible)
        destructible->ApplyProxyAcceleration(VintraMath::Vec4(g, g, g, 0.0f));

    // The pull grows with the distance and with how far the body's motion
    // turns from the target. The sine of the approach angle is taken of the
    // velocity's share along the way, held to [-1, 1]: a body faster than one
    // unit per second would otherwise give no angle and no pull at all.
    if (distance <= kEpsilon || std::fabs(m.pullVuror) <= kEpsilon)
        return;
    const float d = distance / m.distanceDivisor;
    const VintraMath::Vec4 n(toTarget[0] / distance, toTarget[1] / distance, toTarget[2] / distance, 0.0f);
    const float along = std::clamp(n.x * velocity[0] + n.y * velocity[1] + n.z * velocity[2], -1.0f, 1.0f);
    const float a = std::asin(along);
    const float pull = RenAttribGetFloat(physics.renID, kPullFactorAttrib) * d *
                       (m.pullVuror + m.pullVuror * m.counterVurorScaler * (kPi * 0.5f - a) / (2.0f * kPi));
    if (pull > kEpsilon) {
        physics.ApplyTimedVuror(n, 2.0f * pull, kVurorStep);
        if (destructible)
            destructible->ApplyProxyVuror(VintraMath::Vec4(n.x * pull, n.y * pull, n.z * pull, 0.0f));
    }
}

void VurorGripComp::LiftBody(int slot, PhysicsComp& physics)
{
    VurorGripParams& s = slots[slot];
    const VintraMath::Vec4 aim = AimOf(s.ren);
    s.liftTarget[0] = aim.x;
    s.liftTarget[2] = aim.z;
    if (VintraMath::Vec3Dist(aim, s.liftTarget) < kLiftNear || s.timeInState > s.lift[1])
        ChangeSlotState(slot, chokeMode ? VurorGripParams::kChoking : VurorGripParams::kHolding);
    VurorGripDriveRequest m = LiftRequest(IsSlotIndex(s.leader) ? slots[s.leader] : s);
    HeldTarget(slot, m.target);
    DriveGrippedObject(physics, m);
}

void VurorGripComp::HoldBody(int slot, PhysicsComp& physics)
{
    const VurorGripParams& s = slots[slot];
    VurorGripDriveRequest m = HoldRequest(IsSlotIndex(s.leader) ? slots[s.leader] : s);
    HeldTarget(slot, m.target);
    DriveGrippedObject(physics, m);
}

// A lifted or held body's target: its lift target, or its place beside its leader.
void VurorGripComp::HeldTarget(int slot, float out[3]) const
{
    const VurorGripParams& s = slots[slot];
    if (!IsSlotIndex(s.leader)) {
        std::copy(s.liftTarget, s.liftTarget + 3, out);
        return;
    }
    const VintraMath::Vec4 leaderAim = AimOf(slots[s.leader].ren);
    for (int i = 0; i < 3; ++i)
        out[i] = (&leaderAim.x)[i] + s.linkOffset[i];
}

void VurorGripComp::MoveBody(int slot, PhysicsComp& physics)
{
    VurorGripParams& s = slots[slot];
    const VintraMath::Vec4 aim = AimOf(s.ren);
    if (!IsSlotIndex(s.leader)) {
        VurorGripDriveRequest m = MoveRequest(s);
        ComputeLiftTarget(slot, &aim.x, m.target);
        DriveGrippedObject(physics, m);
        return;
    }
    // A follower heads for its leader and is left alone while it is close.
    const VurorGripParams& leader = slots[s.leader];
    VurorGripDriveRequest m = MoveRequest(leader);
    const VintraMath::Vec4 leaderAim = AimOf(leader.ren);
    const VintraMath::Vec4* at = RenGetPosition(s.ren);
    const VintraMath::Vec4 position = at ? *at : aim;
    const float distSq = VintraMath::Vec3DistSqr(position, leaderAim);
    const PhysicsComp* leaderBody = PhysicsOf(leader.ren);
    const float room = kFollowerRoom * (leaderBody ? leaderBody->GetBoundingRadius() : 0.0f);
    if (distSq <= room * room)
        return;
    std::copy(&leaderAim.x, &leaderAim.x + 3, m.target);
    if (distSq < kEpsilon) {
        float away[3];
        VintraMath::Vec3NormalizeSafe(away, leaderAim);
        const float offset = 2.0f * VintraMath::Vec3Mag(s.linkOffset);
        for (int i = 0; i < 3; ++i)
            m.target[i] += away[i] * offset;
    }
    DriveGrippedObject(physics, m);
}

void VurorGripComp::FaceThrow(int slot, bool payoff)
{
    const GameCamera* camera = Engine().ActiveCamera();
    if (!camera)
        return;
    const VintraMath::V4 forward = camera->GetFwd();
    const float* d = slots[slot].throwRequestDirection;
    const bool away = forward[0] * d[0] + forward[1] * d[1] + forward[2] * d[2] > 0.0f;
    if (!away)
        focus = 0;   // a throw toward the camera no longer holds the view on the object
    else if (payoff && IsPlayerRen(owner) && GetQuorvaneServices().tryStartPayoffCamera)
        GetQuorvaneServices().tryStartPayoffCamera(owner, slots[slot].ren);
}

void VurorGripComp::FlyAtTarget(int slot, PhysicsComp& physics)
{
    VurorGripParams& s = slots[slot];
    if (s.timeInState >= s.maxFlightTime)
        ChangeSlotState(slot, VurorGripParams::kDropped);
    if (!RenIsValid(s.throwTarget)) {
        LaunchThrownObject(slot, physics);
        return;
    }
    FaceThrow(slot);
    const VintraMath::Vec4 from = AimOf(s.ren);
    const VintraMath::Vec4 to = AimOf(s.throwTarget);
    const float distSq = VintraMath::Vec3DistSqr(from, to);
    const PhysicsComp* target = PhysicsOf(s.throwTarget);
    const float reach = physics.GetBoundingRadius() + (target ? target->GetBoundingRadius() : 0.0f);
    if (reach * reach > distSq) {
        ChangeSlotState(slot, VurorGripParams::kDropped);
        return;
    }
    if (distSq <= kTargetNearSq)
        return;
    const float distance = std::sqrt(distSq);
    VurorGripDriveRequest m;
    for (int i = 0; i < 3; ++i)
        m.target[i] = (&from.x)[i] + kTargetLead * ((&to.x)[i] - (&from.x)[i]) / distance;
    m.pullVuror = GetGrippedMass(physics) * s.throwSpeed;
    m.angularDecay = 7.5f;
    m.maxAngularSpeed = 20.0f;
    m.maxLinearSpeed = 30.0f;
    DriveGrippedObject(physics, m);
}

void VurorGripComp::LaunchThrownObject(int slot, PhysicsComp& physics)
{
    if (!IsSlotIndex(slot))
        return;
    VurorGripParams& s = slots[slot];
    FaceThrow(slot);
    const float mass = GetGrippedMass(physics);
    const QuorvaneServices& services = GetQuorvaneServices();
    const float scale = IsPlayerRen(owner) && services.playerThrowSpeedScale
                            ? services.playerThrowSpeedScale(owner, physics.renID, mass)
                            : 1.0f;
    guidance.ren[slot] = physics.renID;
    guidance.direction[slot] =
        VintraMath::Vec4(s.throwRequestDirection[0], s.throwRequestDirection[1], s.throwRequestDirection[2], 0.0f);
    guidance.impulse[slot] = mass * s.throwSpeed * scale;
    guidance.timeLeft[slot] = s.guidanceTime;
    guidance.delayLeft[slot] = kGuidanceUnchecked * s.guidanceTime;
    guidance.speedAdded[slot] = 0.0f;
    ChangeSlotState(slot, VurorGripParams::kEnded);
}

void VurorGripComp::ForgetGuidedRen(RenID ren)
{
    for (RenID& guided : guidance.ren)
        if (guided == ren)
            guided = 0;
}

void VurorGripComp::GuideThrownBodies(float dt)
{
    Guidance& g = guidance;
    for (int j = 0; j < kSlotCount; ++j) {
        if (g.ren[j] == 0)
            continue;
        if (g.timeLeft[j] <= 0.0f) {
            g.ren[j] = 0;
            continue;
        }
        g.timeLeft[j] -= dt;
        PhysicsComp* physics = PhysicsOf(g.ren[j]);
        if (!physics) {
            g.ren[j] = 0;
            continue;
        }
        if (g.delayLeft[j] > 0.0f) {
            g.delayLeft[j] -= dt;
        } else {
            // The body has lost a quarter of what the push gave it, or turned away.
            const VintraMath::Vec4 v = physics->GetVelocity();
            const float speed = VintraMath::Vec3Mag(v);
            const VintraMath::Vec4& d = g.direction[j];
            if (kSpeedKept * g.speedAdded[j] > speed ||
                v.x * d.x + v.y * d.y + v.z * d.z < kCourseCos * speed || speed <= kEpsilon) {
                g.ren[j] = 0;
                continue;
            }
        }
        physics->ApplyTimedVuror(g.direction[j], g.impulse[j], dt);
        float mass = 0.0f;
        physics->GetTotalMass(mass);
        if (mass > 0.0f)
            g.speedAdded[j] += g.impulse[j] * dt / mass;
    }
}

} // namespace Morvek
