// The push routine and the powers that act on one body: the grip push hit,
// the forward push attack, the AI's dash, and the objects an AI picks up
// into its hand and throws at its target.
#include "game/powers/PushPowers.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameDamage.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AIAbilityStarts.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/ThrownObjectPool.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/ui/PiecewiseLinearCurve.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Random.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Bool;

// Turns an ability definition and a target into physical motion. PushAbilityTarget is the centre:
// it multiplies force, charge, falloff, scale and mass into one number, picks a direction and
// hands both to ApplyVurorReaction. The grip hit calls it directly, while the forward attack
// launches a projectile that carries the ability key. The AI dash runs on a timer with a velocity
// in its record, and the pick-up and throw pair share state through the hand's attachment point.
// RegisterPushPowers ties the start functions to their ability ids.
constexpr float kForceEpsilon = 1.1920929e-7f;
constexpr float kPushDegToRadians = 0.017453292f;
constexpr float kObjectForceFactor = 400.0f;
constexpr float kPushSecondTime = 0.2f;
constexpr float kThrowLift = 5.39f;   // added height per second squared of flight
// Either bit alone is enough to cancel a push, because the status word is tested against the
// combined mask.
constexpr uint32_t kStatusPushBlocked = kGameStatusUntouchable | kGameStatusPushBlocked;

float ForceClamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float ForceLength(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

uint32_t ForceHandPoint()
{
    // The hash is computed once and kept. Pick-up and throw both go through this function, so the
    // object is looked for at the point where it was attached.
    static const uint32_t crc = NameCrc("rWeapon[0]");
    return crc;
}

// The owner's charge time scale on a definition time; unscaled without a character.
float ForceChargeTime(RenID owner, float value)
{
    const CharacterComp* character = FindCharacterComp(owner);
    return character ? character->ScaleChargeTime(value) : value;
}

// Falloff curve with keys (0, 1), (x, y), (1, end), clamped at its ends.
float ForceFalloffCurve(float midX, float midY, float end, float at)
{
    // The weight is 1 at position 0 and reaches the end value at 1. With a middle key of (0.5,
    // 0.6), position 0.5 gives 0.6.
    PiecewiseLinearCurve curve;
    curve.AddKey(0.0f, 1.0f);
    curve.AddKey(midX, midY);
    curve.AddKey(1.0f, end);
    return curve.Evaluate(at);
}

// The direction turned about the frame's side axis by the tilt.
Vec4 ForceTilt(const Vec4& direction, float degrees)
{
    const Vec4 up(0.0f, 1.0f, 0.0f, 0.0f);
    float side[3], upRow[3];
    // The side axis is the cross product of direction and world up, so it lies level. A direction
    // along world up would make it zero and leave nothing to turn about.
    VintraMath::Vec3Cross(side, &direction.x, &up.x);
    VintraMath::Vec3Cross(upRow, side, &direction.x);
    VintraMath::Mat44 frame = VintraMath::Mat44::Identity();
    for (int i = 0; i < 3; ++i) {
        frame.m[0][i] = side[i];
        frame.m[1][i] = upRow[i];
        // Row 2 holds the direction, so after the turn the result is read back from that row. The
        // loop relies on x, y and z lying next to each other in Vec4.
        frame.m[2][i] = (&direction.x)[i];
    }
    VintraMath::Mat44 turned = frame;
    VintraMath::Mat33PostRotate(&turned.m[0][0], &frame.m[0][0], degrees * kPushDegToRadians, side);
    Vec4 out(turned.m[2][0], turned.m[2][1], turned.m[2][2], 0.0f);
    if (!VurorPower::NormalizeSafe(out))
        return direction;
    return out;
}

} // namespace

