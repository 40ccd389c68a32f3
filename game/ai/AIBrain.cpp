#include "game/ai/AIBrain.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/Vec3Ops.h"
#include "game/schemas/AIAbilitiesSchema.h"

#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>

namespace Morvek {

AIBrain::AIBrain(RenID ren, int type) : renID(ren), type(type)
{
    mindStateTimer.Start(0.0f, Now());
    if (const uint32_t key = RenAttribGetAssetKey(ren, kAIAbilitiesAttrib)) {
        mAbilitiesLock = std::make_unique<AutoLockDefAsset>(key, int(ASSET_TYPE_AIABILITIES), &abilitiesDef, kAutoLockNone);
        if (!abilitiesDef)
            mAbilitiesLock.reset();
    }
}

AIBrain::~AIBrain() = default;

const MindStateListDef* AIBrain::GetMindStates() const { return abilitiesDef ? &abilitiesDef->ai_mind_states : nullptr; }

void AIBrain::SetMindState(int state)
{
    if (state == mindState)
        return;
    const int old = mindState;
    mindState = state;
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendMessage(MsgChangeMindState(old, state), renID, renID);
    const AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(renID) : nullptr;
    targetAware = ai && ai->target != 0 && ai->perception.IsTargetVisible();
    agitator = 0;
    agitationPosition = VintraMath::Vec4();
    const MindStateListDef* def = GetMindStates();
    const float now = Now();
    switch (state) {
    case eAIMindStateNormal:
    case eAIMindStateSniper:
        mindStateTimer.Start(0.0f, now);
        break;
    case eAIMindStateAgitated:
        mindStateTimer.Start(targetAware ? (def ? def->agitatedHeatupPeriod : kAIAgitatedHeatup)
                                         : (def ? def->agitatedCooldownPeriod : kAIAgitatedCooldown),
                             now);
        break;
    case eAIMindStateCombat:
        mindStateTimer.Start(targetAware ? 0.0f : (def ? def->combatCooldownPeriod : kAICombatCooldown), now);
        break;
    default:
        break;
    }
}

void AIBrain::UpdateMindState(AIComp& ai, float now)
{
    const MindStateListDef* def = GetMindStates();
    if (!def)
        return;
    const bool seen = ai.target != 0 && ai.perception.IsTargetVisible();
    switch (mindState) {
    case eAIMindStateNormal:
        if (ai.perception.IsAlerted())
            SetMindState(eAIMindStateAgitated);
        break;
    case eAIMindStateAgitated:
        if (targetAware) {
            if (!seen) {
                targetAware = false;
                mindStateTimer.Start(def->agitatedCooldownPeriod, now);
            } else if (mindStateTimer.IsDone(now)) {
                SetMindState(eAIMindStateCombat);
            }
        } else if (seen) {
            targetAware = true;
            mindStateTimer.Start(def->agitatedHeatupPeriod, now);
        } else if (mindStateTimer.IsDone(now)) {
            SetMindState(eAIMindStateNormal);
            ai.perception.Reset(now);
        }
        break;
    case eAIMindStateCombat:
        if (targetAware) {
            if (!seen) {
                targetAware = false;
                mindStateTimer.Start(def->combatCooldownPeriod, now);
            }
        } else if (seen) {
            targetAware = true;
            mindStateTimer.Start(0.0f, now);
        } else if (mindStateTimer.IsDone(now)) {
            SetMindState(eAIMindStateAgitated);
        }
        break;
    case eAIMindStateSniper: {
        const VintraMath::Vec4* own = RenGetPosition(ai.renID);
        const VintraMath::Vec4* other = RenGetPosition(ai.target);
        if (seen && own && other && DistanceSq3(*own, *other) < kAISniperCloseSq)
            SetMindState(eAIMindStateCombat);
        else if (def->states[eAIMindStateSniper].abilityListCount == 0)
            SetMindState(eAIMindStateCombat);
        break;
    }
    default:
        break;
    }
}

void AIBrain::Agitate(RenID who, const VintraMath::Vec4& position)
{
    if (mindState == eAIMindStateNormal)
        SetMindState(eAIMindStateAgitated);
    else if (mindState == eAIMindStateAgitated)
        SetMindState(eAIMindStateCombat);
    else
        return;
    agitator = who;
    agitationPosition = position;
}

} // namespace Morvek
