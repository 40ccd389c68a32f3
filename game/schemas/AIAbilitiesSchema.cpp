// Registration of the AI-abilities schema. The ability entries, their
// categories and the actor weapon list are the engine's own types, found by
// name; the field-of-view and mind-state records start with the defaults a
// definition that leaves them out gets.

#include "game/schemas/AIAbilitiesSchema.h"
#include "game/schemas/GameSchemas.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

using namespace Def;

const SymbolMap kAIBrainTypes[] = {{0, "None", "eBrainNone"},         {1, "Simple", "eBrainSimple"},
                                   {2, "Turret", "eBrainTurret"},     {3, "Kestrine", "eBrainKestrine"},
                                   {4, "Dravn", "eBrainDravn"},       {5, "Player", "eBrainPlayer"},
                                   {6, "Gorvath", "eBrainGorvath"},   {9, "Boss", "eBrainBoss"},
                                   {10, "Script", "eBrainScript"},    {11, "Automaton", "eBrainAutomaton"},
                                   {12, "Escort", "eBrainEscort"},    {13, "BrainBossOverwrite", "eBrainBossOverwrite"},
                                   {14, "_Max", "eBrain_Max"},        {0, nullptr, nullptr}};

const SymbolMap kAIMindStates[] = {{0, "Normal", "eAIMindStateNormal"},     {1, "Agitated", "eAIMindStateAgitated"},
                                   {2, "Combat", "eAIMindStateCombat"},     {3, "Sniper", "eAIMindStateSniper"},
                                   {4, "_Max", "eAIMindState_Max"},         {0, nullptr, nullptr}};

const SymbolMap kAIPerceptionEvents[] = {{0, "SelfLosesHealth", "kAIPerceptionEvent_SelfLosesHealth"},
                                         {1, "SelfSpotsEnemy", "kAIPerceptionEvent_SelfSpotsEnemy"},
                                         {2, "SelfDies", "kAIPerceptionEvent_SelfDies"},
                                         {3, "WitnessVurorPowerUsage", "kAIPerceptionEvent_WitnessVurorPowerUsage"},
                                         {0, nullptr, nullptr}};

namespace {

using namespace SchemaFields;

DEF_MAP_FIELD gFovFields[] = {Real("arcHeight", offsetof(AIFOVParamsDef, arcHeight), 110.0f),
                              Real("arcWidth", offsetof(AIFOVParamsDef, arcWidth), 160.0f),
                              Real("maxHeight", offsetof(AIFOVParamsDef, maxHeight), 20.0f),
                              Real("maxWidth", offsetof(AIFOVParamsDef, maxWidth), 60.0f),
                              Real("maxDist", offsetof(AIFOVParamsDef, maxDist), 100.0f),
                              Real("autoNoticeDist", offsetof(AIFOVParamsDef, autoNoticeDist), 30.0f),
                              DefGenEndField()};
DEF_MAP gFov = DefGenType("DT_AIFOVPARAMS", "AIFOVParamsDef", sizeof(AIFOVParamsDef), gFovFields);

// Built at registration: the element types are the engine's.
DEF_MAP_FIELD gStateFields[4];
DEF_MAP gState;
DEF_MAP_FIELD gListFields[8];
DEF_MAP gList;
DEF_MAP_FIELD gAbilitiesFields[3];
DEF_MAP gAbilities;

const DefSchemaSymbols kSymbols[] = {{"AIBrainType", kAIBrainTypes},
                                     {"eAIMindState", kAIMindStates},
                                     {"AIPerceptionEvent", kAIPerceptionEvents},
                                     {nullptr, nullptr}};
DEF_MAP* const kTypes[] = {&gFov, &gState, &gList, &gAbilities, nullptr};
const char* const kShared[] = {"DT_ACTOR_ABILITY_CATEGORY", "DT_ACTORABILITY", "DT_ACTOR_WEAPON_LIST", nullptr};

} // namespace

DefTypeHandle AIAbilitiesDefType() { return DefHandle(&gAbilities); }
DefTypeHandle MindStateListDefType() { return DefHandle(&gList); }

void RegisterAIAbilitiesSchema()
{
    const DefTypeHandle category = DefTypeFromName("DT_ACTOR_ABILITY_CATEGORY");
    const DefTypeHandle ability = DefTypeFromName("DT_ACTORABILITY");
    const DefTypeHandle weapons = DefTypeFromName("DT_ACTOR_WEAPON_LIST");
    if (category == 0 || ability == 0 || weapons == 0)
        return;   // the engine's schemas come first
    if (gState.mFields == nullptr) {
        gStateFields[0] = DefGenField("fovParams", DefHandle(&gFov), offsetof(MindStateDef, fovParams));
        gStateFields[1] = Table("abilityCategories", offsetof(MindStateDef, abilityCategories),
                                offsetof(MindStateDef, abilityCategoriesCount), category);
        gStateFields[2] =
            Table("abilityList", offsetof(MindStateDef, abilityList), offsetof(MindStateDef, abilityListCount), ability);
        gStateFields[3] = DefGenEndField();
        gState = DefGenType("DT_MINDSTATE", "MindStateDef", sizeof(MindStateDef), gStateFields);

        gListFields[0] = Real("agitatedCooldownPeriod", offsetof(MindStateListDef, agitatedCooldownPeriod), 7.0f);
        gListFields[1] = Real("agitatedHeatupPeriod", offsetof(MindStateListDef, agitatedHeatupPeriod), 1.5f);
        gListFields[2] = Real("combatCooldownPeriod", offsetof(MindStateListDef, combatCooldownPeriod), 5.0f);
        const char* const names[4] = {"normalState", "agitatedState", "combatState", "sniperState"};
        for (int i = 0; i < 4; ++i)
            gListFields[3 + i] = DefGenField(names[i], DefHandle(&gState),
                                             offsetof(MindStateListDef, states) + size_t(i) * sizeof(MindStateDef));
        gListFields[7] = DefGenEndField();
        gList = DefGenType("DT_MINDSTATELIST", "MindStateListDef", sizeof(MindStateListDef), gListFields);

        gAbilitiesFields[0] = DefGenField("ai_mind_states", DefHandle(&gList), offsetof(AIAbilities, ai_mind_states));
        gAbilitiesFields[1] = DefGenField("weapons_list", weapons, offsetof(AIAbilities, weapons_list));
        gAbilitiesFields[2] = DefGenEndField();
        gAbilities = DefGenType("DT_AIABILITIES", "AIAbilities", sizeof(AIAbilities), gAbilitiesFields,
                                ASSET_TYPE_AIABILITIES);
    }
    DefGeneratedSchema schema;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    schema.mSharedTypes = kShared;
    RegisterGeneratedSchema(schema);
    // Its files read as this type.
    SetBuiltinAssetDefinitionType(ASSET_TYPE_AIABILITIES, DefHandle(&gAbilities));
}

} // namespace Morvek
