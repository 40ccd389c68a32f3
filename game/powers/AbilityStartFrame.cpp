// The rumble step after each ability execution and the vulnerable time.
#include "game/powers/AbilityStartFrame.h"

#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityKeyLock.h"
#include "game/powers/AbilityManager.h"

#include "engine/base/EngineAccess.h"
#include "game/ai/AIBrain.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek {

namespace {

constexpr int kRumbleMotor = 2;
constexpr float kNoTime = 1.1920929e-7f;

uint32_t VulnerableTimeAttrib()
{
    static const uint32_t crc = NameCrc("ability_vulnerable_time");
    return crc;
}

void RumbleAfterExecution(RenID owner, AbilityAssetKey ability, AbilityData*) { PlayAbilityRumble(owner, ability); }

} // namespace

bool PlayAbilityRumble(RenID owner, AbilityAssetKey ability)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    if (!def)
        return false;
    const float strength = Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityRumbleStrengthAttrib);
    if (!(strength > 0.0f))
        return false;
    const float duration = Def::AttribMapGetFloat(def->mAbilityAttribs, kAbilityRumbleDurationAttrib);
    if (!gpPlayerManager || !gpPlayerManager->GetPlayerComp(owner))
        return false;
    Engine().RumbleForPlayerOf(owner, kRumbleMotor, strength, duration);
    return true;
}

bool StartAbilityVulnerableTime(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    const Ability* def = nullptr;
    const AutoLockAbilityKeyDef lock(ability, &def);
    const float time = def ? Def::AttribMapGetFloat(def->mAbilityAttribs, VulnerableTimeAttrib()) : 0.0f;
    if (!(time > kNoTime))
        return true;
    // The flag goes up only with the timer whose final call takes it down
    // again: a full timer table would otherwise leave the owner vulnerable
    // for good.
    AbilityManager* manager = AbilityManager::Get();
    if (!manager ||
        manager->StartTimer(owner, ability, kNoFlagAttribute, RepulseSlamUpdate, AbilityAssetKey(), time, data, nullptr) == 0)
        return true;
    if (EventComp* events = EventsOf(owner))
        events->SetEvent(kIn_IsVulnerable, true, 0);
    return true;
}

void RepulseSlamUpdate(RenID owner, AbilityAssetKey ability, AbilityData* data)
{
    (void)ability;
    if (!data || data->phase != 2)
        return;
    if (EventComp* events = EventsOf(owner))
        events->SetEvent(kIn_IsVulnerable, false, 0);
    if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(owner) : nullptr; ai && ai->brain)
        ai->brain->HandleEvent(kAIVulnerableEndedEvent, nullptr);
}

void RegisterAbilityRumble() { SetAbilityAfterExecution(RumbleAfterExecution); }

} // namespace Morvek
