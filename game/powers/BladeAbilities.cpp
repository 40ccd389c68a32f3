/*
 * Throws a blade weapon and applies its hits, for players and AI characters alike. Both throw
 * starts find the weapon in their own way and share one routine, which frees it from the hand,
 * marks it as thrown and puts a timer on the weapon itself; that timer's callbacks carry the
 * flight and its end. The damage start builds one damage record from the ability, scales it,
 * delivers it, and then picks effects, sounds, push and a linked ability from the outcome. The
 * starts become reachable by ability function once the registration at the end has run.
 */
#include "game/powers/BladeAbilities.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/AudioManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MeleeWeaponManager.h"
#include "game/player/PlayerDravn.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/AbilityRef.h"
#include "game/powers/AbilityTargeting.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/RenAttribs.h"
#include "fx/effects/VfxManager.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;
using VurorPower::Int;

// Keeps an ability's definition at hand for one scope. The member order matters: def is
// initialised to null first and the lock, built after it, is given its address. With the two
// swapped, def's own initialiser would overwrite whatever the lock had stored. Users still handle
// a null def.
struct BladeDef {
    explicit BladeDef(const AbilityAssetKey& key) : lock(key, &def) {}
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

// Null for weapon 0 as well as before the manager exists, so callers test the result and not the
// weapon.
MeleeWeaponComp* BladeOf(RenID weapon)
{
    return gpMeleeWeaponManager && weapon != 0 ? gpMeleeWeaponManager->GetMeleeWeaponComp(weapon) : nullptr;
}

// The attacker's blade: the player's current weapon, an AI's weapon of its current slot.
RenID WeaponOfAttacker(RenID attacker)
{
    // A Ren with a PlayerDravn never falls through to the AI lookup: a player without a current
    // weapon yields 0, as does a Ren that is neither player nor AI.
    if (const PlayerDravn* player = GetPlayerDravn(attacker))
        return player->mMeleeWeapon ? player->mMeleeWeapon->weapon : 0;
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(attacker) : nullptr;
    return ai ? ai->weapons.GetMeleeWeapon(ai->weapons.currentSlot) : 0;
}

bool UpdateThrown(RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    return AbilityGlaiveThrowUpdate(weapon, ability, data);
}

// Cue 0 means the ability names no sound, so callers can pass an attribute's value straight
// through.
void PlayAt(uint32_t cue, const Vec4& at)
{
    if (cue != 0 && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(cue, at, 1.0f);
}

// Builds a placement matrix whose third row is the direction and whose fourth is the position.
// Direction (1,0,0), for example, gives x = (0,0,-1) and y = (0,1,0). A direction that can't be
// normalised falls back to +Z, so the rows stay a valid basis.
VintraMath::Mat44 Facing(const Vec4& direction, const Vec4& at)
{
    Vec4 z = direction;
    if (!VurorPower::NormalizeSafe(z))
        z = Vec4(0, 0, 1, 0);
    // The cross product with up shrinks towards zero as the direction nears vertical, so beyond
    // 0.99 the X axis takes over as the helper. The y row needs no normalising, being the cross
    // product of two perpendicular unit vectors.
    const Vec4 up = std::fabs(z.y) > 0.99f ? Vec4(1, 0, 0, 0) : Vec4(0, 1, 0, 0);
    Vec4 x(up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x, 0.0f);
    VurorPower::NormalizeSafe(x);
    const Vec4 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x, 0.0f);
    VintraMath::Mat44 m = VintraMath::Mat44::Identity();
    const Vec4 rows[4] = {x, y, z, Vec4(at.x, at.y, at.z, 1.0f)};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x, m.m[r][1] = rows[r].y, m.m[r][2] = rows[r].z;
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// The push a behaviour-driven body takes from a blade: along the hit's
// direction flattened to a slight rise, at 150 × the victim's strength.
void PushDrivenBody(RenID victim, const GameDamage& record, uint32_t hitPart)
{
    AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(victim) : nullptr;
    if (!animation || !animation->HasPhysicalCharacter() || !animation->IsBehaviorActiveAndDriving())
        return;
    if (const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(victim) : nullptr;
        ai && ai->abilityAnswers.vurorReactionImmune)
        return;
    Vec4 direction = record.GetHitDirection();
    // Set before normalising, so the rise is relative to the horizontal part: (1, -0.5, 0) becomes
    // (1, 0.1, 0) and then about (0.995, 0.0995, 0). A downward blow therefore still lifts the
    // body.
    direction.y = 0.1f;
    if (!VurorPower::NormalizeSafe(direction))
        return;
    // An attribute of 2 gives a push vector of length 300.
    const float strength = RenAttribGetFloat(victim, kBladePushStrengthAttrib) * 150.0f;
    BehaviorData::ParameterOverrideData block;
    block.Clear();
    block.SetVector(0, direction.x * strength, direction.y * strength, direction.z * strength);
    block.SetParamA(0, 3.0f);
    // The hit body part travels in the body-part bank by its bone's name (as
    // the blade's sweep found it); a hit on something that is no part of the
    // body leaves the bank empty.
    if (hitPart != 0)
        block.SetParamB(0, hitPart);
    static const uint32_t kApplyVuror = NameCrc("ApplyVuror_Plenk");
    animation->StartBehavior(kApplyVuror, &block, true, true);
}

} // namespace

// Sorts damage kinds into classes 0 to 4. Classes 1 to 3 select the attacker's effect attribute at
// index class - 1, so kind 13 is class 2 and reads entry 1. Classes 0 and 4, the latter for
// unlisted kinds, have no entry, and callers must check the range before indexing.
int BladeSeverityClass(int kind)
{
    switch (kind) {
    case 1: case 2: case 21: case 22: case 23: case 24: case 28: case 31: case 32: return 1;
    case 3: case 13: case 27: return 2;
    case 4: case 5: case 14: case 19: case 20: case 26: case 29: case 33: return 3;
    case 6: case 7: case 8: case 9: case 10: case 12: case 15: case 16: case 25: case 30: return 0;
    default: return 4;
    }
}

// False can mean two things: before the release hook succeeds nothing has been changed here, while
// after it the throw has been undone through GlaiveThrowEnd. A weapon without a melee component is
// still released and timed; only the blade's own state is skipped.
bool StartGlaiveThrow(RenID thrower, RenID weapon, AbilityAssetKey ability, AbilityData* data)
{
    if (weapon == 0)
        return false;
    const GlaiveThrowHooks& hooks = GetGlaiveThrowHooks();
    if (!hooks.release || !hooks.release(thrower, weapon))
        return false;
    if (EventComp* events = EventsOf(thrower))
        events->SetEvent(kBladeThrowingEvent, false, 0);
    MeleeWeaponComp* blade = BladeOf(weapon);
    if (blade && blade->trail)
        blade->StartColorTrail(100.0f);
    // From here on the body is moved by key frames, and stopping it removes the velocity it had in
    // the hand.
    if (PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(weapon) : nullptr) {
        physics->MakeAllKeyframed();
        physics->StopAllBodies();
    }
    const BladeDef d(ability);
    if (blade) {
        blade->SetOwnerRen(thrower);
        blade->SetThrownCue(uint32_t(Int(d.def, kBladeThrownCueAttrib)));
        blade->SetForcedOn(true);
        blade->SetThrown(true);
        // Starts the flight with an empty hit list, so victims of an earlier swing don't count as
        // already hit.
        blade->ClearHitList();
    }
    AbilityData local;
    AbilityData& record = data ? *data : local;
    record.phase = 3;
    AbilityManager* abilities = AbilityManager::Get();
    // The timer belongs to the weapon, not the thrower, so both callbacks receive the weapon as
    // their Ren. The thrower is reachable through the owner set on the blade above.
    const uint32_t serial =
        abilities ? abilities->StartTimer(
                        weapon, ability, kNoFlagAttribute,
                        [](RenID w, AbilityAssetKey k, AbilityData* a) { UpdateThrown(w, k, a); }, AbilityAssetKey(),
                        -1.0f, &record, [](RenID w, AbilityAssetKey k, AbilityData* a) { GlaiveThrowEnd(w, k, a); })
                  : 0;
    if (serial != 0)
        return true;
    // No timer would ever bring the weapon back: it goes back to the hand now.
    if (blade)
        blade->SetForcedOn(false);
    GlaiveThrowEnd(weapon, ability, &record);
    return false;
}

bool AbilityGlaiveThrow(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const PlayerDravn* player = GetPlayerDravn(owner);
    return player && player->mMeleeWeapon && StartGlaiveThrow(owner, player->mMeleeWeapon->weapon, ability, data);
}

bool AbilityAIGlaiveThrow(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr;
    return ai && StartGlaiveThrow(owner, ai->weapons.GetMeleeWeapon(ai->weapons.currentSlot), ability, data);
}

// Returns true only if a live weapon was found and the blow was not treated as harmless. False
// doesn't mean no damage: without a live weapon the damage and the notification have still gone
// out.
bool AbilityEmberbrandDamage(RenID attacker, AbilityAssetKey ability, AbilityData* data)
{
    const RenID victim = data ? data->target : 0;
    // Null data turns into victim 0, and the code below reads data without testing it again, so
    // this check must stay ahead of it.
    if (!VurorPower::Live(victim))
        return false;
    const BladeDef d(ability);
    GameDamage record;
    record.InitFromAbility(attacker, d.def);
    if (data->hitLocation.set)
        record.SetHitInfo(data->hitLocation.position, data->hitLocation.direction, data->hitLocation.entity,
                          data->hitLocation.normal, data->hitLocation.part);
    if (const CharacterComp* character = FindCharacterComp(attacker)) {
        // The value 2 takes the thrown scaling, where the victim's stat 9 works as a percentage: a
        // multiplied amount of 40 against a stat of 50 gives 40 × 50 × 0.01 = 20. An attacker
        // without a character component keeps the ability's unscaled amount.
        if (record.extraValue[2] != 2)
            record.amount = character->GetGlaiveDamage(record.amount);
        else
            record.amount = character->ApplyPowerMultiplier(kGlaiveThrowDamage, record.amount) *
                            RenGetStat(victim, 9) * 0.01f;
    }
    // The distance the attack's clip carries the attacker stands in for the definition's.
    if (const AnimationComp* moving = gpAnimationManager ? gpAnimationManager->GetAnimationComp(attacker) : nullptr) {
        Vec4 travel;
        // Must precede the delivery, which receives this record. A travel of (3, 0, 4) stores 5;
        // when no displacement is available the slot keeps its value.
        if (moving->GetActiveBlockRootDisplacement(travel))
            record.extraFloat[kBladeTravelDistanceSlot] =
                std::sqrt(travel.x * travel.x + travel.y * travel.y + travel.z * travel.z);
    }
    // Everything below depends on this having run: the health tests see the victim after the blow,
    // and the message carries the record as delivery left it. The message is sent even when
    // nothing was dealt.
    const float dealt = SetupAbilityDamage(victim, ability, &record);
    if (gpGameManager && gpGameManager->FindGameComp(victim) && gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgNotifyGlaiveHit(record), victim, attacker);

    bool result = false;
    const RenID weapon = WeaponOfAttacker(attacker);
    if (VurorPower::Live(weapon)) {
        const Vec4 hitPoint = VurorPower::Aim(victim, attacker);
        const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(victim) : nullptr;
        // A blade's kill plays its effect where the body falls; the body
        // lies there until its corpse's own stay and fade end it, as after
        // any other kill.
        if (game && game->GetHealth() <= 0.0f)
            if (const int effect = Int(d.def, kBladeDisintegrateAttrib); effect != 0 && gpVfxManager)
                gpVfxManager->TriggerAtPosition(uint32_t(effect), VurorPower::Position(victim));
        // The harmless case needs all four: no damage, no deflect status, a game component and
        // health left. Zero damage on a victim with 80 health lands here, but the same blow on a
        // deflecting victim, or one already dead, gets the full hit reaction below and counts as a
        // hit.
        if (!(dealt > 0.0f) && !VurorPower::InSet(victim, kBladeDeflectStatus) && game && game->GetHealth() > 0.0f) {
            if (const int effect = Int(d.def, kBladeNoDamageEffectAttrib); effect != 0 && gpVfxManager)
                gpVfxManager->TriggerAtPosition(uint32_t(effect), hitPoint);
            // The first cue is used only if it is set and the victim is not a player; otherwise
            // the other attribute supplies it.
            const int npcCue = Int(d.def, kBladeNoDamageCueAttrib);
            PlayAt(uint32_t(npcCue != 0 && !GetPlayerDravn(victim) ? npcCue : Int(d.def, kBladeNoDamageCueOtherAttrib)),
                   hitPoint);
        } else {
            const int severity = BladeSeverityClass(record.DamageType());
            const uint32_t own = severity >= 1 && severity <= 3
                                     ? RenAttribGetAssetKey(attacker, kBladeSeverityEffectAttribs[severity - 1])
                                     : 0;
            const uint32_t theirs = RenAttribGetAssetKey(victim, kBladeVictimEffectAttrib);
            if (!VurorPower::Bool(d.def, kBladeNoHitEffectsAttrib) && (own != 0 || theirs != 0) && gpVfxManager) {
                const VintraMath::Mat44 at = Facing(record.GetHitDirection(), record.GetHitPosition());
                // The attacker's effect also requires this component on the victim, while the
                // victim's own effect plays without it.
                if (own != 0 && GetGameQuorvaneComp(victim))
                    gpVfxManager->TriggerEffect(own, at);
                if (theirs != 0)
                    gpVfxManager->TriggerEffect(theirs, at);
            }
            const int kind = d.def ? int(Def::AttribMapGetValue(d.def->mAbilityAttribs, kBladeReactionKindAttrib)) : 0;
            if (kind != kBladeNoPushKind && !RenAttribGetBoolean(victim, kBladeNoPushAttrib))
                PushDrivenBody(victim, record, data->hitLocation.set ? uint32_t(data->hitLocation.part) : 0u);
            PlayAt(uint32_t(Int(d.def, kBladeHitCueAttrib)), hitPoint);
            // The linked ability runs with the same data, so it sees the same target and hit
            // location.
            if (const AbilityAssetKey link = AbilityDefGetLinkedAbilityA(d.def); !link.IsEmpty())
                ExecuteAbilityWithEffect(attacker, link, data);
            result = true;
        }
    }
    // Reached for each live victim, whether the blow hurt, was harmless or had no live weapon
    // behind it, so the hit event and the combo target don't depend on the return value.
    if (EventComp* events = EventsOf(attacker))
        events->SetEvent(kBladeHitEvent, true, 0);
    if (CharacterComp* character = FindCharacterComp(attacker))
        character->comboTarget = victim;
    return result;
}

void RegisterBladeAbilities()
{
    RegisterAbilityStart(ABILITYFUNC_GLAIVE_THROW, AbilityGlaiveThrow);
    RegisterAbilityStart(ABILITYFUNC_AI_GLAIVE_THROW, AbilityAIGlaiveThrow);
    RegisterAbilityStart(ABILITYFUNC_EMBERBRAND_DAMAGE, AbilityEmberbrandDamage);
}

} // namespace Morvek
