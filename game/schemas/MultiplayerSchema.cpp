// Registration of the multiplayer schema, in the shape the schema
// generator gives every schema: asset types, then types.

#include "game/schemas/MultiplayerSchema.h"

#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// Passed on unchanged as the schema's mHash. It is a fixed literal and not computed from the
// tables below, so editing a field does not alter it.
constexpr uint32_t kMultiplayerSchemaHash = 0x6A0C51D3;

// Turns a string into the DefValue that a field's default is given as. Pass text that lives as
// long as the program, as a literal does, since the field tables are globals.
DefValue Text(const char* text) { return DefPtrValue(text); }

// Builds the field in two steps, as the asset type is set on the finished record before it is
// returned by value. The offset should be that of a uint32_t asset key. Two of the fields below
// pass 0 instead of an ASSET_TYPE constant.
DEF_MAP_FIELD AssetField(const char* name, size_t offset, uint32_t assetType)
{
    DEF_MAP_FIELD f = DefGenField(name, DT_ASSET, offset);
    f.mAssetType = assetType;
    return f;
}

// Float defaults go through DefFloatValue and strings through Text, as the default is a DefValue;
// the integers and the flag name none. By default a tick gives 20 energy with a delay of 1 second,
// and damage taken counts 1.2 against 1.0 for damage given. The four players share one default
// actor name, so data that names nobody gives them all the same one.
DEF_MAP_FIELD gOptionsFields[] = {
    DefGenField("mMpEncounterMaxEnergyPoints", DT_INT, offsetof(MpOptionsDef, mMpEncounterMaxEnergyPoints)),
    DefGenField("mMpEncounterEnergyProgressForPoint", DT_INT, offsetof(MpOptionsDef, mMpEncounterEnergyProgressForPoint)),
    DefGenField("mMpEncounterStartEnergyPoints", DT_INT, offsetof(MpOptionsDef, mMpEncounterStartEnergyPoints)),
    DefGenField("mMpEncounterEnergyGivenDamageTaken", DT_FLOAT, offsetof(MpOptionsDef, mMpEncounterEnergyGivenDamageTaken), DefFloatValue(1.2f)),
    DefGenField("mMpEncounterEnergyGivenDamageGiven", DT_FLOAT, offsetof(MpOptionsDef, mMpEncounterEnergyGivenDamageGiven), DefFloatValue(1.0f)),
    DefGenField("mMpEncounterEnergyGivenTick", DT_FLOAT, offsetof(MpOptionsDef, mMpEncounterEnergyGivenTick), DefFloatValue(20.0f)),
    DefGenField("mMpEncounterEnergyTickDelay", DT_FLOAT, offsetof(MpOptionsDef, mMpEncounterEnergyTickDelay), DefFloatValue(1.0f)),
    DefGenField("mMpEncounterDeckDrawNewCards", DT_BOOL, offsetof(MpOptionsDef, mMpEncounterDeckDrawNewCards)),
    DefGenField("mMpCharacterPlayerOne", DT_STRING, offsetof(MpOptionsDef, mMpCharacterPlayerOne), Text("multiPlayerPlayer")),
    DefGenField("mMpCharacterPlayerTwo", DT_STRING, offsetof(MpOptionsDef, mMpCharacterPlayerTwo), Text("multiPlayerPlayer")),
    DefGenField("mMpCharacterPlayerThree", DT_STRING, offsetof(MpOptionsDef, mMpCharacterPlayerThree), Text("multiPlayerPlayer")),
    DefGenField("mMpCharacterPlayerFour", DT_STRING, offsetof(MpOptionsDef, mMpCharacterPlayerFour), Text("multiPlayerPlayer")),
    DefGenEndField()};
// The last argument ties the type to its asset type. It must agree with the DEF_ASSET further down
// that points back to this map. The types without it here are records nested inside others.
DEF_MAP gOptions = DefGenType("DT_MPOPTIONS", "MpOptionsDef", sizeof(MpOptionsDef), gOptionsFields, ASSET_TYPE_MPOPTIONS);

// Wraps a single string in a record because the array in gGameOptionFields takes its element as a
// type handle.
DEF_MAP_FIELD gChoiceFields[] = {
    DefGenField("strVisName", DT_STRING, offsetof(MpGameOptionChoice, strVisName), Text("choice")),
    DefGenEndField()};
DEF_MAP gChoice = DefGenType("DT_MPGAMEOPTS_CHOICE", "MpGameOptionChoice", sizeof(MpGameOptionChoice), gChoiceFields);

// In an array field the first offset is the pointer's and the later one is the count's. Both are
// plain offsets, so swapping them would still compile.
DEF_MAP_FIELD gGameOptionFields[] = {
    DefGenField("strOptionName", DT_STRING, offsetof(MpGameOption, strOptionName), Text("mpGameOption")),
    DefGenField("strOptionValues", DT_VARIABLE_ARRAY, offsetof(MpGameOption, strOptionValues), 0, 0, 0,
                offsetof(MpGameOption, strOptionValuesCount), DefHandle(&gChoice)),
    DefGenEndField()};
DEF_MAP gGameOption = DefGenType("DT_MPGAMEOPTIONS", "MpGameOption", sizeof(MpGameOption), gGameOptionFields);

// A record with one key, so that a mode can list its required assets as an array of a described
// type.
DEF_MAP_FIELD gGameAssetsFields[] = {AssetField("mAssetId", offsetof(MpGameAssets, mAssetId), 0), DefGenEndField()};
DEF_MAP gGameAssets = DefGenType("DT_MPGAMEASSETS", "MpGameAssets", sizeof(MpGameAssets), gGameAssetsFields);