// Returns true only if a reaction was applied to the target. Blocked, shielded, out-of-range and
// zero-force targets all return false before the hit effect. The record supplies the target and
// the two falloff inputs, values[1] and values[2].
bool PushAbilityTarget(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data)
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID victim = data->target;
    // A target that is gone also ends the owner's timers for this ability, which the other early
    // returns do not do.
    if (!VurorPower::Live(victim)) {
        if (AbilityManager* manager = AbilityManager::Get())
            manager->EndTimers(owner, ability);
        return false;
    }
    const int kind = Int(def, PushAttrib::kKind);
    const CharacterComp* pusher = FindCharacterComp(owner);
    float m = 1.0f;
    if (pusher && kind == 3)
        m = pusher->powerMultipliers[kPushAbilityFactor];
    // The player's push resistance is 1 unless a combat trance lowers it; the trance keeps no value yet.
    const float resistance = 1.0f;
    // The victim's stat is read as a percentage and scales the pusher's factor: a stat of 50 with
    // a factor of 1.2 gives m = 0.6. Kinds other than 3 and 6 use no stat.
    if (kind == 3)
        m = RenGetStat(victim, 2) * 0.01f * resistance * m;
    else if (kind == 6)
        m = RenGetStat(victim, 12) * 0.01f * resistance * m;
    // Zero here carries through the whole product, so a blocked victim fails the force test
    // further down and gets no reaction.
    if (const GameQuorvaneComp* game = GetGameQuorvaneComp(victim); game && (game->statusWord & kStatusPushBlocked))
        m = 0.0f;

    float low = Float(def, PushAttrib::kForceMin), high = Float(def, PushAttrib::kForceMax);
    // A character's repulse multipliers change both ends of the force range before the random
    // draw, so the draw lies within the changed range.
    if (pusher && kind == 6) {
        low = pusher->ApplyPowerMultiplier(kRepulseMinForce, low);
        high = pusher->ApplyPowerMultiplier(kRepulseMaxForce, high);
    }
    const AbilityManager* manager = AbilityManager::Get();
    const float elapsed = manager ? const_cast<AbilityManager*>(manager)->GetTimerElapsed(owner, ability) : -1.0f;
    const float full = ForceChargeTime(owner, Float(def, PushAttrib::kFullChargeTime));
    // Holding longer than the full charge time adds nothing more, and a definition without such a
    // time gets no charge bonus at all.
    const float charge = full > 0.0f ? std::min(elapsed / full, 1.0f) : 0.0f;
    const float bonus = RenAttribGetFloat(owner, kRenChargeBonusAttrib);
    // With a range of 10 to 20, a draw of 0.5 and m = 0.6, f is 9. Half a charge with a bonus of
    // 0.4 then adds 9 * 0.4 * 0.5 = 1.8, giving 10.8.
    float f = (low + (high - low) * VintraMath::RandomFloat()) * m;
    f = f + f * bonus * charge;

    const Vec4 from = VurorPower::Aim(owner, 0), to = VurorPower::Aim(victim, owner);
    Vec4 direction = VurorPower::Minus(to, from);

    const PushAttrib::FalloffTags* tags = &PushAttrib::kObjectFalloff;
    if (const CharacterComp* character = FindCharacterComp(victim)) {
        // An active shield zeroes the force, whatever the falloff. Other characters use their own
        // set of falloff tags, and everything else keeps the object set.
        if (character->IsShieldActive())
            f = 0.0f;
        else
            tags = &PushAttrib::kCharacterFalloff;
    }
    const float s1 = ForceClamp01(Float(def, tags->start1)), s2 = ForceClamp01(Float(def, tags->start2));
    const float e1 = ForceClamp01(Float(def, tags->end1)), e2 = ForceClamp01(Float(def, tags->end2));
    const float a = data->values[1], q = data->values[2];
    // Inputs within s1 of 1 get full strength, and the rest is stretched over what remains: with
    // s1 = 0.2, a = 0.4 gives 0.4 / 0.8 = 0.5. When s1 is 1, any a from 0 up takes the first
    // branch, so the division by zero is not reached.
    const float g1 = a >= 1.0f - s1 ? 1.0f : a / (1.0f - s1);
    // The second input runs the other way, strongest at 0. With s2 = 0.2, q = 0.6 gives 1 - 0.4 /
    // 0.8 = 0.5, and any q up to 0.2 gives 1.
    float g2 = 1.0f - q;
    if (s2 >= q)
        g2 = 1.0f;
    else if (s2 > kForceEpsilon)
        g2 = 1.0f - (q - s2) / (1.0f - s2);
    // A negative value means a below 0 or q above 1, which is outside the push's reach. The second
    // input is tested here even when the definition switches its curve off.
    if (g1 < 0.0f || g2 < 0.0f)
        return false;
    // The curve is read at 1 - g1, so full strength falls on its first key, with weight 1, and the
    // outer limit on its end value.
    const float w1 = ForceFalloffCurve(Float(def, tags->midX1), Float(def, tags->midY1), e1, 1.0f - g1);
    const float w2 = Bool(def, PushAttrib::kSecondCurve)
                         ? ForceFalloffCurve(Float(def, tags->midX2), Float(def, tags->midY2), e2, 1.0f - g2)
                         : 1.0f;

    const bool victimIsPlayer = GetPlayerDravn(victim) != nullptr;
    const float scale = RenAttribGetFloat(victim, victimIsPlayer ? kRenPlayerPushScaleAttrib : kRenPushScaleAttrib);
    float mass = 1.0f;
    if (const PlayerDravn* player = GetPlayerDravn(owner))
        if (const PhysicsComp* physics = PhysicsOf(victim)) {
            // The mass factor matters only when a player pushes something with a PhysicsComp;
            // otherwise it stays 1. A factor of 0 or more is used as it stands, and a negative one
            // asks for a scale worked out from the body's total mass.
            mass = RenAttribGetFloat(victim, kRenPushMassFactorAttrib);
            if (mass < 0.0f) {
                float total = 0.0f;
                physics->GetTotalMass(total);
                mass = player->GetPushMassScale(total);
            }
        }
    const float force = mass * w2 * w1 * scale * f;
    // A single zero factor stops the push here, before a direction is chosen. Written as a negated
    // comparison, the test also turns away a NaN.
    if (!(force > 0.0f))
        return false;

    // If the two aim points coincide there is no line between them, so the owner's facing is used.
    // The direction must be settled before the search below, which takes it as input.
    if (!VurorPower::NormalizeSafe(direction))
        direction = VurorPower::Forward(owner);
    bool redirected = false;
    if (Bool(def, PushAttrib::kRedirect)) {
        const RenID toward = GameQuorvaneComp::FindThrowTarget(owner, victim, &direction.x,
                                                            Float(def, PushAttrib::kRedirectLength),
                                                            Float(def, PushAttrib::kRedirectHalfAngle) * kPushDegToRadians,
                                                            -1.0f, -1.0f);
        if (VurorPower::Live(toward)) {
            // The new direction runs from the pushed body, not from the pusher, so the body heads
            // for the Ren that was found.
            Vec4 d = VurorPower::Minus(VurorPower::Aim(toward, owner), to);
            if (VurorPower::NormalizeSafe(d)) {
                direction = d;
                redirected = true;
            }
        }
    }
    // A redirected push keeps its exact line; a tilt would turn it away from its target.
    if (!redirected) {
        const float lowTilt = Float(def, PushAttrib::kTiltMin), highTilt = Float(def, PushAttrib::kTiltMax);
        const float tilt = lowTilt + (highTilt - lowTilt) * VintraMath::RandomFloat();
        // The test on y keeps out a direction pointing straight up, for which ForceTilt has no
        // side axis.
        if (std::fabs(tilt) > kForceEpsilon && direction.y < 1.0f)
            direction = ForceTilt(direction, tilt);
    }

    uint32_t part = NameCrc("hips[0]");
    // Only a victim with an AIComp and mobility type 0 names its own bone; everyone else is pushed
    // at the hips. A null name is replaced by an empty string before hashing.
    if (gpAIManager && gpAIManager->GetAIComp(victim))
        if (const MobilityComp* mobility = FindMobilityComp(victim); mobility && mobility->GetMobilityType() == 0) {
            const char* bone = RenAttribGetString(victim, kRenPushBoneAttrib);
            part = NameCrc(bone ? bone : "");
        }
    ApplyVurorReaction(victim, &direction, force, kObjectForceFactor, Float(def, PushAttrib::kHoldTime),
                       kPushSecondTime, part);
    if (const int effect = Int(def, PushAttrib::kHitEffect); effect != 0 && gpVfxManager)
        gpVfxManager->TriggerAtPosition(uint32_t(effect), to);
    return true;
}

