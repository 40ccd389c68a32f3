// The electric shock: one attacker's timed drain on one victim, with the
// sparks laid over the victim and the message that tells its scripts it is
// being electrocuted; the block-counter and dash bolts that lead to it.
#include "game/powers/LightningPowers.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerHelpers.h"
#include "simulation/destruction/DMMAffectorManager.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

namespace {

using VurorPower::Bool;
using VurorPower::Float;
using VurorPower::Int;
using VurorPower::Live;

constexpr uint32_t kShockDurationTag = 0xBFF10D2E;
constexpr uint32_t kPowerTypeTag = 0x85695ACA;            // 4: the victim's stats 5 and 6 scale the shock
constexpr uint32_t kAbsorbScalingTag = 0x4BBDE15E;
constexpr uint32_t kMessageTypeTag = 0xD7189DB8;
constexpr uint32_t kShockSpeedLimitTag = 0x83D9B364;
// Seconds for which damage flows, before the attacker's scaling and the victim's stat 6 are
// applied.
constexpr uint32_t kWindowTag = 0x82DCB86D;
// Damage per second: the update multiplies it by the frame time.
constexpr uint32_t kRateTag = 0x5E21C34F;
constexpr uint32_t kAlternativeTag = 0xF96D5791;
constexpr uint32_t kAlternativeWindowTag = 0xF86D9FEB;
constexpr uint32_t kAlternativeFactorTag = 0x547DD8C8;
constexpr uint32_t kDamageTypeTag = 0xE9171736;
constexpr uint32_t kForceElectricTag = 0x50DD7D75;
constexpr uint32_t kSparkEffectTag = 0xDD948DF0;
constexpr uint32_t kSparkOnCharacterTag = 0xA3FA6EC9;
constexpr uint32_t kPropSparkEffectTag = 0x07B3C6AA;
constexpr uint32_t kDashRadiusTag = 0x84B12DEA;
constexpr uint32_t kBoltSpeedTag = 0x43583478;
constexpr uint32_t kBoltRangeTag = 0xDBD53889;
constexpr uint32_t kAbsorbPercentAttrib = 0x34CA523F;   // Ren int, percent
constexpr uint32_t kAlternativeDamageAttrib = 0x2D812553;   // Ren float
constexpr uint32_t kMomentumAttrib = 0xA0DB7054;        // Ren float: the momentum multiplier of its lightning
constexpr uint32_t kLightningDefAttrib = 0xEF637A13;    // Ren definition: the character's lightning
constexpr uint16_t kElectricDamageType = 8;                       // DAMAGETYPE_ELECTRIC
// Either bit is enough, since ImmuneMeter only asks for a non-zero overlap.
constexpr uint32_t kImmuneMeterFlags = 0x02 | 0x20;

float Stat(RenID ren, int index) { return RenGetStat(ren, index); }

// The attribute holds the definition's pointer as an integer. A null result is also how the spark
// effect tells a prop from a character.
const CharcterLightningDef* LightningDefOf(RenID ren)
{
    return reinterpret_cast<const CharcterLightningDef*>(RenAttribGet(ren, kLightningDefAttrib, 0));
}

bool AIBlocksVuror(RenID ren)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr;
    return ai && ai->IsVurorBlocking();
}

bool ImmuneMeter(RenID ren)
{
    const GameQuorvaneComp* game = GetGameQuorvaneComp(ren);
    return game && (game->health.flags & kImmuneMeterFlags) != 0;
}

// The Ren a lightning message goes to: the host of an attached destructible piece, else the victim.
RenID MessageReceiver(RenID victim)
{
    if (gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(victim) && gpAttacheeManager)
        if (const AttacheeComp* attachee = gpAttacheeManager->FindComp(victim); attachee && attachee->HasParent())
            return attachee->parent;
    return victim;
}

void StopSpeedLimit(RenID ren)
{
    if (PlayerDravn* player = GetPlayerDravn(ren))
        player->EnableSpeedLimit(false);
}

