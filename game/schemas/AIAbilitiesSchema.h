#pragma once
// The AI-abilities schema's records: what an AI may do in each of its four
// mind states ("DT_AIABILITIES" holding a "DT_MINDSTATELIST" of four
// "DT_MINDSTATE" blocks, each with its field of view, its ability
// categories and its weighted abilities), and the maps of brain types,
// mind states and perception events.

#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>

namespace Morvek {

struct AIFOVParamsDef {            // "DT_AIFOVPARAMS"
    float arcHeight;               // degrees
    float arcWidth;
    float maxHeight;               // half extents in eye space
    float maxWidth;
    float maxDist;
    float autoNoticeDist;
};

struct MindStateDef {              // "DT_MINDSTATE"
    AIFOVParamsDef fovParams;
    uint32_t abilityCategoriesCount;
    ActorAbilityCategoryDef* abilityCategories;
    uint32_t abilityListCount;
    ActorAbilityDef* abilityList;
};

struct MindStateListDef {          // "DT_MINDSTATELIST"
    float agitatedCooldownPeriod;
    float agitatedHeatupPeriod;
    float combatCooldownPeriod;
    MindStateDef states[4];        // "normalState", "agitatedState", "combatState", "sniperState"
};

struct AIAbilities {               // "DT_AIABILITIES"
    MindStateListDef ai_mind_states;
    ActorWeaponListDef weapons_list;
};

extern const Def::SymbolMap kAIBrainTypes[];          // "AIBrainType"
extern const Def::SymbolMap kAIMindStates[];          // "eAIMindState"
extern const Def::SymbolMap kAIPerceptionEvents[];    // "AIPerceptionEvent"

void RegisterAIAbilitiesSchema();   // after the engine's types and the AI attributes
Def::DefTypeHandle AIAbilitiesDefType();
Def::DefTypeHandle MindStateListDefType();

} // namespace Morvek
