// The lightning that leaves the hands: the plain bolt at the target, the arc
// that leaps along a chain of victims found in a targeting pyramid and
// sprays the bolts it has left into the air, and the held channel that
// fires such arcs at a fixed interval while the power is held.
#include "game/powers/LightningPowers.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/ComponentLookups.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerDravn.h"
#include "game/player/TargetingPyramid.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/TargetScoring.h"
#include "game/powers/VurorPowerHelpers.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VurorPower::Bool;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Live;

constexpr uint32_t kTravelTimeTag = 0x05485663;
constexpr uint32_t kSpeedTag = 0x43583478;
constexpr uint32_t kLifetimeTag = 0xCACAD17E;
constexpr uint32_t kFirstDistanceTag = 0x43BF2B49;
constexpr uint32_t kSecondDistanceTag = 0xC7721877;
constexpr uint32_t kRangeTag = 0xB2155AC3;
constexpr uint32_t kFirstAngleTag = 0x669C489F;
constexpr uint32_t kSecondAngleTag = 0x72B461B2;
constexpr uint32_t kChainLimitTag = 0x3A40A686;
constexpr uint32_t kBoltCountTag = 0x19BFA2AA;
constexpr uint32_t kCurrentTargetOpensTag = 0x1B67CC0C;
constexpr uint32_t kSecondHandTag = 0xE25BEF06;
constexpr uint32_t kChannelSpeedLimitTag = 0x83D9B364;
constexpr uint32_t kChannelCueTag = 0xE6643F4E;
constexpr uint32_t kHoldUnderFireTag = 0xD050FF1C;
constexpr uint32_t kChannelIntervalTag = 0xB13D7C1A;
constexpr uint32_t kLastArcTimeAttrib = 0x7978FA7F;     // Ren float
constexpr uint32_t kChannelStartAttrib = 0x603851BB;    // Ren float
constexpr uint32_t kPriorityTargetAttrib = 0x9CA1E9D8;  // Ren bool: takes the whole arc when in clear view
constexpr uint32_t kChainableAttrib = 0xF14216F1;       // Ren bool: a non-AI the chain may visit
constexpr uint32_t kLeapCastFilter = 0x11BF;
constexpr float kPyramidConstant = 32.0f;
constexpr int kCandidateCapacity = 30;
constexpr int kSocialQueryMax = 100;
constexpr float kLeapSphereRadius = 0.05f;
constexpr float kLeapDegToRad = 0.017453292f;

// Without a physics world this reports no hit, which ClearTo reads as an open path.
bool DefaultSweep(MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out)
{
    return CollisionSystem::GetWorld() && CollisionSystem::SphereCastClosest(input, kLeapSphereRadius, out);
}

// The spray's counterpart of the sweep above. With no world there is no hit, so a sprayed bolt
// runs to its full computed end point.
bool DefaultRay(const MorvekPhysics::CastInput& input, CollisionSystem::CollisionResult& out)
{
    return CollisionSystem::GetWorld() && CollisionSystem::RayCastClosest(input, out);
}

// Turns a hit into an ID. A surface that belongs to no Ren gives 0, so callers must not take 0 for
// a victim.
RenID HitRen(const CollisionSystem::CollisionResult& hit) { return hit.ren ? hit.ren->renID : RenID(0); }

// The cue is chosen by the owner's lightning rank, so an owner without a CharacterComp stays
// silent, as does a rank whose lookup gives 0.
void PlayRankSound(RenID owner, const Ability* def)
{
    const CharacterComp* character = FindCharacterComp(owner);
    if (!character)
        return;
    const int cue = AbilityGetRankTag(def, "ability_sfx_rank_", character->GetVurorLightningRank());
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(uint32_t(cue), VurorPower::Position(owner), 1.0f);
}

// Undoes the limit set when the channel starts. An owner that is not a player never got one, so
// nothing happens for it.
void LiftSpeedLimit(RenID owner)
{
    if (PlayerDravn* player = GetPlayerDravn(owner))
        player->EnableSpeedLimit(false);
}

