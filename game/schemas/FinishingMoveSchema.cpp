// Registration of the finishing-move schema, in the shape the schema
// generator gives every schema: the asset type, then each element type
// before the types that list it.

#include "game/schemas/FinishingMoveSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "game/schemas/GameSchemas.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// The schema's hash as its registration records it in its asset type.
constexpr uint32_t kFinishingMoveSchemaHash = 0x6C21F0A9;

#define FM_TEXT(Record, name) DefGenField(#name, DT_STRING, offsetof(Record, name), DefPtrValue(kDefEmptyString))
#define FM_FLOAT(Record, name, value) DefGenField(#name, DT_FLOAT, offsetof(Record, name), DefFloatValue(value))
#define FM_ARRAY(Record, name, count, type) \
    DefGenField(#name, DT_VARIABLE_ARRAY, offsetof(Record, name), 0, 0, 0, offsetof(Record, count), DefHandle(&type))

DEF_MAP_FIELD Button(size_t offset)
{
    return DefGenField("eButton", DT_INT, offset, 0, DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kMiniGameButtons));
}

DEF_MAP_FIELD gPointFields[] = {DefGenField("nPoints", DT_INT, offsetof(FinishingMovePointDef, nPoints)), DefGenEndField()};
DEF_MAP gPoints = DefGenType("DT_FINISHINGMOVESTAGEPOINTS", "FinishingMovePointDef", sizeof(FinishingMovePointDef), gPointFields);

DEF_MAP_FIELD gMatchFields[] = {Button(offsetof(ButtonMatchStateDef, eButton)),
                                FM_TEXT(ButtonMatchStateDef, strNextStageName), DefGenEndField()};
DEF_MAP gMatch = DefGenType("DT_BUTTONMATCHSTATE", "ButtonMatchStateDef", sizeof(ButtonMatchStateDef), gMatchFields);

DEF_MAP_FIELD gMashFields[] = {Button(offsetof(ButtonMashStateDef, eButton)),
                               FM_FLOAT(ButtonMashStateDef, fGainRate, 0.1f), FM_TEXT(ButtonMashStateDef, strNextStageName),
                               DefGenEndField()};
DEF_MAP gMash = DefGenType("DT_BUTTONMASHSTATE", "ButtonMashStateDef", sizeof(ButtonMashStateDef), gMashFields);

DEF_MAP_FIELD gConditionalFields[] = {FM_FLOAT(ConditinonalButtonMatchDef, fWindowOpenTime, 0.0f),
                                      FM_FLOAT(ConditinonalButtonMatchDef, fWindowCloseTime, 0.0f),
                                      DefGenField("bFailMissmatch", DT_BOOL, offsetof(ConditinonalButtonMatchDef, bFailMissmatch)),
                                      FM_ARRAY(ConditinonalButtonMatchDef, tButtonMatchState, mMatchCount, gMatch),
                                      FM_ARRAY(ConditinonalButtonMatchDef, tButtonMashState, mMashCount, gMash),
                                      DefGenEndField()};
DEF_MAP gConditional =
    DefGenType("DT_CONDITIONALBUTTONMATCH", "ConditinonalButtonMatchDef", sizeof(ConditinonalButtonMatchDef), gConditionalFields);

DEF_MAP_FIELD gStageFields[] = {FM_TEXT(FinishingMoveStageDef, strStageName),
                                FM_ARRAY(FinishingMoveStageDef, tPointAwardTable, mPointCount, gPoints),
                                FM_TEXT(FinishingMoveStageDef, strDefaultNextStageName),
                                FM_TEXT(FinishingMoveStageDef, strMasterChoreName),
                                FM_TEXT(FinishingMoveStageDef, strMasterBlockName),
                                FM_TEXT(FinishingMoveStageDef, strSlaveChoreName),
                                FM_TEXT(FinishingMoveStageDef, strSlaveBlockName),
                                FM_TEXT(FinishingMoveStageDef, strBackgroundChoreName),
                                FM_TEXT(FinishingMoveStageDef, strBackgroundBlockName),
                                FM_TEXT(FinishingMoveStageDef, strAnimCameraChoreName),
                                FM_TEXT(FinishingMoveStageDef, strAnimCameraBlockName),
                                DefGenField("bKillMaster", DT_BOOL, offsetof(FinishingMoveStageDef, bKillMaster)),
                                FM_ARRAY(FinishingMoveStageDef, tConditionalButtonMatch, mButtonMatchCount, gConditional),
                                DefGenEndField()};
DEF_MAP gStage = DefGenType("DT_FINISHINGMOVESTAGE", "FinishingMoveStageDef", sizeof(FinishingMoveStageDef), gStageFields);

DEF_MAP_FIELD gMoveFields[] = {FM_TEXT(DefFinishingMove, strStartScriptName),
                               FM_TEXT(DefFinishingMove, strEndScriptName),
                               FM_TEXT(DefFinishingMove, strStartStageName),
                               FM_FLOAT(DefFinishingMove, fSlaveOffsetDist, 0.0f),
                               FM_FLOAT(DefFinishingMove, fTriggerAtLifePct, 20.0f),
                               FM_FLOAT(DefFinishingMove, fDazeTime, 10.0f),
                               DefGenField("bAutoStart", DT_BOOL, offsetof(DefFinishingMove, bAutoStart)),
                               FM_FLOAT(DefFinishingMove, fMinTriggerZoneDistance, 0.0f),
                               FM_FLOAT(DefFinishingMove, fMaxTriggerZoneDistance, 5.0f),
                               FM_FLOAT(DefFinishingMove, fTriggerZoneAngle, 180.0f),
                               FM_TEXT(DefFinishingMove, strBackgroundActorName),
                               [] {
                                   DEF_MAP_FIELD f = DefGenField("keyAnimCameraActor", DT_ASSET, offsetof(DefFinishingMove, keyAnimCameraActor));
                                   f.mAssetType = ASSET_TYPE_ACTOR;
                                   return f;
                               }(),
                               FM_ARRAY(DefFinishingMove, tStage, mStageCount, gStage),
                               DefGenEndField()};
DEF_MAP gMove = DefGenType("DT_FINISHINGMOVE", "FinishingMove", sizeof(DefFinishingMove), gMoveFields, NameCrc("ASSET_TYPE_FINISHINGMOVE"));

#undef FM_TEXT
#undef FM_FLOAT
#undef FM_ARRAY

DEF_ASSET gMoveAsset = {NameCrc("ASSET_TYPE_FINISHINGMOVE"), "ASSET_TYPE_FINISHINGMOVE", "FinishingMove", 1, ".finishingmove.xml", nullptr,
                        DefHandle(&gMove), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gMoveAsset, nullptr};
DEF_MAP* const kTypes[] = {&gPoints, &gMatch, &gMash, &gConditional, &gStage, &gMove, nullptr};

} // namespace

void RegisterFinishingMoveSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kFinishingMoveSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
