// The lightning shields. The plain shield holds the character's shield Ren
// up and answers each strike on it with a linked ability. The charged
// shield is a chain of timers: a charge that, past its least time, throws
// arcs at the nearest enemies, and a protective phase when the power is let
// go or the charge is full (a tap goes straight to a short protective phase).
#include "game/powers/LightningPowers.h"

#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/SocialManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

using VurorPower::Bool;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Live;

constexpr uint32_t kShieldValueTag = 0x65CD558C, kShieldStrengthTag = 0x4607969B;
constexpr uint32_t kTuningTag = 0xCBA2A4B3;
constexpr uint32_t kDurationTag = 0x26AE1494;
constexpr uint32_t kHoldSignalTag = 0x7609C3E5;
constexpr uint32_t kFullChargeTag = 0xA1198ED7;
constexpr uint32_t kLeastChargeTag = 0x6A455D72;
constexpr uint32_t kChargedEffectTag = 0x1CBCAC1E;
constexpr uint32_t kHandAttachTag = 0xEBB7CB73;
constexpr uint32_t kFullEffectTag = 0x46D86942;
constexpr uint32_t kFullAttachATag = 0xB9FD4CD6, kFullAttachBTag = 0x9CB0FBE5;
constexpr uint32_t kCostTag = 0xF4789C23;
constexpr uint32_t kIntervalTag = 0x22EA6256;
constexpr uint32_t kMaxArcsTag = 0x3A40A686;
constexpr uint32_t kSearchRadiusTag = 0x84B12DEA;
constexpr uint32_t kArcSpeedTag = 0x43583478;
constexpr uint32_t kBodyLightningTag = 0xA127F7E8;
constexpr uint32_t kLightningDefTag = 0xEF637A13;
constexpr uint32_t kRankTwoAttrib = 0x05100E91;   // Ren bool: the second rank's release keeps the full phase
// Bounds the arrays in the arc update and the radius query, so a definition asking for more arcs
// than this is cut to it.
constexpr int kMaxArcs = 30;
constexpr int kEnemy = 4;
// The protective update sets these two itself. They stay clear of 0, tested as the first call, and
// 2, tested as the final one.
constexpr int kProtecting = 3, kWarning = 4;

using HitListener = ElectricChargedCollisionListener;

// The Ren attached at the definition's attach point; 0 without one.
RenID AttachedAt(RenID owner, const Ability* def, uint32_t tag)
{
    // A missing definition, an unset or empty name and an owner without attachments all end in 0,
    // which the effect code takes as nothing to play on.
    const char* name = def ? Def::AttribMapGetString(def->mAbilityAttribs, tag) : nullptr;
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(owner) : nullptr;
    return attachments && name && *name ? attachments->FindAttachedRenByName(NameCrc(name)) : 0;
}

// An effect of 0 or an empty attach point does nothing, so callers pass attributes straight from
// the definition without testing them. A stop has to name the same effect as the start did.
void HandEffect(RenID owner, const Ability* def, uint32_t effect, bool start)
{
    const RenID hand = AttachedAt(owner, def, kHandAttachTag);
    if (!gpVfxManager || hand == 0 || effect == 0)
        return;
    if (start)
        gpVfxManager->StartEffectOnRen(effect, hand);
    else
        gpVfxManager->StopEffectOnRen(effect, hand);
}

// The charge timer's length and the thresholds tested in its update all pass through here. Scaling
// one without the others would shift the moment a charge counts as full.
float ScaledCharge(RenID owner, float value)
{
    const CharacterComp* character = FindCharacterComp(owner);
    return character ? character->ScaleChargeTime(value) : value;
}

// An owner without the component counts as not empty, so its charge and protective phase run on.
bool HealthEmpty(RenID owner)
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(owner);
    return game && game->GetHealth() <= 0.0f;
}

float DurationOf(AbilityAssetKey key)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(key, &def);
    return Float(def, kDurationTag);
}

// Unset links in a definition give empty keys, which are dropped here before they reach the
// manager.
void EndTimersOf(RenID owner, AbilityAssetKey key)
{
    if (AbilityManager* manager = AbilityManager::Get(); manager && !key.IsEmpty())
        manager->EndTimers(owner, key);
}