// A clear sweep, or one that stops at the candidate (or at the Ren the chain came from).
bool ClearTo(const VintraMath::Vec4& from, const VintraMath::Vec4& to, RenID owner, RenID candidate, RenID also)
{
    MorvekPhysics::CastInput input;
    const float a[4] = {from.x, from.y, from.z, 1.0f};
    const float b[4] = {to.x, to.y, to.z, 1.0f};
    input.SetupInput(a, b, nullptr, MorvekCollisionFlags::kAllPhysical, kLeapCastFilter, false, "AbilityVurorLightningLeap");
    input.flags |= 0x10000;
    // The sweep starts at the owner's hand, so the owner has to be left out or its own body could
    // end the sweep at once.
    MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
    CollisionSystem::CollisionResult hit;
    // An installed sweep takes precedence; an empty slot falls back to the physics world.
    const auto sweep = GetLightningCasts().sweep ? GetLightningCasts().sweep : DefaultSweep;
    if (!sweep(input, hit))
        return true;
    // Something was hit. Zero means a surface without a Ren, and that blocks. The previous victim
    // is accepted because from the second link on the sweep begins at that victim's own aim point.
    const RenID struck = HitRen(hit);
    return struck != 0 && (struck == candidate || (also != 0 && struck == also));
}

// Records the victim in the ability's hit list and hands it to the projectile. The list entry is
// made whatever the projectile answers; the return value reports only the projectile's side and is
// false without a manager.
bool Strike(AbilityData* data, RenID projectile, RenID ren)
{
    if (data)
        data->AddHitRen(ren);
    return gpProjectileManager && gpProjectileManager->AddLeapTarget(projectile, ren);
}

} // namespace

// One shared set of cast functions, built on first use. It is returned by reference, so a replaced
// sweep or ray takes effect for the next arc of every owner.
LightningCasts& GetLightningCasts()
{
    static LightningCasts casts;
    return casts;
}

// Remembers the target on the character. Passing 0 clears it, which happens when an ability starts
// without data or without a target.
void SetComboTarget(RenID owner, RenID target)
{
    if (CharacterComp* character = FindCharacterComp(owner))
        character->comboTarget = target;
}

// Fires one projectile. With a live target the speed is derived from the distance, so the flight
// takes the authored travel time; otherwise the authored speed is used straight ahead.
bool AbilityVurorLightningStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    // Fills def, and stays in scope for as long as def is read.
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float travelTime = Float(def, kTravelTimeTag);
    const float lifetime = Float(def, kLifetimeTag);
    const RenID target = data ? data->target : 0;
    SetComboTarget(owner, target);
    const VintraMath::Vec4 from = VurorPower::Aim(owner, owner);
    const bool live = Live(target);
    float speed = Float(def, kSpeedTag);
    if (live) {
        const VintraMath::Vec4 d = VurorPower::Minus(VurorPower::Aim(target, owner), from);
        // A target 20 units away with a travel time of 0.5 gives a speed of 40; at 10 units it
        // gives 20.
        speed = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / travelTime;
    }
    PlayRankSound(owner, def);
    if (gpProjectileManager)
        gpProjectileManager->Launch(PROJECTILE_TYPE_LIGHTNING_ARC, from, VurorPower::Forward(owner), speed, lifetime,
                                    owner, live ? target : 0, ability, owner);
    return true;
}

// Fires a single arc, or one per hand. The tuning for the arc comes from the linked ability, while
// the second-hand switch and the rank sound come from the pressed one.
bool AbilityVurorLightningFireArcStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID target = data ? data->target : 0;
    SetComboTarget(owner, target);
    VintraMath::Vec4 aim = VurorPower::Forward(owner);
    if (Live(target)) {
        VintraMath::Vec4 toTarget = VurorPower::Minus(VurorPower::Aim(target, owner), VurorPower::Aim(owner, owner));
        // When owner and target aim points coincide there is no direction to normalize, so the
        // forward vector stays in use.
        if (VurorPower::NormalizeSafe(toTarget))
            aim = toTarget;
    }
    // Emptied once, before either hand fires, so the list ends up holding the victims of both arcs
    // and none from an earlier use.
    if (data)
        data->ClearHitRens();
    const AbilityAssetKey arc = AbilityDefGetLinkedAbilityA(def);
    if (arc.IsEmpty())
        return false;
    const Ability* arcDef = nullptr;
    const AutoLockAbilityKeyDef arcLock(arc, &arcDef);
    PlayRankSound(owner, def);
    // Only the first hand's result is returned; the second hand's arc does not change it.
    const bool result = AbilityVurorLightningLeap(owner, target, aim, GetLeftIndexBoneCrc(), arc, data, arcDef);
    if (Bool(def, kSecondHandTag))
        AbilityVurorLightningLeap(owner, target, aim, GetRightHandBoneCrc(), arc, data, arcDef);
    return result;
}