// The damage step does not depend on the push: its result is ignored, so a victim whose push came
// to nothing still goes through SetupAbilityDamage. Returns false only without a live target.
bool AbilityGripPushHitStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (!data || !VurorPower::Live(data->target))
        return false;
    const RenID victim = data->target;
    PushAbilityTarget(owner, ability, data);
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    GameDamage damage;
    damage.InitFromAbility(owner, def);
    // Overwrites the amount after InitFromAbility has filled the record, so the order matters. The
    // distance is passed as 0, whatever the real gap.
    damage.amount = ComputeAbilityDamage(owner, victim, 0.0f, ability);
    SetupAbilityDamage(victim, ability, &damage);
    return true;
}

// Launches the push as a projectile along the owner's facing, pitched if the definition asks for
// it. The combo target is stored first, so it changes even when nothing is launched, and becomes 0
// without a record.
bool AbilityPushAtkAABStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID target = data ? data->target : 0;
    CharacterComp* character = FindCharacterComp(owner);
    if (character)
        character->comboTarget = target;
    const Vec4 origin = VurorPower::Position(owner);
    Vec4 direction = VurorPower::MatrixRow(owner, 2, Vec4(0, 0, 1, 0));
    const float pitch = Float(def, PushAttrib::kAttackPitch);
    // Adding the up axis times the tangent of the pitch tilts the facing by that angle: at 45
    // degrees t is 1, so forward and up count equally. The limits keep out angles of 90 degrees
    // and beyond, near which the tangent grows without bound.
    if (pitch > -90.0f && pitch < 90.0f && pitch != 0.0f) {
        const Vec4 up = VurorPower::MatrixRow(owner, 1, Vec4(0, 1, 0, 0));
        const float t = std::tan(pitch * kPushDegToRadians);
        Vec4 d(direction.x + up.x * t, direction.y + up.y * t, direction.z + up.z * t, 0.0f);
        if (VurorPower::NormalizeSafe(d))
            direction = d;
    }
    const float speed = Float(def, PushAttrib::kProjectileSpeed);
    // A push without speed would fly for ever: nothing is launched.
    if (!(speed > 0.0f))
        return false;
    // The projectile lives just long enough to cover the ability's maximum range: a range of 20 at
    // speed 40 gives 0.5 seconds. The speed check above keeps this division valid.
    const float lifetime = (def ? def->mInitiateCheck.fMaxRange : 0.0f) / speed;
    // The cue depends on the character's push rank, so an owner without a CharacterComp launches
    // without this sound.
    if (character)
        if (const int cue = AbilityGetRankTag(def, "ability_sfx_rank_", character->GetVurorPushRank());
            cue != 0 && gpAudioManager)
            gpAudioManager->PlayCueAtPosition(uint32_t(cue), origin, 1.0f);
    if (!gpProjectileManager)
        return false;
    const RenID launched =
        gpProjectileManager->Launch(kProjectileVurorPush, origin, direction, speed, lifetime, owner, target, ability, 0);
    // An id of 0 means that nothing was launched, and the payoff camera is then not tried.
    if (launched == 0)
        return false;
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->TryStartPayoffCamera(target, 0);
    return true;
}

