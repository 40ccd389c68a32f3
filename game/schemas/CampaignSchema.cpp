// Registration of the campaign and game-preference schemas, in the shape
// the schema generator gives every schema: asset types, symbol maps, then
// types.

#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

constexpr uint32_t kCampaignSchemaHash = 0x4C37B02E;

const SymbolMap kLevelStateTypes[] = {{0, "LevelStateType_Null", "kLevelStateNull"},
                                      {1, "LevelStateType_Level", "kLevelStateLevel"},
                                      {2, "LevelStateType_UIScreen", "kLevelStateUIScreen"},
                                      {3, "LevelStateType_WrapUpUIScreen", "kLevelStateWrapUpUIScreen"},
                                      {4, "LevelStateType_FMV", "kLevelStateFMV"},
                                      {5, "LevelStateType_InGameCinematic", "kLevelStateInGameCinematic"},
                                      {6, "LevelStateType_TrainingRoom", "kLevelStateTrainingRoom"},
                                      {0, nullptr, nullptr}};

DefValue Text(const char* text) { return DefPtrValue(text); }

DEF_MAP_FIELD gLevelStateFields[] = {
    DefGenField("mType", DT_INT, offsetof(CampaignLevelStateDef, mType), 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kLevelStateTypes)),
    DefGenField("mName", DT_STRING, offsetof(CampaignLevelStateDef, mName), Text(kDefEmptyString)),
    DefGenField("mGroupName", DT_STRING, offsetof(CampaignLevelStateDef, mGroupName), Text(kDefEmptyString)),
    DefGenField("mGotoState", DT_STRING, offsetof(CampaignLevelStateDef, mGotoState), Text(kDefEmptyString)),
    DefGenField("mScriptCommandToRun", DT_STRING, offsetof(CampaignLevelStateDef, mScriptCommandToRun), Text(kDefEmptyString)),
    DefGenField("mIntroFMV", DT_STRING, offsetof(CampaignLevelStateDef, mIntroFMV), Text(kDefEmptyString)),
    DefGenField("mOutroFMV", DT_STRING, offsetof(CampaignLevelStateDef, mOutroFMV), Text(kDefEmptyString)),
    DefGenField("mUsesTrainingUI", DT_BOOL, offsetof(CampaignLevelStateDef, mUsesTrainingUI)),
    DefGenField("mSaveLevel", DT_BOOL, offsetof(CampaignLevelStateDef, mSaveLevel), 1),
    DefGenField("mUserPresenceID", DT_INT, offsetof(CampaignLevelStateDef, mUserPresenceID)),
    DefGenEndField()};
DEF_MAP gLevelState = DefGenType("DT_CAMPAIGN_LEVEL_STATE", "CampaignLevelState", sizeof(CampaignLevelStateDef), gLevelStateFields);

DEF_MAP_FIELD gStateMachineFields[] = {
    DefGenField("mCampaignName", DT_STRING, offsetof(CampaignStateMachineDef, mCampaignName), Text(kDefEmptyString)),
    DefGenField("mCampaignLevelStates", DT_VARIABLE_ARRAY, offsetof(CampaignStateMachineDef, mCampaignLevelStates), 0, 0, 0,
                offsetof(CampaignStateMachineDef, mCampaignLevelStatesCount), DefHandle(&gLevelState)),
    DefGenEndField()};
DEF_MAP gStateMachine =
    DefGenType("DT_CAMPAIGN_STATE_MACHINE", "CampaignStateMachine", sizeof(CampaignStateMachineDef), gStateMachineFields);

DEF_MAP_FIELD gCampaignFields[] = {
    DefGenField("mLocalizedTitle", DT_STRING, offsetof(PlenkCampaignDef, mLocalizedTitle), Text(kDefEmptyString)),
    DefGenField("mLocalizedDesc", DT_STRING, offsetof(PlenkCampaignDef, mLocalizedDesc), Text(kDefEmptyString)),
    DefGenField("mCampaignStateMachines", DT_VARIABLE_ARRAY, offsetof(PlenkCampaignDef, mCampaignStateMachines), 0, 0, 0,
                offsetof(PlenkCampaignDef, mCampaignStateMachinesCount), DefHandle(&gStateMachine)),
    DefGenEndField()};
DEF_MAP gCampaign = DefGenType("DT_PLENK_CAMPAIGN", "PlenkCampaign", sizeof(PlenkCampaignDef), gCampaignFields,
                               ASSET_TYPE_PLENK_CAMPAIGN);

DEF_MAP_FIELD MakeCampaignKey()
{
    DEF_MAP_FIELD f = DefGenField("mDefaultCampaign", DT_ASSET, offsetof(PlenkPrefsDef, mDefaultCampaign));
    f.mAssetType = ASSET_TYPE_PLENK_CAMPAIGN;
    return f;
}
DEF_MAP_FIELD gPrefsFields[] = {MakeCampaignKey(), DefGenEndField()};
DEF_MAP gPrefs = DefGenType("DT_PLENK_PREFS", "PlenkPrefs", sizeof(PlenkPrefsDef), gPrefsFields, ASSET_TYPE_PLENK_PREFS);

DEF_ASSET gCampaignAsset = {ASSET_TYPE_PLENK_CAMPAIGN, "ASSET_TYPE_PLENK_CAMPAIGN", "PlenkCampaign", 0, ".plenkcampaign.xml",
                            nullptr, DefHandle(&gCampaign), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gPrefsAsset = {ASSET_TYPE_PLENK_PREFS, "ASSET_TYPE_PLENK_PREFS", "PlenkPrefs", 0, ".plenkprefs.xml", nullptr,
                         DefHandle(&gPrefs), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gCampaignAsset, &gPrefsAsset, nullptr};
const DefSchemaSymbols kSymbols[] = {{"LevelStateType", kLevelStateTypes}, {nullptr, nullptr}};
DEF_MAP* const kTypes[] = {&gLevelState, &gStateMachine, &gCampaign, &gPrefs, nullptr};

} // namespace

void RegisterCampaignSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kCampaignSchemaHash;
    schema.mAssets = kAssets;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
