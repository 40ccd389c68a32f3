/*
 * Runs corruption as one timer per victim, with a mark in the victim's CharacterComp. Single
 * targets and pulses go through CorruptCharacter, which starts the timer and writes the mark,
 * while the release throws a projectile carrying the ability of the charge level reached.
 * CorruptionUpdate then deals the damage each frame and calls Spread, which starts timers and
 * marks for nearby characters. A non-zero corruptor means corrupted now, and only the timer's
 * final call here clears it. The chain ids outlive that call and keep a chain from coming back to
 * a character it has already had.
 */
#include "game/powers/CorruptionAbilities.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerHelpers.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "fx/effects/VfxManager.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

struct CorruptionDef {
    explicit CorruptionDef(const AbilityAssetKey& key) : lock(key, &def) {}
    // Must come before lock: members initialise in this order, and the nullptr would otherwise
    // wipe out what lock stores through &def.
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

// The caster's corruption tuning; the value as it is without a character.
float Scaled(RenID caster, int multiplier, float value)
{
    const CharacterComp* character = FindCharacterComp(caster);
    return character ? character->ApplyPowerMultiplier(multiplier, value) : value;
}

bool HoldsEvent(RenID ren, int event) { return VurorPower::InSet(ren, event); }

// The effect is found through the definition, so switching it off needs the same ability that
// switched it on. CorruptionUpdate meets this because its timer runs under the ability given when
// the mark was made.
void BodyEffect(RenID victim, const Ability* def, bool on)
{
    if (gpVfxManager)
        gpVfxManager->AttachEffectsToBones(victim, uint32_t(Int(def, kCorruptionBodyEffectAttrib)), on);
}

bool Immune(RenID ren) { return RenGetStat(ren, kCorruptionStatImmune) != 0.0f; }

// Answers 0 when no timer was started, the manager being absent included, and callers must then
// leave the victim unmarked. CorruptCharacter uses any other result as the id of a new chain.
uint32_t StartCorruptionTimer(RenID caster, AbilityAssetKey ability, float duration, const AbilityData& data)
{
    AbilityManager* abilities = AbilityManager::Get();
    return abilities ? abilities->StartTimer(caster, ability, kNoFlagAttribute, CorruptionUpdate, AbilityAssetKey(),
                                             duration, &data, CorruptionUpdate)
                     : 0;
}

// Every character within the radius of the centre is corrupted by the
// caster for the ability's duration times its own pulse-duration stat.
void Pulse(RenID caster, AbilityAssetKey applied, const Vec4& centre, float radius, float duration, uint32_t source)
{
    if (!gpCharacterManager)
        return;
    CompsInRadius<CharacterComp> found;
    const int count = gpCharacterManager->GetCharactersInRadius(centre, radius, found, kCorruptionPulseMax);
    for (int i = 0; i < count; ++i) {
        const RenID ren = found.comps[i]->owner;
        AbilityData fresh;
        fresh.target = ren;
        // The stat is a percentage: a duration of 8 seconds on a character whose stat is 50 gives
        // 8 * 50 * 0.01 = 4 seconds.
        CorruptCharacter(caster, ren, applied, duration * RenGetStat(ren, kCorruptionStatPulseDuration) * 0.01f,
                         &fresh, source);
    }
}

void Spread(RenID caster, AbilityAssetKey ability, RenID victim, const CharacterComp::CorruptionState& from,
            float radius, float duration)
{
    if (!gpCharacterManager)
        return;
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    CompsInRadius<CharacterComp> found;
    const int count = gpCharacterManager->GetCharactersInRadius(VurorPower::Position(victim), radius, found,
                                                                kCorruptionSpreadMax);
    for (int i = 0; i < count; ++i) {
        CharacterComp* next = FindCharacterComp(found.comps[i]->owner);
        if (!next)
            continue;
        const RenID ren = next->owner;
        const CharacterComp::CorruptionState& mark = next->corruption;
        // The victim stands inside its own radius and is turned away here too. If it has just died
        // its corruptor is already 0, but its chain id still equals the one in from.
        if (mark.corruptor != 0 || ren == caster || mark.chainId == from.chainId ||
            mark.previousChainId == from.chainId || Immune(ren))
            continue;
        uint32_t reasons = kAbilityInvalidTarget;
        if (!CanExecuteAbility(caster, ren, ability, &reasons, true, nullptr, nullptr))
            continue;
        AbilityData fresh;
        fresh.target = ren;
        // Marked only with a timer behind it: a mark without one would never be cleared.
        if (StartCorruptionTimer(caster, ability, duration, fresh) == 0)
            continue;
        next->corruption.corruptor = caster;
        // mark refers to this same struct, so the old chain id has to be saved before the next
        // line overwrites it.
        next->corruption.previousChainId = mark.chainId;
        next->corruption.chainId = from.chainId;
        // The chain id is inherited while the generation grows by one. CorruptionUpdate uses the
        // generation to shorten what this victim passes on.
        next->corruption.generation = from.generation + 1;
        BodyEffect(ren, def, true);
    }
}

} // namespace