// Sends an AI in a straight line to the point its current behaviour names. With no behaviour or no
// destination it returns true without starting a timer.
bool AbilityVurorDashStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    AIBehaviorBase* behaviour = ai ? ai->behaviors.Current() : nullptr;
    Vec4 destination;
    if (!behaviour || !behaviour->GetDashDest(destination))
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float speed = Float(def, PushAttrib::kDashSpeed);
    // A dash without speed would last for ever: the AI stays where it is.
    if (!(speed > 0.0f))
        return false;
    Vec4 delta = VurorPower::Minus(destination, VurorPower::Position(owner));
    float length = ForceLength(delta);
    // At the destination the length is near zero and cannot be divided by, so a unit step along X
    // stands in for it.
    if (length < kForceEpsilon) {
        delta = Vec4(1.0f, 0.0f, 0.0f, 0.0f);
        length = 1.0f;
    }
    AbilityData dash = data ? *data : AbilityData();
    const float k = speed / length;
    // This is a velocity, not a unit vector. For a distance of 5 at speed 10, k is 2, the
    // direction has length 10 and the timer runs 5 / 10 = 0.5 seconds.
    dash.direction = Vec4(delta.x * k, delta.y * k, delta.z * k, 0.0f);
    // The velocity also goes into the caller's record, not only into the one handed to the timer.
    if (data)
        data->direction = dash.direction;
    AbilityManager* manager = AbilityManager::Get();
    return manager && manager->StartTimer(owner, ability, kNoFlagAttribute, VurorDashUpdate, AbilityAssetKey(),
                                          length / speed, &dash, nullptr) != 0;
}