// Stops the links whose serials are kept in the data's lightningHandle. The handle is raw storage,
// so the serials are copied out and back with memcpy rather than through a cast.
void EndEffectLightning(RenID ren, AbilityData* data)
{
    if (!gpVfxManager || !data)
        return;
    VfxManager::LightningSerials serials;
    static_assert(sizeof(serials) <= sizeof(data->lightningHandle), "the handle keeps the serials");
    std::memcpy(&serials, data->lightningHandle, sizeof(serials));
    if (serials.count <= 0)
        return;
    gpVfxManager->StopLightningOnRens(ren, &serials);   // character and prop links alike, by their serials
    // Zeroing the handle makes a second call stop at the count test. That matters because
    // EndElectricEffect is both called in phase 2 and handed to StartTimer.
    std::memset(data->lightningHandle, 0, sizeof(serials));
}

// The speed must be above 0, because the flight time is range / speed: a range of 30 at speed 60
// flies for 0.5 seconds. Both callers test the speed first.
bool LaunchAlong(int kind, RenID attacker, RenID target, const VintraMath::Vec4& direction, float speed, float range,
                 AbilityAssetKey linked)
{
    if (!gpProjectileManager)
        return false;
    return gpProjectileManager->Launch(kind, VurorPower::Aim(attacker, attacker), direction, speed, range / speed, attacker,
                                       target, linked, 0) != 0;
}

} // namespace

// Works out the shock's duration, tells the victim, then starts the sparks and the drain. It
// returns false when the duration or the victim's defences let nothing be laid on it, but true for
// a victim that is not live.
bool AbilityElectricShockStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const RenID victim = data ? data->target : 0;
    float d = Float(def, kShockDurationTag);
    if (!Live(victim))
        return true;
    // Stats are percentages and the two scalings multiply: 2 seconds with stat 6 at 150 gives 3,
    // and stat 42 at 50 then brings that to 1.5.
    if (Int(def, kPowerTypeTag) == 4)
        d = d * Stat(victim, 6) * 0.01f;
    if (Bool(def, kAbsorbScalingTag))
        d = d * Stat(victim, 42) * 0.01f;
    // This exit comes before the message, so a shock of zero length is never announced. The later
    // exits come after it: a victim that is immune or shielded still gets the message.
    if (d == 0.0f)
        return false;
    const RenID receiver = MessageReceiver(victim);
    if (gpGameMessageMgr && gpGameMessageMgr->FindMessageComp(receiver))
        gpGameMessageMgr->SendMessage(MsgNotifyVurorLightning(uint32_t(Int(def, kMessageTypeTag))), receiver, attacker);
    GameDamage damage;
    damage.InitFromAbility(attacker, def);
    const CharacterComp* character = FindCharacterComp(victim);
    if (character)
        d = character->ScaleShockDuration(d);
    if (!(d > 0.0f))
        return false;   // a duration scaled away lays nothing on the victim
    if (AIBlocksVuror(victim) || (character && character->IsShieldActive()) || ImmuneMeter(victim))
        return false;
    // A blocking character gets no sparks, but its drain timer still starts below; the update then
    // makes it pay in energy.
    if (!character || !character->IsBlocking(damage)) {
        const AbilityAssetKey effect = AbilityDefGetLinkedAbilityB(def);
        // Without a linked ability B, the shock's own ability supplies the spark attributes.
        StartElectricEffect(victim, effect.IsEmpty() ? ability : effect, d);
    }
    AbilityManager* manager = AbilityManager::Get();
    // While the attacker holds a grip, a second timer of the same length runs on the victim, with
    // the grip's cleanup as its callback.
    if (manager && VurorPower::InSet(attacker, kIn_GripAtkHolding))
        manager->StartTimer(victim, ability, kNoFlagAttribute, AbilityGripHoldLightningCleanup, AbilityAssetKey(), d, data,
                            nullptr);
    // Sends the victim an electric hit of amount 0 before any drain. The notice is a copy, so the
    // changes do not reach the damage record.
    if (GameQuorvaneComp* game = GetGameQuorvaneComp(victim)) {
        GameDamage notice = damage;
        notice.attacker = attacker;
        notice.SetDamageType(kElectricDamageType);
        notice.amount = 0.0f;
        game->TakeDamage(notice, false);
    }
    // The drain timer belongs to the attacker, and the victim is known only through data->target.
    // That is why the update receives the attacker and ends the timer under the attacker's ID.
    if (manager)
        manager->StartTimer(attacker, ability, kNoFlagAttribute, AbilityElectricShockUpdate, AbilityAssetKey(), d, data,
                            nullptr);
    return true;
}