bool CorruptCharacter(RenID caster, RenID victim, AbilityAssetKey ability, float duration, const AbilityData* data,
                      uint32_t sourceTimer)
{
    CharacterComp* character = victim != 0 ? FindCharacterComp(victim) : nullptr;
    if (!character || character->corruption.corruptor != 0 || victim == caster)
        return false;
    // A source timer of 0 switches this test off, which is how AbilityCorruptSingleTarget calls
    // it.
    if (sourceTimer != 0 &&
        (character->corruption.chainId == sourceTimer || character->corruption.previousChainId == sourceTimer))
        return false;
    if (Immune(victim))
        return false;
    AbilityData copy = data ? *data : AbilityData();
    // The timer finds its victim through the data's target alone, so the target is set here
    // whatever the caller's data held.
    copy.target = victim;
    const uint32_t timer = StartCorruptionTimer(caster, ability, duration, copy);
    if (timer == 0)
        return false;
    const CorruptionDef d(ability);
    BodyEffect(victim, d.def, true);
    // Two chains are remembered. After chain 7 and then chain 9 the mark holds 7 and 9, and
    // neither can spread here again. A later chain 12 shifts it to 9 and 12, which opens the
    // character to chain 7 once more.
    character->corruption.previousChainId = character->corruption.chainId;
    character->corruption.chainId = timer;
    character->corruption.generation = 0;
    character->corruption.corruptor = caster;
    return true;
}

void CorruptionUpdate(RenID caster, AbilityAssetKey ability, AbilityData* data)
{
    const RenID victim = data->target;
    CharacterComp* character = victim != 0 ? FindCharacterComp(victim) : nullptr;
    if (!character)
        return;
    const CorruptionDef d(ability);
    if (data->phase == 2) {
        // Only the corruptor and the generation are reset. The chain ids stay, or a neighbour of
        // the same chain could corrupt this character again at its next spread.
        character->corruption.corruptor = 0;
        character->corruption.generation = 0;
        BodyEffect(victim, d.def, false);
        return;
    }
    GameComp* game = gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
    if (!game)
        return;
    // The caster's tuning is applied anew on each call, so a change during a corruption alters its
    // damage and its later spreads, but not the length of the timer already running.
    const float radius = Scaled(caster, kCorruptionInfectionArea, Float(d.def, kCorruptionRadiusAttrib));
    const float duration = Scaled(caster, kCorruptionDuration, Float(d.def, kAbilityDurationAttrib));
    const float perSecond = Scaled(caster, kCorruptionDamage, Float(d.def, kCorruptionDamageAttrib));
    // A loss of 25 percent gives a factor of 0.75. The clamp holds the factor at 0 for losses
    // above 100, where it would otherwise turn negative and flip the sign at every generation.
    const float loss = std::max(0.0f, 1.0f - Float(d.def, kCorruptionLossAttrib) / 100.0f);
    // A victim that dies this frame still spreads as what it was: its mark is
    // read before its corruption ends and clears the generation.
    const CharacterComp::CorruptionState was = character->corruption;

    GameDamage damage;
    damage.InitFromAbility(caster, d.def);
    damage.typeWord &= ~kDamageNotifyHit;
    // Scaling by the frame time keeps the damage per second independent of the frame rate. With 20
    // per second, a frame of 0.05 seconds and a victim stat of 50, this frame deals 20 * 0.05 * 50
    // * 0.01 = 0.5.
    damage.amount = perSecond * gEngineFrameTime * RenGetStat(victim, kCorruptionStatDamage) * 0.01f;
    damage.SetDamageType(kCorruptionReactionKind);
    damage.SetHitInfoFromDirection(VurorPower::Position(victim), Vec4(0, -1, 0, 0), victim);
    damage.extraValue[3] = uint16_t(uint32_t(Int(d.def, kAbilityDamageWordAttrib)) & 0xFFFF);
    game->TakeDamage(damage, true);

    // The hit's handlers may have ended the victim's components: both are looked up again.
    game = gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
    character = FindCharacterComp(victim);
    // A game component that is gone after the hit counts as a death. The character component is
    // tested separately because it may have gone as well.
    if (!game || game->GetHealth() <= 0.0f) {
        if (character && HoldsEvent(caster, kCorruptionRewardEvent))
            character->rewardBonus = Float(d.def, kCorruptionRewardBonusAttrib);
        if (AbilityManager* abilities = AbilityManager::Get())
            abilities->EndTimerBySerial(uint32_t(data->timerSerial));
    }

    // A victim that died this frame gets here too, but it spreads only if its interval has run out
    // by now.
    data->chargeTime += gEngineFrameTime;
    float spreadDuration = duration;
    // With a duration of 10 and a factor of 0.75, generation 0 passes on 10 seconds, generation 1
    // passes on 7.5 and generation 2 would pass on 5.625. If the shortest duration is 6, the chain
    // stops at generation 2.
    for (int i = 0; i < was.generation; ++i)
        spreadDuration *= loss;
    if (data->chargeTime > Float(d.def, kCorruptionIntervalAttrib) &&
        spreadDuration > Float(d.def, kCorruptionShortestAttrib)) {
        data->chargeTime = 0.0f;
        Spread(caster, ability, victim, was, radius, spreadDuration);
    }
}

