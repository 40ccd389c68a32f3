/*
 * Fires the boss's projectiles, either at once or at the end of a charge. AbilityBossChargeStart
 * starts a timer whose callback depends on the definition's function. Until the final call that
 * callback only runs ChargeHolds, and at the final call it launches. The kEndedEarly flag in the
 * timer's data carries a dropped wind-up over to the final call, which then fires nothing. Shots
 * pass through Launch, which takes speed and lifetime from the ability definition.
 */
#include "game/powers/BossProjectileAbilities.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/EntityPhysics.h"
#include "game/player/PlayerAimHelpers.h"
#include "game/player/PlayerManager.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityFunc.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/ProjectileComp.h"
#include "game/powers/ProjectileManager.h"
#include "game/powers/VurorPowerHelpers.h"
#include "game/powers/VurorPowerStarts.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

using VintraMath::Vec4;
using VurorPower::Float;

constexpr int kFinalCall = 2;
constexpr int kEndedEarly = 1;   // the data's flag: the wind-up signal dropped during the charge

struct BossDef {
    explicit BossDef(const AbilityAssetKey& key) : lock(key, &def) {}
    // def has to stay declared before lock. Members initialise in declaration order, so with the
    // order swapped this nullptr would overwrite what lock had stored through &def.
    const Ability* def = nullptr;
    AutoLockAbilityKeyDef lock;
};

// The data's target's aim point, else the first player's.
Vec4 AimPoint(RenID boss, const AbilityData& data)
{
    if (VurorPower::Live(data.target))
        return VurorPower::Aim(data.target, boss);
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    return VurorPower::Aim(player, boss);
}

// Where the Ren attached under the definition's name is; the boss's own position without it.
Vec4 AttachStart(RenID boss, const Ability* def)
{
    const char* name = def ? Def::AttribMapGetString(def->mAbilityAttribs, kBossAttachPointAttrib) : nullptr;
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(boss) : nullptr;
    const RenID at = attachments && name && *name ? attachments->FindAttachedRenByName(NameCrc(name)) : 0;
    return VurorPower::Position(VurorPower::Live(at) ? at : boss);
}

// Does nothing without a projectile manager, and reports nothing back, so the callers' return
// values do not tell whether a shot left.
void Launch(RenID boss, const AbilityAssetKey& ability, const Ability* def, const Vec4& from, const Vec4& direction,
            RenID target)
{
    if (gpProjectileManager)
        gpProjectileManager->Launch(PROJECTILE_TYPE_VURORPUSH, from, direction, Float(def, kBossShotSpeedAttrib),
                                    Float(def, kBossShotLifetimeAttrib), boss, target, ability, 0);
}

// Aimed from a point: the shot starts 1.25 behind it on the line to the aim point.
void LaunchPulledBack(RenID boss, const AbilityAssetKey& ability, const Ability* def, const Vec4& start,
                      const AbilityData& data)
{
    // With the start at (0,0,0) and the aim point at (10,0,0), d becomes (1,0,0) and the shot
    // leaves from (-1.25,0,0). If the difference cannot be normalised, the boss's forward
    // direction stands in for it.
    Vec4 d = VurorPower::Minus(AimPoint(boss, data), start);
    if (!VurorPower::NormalizeSafe(d))
        d = VurorPower::Forward(boss);
    const Vec4 origin(start.x - kBossPullBack * d.x, start.y - kBossPullBack * d.y, start.z - kBossPullBack * d.z, 1.0f);
    Launch(boss, ability, def, origin, d, data.target);
}

// False (the charge ended, the flag set) when the boss has dropped the wind-up signal.
bool ChargeHolds(RenID boss, const AbilityAssetKey& ability, const Ability* def, AbilityData& data)
{
    const MoveSetStateMachine* main = VurorPower::MainLayer(boss);
    const int windUp = def ? def->mStartEvent.strMoveSetSignal : 0;
    // A boss without a main layer counts as still holding, so a missing state machine does not
    // cancel the charge.
    if (!main || TestSignal(main->inSignals, windUp))
        return true;
    // The flag goes up before EndTimers because ending the timer brings on its final call, and
    // that call would fire if it found the flag clear.
    data.flags[kEndedEarly] = true;
    if (AbilityManager* manager = AbilityManager::Get())
        manager->EndTimers(boss, ability);
    return false;
}

