// Registration of the unlock table's schema, in the shape the schema
// generator gives every schema: the asset type, symbol maps, then each
// element type before the type that lists it.

#include "game/schemas/UnlockTableSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

// Goes into the schema's mHash at registration and has no other use in this source file.
constexpr uint32_t kActionCategorySchemaHash = 0x1D5A77C3;

// Each row pairs the stored number with the name written in the data and the name of the constant,
// so 6 and "Unlock_Talent" stand for each other. The last row ends the map by its null name, not
// by its 0, because 0 is also the value of Unlock_Nothing. A new action goes above that row with a
// number of its own, and the range noted beside eActionType in the header has to follow.
const SymbolMap kActionTypes[] = {
    {0, "Unlock_Nothing", "ACTION_TYPE_UNLOCK_NOTHING"},
    {1, "Give_TalentSpheres", "ACTION_TYPE_GIVE_TALENTSPHERES"},
    {2, "Give_VurorSpheres", "ACTION_TYPE_GIVE_VURORSPHERES"},
    {3, "Give_ComboSpheres", "ACTION_TYPE_GIVE_COMBOSPHERES"},
    {4, "Give_VurorPoints", "ACTION_TYPE_GIVE_VURORPOINTS"},
    {5, "Unlock_Combo", "ACTION_TYPE_UNLOCK_COMBO"},
    {6, "Unlock_Talent", "ACTION_TYPE_UNLOCK_TALENT"},
    {7, "Unlock_VurorPower", "ACTION_TYPE_UNLOCK_VURORPOWER"},
    {8, "Unlock_Costume", "ACTION_TYPE_UNLOCK_COSTUME"},
    {9, "Unlock_ConceptArt", "ACTION_TYPE_UNLOCK_CONCEPTART"},
    {10, "Unlock_Cinematic", "ACTION_TYPE_UNLOCK_CINEMATIC"},
    {11, "Unlock_GlaiveColorGem", "ACTION_TYPE_UNLOCK_GLAIVECOLORGEM"},
    {12, "Unlock_GlaivePowerGem", "ACTION_TYPE_UNLOCK_GLAIVEPOWERGEM"},
    {13, "Unlock_DataBankEntry", "ACTION_TYPE_UNLOCK_DATABANKENTRY"},
    {14, "Unlock_Level", "ACTION_TYPE_UNLOCK_LEVEL"},
    {15, "Unlock_Cheat", "ACTION_TYPE_UNLOCK_CHEAT"},
    {16, "Unlock_MultiplayerLevel", "ACTION_TYPE_UNLOCK_MULTIPLAYERLEVEL"},
    {17, "Unlock_MultiplayerCharacter", "ACTION_TYPE_UNLOCK_MULTIPLAYERCHARACTER"},
    {18, "Unlock_MultiplayerEncounterCard", "ACTION_TYPE_UNLOCK_MULTIPLAYERENCOUNTERCARD"},
    {19, "Unlock_Difficulty", "ACTION_TYPE_UNLOCK_DIFFICULTY"},
    {20, "Unlock_Difficulty_Unconditionally", "ACTION_TYPE_UNLOCK_DIFFICULTY_UNCONDITIONALLY"},
    {21, "Unlock_Achievement", "ACTION_TYPE_UNLOCK_ACHIEVEMENT"},
    {22, "Event_GameFinished", "ACTION_TYPE_EVENT_GAMEFINISHED"},
    {23, "Unlock_UberEmberbrand", "ACTION_TYPE_UNLOCK_UBEREMBERBRAND"},
    {24, "Unlock_AllDataBankEntry", "ACTION_TYPE_UNLOCK_ALLDATABANKENTRY"},
    {25, "Unlock_AllCostumes", "ACTION_TYPE_UNLOCK_ALLCOSTUMES"},
    {26, "Unlock_AllConceptArt", "ACTION_TYPE_UNLOCK_ALLCONCEPTART"},
    {27, "Unlock_AllCinematics", "ACTION_TYPE_UNLOCK_ALLCINEMATICS"},
    {28, "Unlock_Package", "ACTION_TYPE_UNLOCK_PACKAGE"},
    {0, nullptr, nullptr}};