// Spawns the object, enters it in the pool for its asset, gives it its owner's faction and
// attaches it to the hand. It returns true on every path, so the result does not tell whether an
// object was made.
bool AbilityPickUpObjectStart(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    SweepThrownObjectPools();
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AttachmentComp* hand = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    const uint32_t asset = uint32_t(Int(def, PushAttrib::kObjectAsset));
    if (!hand || asset == 0)
        return true;
    // Pools are looked up by asset, so each kind of object keeps its own capacity and its own
    // list.
    ThrownObjectPool& pool = ThrownObjectPools()[asset];
    pool.RaiseCapacity(Int(def, PushAttrib::kObjectPoolSize));
    pool.MakeRoom();
    const Ren* spawned = Engine().SpawnActor("rock", nullptr, asset, VurorPower::Position(owner),
                                             VintraMath::Quat(0, 0, 0, 1), Vec4(1, 1, 1, 0));
    const RenID rock = spawned ? spawned->renID : RenID(0);
    pool.MakeRoom();
    pool.Add(rock);
    if (rock == 0)
        return true;
    if (gpSocialManager)
        if (SocialComp* social = gpSocialManager->GetSocialComp(rock)) {
            // The object takes its owner's faction and names the owner as last attacker, tying it
            // to whoever holds it.
            if (const SocialComp* own = gpSocialManager->GetSocialComp(owner))
                social->faction = own->faction;
            social->SetLastAttacker(owner, 0);
        }
    // The hand's component may have moved while the actor was made.
    if (AttachmentComp* holder = gpAttachmentManager->FindComp(owner))
        holder->AttachRenToNamedPoint(ForceHandPoint(), rock);
    return true;
}

// Takes the object from the hand point and sends it towards the AI's target. It returns true
// whether or not a throw took place.
bool AbilityThrowObjectStart(RenID owner, AbilityAssetKey ability, AbilityData*)
{
    AttachmentComp* hand = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    const RenID rock = hand ? hand->FindAttachedRen(ForceHandPoint()) : RenID(0);
    if (!VurorPower::Live(rock))
        return true;
    // Detaching comes before the checks on physics, target and speed, so if one of them fails the
    // object is let go without a throw velocity.
    hand->DetachRen(rock);
    PhysicsComp* physics = PhysicsOf(rock);
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    const RenID target = ai ? ai->target : 0;
    if (!physics || !VurorPower::Live(target))
        return true;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float speed = Float(def, PushAttrib::kThrowSpeed);
    // A throw without speed would never arrive: the object drops where it was let go.
    if (!(speed > 0.0f))
        return true;
    Vec4 delta = VurorPower::Minus(VurorPower::Position(target), VurorPower::Position(rock));
    // The flight time counts level distance only. Over 20 units at speed 10, t is 2 and the aim
    // point rises by 5.39 * 4 = 21.56, so longer throws are aimed higher.
    const float t = std::sqrt(delta.x * delta.x + delta.z * delta.z) / speed;
    delta.y += kThrowLift * t * t;
    if (!VurorPower::NormalizeSafe(delta))
        return true;
    // Delta has unit length by now, so the object leaves at exactly the defined speed; the lift
    // changes its direction, not its pace.
    physics->SetVelocity(delta, speed);
    physics->SetAngularVelocityAll(Vec4(1.0f, 0.0f, 0.0f, 0.0f), Float(def, PushAttrib::kThrowSpin));
    return true;
}

} // namespace Morvek

namespace Morvek {

// Links each ability function id to its start function. The per-frame updates are not listed,
// because the dash starts pass theirs straight to StartTimer.
void RegisterPushPowers()
{
    RegisterAbilityStart(ABILITYFUNC_PICK_UP_OBJECT, AbilityPickUpObjectStart);
    RegisterAbilityStart(ABILITYFUNC_THROW_OBJECT, AbilityThrowObjectStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_DASH, AbilityVurorDashStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_PUSH_DAMAGE, AbilityVurorPushDamageStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_AAB, AbilityPushAtkAABStart);
    RegisterAbilityStart(ABILITYFUNC_PUSH_ATK_AAAB, AbilityPushAtkAAABStart);
    RegisterAbilityStart(ABILITYFUNC_VURORWAVE_CHARGE, AbilityVurorWaveChargeStart);
    RegisterAbilityStart(ABILITYFUNC_VURORWAVE_RELEASE, AbilityVurorWaveReleaseStart);
    RegisterAbilityStart(ABILITYFUNC_VURORGRIP_PUSH_HIT, AbilityGripPushHitStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_REPULSE, AbilityRepulseChargeStart);   // also the repulse charge
    RegisterAbilityStart(ABILITYFUNC_VUROR_REPULSE_RELEASE, AbilityRepulseReleaseStart);
    RegisterAbilityStart(ABILITYFUNC_AI_VUROR_REPULSE, AbilityAIRepulseStart);
    RegisterAbilityStart(ABILITYFUNC_AI_REPULSE_SLAM, AbilityAIRepulseSlamStart);
    RegisterAbilityStart(ABILITYFUNC_DASH_PUSH, AbilityDashPushStart);
    RegisterAbilityStart(ABILITYFUNC_AI_CHARGED_VUROR_PUSH, AbilityAIChargedPushStart);
}

} // namespace Morvek