// Sets up the held channel and fires nothing itself. The arcs come from the timer callback, which
// also takes the speed limit off again in its final call.
bool AbilityVurorLightningFireChannelStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (PlayerDravn* player = GetPlayerDravn(owner)) {
        player->SetSpeedLimit(Float(def, kChannelSpeedLimitTag));
        player->EnableSpeedLimit(true);
    }
    const AbilityAssetKey arc = AbilityDefGetLinkedAbilityA(def);
    // Zero makes the first arc due at once: with an interval of 0.25 and a game time of 100, the
    // update's test 100 < 0.25 + 0 fails and the arc goes out.
    RenAttribSetFloat(owner, kLastArcTimeAttrib, 0.0f);
    RenAttribSetFloat(owner, kChannelStartAttrib, gEngineGameTime);
    // The timer runs on the linked ability, not the pressed one, so the update reads its cue,
    // interval and second-hand switch there.
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, arc, kNoFlagAttribute, AbilityVurorLightningChannelUpdate, AbilityAssetKey(), -1.0f,
                            data, nullptr);
    return true;
}

// Timer callback of the channel, which needs non-null data. Phase 0 starts the looped cue and may
// fire in the same call, phase 2 is the final call and only cleans up, and calls in between fire
// when the interval has passed.
void AbilityVurorLightningChannelUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const uint32_t cue = uint32_t(Int(def, kChannelCueTag));
    if (data->phase == 0) {
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->GetOrCreateAudioComp(owner) : nullptr)
            audio->StartCue(cue, false, 1800);
    } else if (data->phase == 2) {
        // Looks up the audio component without creating one, since an owner that has none has no
        // cue to stop.
        if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(owner) : nullptr)
            audio->StopCue(cue);
    }
    AbilityManager* manager = AbilityManager::Get();
    // The sustained-power flag is what keeps the channel alive. Once it is gone, a running call
    // ends the timer and leaves the speed limit to the final call, which comes back through here
    // with phase 2.
    if (!VurorPower::OutSet(owner, kOut_SustainedVurorPower)) {
        if (data->phase != 2) {
            if (manager)
                manager->EndTimerBySerial(uint32_t(data->timerSerial));   // its final call runs at once
            return;
        }
        LiftSpeedLimit(owner);
        return;
    }
    // The timer can also end while the flag is still set, so the speed limit has to be lifted on
    // this path too.
    if (data->phase == 2) {
        LiftSpeedLimit(owner);
        return;
    }
    // Pauses the arcs but leaves the timer and the last arc time alone, so the next arc may leave
    // as soon as the flag clears if the interval has already run out.
    if (Bool(def, kHoldUnderFireTag) && VurorPower::InSet(owner, kIn_LightningEnemyProjectile))
        return;
    if (gEngineGameTime < Float(def, kChannelIntervalTag) + RenAttribGetFloat(owner, kLastArcTimeAttrib))
        return;
    const AbilityAssetKey arc = AbilityDefGetLinkedAbilityA(def);
    if (arc.IsEmpty()) {
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return;
    }
    const Ability* arcDef = nullptr;
    const AutoLockAbilityKeyDef arcLock(arc, &arcDef);
    // Stamped with the actual time, not the time the arc was due. With an interval of 0.25, an arc
    // fired at 10.27 makes the next one due at 10.52, so late frames are not caught up.
    RenAttribSetFloat(owner, kLastArcTimeAttrib, gEngineGameTime);
    // Each pulse starts with an empty list, so victims of the previous arc can be recorded again.
    data->ClearHitRens();
    const VintraMath::Vec4 aim = VurorPower::Forward(owner);
    AbilityVurorLightningLeap(owner, data->target, aim, GetLeftIndexBoneCrc(), arc, data, arcDef);
    if (Bool(def, kSecondHandTag))
        AbilityVurorLightningLeap(owner, data->target, aim, GetRightHandBoneCrc(), arc, data, arcDef);
}