// Deals one frame's share of the drain. The steps run in order: clean-up, live check, AI and speed
// limit, blocking, then rate and window, and last the hit itself. An early return therefore skips
// the damage but keeps the effects already applied.
void AbilityElectricShockUpdate(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const RenID victim = data->target;
    // Phase 2 only undoes what the ticks left on the victim. It is tested before the live check,
    // so the signal and the speed limit are lowered for a victim that has died too.
    if (data->phase == 2) {
        VurorPower::WriteIn(victim, kIn_ElectricCharged, false);
        StopSpeedLimit(victim);
        return;
    }
    AbilityManager* manager = AbilityManager::Get();
    if (!VurorPower::LiveInWorld(victim)) {
        if (manager)
            manager->EndTimers(attacker, ability);
        return;
    }
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(victim) : nullptr) {
        if (!ai->HasBossBrain()) {
            if (VurorPower::InSet(victim, kIn_CanAbsorbElectric))
                ai->StartDazed();
        } else {
            // On a boss both electric signals are lowered on each tick. The charged one is raised
            // again at the end only if this tick deals electric damage, so it drops once the
            // damage window has passed.
            VurorPower::WriteIn(victim, kIn_DamageType_Electric, false);
            VurorPower::WriteIn(victim, kIn_ElectricCharged, false);
        }
    }
    PlayerDravn* player = GetPlayerDravn(victim);
    // The limit is set before it is enabled. It holds for the whole shock, even when the player
    // blocks or the damage window is over, because those returns come later.
    if (player) {
        player->SetSpeedLimit(Float(def, kShockSpeedLimitTag));
        player->EnableSpeedLimit(true);
    }
    const float step = gEngineFrameTime;
    // This record serves only the blocking test and the energy cost; the damage itself is built
    // separately in hurt. An amount of 40 with an absorb percentage of 50 is tested as 20.
    GameDamage record;
    record.InitFromAbility(attacker, def);
    if (Bool(def, kAbsorbScalingTag))
        record.amount *= float(RenAttribGetInt(victim, kAbsorbPercentAttrib)) * 0.01f;
    CharacterComp* character = FindCharacterComp(victim);
    // A character that blocks the shock pays for it with vazid energy instead (extra float 6: the cost per second).
    if (character && character->IsBlocking(record) && character->ConsumeEnergy(step * record.extraFloat[5], true))
        return;
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
    if (!game || ability.IsEmpty())
        return;
    float w = Float(def, kWindowTag);
    float r = Float(def, kRateTag);
    // These scalings come from the attacker's character, not the victim's. The alternative case
    // below overwrites both values, so they have no effect there.
    if (const CharacterComp* own = FindCharacterComp(attacker)) {
        w = own->ScaleShockWindow(w);
        r = own->ScaleShockDamage(r);
    }
    // Both the window and the factor must be present in the ability; if either is absent, the
    // ordinary window and rate stay in force.
    const bool alternative = Bool(def, kAlternativeTag) && def &&
                             Def::AttribMapContains(def->mAbilityAttribs, kAlternativeWindowTag) &&
                             Def::AttribMapContains(def->mAbilityAttribs, kAlternativeFactorTag);
    // The part of the factor above 1 is spread over the window: factor 1.5, a victim attribute of
    // 40 and a window of 2 seconds give 0.5 * 40 / 2 = 10 damage per second. A factor of 1 or less
    // gives none.
    if (alternative) {
        w = Float(def, kAlternativeWindowTag);
        // A window of 0 or less has no time to spread the damage over: none flows.
        r = w > 0.0f ? std::max(Float(def, kAlternativeFactorTag) - 1.0f, 0.0f) *
                           RenAttribGetFloat(victim, kAlternativeDamageAttrib) / w
                     : 0.0f;
    }
    // With w at 2 seconds and stat 6 at 50, damage flows for 1 second. The timer runs on after
    // that, and its ticks return just below.
    const float window = Stat(victim, 6) * 0.01f * w;
    const float elapsed = manager ? manager->GetTimerElapsedBySerial(uint32_t(data->timerSerial)) : 0.0f;
    // Damage flows for stat 6 percent of the window; a window of nothing lets none through.
    if (!(window > 0.0f) || elapsed > window)
        return;
    VintraMath::Vec4 direction = VurorPower::Minus(VurorPower::Position(victim), VurorPower::Position(attacker));
    // Attacker and victim at the same point give no direction, so the hit is taken as going
    // straight up.
    if (!VurorPower::NormalizeSafe(direction))
        direction = VintraMath::Vec4(0, 1, 0, 0);
    // Stat 5 scales the strength, as stat 6 scaled the length at the start: a rate of 10 with stat
    // 5 at 120 becomes 12.
    if (Int(def, kPowerTypeTag) == 4)
        r = r * Stat(victim, 5) * 0.01f;
    GameDamage hurt;
    hurt.InitFromAbility(attacker, def);
    hurt.amount = r * step;
    // The attribute's presence is tested, not its value, so a stored 0 is used as type 0. Only an
    // absent attribute falls back to electric.
    const bool typed = def && Def::AttribMapContains(def->mAbilityAttribs, kDamageTypeTag);
    uint16_t type = typed ? uint16_t(uint32_t(Int(def, kDamageTypeTag)) & 0xFFFF) : kElectricDamageType;
    // Only a player victim can have the ability's own damage type replaced by electric here.
    if (player && Bool(def, kForceElectricTag)) {
        VurorPower::WriteIn(victim, kIn_DamageType_Electric, true);
        type = kElectricDamageType;
    }
    hurt.SetDamageType(type);
    // These fields are written after InitFromAbility, so they replace whatever it left in them.
    hurt.extraValue[3] = 0;
    hurt.extraFloat[2] = RenAttribGetFloat(attacker, kMomentumAttrib);
    hurt.SetHitInfoFromDirection(VurorPower::Position(victim), direction, victim);
    game->TakeDamage(hurt, false);
    if (type == kElectricDamageType)
        VurorPower::WriteIn(victim, kIn_ElectricCharged, true);
}