// Drops the bool result of DebrisCannonUpdate, so that the same code can serve both as a timer
// callback and as an ability start.
void CollectDebrisUpdate(RenID boss, AbilityAssetKey ability, AbilityData* data)
{
    DebrisCannonUpdate(boss, ability, data);
}

} // namespace

bool AbilitySporeDust(RenID boss, AbilityAssetKey ability, AbilityData* data)
{
    static const uint32_t kShoulder = NameCrc("lShoulder[0]");
    if (AbilityManager* manager = AbilityManager::Get())
        manager->EndTimers(boss, ability);
    const BossDef d(ability);
    AbilityData local;
    const AbilityData& record = data ? *data : local;
    // Gives start the boss's own position before the bone lookup is handed it, since the lookup's
    // result is not checked.
    Vec4 start = VurorPower::Position(boss);
    GetBoneWorldPosition(start, boss, kShoulder, nullptr);
    LaunchPulledBack(boss, ability, d.def, start, record);
    return true;
}

bool AbilityBossChargeStart(RenID boss, AbilityAssetKey ability, AbilityData* data)
{
    AbilityManager* manager = AbilityManager::Get();
    if (!manager)
        return false;
    const BossDef d(ability);
    // One start serves three functions, and the definition says which one is running. Anything but
    // the two spikes gets the debris update, including a missing definition.
    const eAbilityFunc func = d.def ? eAbilityFunc(d.def->mExecution.funcAbility) : ABILITYFUNC_NONE;
    AbilityTimerCallback update = CollectDebrisUpdate;
    if (func == ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE)
        update = TendrilSpikeUpdate;
    else if (func == ABILITYFUNC_OVVRANURRIM_TENDRILSPIKECROSS)
        update = TendrilSpikeCrossUpdate;
    // A charge running already fires now (its final call), and this one starts over.
    manager->EndTimers(boss, ability);
    AbilityData fresh;
    if (data)
        fresh = *data;
    // Clears the flag in the copy, as the caller's data may carry it from an earlier charge and
    // the new one would then end without a shot.
    fresh.flags[kEndedEarly] = false;
    return manager->StartTimer(boss, ability, kNoFlagAttribute, update, AbilityAssetKey(),
                               Float(d.def, kBossChargeTimeAttrib), &fresh, nullptr) != 0;
}

bool DebrisCannonUpdate(RenID boss, AbilityAssetKey ability, AbilityData* data)
{
    AbilityData local;
    AbilityData& record = data ? *data : local;
    const BossDef d(ability);
    if (record.phase != kFinalCall)
        return ChargeHolds(boss, ability, d.def, record);
    if (record.flags[kEndedEarly])
        return false;
    LaunchPulledBack(boss, ability, d.def, AttachStart(boss, d.def), record);
    return true;
}

// Needs a non-null data, unlike DebrisCannonUpdate. The spike is not aimed: it flies along the
// boss's forward direction, with no target and no pull-back.
void TendrilSpikeUpdate(RenID boss, AbilityAssetKey ability, AbilityData* data)
{
    const BossDef d(ability);
    if (data->phase != kFinalCall) {
        ChargeHolds(boss, ability, d.def, *data);
        return;
    }
    if (data->flags[kEndedEarly])
        return;
    Vec4 forward = VurorPower::Forward(boss);
    GetRenForward(boss, forward);
    Launch(boss, ability, d.def, AttachStart(boss, d.def), forward, 0);
}

void RegisterBossProjectileAbilities()
{
    // The charged functions share AbilityBossChargeStart, so a new one also needs a branch there
    // unless the debris update suits it.
    RegisterAbilityStart(ABILITYFUNC_OVVRANURRIM_SPOREDUST, AbilitySporeDust);
    RegisterAbilityStart(ABILITYFUNC_OVVRANURRIM_TENDRILSPIKE, AbilityBossChargeStart);
    RegisterAbilityStart(ABILITYFUNC_OVVRANURRIM_TENDRILSPIKECROSS, AbilityBossChargeStart);
    RegisterAbilityStart(ABILITYFUNC_OVVRANURRIM_COLLECT_DEBRISCANNON, AbilityBossChargeStart);
    RegisterAbilityStart(ABILITYFUNC_OVVRANURRIM_FIRE_DEBRISCANNON, DebrisCannonUpdate);
}

} // namespace Morvek