// Fills out with the scored candidates in front of the owner and returns how many were written,
// never more than capacity. The order is that of the radius query; the caller sorts. Angles come
// in as degrees.
int CollectLightningCandidates(RenID owner, const VintraMath::Vec4& aim, float firstDistance, float secondDistance,
                               float range, float firstAngle, float secondAngle, float pyramidConstant,
                               RenValuePair* out, int capacity)
{
    const TargetingPyramid pyramid(std::cos(firstAngle * kLeapDegToRad), std::cos(secondAngle * kLeapDegToRad), range,
                                   firstDistance, pyramidConstant);
    const VintraMath::Vec4 eye = VurorPower::Aim(owner, owner);
    // Shifts the apex along the aim, while the search and the scoring still use the eye. A first
    // distance of 5 and a second of 2 give -3, so the apex sits 3 units behind the eye and the
    // pyramid is wider where it passes the owner.
    const float lead = secondDistance - firstDistance;
    const VintraMath::Vec4 apex(eye.x + lead * aim.x, eye.y + lead * aim.y, eye.z + lead * aim.z, 1.0f);
    if (!gpSocialManager)
        return 0;
    // Static, so the buffer is shared by all calls and the next one overwrites it. Results must be
    // copied into out before returning.
    static CompsInRadius<SocialComp> found;
    gpSocialManager->GetSocialCompsInRadius(eye, range, found, kSocialQueryMax);
    int count = 0;
    for (int i = 0; i < found.count; ++i) {
        const SocialComp* social = found.comps[i];
        // Written as a negated comparison so that a weight of zero, a negative one and a NaN are
        // all turned away.
        if (!social || social->renID == owner || !(social->targetPriorityWeight > 0.0f))
            continue;
        float score = kTargetRejectedScore;
        const VintraMath::Vec4 point = VurorPower::Aim(social->renID, owner);
        // Once out is full, further finds are scored but dropped.
        if (ScoreTargetCandidate(pyramid, apex, aim, eye, point, score, range, nullptr, nullptr) && count < capacity)
            out[count++] = RenValuePair{social->renID, score};
    }
    return count;
}

// Builds one arc for one hand: gathers candidates, launches the carrying projectile, then attaches
// victims to it. A priority target takes the arc alone; otherwise the current target may open it
// and the chain follows. Bolts not spent on victims are sprayed.
bool AbilityVurorLightningLeap(RenID owner, RenID currentTarget, const VintraMath::Vec4& aim, uint32_t handBone,
                               AbilityAssetKey arc, AbilityData* data, const Ability* definition)
{
    const float firstDistance = Float(definition, kFirstDistanceTag);
    const float secondDistance = Float(definition, kSecondDistanceTag);
    float range = Float(definition, kRangeTag);
    float firstAngle = Float(definition, kFirstAngleTag);
    float secondAngle = Float(definition, kSecondAngleTag);
    int chainLimit = Int(definition, kChainLimitTag);
    const int bolts = Int(definition, kBoltCountTag);
    const bool currentOpens = Bool(definition, kCurrentTargetOpensTag);
    const float lifetime = Float(definition, kLifetimeTag);
    // Character upgrades scale the reach, both angles and the chain length. The number of bolts is
    // not scaled, so a longer chain leaves fewer bolts for the spray.
    if (const CharacterComp* character = FindCharacterComp(owner)) {
        range = character->ScaleLightningRange(range);
        firstAngle = character->ScaleLightningAngleA(firstAngle);
        secondAngle = character->ScaleLightningAngleB(secondAngle);
        chainLimit = character->ScaleLightningChainCount(chainLimit);
    }
    RenValuePair candidates[kCandidateCapacity];
    const int count = CollectLightningCandidates(owner, aim, firstDistance, secondDistance, range, firstAngle,
                                                 secondAngle, kPyramidConstant, candidates, kCandidateCapacity);

    const VintraMath::Vec4 at = VurorPower::Position(owner);
    const RenID projectile = gpProjectileManager ? gpProjectileManager->Launch(PROJECTILE_TYPE_LIGHTNING_ARC, at, at, 1.0f,
                                                                               lifetime, owner, 0, arc, owner)
                                                 : 0;
    if (ProjectileComp* comp = gpProjectileManager ? gpProjectileManager->FindComp(projectile) : nullptr)
        if (comp->mLightning)
            comp->mLightning->sourceBone = handBone;

    // Without a target no chain is tried, whatever candidates were found: a single bolt is sprayed
    // and the call counts as a success.
    if (!data || data->target == 0) {
        AbilityVurorLightningDumbFire(owner, handBone, range, firstAngle, lifetime, 1, projectile);
        return true;
    }
    // Lowest value first. The order is fixed here and is not worked out again from each victim, so
    // the chain follows the score and not the nearest neighbour.
    std::sort(candidates, candidates + count, [](const RenValuePair& a, const RenValuePair& b) { return a.value < b.value; });
    // Preset to the owner's position before the hand bone is looked up.
    VintraMath::Vec4 start = at;
    GetBoneWorldPosition(start, owner, handBone, nullptr);

    int struck = 0;
    bool result = true;
    // The first priority candidate in clear view ends the search. Setting struck to 1 also skips
    // the chain below, leaving bolts - 1 for the spray.
    for (int i = 0; i < count && struck == 0; ++i) {
        const RenID candidate = candidates[i].ren;
        if (!RenAttribGetBoolean(candidate, kPriorityTargetAttrib))
            continue;
        if (ClearTo(start, VurorPower::Aim(candidate, owner), owner, candidate, 0)) {
            Strike(data, projectile, candidate);
            struck = 1;
        }
    }
    if (struck == 0) {
        if (Live(currentTarget) && currentOpens) {
            const bool player = GetPlayerDravn(owner) != nullptr;
            // A player must have a clear path to the target; other owners strike it without a
            // sweep.
            if (!player || ClearTo(start, VurorPower::Aim(currentTarget, owner), owner, currentTarget, 0)) {
                // This strike alone decides the return value. Chain and priority strikes leave it
                // true.
                result = Strike(data, projectile, currentTarget);
                struck = 1;
            }
        }
        RenID last = owner;
        // The opening strike counts toward the limit: with a limit of 4 and the current target
        // struck, at most three more victims follow.
        for (int i = 0; i < count && struck < chainLimit; ++i) {
            const RenID candidate = candidates[i].ren;
            // Already struck above, or passed over there; either way the chain does not visit it.
            if (candidate == currentTarget)
                continue;
            const bool qualifies = (gpAIManager && gpAIManager->GetAIComp(candidate)) ||
                                   RenAttribGetBoolean(candidate, kChainableAttrib);
            if (!qualifies)
                continue;
            const VintraMath::Vec4 to = VurorPower::Aim(candidate, owner);
            // A blocked candidate is skipped without ending the chain. The next one is tried from
            // the same start.
            if (!ClearTo(start, to, owner, candidate, last))
                continue;
            Strike(data, projectile, candidate);
            ++struck;
            // The next sweep starts at this victim, so it must be remembered as a body the sweep
            // may stop at.
            last = candidate;
            start = to;
        }
    }
    // With 6 bolts and 4 victims, two are sprayed. When the victims use up all the bolts, nothing
    // is added.
    if (struck < bolts)
        AbilityVurorLightningDumbFire(owner, handBone, range, firstAngle, lifetime, bolts - struck, projectile);
    return result;
}