// The shock's own result is dropped: a blocked or immune victim still counts as a successful
// start.
bool AbilityBlockCounterLightningDamageStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    if (data && Live(data->target))
        AbilityElectricShockStart(attacker, ability, data);
    return true;
}

// Shocks each Ren with a GameComp around the hit point, apart from the attacker.
bool AbilityDashLightningDamageStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!data || !gpGameManager)
        return true;
    // Without a recorded hit location, the search is centred on the default hit record's position.
    const VintraMath::Vec4 at =
        data->hitLocation.set ? data->hitLocation.position : GameDamage::DefaultHitRecord().GetHitPosition();
    // The list is static and so shared by all calls; its contents must not be kept past this one.
    static CompsInRadius<GameComp> found;
    gpGameManager->GetAllInRadius(at, Float(def, kDashRadiusTag), found, 100);
    for (int i = 0; i < found.count; ++i) {
        const RenID ren = found.comps[i] ? found.comps[i]->Owner() : RenID(0);
        if (ren == 0 || ren == attacker)
            continue;
        // The shock start reads its victim from data->target, so it is set before each call. The
        // caller's record is left naming the last Ren tried.
        data->target = ren;
        AbilityElectricShockStart(attacker, ability, data);
    }
    return true;
}

bool AbilityBlockCounterLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    // Speed, range and the ability carried by the bolt come from the linked ability A, not from
    // the counter itself.
    const AbilityAssetKey linked = AbilityDefGetLinkedAbilityA(def);
    const Ability* linkedDef = nullptr;
    const AutoLockAbilityKeyDef linkedLock(linked, &linkedDef);
    const float speed = Float(linkedDef, kBoltSpeedTag);
    if (!(speed > 0.0f))
        return false;
    // A target that is no longer live becomes 0, and the bolt then flies along the attacker's
    // forward.
    const RenID target = data && Live(data->target) ? data->target : 0;
    VintraMath::Vec4 direction = VurorPower::Forward(attacker);
    if (target) {
        VintraMath::Vec4 v = VurorPower::Minus(VurorPower::Aim(target, attacker), VurorPower::Aim(attacker, attacker));
        // The aim is worked out in a separate vector, so forward survives when the two aim points
        // coincide and cannot be normalised.
        if (VurorPower::NormalizeSafe(v))
            direction = v;
    }
    return LaunchAlong(PROJECTILE_TYPE_COUNTER_LIGHTNING, attacker, target, direction, speed,
                       Float(linkedDef, kBoltRangeTag), linked);
}

