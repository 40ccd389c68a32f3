/*
 * Answers questions about a character's simulated body by finding its rigid parts by bone name,
 * reading their positions and velocities, and casting rays from them. PartAxis builds on BodyPart
 * to turn two parts into a start position and a unit direction, and Cast reduces a ray's result to
 * a Probe; the exported functions compare these with fixed thresholds. Nothing is remembered
 * between calls: each one looks its components up again through the global managers. A part that
 * can't be found gives an ordinary answer such as false or 0, not an error. ReactionDeathStopLegs
 * is the one that writes, setting part velocities.
 */
#include "game/reactions/ReactionPredicates.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <limits>

namespace Morvek {

namespace {

// Stands for "nothing found" in the time and distance outputs, so that a caller looking for the
// smallest value ranks it last.
constexpr float kNoTime = std::numeric_limits<float>::max();
// Compared with a squared speed, so the real limit is its square root, about 0.000345 units/s.
constexpr float kTinySquared = 1.1920929e-07f;

struct Probe {
    bool hit = false;
    VintraMath::Vec4 normal;
    float distance = 0.0f;
};

// Null when the manager, the component or the bone's part is missing, and also when the part isn't
// a Havok entity, because dynamic_cast passes a null through. Callers must test the result before
// using it.
MorvekPhysicsEntity_Havok* BodyPart(RenID owner, const char* bone)
{
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    return anim ? dynamic_cast<MorvekPhysicsEntity_Havok*>(anim->FindPhysicalPartByBone(NameCrc(bone))) : nullptr;
}

const AnimationComp* PredicateAnim(RenID owner)
{
    return gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
}

// The translation sits in row 3 of the matrix; rows 0 to 2 hold the axes, which
// ReactionIsFallingAlongSpine reads.
VintraMath::Vec4 PositionOf(const MorvekPhysicsEntity_Havok& part)
{
    VintraMath::Mat44 m;
    part.GetTransform(m);
    return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

float Dot3(const VintraMath::Vec4& a, const VintraMath::Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector has no direction, so it comes back as zero instead of being divided by 0, and its
// dot product with anything finite is then 0. The negated comparison also catches NaN, which a
// plain "l2 <= 0" would let through.
VintraMath::Vec4 Unit(const VintraMath::Vec4& v)
{
    const float l2 = Dot3(v, v);
    if (!(l2 > 0.0f))
        return VintraMath::Vec4(0, 0, 0, 0);
    const float inv = 1.0f / std::sqrt(l2);
    return VintraMath::Vec4(v.x * inv, v.y * inv, v.z * inv, 0.0f);
}

// A closest-hit ray with the filter info in both words, past the owner's Ren
// (and, when asked, its physics component's body).
Probe Cast(RenID owner, const VintraMath::Vec4& from, const VintraMath::Vec4& to, uint32_t filterInfo,
           bool ignoreOwnBody, const char* tag)
{
    Probe probe;
    // Without a physics world the default Probe goes back: no hit, distance 0.
    if (!CollisionSystem::GetWorld())
        return probe;
    const float a[4] = {from.x, from.y, from.z, 1.0f}, b[4] = {to.x, to.y, to.z, 1.0f};
    MorvekPhysics::CastInput input;
    input.SetupInput(a, b, nullptr, filterInfo, filterInfo, false, tag);
    MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
    // The check against kMaxIgnored keeps the append inside the array. When IgnoreRen has already
    // filled the list, the body is simply not added.
    if (ignoreOwnBody)
        if (Ren* ren = RenGetRecord(owner); ren && ren->physics)
            if (MorvekPhysicsEntity_Base* own = ren->physics->FirstBody();
                own && input.ignoredEntityCount < MorvekPhysics::CastInput::kMaxIgnored)
                input.ignoredEntities[input.ignoredEntityCount++] = own;
    CollisionSystem::CollisionResult result;
    // Cleared before the cast because the normal and distance are copied below whether or not the
    // ray hit. Callers test hit before they rely on either.
    result.Reset();
    probe.hit = CollisionSystem::RayCastClosest(input, result);
    probe.normal = result.normal;
    probe.distance = result.distance;
    return probe;
}

// The unit direction from the first part's position to the second's, and
// the first's position; false when either part is missing.
bool PartAxis(RenID owner, const char* from, const char* to, VintraMath::Vec4& start, VintraMath::Vec4& axis)
{
    MorvekPhysicsEntity_Havok* a = BodyPart(owner, from);
    MorvekPhysicsEntity_Havok* b = BodyPart(owner, to);
    if (!a || !b)
        return false;
    const VintraMath::Vec4 pb = PositionOf(*b);
    start = PositionOf(*a);
    axis = Unit(VintraMath::Vec4(pb.x - start.x, pb.y - start.y, pb.z - start.z, 0.0f));
    return true;
}

// Compares the spine's direction, "spine[0]" to "spine[3]", with the normal of the ground found
// within 1 unit straight below. An upright spine on flat ground gives about 1 and fails; a level
// one gives 0 and passes, as does one pointing downward. The limit 0.2 is about 78 degrees from
// the normal. No ground in reach means false.
bool LayingOnBack(RenID owner, uint32_t filterInfo, bool ignoreOwnBody, const char* tag)
{
    VintraMath::Vec4 pa, axis;
    if (!PartAxis(owner, "spine[0]", "spine[3]", pa, axis))
        return false;
    const Probe ground = Cast(owner, pa, VintraMath::Vec4(pa.x, pa.y - 1.0f, pa.z, 1.0f), filterInfo, ignoreOwnBody, tag);
    return ground.hit && Dot3(axis, ground.normal) < 0.2f;
}

} // namespace

bool IsLayingOnBack(RenID owner) { return LayingOnBack(owner, 5, true, "IsLayingOnBack"); }

// Differs from IsLayingOnBack only in the ray's filter word and in not adding the physics
// component's body to the ignored ones.
bool ReactionBalanceIsLayingOnBack(RenID owner)
{
    return LayingOnBack(owner, 0x1BF, false, "ReactionBalanceIsLayingOnBack");
}

// Follows the current velocity in a straight line for 3 units, without allowing for gravity. A hit
// at distance 3 with speed 6 gives a time of 0.5. The speed is written even when the body is too
// slow and the answer is false, but stays untouched when the spine part is missing. All three
// pointers may be null.
bool ReactionAirborneTimeUntilImpact(RenID owner, float* time, float* distance, float* speed)
{
    if (time)
        *time = kNoTime;
    if (distance)
        *distance = kNoTime;
    MorvekPhysicsEntity_Havok* spine = BodyPart(owner, "spine[0]");
    if (!spine)
        return false;
    const VintraMath::Vec4 p = PositionOf(*spine), v = spine->GetLinearVelocity();
    const float s = std::sqrt(Dot3(v, v));
    if (speed)
        *speed = s;
    // Also protects the division further down: with s above 1, the time can't exceed the distance.
    if (s <= 1.0f)
        return false;
    const VintraMath::Vec4 d = Unit(v);
    const Probe probe = Cast(owner, p, VintraMath::Vec4(p.x + d.x * 3.0f, p.y + d.y * 3.0f, p.z + d.z * 3.0f, 1.0f), 5,
                             true, "ReactionAirborneTimeUntilImpact");
    if (distance)
        *distance = probe.distance;  // 0 from the cleared result without a hit
    if (!probe.hit)
        return false;
    if (time)
        *time = probe.distance / s;
    return true;
}

// Tells whether the "spine[0]" part moves towards its own negative Y axis, which is row 1 of its
// transform negated. With that axis pointing at (0,-1,0), a velocity of (0,-5,0) gives 1 and
// passes, while (5,0,0) gives 0 and fails.
bool ReactionIsFallingAlongSpine(RenID owner)
{
    MorvekPhysicsEntity_Havok* spine = BodyPart(owner, "spine[0]");
    if (!spine)
        return false;
    VintraMath::Mat44 m;
    spine->GetTransform(m);
    const VintraMath::Vec4 down(-m.m[1][0], -m.m[1][1], -m.m[1][2], 0.0f);
    const VintraMath::Vec4 v = spine->GetLinearVelocity();
    // Squared, so this means slower than 0.1 units/s. Such a body counts as falling along its
    // spine, since its direction of motion would mean little.
    if (Dot3(v, v) < 0.01f)
        return true;
    return Dot3(Unit(v), down) > 0.2f;
}

// Looks 15 units straight down from the spine part. A missing part also gives false, which
// ReactionBalanceShouldFall turns into "should fall" where it negates this answer.
bool IsSupportClose(RenID owner)
{
    MorvekPhysicsEntity_Havok* spine = BodyPart(owner, "Spine[0]");
    if (!spine)
        return false;
    const VintraMath::Vec4 p = PositionOf(*spine);
    return Cast(owner, p, VintraMath::Vec4(p.x, p.y - 15.0f, p.z, 1.0f), 0x1BF, false, "IsSupportClose").hit;
}

// Casts 10 units along the direction of motion, not downward, so the surface judged is the one the
// body is heading for. A normal of (0,1,0) is flat and gives false; 0.98 or less means a tilt of
// about 11.5 degrees or more, which includes walls.
bool ReactionBalanceIsSupportedSlanted(RenID owner)
{
    MorvekPhysicsEntity_Havok* spine = BodyPart(owner, "Spine[0]");
    if (!spine)
        return false;
    const VintraMath::Vec4 v = spine->GetLinearVelocity();
    // Without motion there is no direction to cast in, so the ray would have no length.
    if (Dot3(v, v) < kTinySquared)
        return false;
    const VintraMath::Vec4 p = PositionOf(*spine), d = Unit(v);
    const Probe probe = Cast(owner, p, VintraMath::Vec4(p.x + d.x * 10.0f, p.y + d.y * 10.0f, p.z + d.z * 10.0f, 1.0f),
                             0x1BF, false, "ReactionBalanceIsSupportedSlanted");
    return probe.hit && probe.normal.y <= 0.98f;
}

bool ReactionBalanceShouldFall(RenID owner, bool deepTest, bool useSupportGeometry)
{
    AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!anim)
        return false;
    if (!deepTest) {
        for (const MorvekPhysicsConstraint_Base* grab : anim->grabConstraints)
            if (grab)
                return true;  // holding on: no cast needed
        return !IsSupportClose(owner);
    }
    // Unlike the shallow test above, this ignores grab constraints: a character holding something
    // with support below gets true there and false here.
    if (!useSupportGeometry)
        return !IsSupportClose(owner);
    const Ren* ren = RenGetRecord(owner);
    // IsSupported receives this as its last argument, for the support's normal; it starts as
    // straight up.
    VintraMath::Vec4 n(0, 1, 0, 0);
    // This branch judges only a supported body, so a missing record, physics component or support
    // answers false.
    if (!ren || !ren->physics || !ren->physics->IsSupported(nullptr, nullptr, nullptr, nullptr, &n))
        return false;
    VintraMath::Vec4 at, spine, leg;
    if (!PartAxis(owner, "spine[3]", "spine[0]", at, spine))
        return false;
    // The axis is close to perpendicular to the normal when the dot product is near 0; 0.05 allows
    // about 2.9 degrees off the support's plane. The sign doesn't matter, hence fabs.
    if (std::fabs(Dot3(n, spine)) >= 0.05f)
        return false;  // not lying along the support
    if (!PartAxis(owner, "rUpperLeg[0]", "Hips[0]", at, leg))
        return false;
    // The axis runs from the right upper leg to the hips. On flat ground, hips straight above the
    // leg give 1 and a level leg gives 0, both true; only hips well below the leg, at -0.8 or
    // less, give false.
    return Dot3(n, leg) > -0.8f;
}

// The point is written in every case, so false means only that the offset is the fixed one. Adding
// a velocity to a position puts the point where one second of that motion would take it. Without
// an entity record the aim stays at the origin.
bool ReactionGetLookAheadPoint(RenID owner, float point[3])
{
    VintraMath::Vec4 aim(0, 0, 0, 1);
    if (const Ren* ren = RenGetRecord(owner))
        RenGetAimPosition(ren, aim, nullptr, nullptr);
    const AnimationComp* anim = PredicateAnim(owner);
    const MorvekPhysicsEntity_Havok* spine = anim ? BodyPart(owner, "spine[0]") : nullptr;
    const VintraMath::Vec4 add = spine ? spine->GetLinearVelocity()
                                       : VintraMath::Vec4(0, anim ? -3.0f : 3.0f, 0, 0);
    point[0] = aim.x + add.x, point[1] = aim.y + add.y, point[2] = aim.z + add.z;
    return spine != nullptr;
}

bool ReactionIsBodyOnlySelfConstrained(RenID owner, const MorvekPhysicsEntity_Base* body)
{
    const auto* havok = dynamic_cast<const MorvekPhysicsEntity_Havok*>(body);
    // Must come before the test of havok: a null body also casts to null and would otherwise
    // answer false.
    if (!body)
        return true;
    if (!havok || (havok->GetTypeFlags() & (0x1u | 0x4u)) != 0)
        return false;  // fixed or keyframed: held in place by more than the owner
    // Each of its joints must have a body of the owner at one end or the other.
    for (int k = 0; const MorvekPhysicsConstraint_Base* joint = havok->GetConstraint(k); ++k) {
        const MorvekPhysicsEntity_Base* first = joint->GetEntityA();
        const MorvekPhysicsEntity_Base* second = joint->GetEntityB();
        if (!(first && first->owner == owner) && !(second && second->owner == owner))
            return false;
    }
    // Also reached by a body without constraints, since the loop ends at the first null joint.
    return true;
}

// Measures from the spine part, not from the feet. When the ray misses, distance holds the largest
// float but normal keeps whatever the caller had in it.
bool GetHeightFromGround(RenID owner, float* distance, float normal[3])
{
    if (distance)
        *distance = kNoTime;
    MorvekPhysicsEntity_Havok* spine = BodyPart(owner, "Spine[0]");
    if (!spine)
        return false;
    const VintraMath::Vec4 p = PositionOf(*spine);
    const Probe probe = Cast(owner, p, VintraMath::Vec4(p.x, p.y - 2.1f, p.z, 1.0f), 0x1C01B7, true, "GetHeightFromGround");
    if (!probe.hit)
        return false;
    if (distance)
        *distance = probe.distance;
    if (normal)
        normal[0] = probe.normal.x, normal[1] = probe.normal.y, normal[2] = probe.normal.z;
    return true;
}

// Vertical motion is left out: a velocity of (3,-10,4) gives 5.
float ReactionGetHorizontalSpeed(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    MorvekPhysicsEntity_Havok* spine = anim && anim->IsBehaviorActiveAndDriving() ? BodyPart(owner, "spine[0]") : nullptr;
    if (!spine)
        return 0.0f;
    const VintraMath::Vec4 v = spine->GetLinearVelocity();
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The three floats are written only when a speed was really read. On the early return of 0 they
// keep their old contents, so a caller that reads them regardless must clear them first.
float ReactionGetBodySpeed(RenID owner, float velocity[3])
{
    const AnimationComp* anim = PredicateAnim(owner);
    MorvekPhysicsEntity_Havok* spine = anim && anim->IsBehaviorActiveAndDriving() ? BodyPart(owner, "spine[0]") : nullptr;
    if (!spine)
        return 0.0f;
    const VintraMath::Vec4 v = spine->GetLinearVelocity();
    if (velocity)
        velocity[0] = v.x, velocity[1] = v.y, velocity[2] = v.z;
    return std::sqrt(Dot3(v, v));
}

// Adds the velocities as vectors before taking the length, so opposite motions cancel: two parts
// at 4 units/s in opposite directions give 0, and in the same direction 4. Parts that aren't Havok
// entities count neither in the sum nor in the divisor, and with none left the answer is 0.
float ReactionGetAverageBodySpeed(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    if (anim && anim->IsBehaviorActiveAndDriving()) {
        VintraMath::Vec4 sum(0, 0, 0, 0);
        int count = 0;
        for (int i = 0; i < anim->GetPhysicalPartCount(); ++i)
            if (auto* part = dynamic_cast<MorvekPhysicsEntity_Havok*>(anim->GetPhysicalPart(i))) {
                const VintraMath::Vec4 v = part->GetLinearVelocity();
                sum = VintraMath::Vec4(sum.x + v.x, sum.y + v.y, sum.z + v.z, 0.0f);
                ++count;
            }
        return count > 0 ? std::sqrt(Dot3(sum, sum)) / static_cast<float>(count) : 0.0f;
    }
    const Ren* ren = RenGetRecord(owner);
    if (!ren || !ren->physics)
        return 0.0f;
    const VintraMath::Vec4 v = ren->physics->GetVelocity();
    return std::sqrt(Dot3(v, v));
}

// Caps the speed at 5: a player at 10 gets 0.5, and 10 * 0.5 is 5 again. The test for a driving
// behaviour comes first, so the average speed is taken from the physics component here, not from
// the parts.
float ReactionGetPlayerSpeedScale(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    if (!anim || anim->IsBehaviorActiveAndDriving() || !gpPlayerManager || !gpPlayerManager->GetPlayerComp(owner))
        return 1.0f;
    const float speed = ReactionGetAverageBodySpeed(owner);
    return speed > 5.0f ? 5.0f / speed : 1.0f;
}

// The sum starts at 1, so parts of 10 and 4.5 give 15.5.
float ReactionGetBodyMassPlusOne(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    float mass = 1.0f;
    if (anim && anim->IsBehaviorActiveAndDriving())
        for (int i = 0; i < anim->GetPhysicalPartCount(); ++i)
            if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(anim->GetPhysicalPart(i)))
                mass += body->GetMass();
    return mass;
}

bool ReactionDeathIsUpright(RenID owner)
{
    MorvekPhysicsEntity_Havok* low = BodyPart(owner, "Spine[0]");
    MorvekPhysicsEntity_Havok* high = BodyPart(owner, "Spine[3]");
    if (!low || !high)
        return false;
    const VintraMath::Vec4 p0 = PositionOf(*low), p3 = PositionOf(*high);
    const VintraMath::Vec4 up = Unit(VintraMath::Vec4(p3.x - p0.x, p3.y - p0.y, p3.z - p0.z, 0.0f));
    const Probe probe =
        Cast(owner, p0, VintraMath::Vec4(p0.x, p0.y - 1.0f, p0.z, 1.0f), 0x11BF, true, "ReactionDeathIsUpright");
    // Compares with the ground's normal, not the world's up, so a body standing square to a slope
    // counts as upright. The limit 0.85 allows about 32 degrees of lean.
    return probe.hit && Dot3(probe.normal, up) >= 0.85f;
}

bool ReactionDeathFeetDiverging(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    const Ren* ren = RenGetRecord(owner);
    if (!anim || !ren || !ren->physics || !ren->physics->IsSupported(nullptr, nullptr, nullptr, nullptr) ||
        !anim->IsBehaviorActiveAndDriving())
        return false;
    MorvekPhysicsEntity_Havok* left = BodyPart(owner, "lFoot[0]");
    MorvekPhysicsEntity_Havok* right = BodyPart(owner, "rFoot[0]");
    if (!left || !right)
        return false;
    const VintraMath::Vec4 a = left->GetLinearVelocity(), b = right->GetLinearVelocity();
    // A negative dot product means the feet move more than 90 degrees apart: (1,0,0) and
    // (-0.5,0,0.2) give -0.5, so true. A foot at rest gives 0, which is false.
    return a.x * b.x + a.y * b.y + a.z * b.z < 0.0f;
}

// Zeroes the linear velocity of the feet, lower legs and upper legs once, leaving their angular
// velocity alone. Nothing holds them still afterwards, so a lasting stop needs repeated calls.
// Bones without a part are skipped.
void ReactionDeathStopLegs(RenID owner)
{
    const AnimationComp* anim = PredicateAnim(owner);
    if (!anim || !anim->IsBehaviorActiveAndDriving())
        return;
    for (const char* bone : {"lFoot[0]", "rFoot[0]", "lFoot[1]", "rFoot[1]", "lLowerLeg[0]", "rLowerLeg[0]",
                             "lUpperLeg[0]", "rUpperLeg[0]"})
        if (MorvekPhysicsEntity_Havok* part = BodyPart(owner, bone))
            part->SetLinearVelocity(VintraMath::Vec4(0, 0, 0, 0));
}

MorvekPhysicsEntity_Base* ReactionGetAIWeaponBody(RenID owner)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    if (!ai)
        return nullptr;
    const AIComp::WeaponSet& weapons = ai->weapons;
    RenID weapon = weapons.GetRangedWeapon(weapons.currentSlot);
    // An id of 0 means no weapon, so the melee weapon is asked for only when the slot has no
    // ranged one.
    if (weapon == 0)
        weapon = weapons.GetMeleeWeapon(weapons.currentSlot);
    const Ren* record = weapon ? RenGetRecord(weapon) : nullptr;
    const PhysicsComp* physics = record ? record->physics : nullptr;
    return physics && !physics->bodies.empty() ? physics->bodies.front().body : nullptr;
}

} // namespace Morvek