// Unlike the action types these are bits that combine: a package that is both BUY and COSTUME
// holds 0x1 | 0x400, which is 0x401. The values come from UnlockCategoryFlags, so the enum and the
// map can't drift apart, and they are cast because a map row holds signed numbers; the highest bit
// in use, 0x40000, fits. The bit 0x200 has no name in either place. NONE shares its 0 with the
// closing row, so here too the null name marks the end.
const SymbolMap kCategoryFlags[] = {
    {int32_t(kUnlockCategoryNone), "NONE", "CATEGORY_FLAGS_NONE"},
    {int32_t(kUnlockCategoryBuy), "BUY", "CATEGORY_FLAGS_BUY"},
    {int32_t(kUnlockCategoryTalent), "TALENT", "CATEGORY_FLAGS_TALENT"},
    {int32_t(kUnlockCategoryPower), "POWER", "CATEGORY_FLAGS_POWER"},
    {int32_t(kUnlockCategoryCombo), "COMBO", "CATEGORY_FLAGS_COMBO"},
    {int32_t(kUnlockCategoryPassword), "PASSWORD", "CATEGORY_FLAGS_PASSWORD"},
    {int32_t(kUnlockCategoryLevelReplay), "LEVEL_REPLAY", "CATEGORY_FLAGS_LEVEL_REPLAY"},
    {int32_t(kUnlockCategoryConceptArt), "CONCEPT_ART", "CATEGORY_FLAGS_CONCEPT_ART"},
    {int32_t(kUnlockCategoryColorGem), "COLOR_GEM", "CATEGORY_FLAGS_COLOR_GEM"},
    {int32_t(kUnlockCategoryPowerGem), "POWER_GEM", "CATEGORY_FLAGS_POWER_GEM"},
    {int32_t(kUnlockCategoryCostume), "COSTUME", "CATEGORY_FLAGS_COSTUME"},
    {int32_t(kUnlockCategoryEncounterCard), "ENCOUNTER_CARD", "CATEGORY_FLAGS_ENCOUNTER_CARD"},
    {int32_t(kUnlockCategoryDataBankEntry), "DATABANK_ENTRY", "CATEGORY_FLAGS_DATABANK_ENTRY"},
    {int32_t(kUnlockCategoryComboSphere), "COMBO_SPHERE", "CATEGORY_FLAGS_COMBO_SPHERE"},
    {int32_t(kUnlockCategoryTalentSphere), "TALENT_SPHERE", "CATEGORY_FLAGS_TALENT_SPHERE"},
    {int32_t(kUnlockCategoryVurorSphere), "VUROR_SPHERE", "CATEGORY_FLAGS_VUROR_SPHERE"},
    {int32_t(kUnlockCategoryVurorPoint), "VUROR_POINT", "CATEGORY_FLAGS_VUROR_POINT"},
    {int32_t(kUnlockCategoryCinematic), "CINEMATIC", "CATEGORY_FLAGS_CINEMATIC"},
    {int32_t(kUnlockCategoryCampaignMission), "CAMPAIGN_MISSION", "CATEGORY_FLAGS_CAMPAIGN_MISSION"},
    {0, nullptr, nullptr}};

// Crc and not Text, although the name begins with "str": the record keeps a uint32_t here, while
// the fields given to Text are char pointers.
DEF_MAP_FIELD gPrerequisiteFields[] = {Crc("strPrerequisiteHashName", offsetof(UnlockPrerequisitesDef, strPrerequisiteHashName)),
                                       DefGenEndField()};
DEF_MAP gPrerequisite =
    DefGenType("DT_UNLOCKPREREQUISITES", "UnlockPrerequisitesDef", sizeof(UnlockPrerequisitesDef), gPrerequisiteFields);

// An action holds one number out of kActionTypes, hence Choice; the category fields of a package
// combine bits and go through Flags.
DEF_MAP_FIELD gActionFields[] = {Choice("eActionType", offsetof(UnlockActionDef, eActionType), kActionTypes),
                                 Text("strActionUsage", offsetof(UnlockActionDef, strActionUsage)), DefGenEndField()};
DEF_MAP gAction = DefGenType("DT_UNLOCKACTION", "UnlockActionsDef", sizeof(UnlockActionDef), gActionFields);