// Unlike the counter bolt, this one takes no target: it flies along the attacker's forward and
// passes 0 as the target.
bool AbilityDashLightningStart(RenID attacker, AbilityAssetKey ability, AbilityData*)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const AbilityAssetKey linked = AbilityDefGetLinkedAbilityA(def);
    const Ability* linkedDef = nullptr;
    const AutoLockAbilityKeyDef linkedLock(linked, &linkedDef);
    const float speed = Float(linkedDef, kBoltSpeedTag);
    // A speed of 0 would give an endless flight; such a dash fires nothing.
    if (!(speed > 0.0f))
        return false;
    return LaunchAlong(PROJECTILE_TYPE_DASH_LIGHTNING, attacker, 0, VurorPower::Forward(attacker), speed,
                       Float(linkedDef, kBoltRangeTag), linked);
}

// The effect's timer is recognised by its callback, so any timer that runs
// AbilityElectricEffectUpdate on this Ren counts as its sparks, whichever ability started it.
void StopElectricEffect(RenID ren)
{
    AbilityManager* manager = AbilityManager::Get();
    if (AbilityTimer* running = manager ? manager->FindTimerByCallback(ren, AbilityElectricEffectUpdate, true) : nullptr)
        manager->EndTimerBySerial(running->serial);
}

// The old effect is ended first, so a new shock replaces the sparks instead of adding a second
// set.
void StartElectricEffect(RenID ren, AbilityAssetKey ability, float duration)
{
    StopElectricEffect(ren);
    AbilityData fresh;
    fresh.target = ren;
    if (AbilityManager* manager = AbilityManager::Get())
        manager->StartTimer(ren, ability, kNoFlagAttribute, AbilityElectricEffectUpdate, AbilityAssetKey(), duration,
                            &fresh, EndElectricEffect);
}

// Phase 0 starts the sparks and phase 2 stops them; any other phase does nothing, so they are not
// started again while the timer runs.
void AbilityElectricEffectUpdate(RenID ren, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2) {
        EndElectricEffect(ren, ability, data);
        return;
    }
    if (data->phase != 0 || !gpVfxManager)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const uint32_t spark = uint32_t(Int(def, kSparkEffectTag));
    VfxManager::LightningSerials serials;
    if (const CharcterLightningDef* lightning = LightningDefOf(ren)) {
        // The ability's own spark is passed on only if the ability asks for it; otherwise 0 goes
        // with the character's lightning definition.
        serials = gpVfxManager->StartLightningOnCharcter(ren, lightning, false, Bool(def, kSparkOnCharacterTag) ? spark : 0);
    } else {
        // A prop has no lightning definition, so the ability names the asset; an alternative shock
        // uses the prop spark instead. An asset of 0 starts nothing.
        const uint32_t asset = Bool(def, kAlternativeTag) ? uint32_t(Int(def, kPropSparkEffectTag)) : spark;
        if (asset != 0)
            serials = gpVfxManager->StartLightningOnProp(ren, asset);
    }
    // The serials are the only link to the running sparks, and EndEffectLightning needs them to
    // stop the right ones.
    std::memcpy(data->lightningHandle, &serials, sizeof(serials));
}

void EndElectricEffect(RenID ren, AbilityAssetKey, AbilityData* data) { EndEffectLightning(ren, data); }

} // namespace Morvek