// Spreads the bolts evenly from -spray to +spray and returns the number written. A negative count
// gives 0, and a single bolt gets angle 0.
int LightningSprayAngles(int bolts, float spray, float* out, int capacity)
{
    const int n = std::min(std::max(bolts, 0), capacity);
    // A spray of 0 or less has no width to spread over: every bolt leaves straight ahead.
    const bool spread = bolts > 1 && spray > 0.0f;
    // Five bolts with a spray of 30 give a step of 30 / 2 = 15 and the angles -30, -15, 0, 15, 30.
    // The test for more than one bolt also keeps the divisor from being zero. The step follows the
    // requested count, not the clipped one.
    const float step = spread ? spray / (float(bolts - 1) * 0.5f) : 0.0f;
    for (int i = 0; i < n; ++i)
        out[i] = spread ? -spray + float(i) * step : 0.0f;
    return n;
}

void AbilityVurorLightningDumbFire(RenID owner, uint32_t handBone, float range, float spray, float lifetime,
                                   int bolts, RenID projectile)
{
    (void)handBone, (void)lifetime;
    // Bolts leave from the owner's aim point, and only their end points are handed to the
    // projectile.
    const VintraMath::Vec4 forward = VurorPower::Forward(owner);
    const VintraMath::Vec4 start = VurorPower::Aim(owner, owner);
    constexpr int kMaxBolts = 40;   // what a projectile keeps
    float angles[kMaxBolts];
    const int n = LightningSprayAngles(bolts, spray, angles, kMaxBolts);
    const auto ray = GetLightningCasts().ray ? GetLightningCasts().ray : DefaultRay;
    for (int i = 0; i < n; ++i) {
        const float r = VintraMath::RandomFloat();
        // Each bolt gets its own random offset, scaled by 5 degrees, on top of its place in the
        // fan, so repeated sprays do not look identical.
        const float yaw = (r * 5.0f + angles[i]) * kLeapDegToRad;
        const float c = std::cos(yaw), s = std::sin(yaw);
        // Rotates about the vertical axis only, keeping the pitch of the forward vector. A yaw of
        // 90 degrees turns (0, 0, 1) into (1, 0, 0).
        const VintraMath::Vec4 turned(forward.x * c + forward.z * s, forward.y, -forward.x * s + forward.z * c, 0.0f);
        VintraMath::Vec4 jitter;
        VintraMath::RandomUnitVec3(&jitter);
        // Dropping the downward half means the scatter can lift an end point but never push it
        // lower.
        jitter.y = std::clamp(jitter.y, 0.0f, 1.0f);
        VintraMath::Vec4 end(start.x + range * turned.x + 3.0f * jitter.x, start.y + range * turned.y + 3.0f * jitter.y,
                             start.z + range * turned.z + 3.0f * jitter.z, 1.0f);
        MorvekPhysics::CastInput input;
        const float a[4] = {start.x, start.y, start.z, 1.0f};
        const float b[4] = {end.x, end.y, end.z, 1.0f};
        input.SetupInput(a, b, nullptr, MorvekCollisionFlags::kAllPhysical, kLeapCastFilter, false, "AbilityVurorLightningDumbFire");
        input.flags |= 0x10800;
        MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
        CollisionSystem::CollisionResult hit;
        // A hit shortens the bolt to the point of contact. Whatever stands there is not recorded
        // as a victim, so sprayed bolts add nothing to the hit list.
        if (ray(input, hit))
            end = VintraMath::Vec4(hit.position.x, hit.position.y, hit.position.z, 1.0f);
        if (gpProjectileManager)
            gpProjectileManager->AddLightningEndPoint(projectile, end);
    }
}

} // namespace Morvek