// The last argument of Int and Flag is the value a package starts with: rank -1 (none), one
// activation, no costs, and a password that doesn't mark the game. mPrerequisiteCount and
// mActionCount have no rows of their own, because each Table row carries the offset of its count
// next to that of its pointer; the two offsets must belong to the same list. Both category fields
// read through one map, so a flag added there is open to both.
DEF_MAP_FIELD gPackageFields[] = {
    Crc("strHashName", offsetof(UnlockPackageDef, strHashName)),
    Crc("strGroupHashName", offsetof(UnlockPackageDef, strGroupHashName)),
    Int("nRank", offsetof(UnlockPackageDef, nRank), -1),
    Text("strLocalizedTitle", offsetof(UnlockPackageDef, strLocalizedTitle)),
    Text("strLocalizedDesc", offsetof(UnlockPackageDef, strLocalizedDesc)),
    Text("strLocalizedExtendedInfo", offsetof(UnlockPackageDef, strLocalizedExtendedInfo)),
    Int("nActivationCount", offsetof(UnlockPackageDef, nActivationCount), 1),
    Flags("flagCategory", offsetof(UnlockPackageDef, flagCategory), kCategoryFlags),
    Flags("flagRewardCategory", offsetof(UnlockPackageDef, flagRewardCategory), kCategoryFlags),
    Int("nVurorSphereCost", offsetof(UnlockPackageDef, nVurorSphereCost), 0),
    Int("nComboSphereCost", offsetof(UnlockPackageDef, nComboSphereCost), 0),
    Int("nTalentSphereCost", offsetof(UnlockPackageDef, nTalentSphereCost), 0),
    Text("strPassword", offsetof(UnlockPackageDef, strPassword)),
    Flag("bDirtyPassword", offsetof(UnlockPackageDef, bDirtyPassword), 0),
    Table("tUnlockPrerequisites", offsetof(UnlockPackageDef, tUnlockPrerequisites), offsetof(UnlockPackageDef, mPrerequisiteCount),
          DefHandle(&gPrerequisite)),
    Table("tUnlockActions", offsetof(UnlockPackageDef, tUnlockActions), offsetof(UnlockPackageDef, mActionCount), DefHandle(&gAction)),
    DefGenEndField()};
DEF_MAP gPackage = DefGenType("DT_UNLOCKPACKAGE", "UnlockPackageDef", sizeof(UnlockPackageDef), gPackageFields);

// The root record holds nothing but the list of packages and its count.
DEF_MAP_FIELD gTableFields[] = {
    Table("tUnlockPackage", offsetof(UnlockTableDef, tUnlockPackage), offsetof(UnlockTableDef, mPackageCount), DefHandle(&gPackage)),
    DefGenEndField()};
// This type alone is given an asset type, as it is the root of the asset; the other three occur
// inside a table.
DEF_MAP gTable = DefGenType("DT_UNLOCKTABLE", "UnlockTable", sizeof(UnlockTableDef), gTableFields, ASSET_TYPE_UNLOCKTABLE);

// Ties the asset type and its file extension to the root record. The values go by position, so
// their order has to match the members of DEF_ASSET.
DEF_ASSET gTableAsset = {ASSET_TYPE_UNLOCKTABLE, "ASSET_TYPE_UNLOCKTABLE", "UnlockTable", 3, ".unlocktable.xml",
                         nullptr, DefHandle(&gTable), nullptr, nullptr, -1, 0, 0, 0};

// This list and the two below carry no length: each is closed by a null entry, which has to stay
// last when something is added.
DEF_ASSET* const kAssets[] = {&gTableAsset, nullptr};
const DefSchemaSymbols kSymbols[] = {{"Action_Type", kActionTypes}, {"Category_Flags", kCategoryFlags}, {nullptr, nullptr}};
// Elements stand before the types that list them: prerequisite and action before the package, the
// package before the table.
DEF_MAP* const kTypes[] = {&gPrerequisite, &gAction, &gPackage, &gTable, nullptr};

} // namespace

// Registers the whole unlock table, not just the two symbol maps its name suggests.
void RegisterActionCategorySchema()
{
    // The schema object is a local, but the arrays it points to have static storage, so those
    // pointers stay valid after the function returns.
    DefGeneratedSchema schema;
    schema.mHash = kActionCategorySchemaHash;
    schema.mAssets = kAssets;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