// Arrays nest two deep here: a mode holds options, and each option holds its own choices. Each
// level has its own count, so a walk must take the inner count from the option at hand and not
// from the mode.
DEF_MAP_FIELD gModeFields[] = {
    DefGenField("strName", DT_STRING, offsetof(MpGameModeDef, strName), Text(kDefEmptyString)),
    DefGenField("strScriptName", DT_STRING, offsetof(MpGameModeDef, strScriptName), Text(kDefEmptyString)),
    DefGenField("maxPlayers", DT_INT, offsetof(MpGameModeDef, maxPlayers)),
    DefGenField("gameOptions", DT_VARIABLE_ARRAY, offsetof(MpGameModeDef, gameOptions), 0, 0, 0,
                offsetof(MpGameModeDef, gameOptionsCount), DefHandle(&gGameOption)),
    DefGenField("requiredAssets", DT_VARIABLE_ARRAY, offsetof(MpGameModeDef, requiredAssets), 0, 0, 0,
                offsetof(MpGameModeDef, requiredAssetsCount), DefHandle(&gGameAssets)),
    DefGenEndField()};
DEF_MAP gMode = DefGenType("DT_MPMODEDESC", "MpGameModeDef", sizeof(MpGameModeDef), gModeFields, ASSET_TYPE_MPMODEDESC);

DEF_MAP_FIELD gEncounterFields[] = {
    DefGenField("strName", DT_STRING, offsetof(MpEncounterDef, strName), Text(kDefEmptyString)),
    DefGenField("strScriptName", DT_STRING, offsetof(MpEncounterDef, strScriptName), Text(kDefEmptyString)),
    DefGenField("energyCost", DT_INT, offsetof(MpEncounterDef, energyCost)),
    DefGenField("strDescription", DT_STRING, offsetof(MpEncounterDef, strDescription), Text(kDefEmptyString)),
    AssetField("textureHudElement", offsetof(MpEncounterDef, textureHudElement), 0),
    DefGenEndField()};
DEF_MAP gEncounter =
    DefGenType("DT_MPENCOUNTER", "MpEncounterDef", sizeof(MpEncounterDef), gEncounterFields, ASSET_TYPE_MPENCOUNTER);

// Refers to an encounter by asset key instead of embedding it. Several instances can carry the
// same key, so a deck with three copies of one card has three entries and a count of 3.
DEF_MAP_FIELD gInstanceFields[] = {
    AssetField("mMpEncounter", offsetof(MpEncounterInstanceDef, mMpEncounter), ASSET_TYPE_MPENCOUNTER), DefGenEndField()};
DEF_MAP gInstance =
    DefGenType("DT_MPENCOUNTERINSTANCE", "MpEncounterInstanceDef", sizeof(MpEncounterInstanceDef), gInstanceFields);

// The elements are gInstance records and not encounters, so a reader must follow each key to reach
// the card's name or cost.
DEF_MAP_FIELD gDeckFields[] = {
    DefGenField("mMpEncounters", DT_VARIABLE_ARRAY, offsetof(MpEncounterDeckDef, mMpEncounters), 0, 0, 0,
                offsetof(MpEncounterDeckDef, mMpEncountersCount), DefHandle(&gInstance)),
    DefGenEndField()};
DEF_MAP gDeck = DefGenType("DT_MPENCOUNTERDECK", "MpEncounterDeckDef", sizeof(MpEncounterDeckDef), gDeckFields,
                           ASSET_TYPE_MPENCOUNTERDECK);

// The values are matched to members by position, so their order must follow DEF_ASSET. The type
// constant and the string after it must name the same asset type, and the handle must be that of
// the map built with that constant.
DEF_ASSET gEncounterAsset = {ASSET_TYPE_MPENCOUNTER, "ASSET_TYPE_MPENCOUNTER", "QV07 Multiplayer Encounter", 2, ".mpenc.xml",
                             nullptr, DefHandle(&gEncounter), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gDeckAsset = {ASSET_TYPE_MPENCOUNTERDECK, "ASSET_TYPE_MPENCOUNTERDECK", "QV07 Multiplayer Encounter Deck", 2,
                        ".mpdec.xml", nullptr, DefHandle(&gDeck), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gModeAsset = {ASSET_TYPE_MPMODEDESC, "ASSET_TYPE_MPMODEDESC", "QV07 Multiplayer Mode Script", 2, ".mpmode.xml",
                        nullptr, DefHandle(&gMode), nullptr, nullptr, -1, 0, 0, 0};
DEF_ASSET gOptionsAsset = {ASSET_TYPE_MPOPTIONS, "ASSET_TYPE_MPOPTIONS", "Multiplayer Options", 2, ".mpoptions.xml", nullptr,
                           DefHandle(&gOptions), nullptr, nullptr, -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gEncounterAsset, &gDeckAsset, &gModeAsset, &gOptionsAsset, nullptr};
// Element types stand before the types that hold them: gChoice before gGameOption, that and
// gGameAssets before gMode, and gInstance before gDeck. Keep this order when adding a type, and
// keep the null last.
DEF_MAP* const kTypes[] = {&gOptions, &gChoice, &gGameOption, &gGameAssets, &gMode, &gEncounter, &gInstance, &gDeck, nullptr};
// Listed by name and not by pointer, because these types are not defined among the maps above.
const char* const kShared[] = {"DT_DIVUZ", "DT_PREFAB", "DT_ACTOR", nullptr};

} // namespace

// Gathers the tables in one descriptor and registers them together, so the assets and the types
// their handles point to arrive in the same call.
void RegisterMultiplayerSchema()
{
    // A short-lived holder of pointers to the global arrays above. No symbol maps are set, as no
    // field in this schema uses one.
    DefGeneratedSchema schema;
    schema.mHash = kMultiplayerSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    schema.mSharedTypes = kShared;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