namespace Morvek {

// Ties each ability function ID to its handler. The channel update is absent because it is handed
// to StartTimer directly, and the leap and the spray are absent because other functions here call
// them.
void RegisterLightningPowers()
{
    RegisterAbilityStart(ABILITYFUNC_VUROR_LIGHTNING, AbilityVurorLightningStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_LIGHTNING_FIRE_ARC, AbilityVurorLightningFireArcStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_LIGHTNING_FIRE_CHANNEL, AbilityVurorLightningFireChannelStart);
    RegisterAbilityStart(ABILITYFUNC_ELECTRIC_SHOCK, AbilityElectricShockStart);
    RegisterAbilityStart(ABILITYFUNC_BLOCK_COUNTER_LIGHTNING, AbilityBlockCounterLightningStart);
    RegisterAbilityStart(ABILITYFUNC_BLOCK_COUNTER_LIGHTNING_DAMAGE, AbilityBlockCounterLightningDamageStart);
    RegisterAbilityStart(ABILITYFUNC_DASH_LIGHTNING, AbilityDashLightningStart);
    RegisterAbilityStart(ABILITYFUNC_DASH_LIGHTNING_DAMAGE, AbilityDashLightningDamageStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING, AbilityGripHoldLightningStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING_CLEANUP, AbilityGripHoldLightningCleanupStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_GRIPHOLD_LIGHTNING_EXPLODE, AbilityGripHoldLightningExplodeStart);
    RegisterAbilityStart(ABILITYFUNC_VUROR_EXPLODE, AbilityVurorExplodeStart);
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD, AbilityLightningShieldStart);
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD_CHARGE, AbilityLightningShieldChargeStart);
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD_TAPPED, AbilityLightningShieldTappedStart);
    // The shield's update functions go through the same registration as the starts, so they must
    // keep the same signature.
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD_CHARGE_UPDATE, AbilityLightningShieldChargeUpdate);
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD_ARC_UPDATE, AbilityLightningShieldArcUpdate);
    RegisterAbilityStart(ABILITYFUNC_LIGHTNING_SHIELD_DAMAGE_REDUCTION_UPDATE, AbilityLightningShieldDamageReductionUpdate);
    RegisterAbilityStart(ABILITYFUNC_GRAPPLE_HIT, AbilityGrappleHit);
    RegisterAbilityStart(ABILITYFUNC_JUGGLER_GRAPPLE, AbilityJugglerGrapple);
    RegisterAbilityStart(ABILITYFUNC_JUGGLER_GRAPPLE_EXPLODE, AbilityJugglerGrappleExplode);
    RegisterAbilityStart(ABILITYFUNC_JUGGLER_SLAM_DOWN, AbilityJugglerSlamDown);
    RegisterAbilityStart(ABILITYFUNC_JUGGLER_LAUNCHER, AbilityJugglerLauncher);
}

} // namespace Morvek