// False only when the target has no character component. An immune or already corrupted target, or
// the owner itself, still answers true with nothing applied, and so does a failed
// CorruptCharacter, whose result is not read.
bool AbilityCorruptSingleTarget(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const RenID victim = data ? data->target : 0;
    const CharacterComp* character = victim != 0 ? FindCharacterComp(victim) : nullptr;
    if (!character)
        return false;
    if (Immune(victim) || character->corruption.corruptor != 0 || victim == owner)
        return true;
    const CorruptionDef d(ability);
    CorruptCharacter(owner, victim, ability, Float(d.def, kAbilityDurationAttrib), data, 0);
    return true;
}

// The data handed to the timer must already hold the position, because each pulse is centred on it
// and not on the owner.
bool AbilityCorruptAreaEffect(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const CorruptionDef d(ability);
    if (AbilityManager* abilities = AbilityManager::Get())
        abilities->StartTimer(owner, ability, kNoFlagAttribute, CorruptionAreaPulseUpdate, AbilityAssetKey(),
                              Scaled(owner, kCorruptionDuration, Float(d.def, kAbilityDurationAttrib)), data, nullptr);
    return true;
}

void CorruptionAreaPulseUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    // The final call does not pulse, so whatever part of an interval is left when the area ends is
    // lost.
    if (data->phase == 2)
        return;
    const CorruptionDef d(ability);
    // Two definitions are in play: the area's own gives the radius and the interval, while its
    // linked ability A is the corruption applied and gives the duration.
    const AbilityAssetKey applied = AbilityDefGetLinkedAbilityA(d.def);
    const CorruptionDef a(applied);
    const float duration = Scaled(owner, kCorruptionDuration, Float(a.def, kAbilityDurationAttrib));
    const float radius = Scaled(owner, kCorruptionInfectionArea, Float(d.def, kCorruptionRadiusAttrib));
    data->chargeTime += gEngineFrameTime;
    if (!(data->chargeTime > Float(d.def, kCorruptionIntervalAttrib)))
        return;
    // The counter restarts at 0 and drops the overshoot. With an interval of 1 second and frames
    // of 0.3, a pulse comes at 1.2 seconds and the next one 1.2 seconds later.
    data->chargeTime = 0.0f;
    Pulse(owner, applied, data->position, radius, duration, uint32_t(data->timerSerial));
}

bool AbilityCorruptCharge(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* abilities = AbilityManager::Get();
    if (!abilities)
        return true;
    const CorruptionDef d(ability);
    const AbilityAssetKey release = AbilityDefGetLinkedAbilityA(d.def);
    // Ends an earlier hold first, so that the time measured at the release counts from this
    // charge.
    abilities->EndTimers(owner, release);
    // This timer has no callbacks and serves as a clock: AbilityCorruptRelease reads its elapsed
    // time to find the charge level. The charge's own timer below does the pulsing.
    abilities->StartTimer(owner, release, kNoFlagAttribute, nullptr, AbilityAssetKey(), -1.0f, nullptr, nullptr);
    abilities->StartTimer(owner, ability, kNoFlagAttribute, CorruptionChargePulseUpdate, AbilityAssetKey(), -1.0f,
                          data, nullptr);
    return true;
}

void CorruptionChargePulseUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    if (data->phase == 2)
        return;
    const CorruptionDef d(ability);
    AbilityAssetKey applied;
    // The corruption to apply comes from an asset id in an attribute here, not from a linked
    // ability as in the area pulse.
    AbilityRef::Set(applied, uint32_t(Int(d.def, kCorruptionPulseAbilityAttrib)));
    const float largest = Float(d.def, kCorruptionLargestRadiusAttrib);
    const float interval = Float(d.def, kCorruptionIntervalAttrib);
    const float duration = Scaled(owner, kCorruptionDuration, Float(d.def, kAbilityDurationAttrib));
    const float growth = Float(d.def, kCorruptionRadiusGrowthAttrib);
    // Time is counted before the event test, so a pulse may already be due when the caster comes
    // to hold the event. An owner without an event set is not held back by that test.
    data->chargeTime += gEngineFrameTime;
    if (EventsOf(owner) && !HoldsEvent(owner, kCorruptionChargeEvent))
        return;
    AbilityManager* abilities = AbilityManager::Get();
    const float elapsed = abilities ? std::max(0.0f, abilities->GetTimerElapsedBySerial(uint32_t(data->timerSerial)))
                                    : 0.0f;
    // With a growth of 2 per second and a largest radius of 5, the radius is 3 after 1.5 seconds
    // and stays at 5 from 2.5 seconds on.
    const float radius = std::min(largest, growth * elapsed);
    if (!(data->chargeTime > interval))
        return;
    data->chargeTime = 0.0f;
    // Centred on where the owner is now, so the pulses move along with a walking caster.
    Pulse(owner, applied, VurorPower::Position(owner), radius, duration, uint32_t(data->timerSerial));
}

bool AbilityCorruptRelease(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* abilities = AbilityManager::Get();
    if (!abilities)
        return false;
    const CorruptionDef d(ability);
    // Has to be read before EndTimers below ends the timer it measures.
    const float held = std::max(0.0f, abilities->GetTimerElapsed(owner, ability));
    const CharacterComp* character = FindCharacterComp(owner);
    const float level1 = Float(d.def, kChargeLevel1Attrib), level2 = Float(d.def, kChargeLevel2Attrib);
    const float l1 = character ? character->ScaleChargeTime(level1) : level1;
    const float l2 = character ? character->ScaleChargeTime(level2) : level2;
    AbilityAssetKey level;
    // The higher level is tested first, since a hold that reaches it has normally passed the lower
    // one too. With levels at 1 and 2.5 seconds, a hold of 0.8 gives no level, 1.7 gives link E
    // and 2.5 gives link G.
    if (held >= l2)
        level = AbilityDefGetLinkedAbilityG(d.def);
    else if (held >= l1)
        level = AbilityDefGetLinkedAbilityE(d.def);
    // The timers end before the level is checked, so a hold too short for a bolt still ends the
    // charge. Link F has to name the charge ability for the second call to stop its pulses.
    abilities->EndTimers(owner, ability);
    abilities->EndTimers(owner, AbilityDefGetLinkedAbilityF(d.def));
    if (level.IsEmpty())
        return false;
    const CorruptionDef reached(level);
    const float speed = Float(reached.def, kAbilitySpeedAttrib);
    // A bolt without speed would never cover its range.
    if (!(speed > 0.0f) || !gpProjectileManager)
        return false;
    // A range of 30 at a speed of 20 gives a lifetime of 1.5 seconds. Speed and range come from
    // the level reached, not from the release ability.
    const float lifetime = Float(reached.def, kCorruptionRangeAttrib) / speed;
    const Vec4 origin = VurorPower::Aim(owner, owner);
    const RenID target = data ? data->target : 0;
    // The owner's forward direction stays in use when there is no live target, or when the
    // target's aim point is too close to the origin to give a direction.
    Vec4 direction = VurorPower::Forward(owner);
    if (VurorPower::Live(target)) {
        Vec4 toward = VurorPower::Minus(VurorPower::Aim(target, owner), origin);
        if (VurorPower::NormalizeSafe(toward))
            direction = toward;
    }
    return gpProjectileManager->Launch(PROJECTILE_TYPE_VURORCORRUPTION, origin, direction, speed, lifetime, owner, target,
                                       level, 0) != 0;
}

// Only the starts go into the table. The update functions are handed to StartTimer directly, so
// they need no entry.
void RegisterCorruptionAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_VUROR_CORRUPT_CHARGE, AbilityCorruptCharge);
    RegisterAbilityStart(ABILITYFUNC_VUROR_CORRUPT_RELEASE, AbilityCorruptRelease);
    RegisterAbilityStart(ABILITYFUNC_VUROR_CORRUPT_AREA_EFFECT, AbilityCorruptAreaEffect);
    RegisterAbilityStart(ABILITYFUNC_VUROR_CORRUPT_SINGLE_TARGET, AbilityCorruptSingleTarget);
}

} // namespace Morvek