// Clears the ability's own timers and those of linked B and H before a new charge or tap begins.
// The tap's protective phase runs under linked B, so a second tap ends the first one's phase
// instead of adding to it.
void EndByCallers(RenID owner, const Ability* def, AbilityAssetKey own)
{
    EndTimersOf(owner, own);
    EndTimersOf(owner, AbilityDefGetLinkedAbilityB(def));
    EndTimersOf(owner, AbilityDefGetLinkedAbilityH(def));
}

// Timer callbacks of the bool-answering updates.
void ShieldUpdateTimer(RenID o, AbilityAssetKey k, AbilityData* d) { AbilityLightningShieldUpdate(o, k, d); }
// These wrappers drop the bool, so returning false from an update doesn't stop its timer. An
// update that wants to stop has to end the timer by its serial.
void ChargeTimer(RenID o, AbilityAssetKey k, AbilityData* d) { AbilityLightningShieldChargeUpdate(o, k, d); }
void ArcTimer(RenID o, AbilityAssetKey k, AbilityData* d) { AbilityLightningShieldArcUpdate(o, k, d); }
void ProtectTimer(RenID o, AbilityAssetKey k, AbilityData* d) { AbilityLightningShieldDamageReductionUpdate(o, k, d); }
void EndShieldTimer(RenID o, AbilityAssetKey k, AbilityData* d) { EndLightningShield(o, k, d); }

// EndLightningShield can be reached two ways: from the update's final call and from the callback
// passed last here. It therefore has to stand being run twice for one phase.
void StartProtection(RenID owner, AbilityAssetKey key, float duration, const AbilityData* data)
{
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, key, kNoFlagAttribute, ProtectTimer, AbilityAssetKey(), duration, data, EndShieldTimer);
}

HitListener* ShieldListener(RenID shield)
{
    PhysicsComp* physics = PhysicsOf(shield);
    return physics ? static_cast<HitListener*>(physics->gripLightningListener) : nullptr;
}

// The owner's grip component gets the first chance to take its listener back. If there is none, or
// it doesn't accept the listener, the slot is cleared and the listener removed from the physics
// before Reset, so collisions no longer reach it once its state is wiped.
void ReleaseShieldListener(RenID shield, RenID owner)
{
    HitListener* listener = ShieldListener(shield);
    if (!listener)
        return;
    if (VurorGripComp* grip = FindVurorGripComp(owner); grip && grip->ReleaseChargedListener(listener))
        return;
    if (PhysicsComp* physics = PhysicsOf(shield)) {
        physics->gripLightningListener = nullptr;
        physics->RemoveCollisionListener(listener);
    }
    listener->Reset();
}

int RankEffect(const Ability* def, const char* prefix, int rank) { return AbilityGetRankTag(def, prefix, rank); }

} // namespace

// The checks for character, animation and move set come before any change, so a false answer
// leaves no shield, listener or timer behind.
bool AbilityLightningShieldStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    CharacterComp* character = FindCharacterComp(owner);
    const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    if (!character || !anim || !VurorPower::MainLayer(owner))
        return false;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    character->EnableShield(Float(def, kShieldValueTag), Float(def, kShieldStrengthTag));
    // The timer needs the shield Ren as its target even when the caller passed no data, hence a
    // local copy. The caller's own data gets the same target further down.
    AbilityData local = data ? *data : AbilityData();
    local.target = character->shieldRen;
    // The slot is taken only when free. A second start while the listener is still attached keeps
    // that one and doesn't allocate another.
    if (PhysicsComp* physics = Live(local.target) ? PhysicsOf(local.target) : nullptr; physics && !physics->gripLightningListener)
        if (VurorGripComp* grip = FindVurorGripComp(owner))
            if (HitListener* listener = grip->AllocateChargedListener()) {
                // The owner and the slot are filled in before the listener is added, so the first
                // collision already finds both set.
                listener->gripper = owner;
                physics->gripLightningListener = listener;
                physics->AddCollisionListener(listener);
            }
    if (Bool(def, kTuningTag))
        if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(owner) : nullptr)
            social->ApplyTargetPriorityWeights(0);
    const float duration = Float(def, kDurationTag);
    // A duration of zero or less is passed as -1, which makes the timer untimed: 5 stays 5
    // seconds, 0 becomes -1 and the shield then lasts until the update sees the hold signal drop.
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, ability, kNoFlagAttribute, ShieldUpdateTimer, AbilityAssetKey(),
                            duration > 0.0f ? duration : -1.0f, &local, nullptr);
    if (data)
        data->target = local.target;
    return true;
}

void AbilityLightningShieldUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // The final call undoes the start: listener, shield, then targeting weights. The listener is
    // found through the target stored in the data, so that must still be the shield Ren.
    if (data->phase == 2) {
        ReleaseShieldListener(data->target, owner);
        if (CharacterComp* character = FindCharacterComp(owner))
            character->DisableShield();
        if (Bool(def, kTuningTag))
            if (SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(owner) : nullptr)
                social->RefreshTargetPriorityWeights();
        return;
    }
    // The flag is read once per update and then cleared, so several strikes between two updates
    // get a single answer. It is cleared even when no answer is linked, or an old strike would
    // stay pending.
    if (HitListener* listener = ShieldListener(data->target); listener && listener->hit) {
        const AbilityAssetKey answer = AbilityDefGetLinkedAbilityA(def);
        if (!answer.IsEmpty())
            ExecuteAbilityWithEffect(owner, answer, data);
        listener->hit = false;
    }
    AbilityManager* manager = AbilityManager::Get();
    AbilityTimer* timer = manager ? manager->FindTimerBySerial(uint32_t(data->timerSerial)) : nullptr;
    // A shield with a set duration ignores the hold signal and simply runs out; the test below is
    // for untimed ones.
    if (!timer || !timer->untimed)
        return;
    const int signal = def ? int(uint32_t(Def::AttribMapGetValue(def->mAbilityAttribs, kHoldSignalTag))) : 0;
    // Without a move set nothing can hold the shield up: an untimed one ends.
    if (!VurorPower::MainLayer(owner) || !VurorPower::InSet(owner, signal))
        manager->EndTimerBySerial(uint32_t(data->timerSerial));
}

// The charge timer runs under linked A, so the update works from linked A's definition and follows
// that definition's links, not this one's. The full charge time is read here from this definition
// and in the update from the other, so the two need to agree.
bool AbilityLightningShieldChargeStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    EndByCallers(owner, def, ability);
    const float full = ScaledCharge(owner, Float(def, kFullChargeTag));
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(owner, AbilityDefGetLinkedAbilityA(def), kNoFlagAttribute, ChargeTimer, AbilityAssetKey(), full,
                            data, nullptr);
    return true;
}

// The protective phase is started directly, with no charge timer, so a tap throws no arcs and
// never reaches the cost taken at the end of a charge. Its length is the least charge time,
// unscaled.
bool AbilityLightningShieldTappedStart(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    EndByCallers(owner, def, ability);
    StartProtection(owner, AbilityDefGetLinkedAbilityB(def), Float(def, kLeastChargeTag), data);
    return true;
}

bool AbilityLightningShieldChargeUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    AbilityManager* manager = AbilityManager::Get();
    const float step = gEngineFrameTime;
    const float e = manager ? manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    // The elapsed time one frame ago, used to catch the single frame in which the least time is
    // crossed. The first call uses -0.1 so that a least time of 0 is crossed too. With a step of
    // 0.03, an elapsed 0.50 and a least time of 0.48, this gives 0.47 and the crossing is seen;
    // the next frame gives 0.50 and it isn't.
    const float p = data->phase == 0 ? -0.1f : std::max(e - step, -step);
    const float least = ScaledCharge(owner, Float(def, kLeastChargeTag));
    const float full = ScaledCharge(owner, Float(def, kFullChargeTag));
    const AbilityAssetKey arcs = AbilityDefGetLinkedAbilityA(def);
    const AbilityAssetKey fullPhase = AbilityDefGetLinkedAbilityB(def);
    if (data->phase == 2) {
        HandEffect(owner, def, uint32_t(Int(def, kChargedEffectTag)), false);
        const float d = DurationOf(fullPhase);
        // The final call comes as the slot ends, when it no longer answers its
        // elapsed time: the charge is measured from the start the running calls recorded.
        const float reached = e >= 0.0f ? e : gEngineGameTime - data->timerA.startTime;
        if (VurorPower::InSet(owner, kIn_LightningShieldAtkHolding) && VurorPower::InSet(owner, kIn_CanDoLightningShieldRank2) &&
            reached < full && RenAttribGetBoolean(owner, kRankTwoAttrib))
            EndTimersOf(owner, fullPhase);
        // A charge of 1.2 seconds out of 2 loses its arcs and gets linked I's protection; one of 2
        // or more keeps its arcs and gets linked B's. Both phases last the full phase's duration.
        if (reached < full) {
            EndTimersOf(owner, arcs);
            StartProtection(owner, AbilityDefGetLinkedAbilityI(def), d, data);
        } else {
            StartProtection(owner, fullPhase, d, data);
            // The arc update ends its timer when the owner is neither holding nor in this mode.
            // Without this signal the arcs would die as soon as the hold is let go; their own
            // final call clears it.
            VurorPower::WriteIn(owner, kIn_LightningShieldChargedMode, true);
            if (manager && !arcs.IsEmpty()) {
                // Despite its name this holds the time already elapsed, negative when no such
                // timer runs. Adding the protective phase's length makes the arcs last as long as
                // that phase: after 1.5 seconds, with a phase of 4, the timer is set to 5.5.
                const float left = manager->GetTimerElapsed(owner, arcs);
                if (AbilityTimer* arc = manager->FindTimer(owner, arcs, true); arc && left >= 0.0f)
                    manager->SetTimerDuration(owner, arcs, left + d);
            }
            if (gpVfxManager)
                for (const uint32_t at : {kFullAttachATag, kFullAttachBTag})
                    if (const RenID ren = AttachedAt(owner, def, at))
                        gpVfxManager->StartEffectOnRen(uint32_t(Int(def, kFullEffectTag)), ren);
        }
        // The cost is taken once, in the final call, and is the same for a short and a full
        // charge. A charge cut off by an empty meter comes through here as well.
        float cost = Float(def, kCostTag);
        AbilityScaleCost(owner, def, &cost);
        AbilitySpendVurorEnergy(owner, cost, false);
        return true;
    }
    // This has to be stored before the early exits below, because ending the timer there brings
    // the final call that reads it. The value stays the same while the charge runs: game time
    // 100.5 less 0.5 elapsed gives 100.0, and so does 101.0 less 1.0.
    data->timerA.startTime = gEngineGameTime - e;
    // An owner without an event component has no signals to let go of, so it counts as holding and
    // charges until the timer runs out.
    const bool holding = !EventsOf(owner) || (VurorPower::OutSet(owner, kOut_DoingLightningShieldHolding) &&
                                               VurorPower::InSet(owner, kIn_CanDoLightningShieldRank2));
    if (!holding) {
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));   // its final call follows at once
        return true;
    }
    if (HealthEmpty(owner)) {
        // An empty meter ends the charge once; the final call does the rest.
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return false;
    }
    if (p < least && least <= e) {
        HandEffect(owner, def, uint32_t(Int(def, kChargedEffectTag)), true);
        // Hands the time charged so far to the arc update as its starting clock. With a least time
        // of 0.6 and an interval of 0.4 the first volley is due on the first arc update, not one
        // interval later.
        data->chargeTime = e;
        // The arcs cover what is left of the charge plus their own duration: with 3 seconds of
        // arcs, a full charge of 2 and a least charge of 0.5, the timer gets 4.5.
        if (manager)
            manager->StartTimer(owner, arcs, kNoFlagAttribute, ArcTimer, AbilityAssetKey(), DurationOf(arcs) + full - least,
                                data, nullptr);
    }
    return true;
}

bool AbilityLightningShieldArcUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const CharacterComp* character = FindCharacterComp(owner);
    const int rank = character ? character->GetLightningShieldRank() : 1;
    const uint32_t rankEffect = uint32_t(RankEffect(def, "ability_lightning_shield_vfx_Rank_", rank));
    if (data->phase == 0)
        HandEffect(owner, def, rankEffect, true);
    if (data->phase == 2) {
        HandEffect(owner, def, rankEffect, false);
        VurorPower::WriteIn(owner, kIn_LightningShieldChargedMode, false);
        return true;
    }
    AbilityManager* manager = AbilityManager::Get();
    // Either signal alone keeps the arcs going: the hold while charging, the charged mode after a
    // full charge.
    if (!VurorPower::OutSet(owner, kOut_DoingLightningShieldHolding) && !VurorPower::InSet(owner, kIn_LightningShieldChargedMode) &&
        manager)
        manager->EndTimerBySerial(uint32_t(data->timerSerial));
    data->chargeTime += gEngineFrameTime;
    const float interval = Float(def, kIntervalTag);
    if (!(data->chargeTime > interval))
        return true;
    // The clock restarts from zero and drops the overshoot, so the real gap is a little longer
    // than the interval. At 0.033 a frame an interval of 0.5 fires after sixteen frames, at 0.528.
    data->chargeTime = 0.0f;
    int n = std::min(Int(def, kMaxArcsTag), kMaxArcs);
    const VintraMath::Vec4 from = VurorPower::Aim(owner, owner);
    // One static buffer serves all owners, so its count is reset before each query and its
    // contents mean nothing after this call.
    static CompsInRadius<CharacterComp> found;
    found.count = 0;
    if (gpCharacterManager)
        gpCharacterManager->GetCharactersOfRelationInRadius(from, owner, Float(def, kSearchRadiusTag), kEnemy, found, kMaxArcs);
    RenID near[kMaxArcs];
    float distSq[kMaxArcs];
    const int count = std::min(found.count, kMaxArcs);
    for (int i = 0; i < count; ++i) {
        near[i] = found.comps[i] ? found.comps[i]->owner : 0;
        distSq[i] = found.distSq[i].x;
    }
    // Indices are sorted, not the Rens, so each Ren stays paired with its distance. Squared
    // distances 9, 4, 16 give the order 1, 0, 2.
    int order[kMaxArcs];
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order, order + count, [&](int a, int b) { return distSq[a] < distSq[b]; });
    // A negative count in the definition becomes 0 and throws nothing. Only the nearest n are
    // tried, so an enemy behind cover uses up its place and no farther one is taken instead.
    n = std::max(std::min(n, count), 0);
    const AbilityAssetKey hit = AbilityDefGetLinkedAbilityA(def);
    MorvekPhysicsWorld_Havok* world = CollisionSystem::GetWorld();
    // The lock is held over all the rays and launches. The loop leaves a target with continue,
    // never with return, so the unlock below is reached.
    if (world)
        world->Lock();
    const auto ray = GetLightningCasts().ray;
    for (int i = 0; i < n; ++i) {
        const RenID target = near[order[i]];
        if (target == 0)
            continue;
        const VintraMath::Vec4 to = VurorPower::Aim(target, owner);
        MorvekPhysics::CastInput input;
        const float a[4] = {from.x, from.y, from.z, 1.0f};
        const float b[4] = {to.x, to.y, to.z, 1.0f};
        input.SetupInput(a, b, nullptr, MorvekCollisionFlags::kAllPhysical, 0x11BF, false, "AbilityLightningShieldArcUpdate");
        input.flags |= 0x10000;
        // The ray starts at the owner's own aim point, so without this the owner's body could be
        // the closest hit.
        MorvekPhysics::CastInput::IgnoreRen(owner, input, false);
        CollisionSystem::CollisionResult result;
        // A replacement ray is used even without a physics world. With neither, nothing counts as
        // blocking and the arc is thrown.
        const bool blocked = ray ? ray(input, result) : (world && CollisionSystem::RayCastClosest(input, result));
        const RenID struck = blocked && result.ren ? result.ren->renID : 0;
        // Hitting the target itself is a clear path. Anything else in between blocks the arc,
        // including a hit without a Ren, which leaves struck at 0.
        if (blocked && struck != target)
            continue;
        if (gpProjectileManager)
            gpProjectileManager->Launch(PROJECTILE_TYPE_LIGHTNING_SHIELD_ARC, from, VurorPower::Minus(from, to),
                                        Float(def, kArcSpeedTag), interval, owner, target, hit, owner);
    }
    if (world)
        world->Unlock();
    return true;
}

bool AbilityLightningShieldDamageReductionUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (data->phase == 2)
        return EndLightningShield(owner, ability, data);
    if (data->phase == 0) {
        if (const CharacterComp* character = FindCharacterComp(owner)) {
            // The rank is kept in the data so that the warning and the end stop the very effect
            // started here, even if the character's rank changes in the meantime.
            data->rank = character->GetLightningShieldRank();
            HandEffect(owner, def, uint32_t(RankEffect(def, "ability_vfx_Rank_", data->rank)), true);
            if (Bool(def, kBodyLightningTag) && gpVfxManager) {
                const Ability* kind = nullptr;
                const AutoLockAbilityKeyDef kindLock(AbilityDefGetLinkedAbilityByKind(def, data->rank), &kind);
                const auto* lightning = kind ? static_cast<const CharcterLightningDef*>(Def::AttribMapGetDef(
                                                   kind->mAbilityAttribs, 0, kLightningDefTag))
                                             : nullptr;
                if (lightning) {
                    const VfxManager::LightningSerials serials =
                        gpVfxManager->StartLightningOnCharcter(owner, lightning, true, 0);
                    // The serials are kept as raw bytes in the data, the only record by which
                    // EndLightningShield can stop this lightning.
                    std::memcpy(data->lightningHandle, &serials, sizeof(serials));
                }
            }
        }
        // Set even without a character, so the start-up above is tried once and the warning test
        // below can pass.
        data->phase = kProtecting;
    }
    AbilityManager* manager = AbilityManager::Get();
    const float elapsed = manager ? manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    // The last stretch, as long as the least charge time, is the warning: with a duration of 5 and
    // a least time of 1 it begins just after 4 seconds. Both numbers come from the definition, not
    // from the length the timer was given. The phase change makes the swap of effects happen once.
    if (data->phase == kProtecting && elapsed > Float(def, kDurationTag) - Float(def, kLeastChargeTag)) {
        data->phase = kWarning;
        HandEffect(owner, def, uint32_t(RankEffect(def, "ability_vfx_Rank_", data->rank)), false);
        HandEffect(owner, def, uint32_t(Int(def, kChargedEffectTag)), true);
    }
    data->chargeTime += gEngineFrameTime;
    // Both signals are written again on each running call, so they hold for as long as the phase
    // does; EndLightningShield sets them back.
    VurorPower::WriteIn(owner, kIn_LightningShieldActivated, true);
    if (MoveSetStateMachine* main = VurorPower::MainLayer(owner))
        WriteSignal(main->outSignals, kOut_NoFERegen, true);
    if (HealthEmpty(owner)) {
        // An empty meter ends the phase once; its final call clears the shield.
        if (manager)
            manager->EndTimerBySerial(uint32_t(data->timerSerial));
        return false;
    }
    return true;
}

bool EndLightningShield(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    VurorPower::WriteIn(owner, kIn_LightningShieldActivated, false);
    if (MoveSetStateMachine* main = VurorPower::MainLayer(owner))
        WriteSignal(main->outSignals, kOut_NoFERegen, false);
    if (FindCharacterComp(owner))
        HandEffect(owner, def, uint32_t(RankEffect(def, "ability_vfx_Rank_", data->rank)), false);
    if (Bool(def, kBodyLightningTag) && gpVfxManager) {
        VfxManager::LightningSerials serials;
        std::memcpy(&serials, data->lightningHandle, sizeof(serials));
        if (serials.count > 0)
            gpVfxManager->StopLightningOnRens(owner, &serials);
        // Clearing the bytes makes a second run read a count of 0 and leave the lightning alone.
        std::memset(data->lightningHandle, 0, sizeof(serials));
    }
    // Stopped whether or not the warning was reached, since a phase may be cut short on either
    // side of it.
    if (const uint32_t charged = uint32_t(Int(def, kChargedEffectTag)))
        HandEffect(owner, def, charged, false);
    return true;
}

} // namespace Morvek
