// Registration of the rank-profile schema, in the shape the schema
// generator gives every schema: the asset type, then each element type
// before the type that holds it.

#include "game/schemas/RankProfileSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

namespace Morvek {

namespace {

using namespace Def;
using namespace SchemaFields;

// Describes the rank-profile structs to the engine's schema registry through static tables. Field
// lists feed type records, the ranking record refers to the lock and package records by handle,
// and the asset entry refers to the ranking record. Registration only gathers these tables into
// one descriptor and passes it on.
constexpr uint32_t kRankProfileSchemaHash = 0x7E0B4D52;

// The element count is the constant that also sizes the struct's array, so the 64 bytes and their
// description change together.
DEF_MAP_FIELD gLocksFields[] = {DefGenField("mLock", DT_FIXED_ARRAY, offsetof(RankProfileLocksDef, mLock), 0, 0,
                                            kRankProfileComboLocks, 0, DT_BYTE),
                                DefGenEndField()};
DEF_MAP gLocks = DefGenType("DT_LOCK", "Lock", sizeof(RankProfileLocksDef), gLocksFields);

DEF_MAP_FIELD gPackageFields[] = {Text("strPackageName", offsetof(UnlockedPackageDef, strPackageName)), DefGenEndField()};
DEF_MAP gPackage = DefGenType("DT_UNLOCKEDPACKAGE", "UnlockedPackageDef", sizeof(UnlockedPackageDef), gPackageFields);

// One member name gives both the field's text name and its offset. RANK(mVurorPushStartingRank, 1)
// becomes Int("mVurorPushStartingRank", offsetof(RankingDef, mVurorPushStartingRank), 1), so
// renaming the member also renames the field in the schema.
#define RANK(name, value) Int(#name, offsetof(RankingDef, name), value)

// Powers default to rank 1 and talents to rank 0. The locks are embedded in the struct, while the
// packages are a pointer with a separate count, which is why that field needs two offsets.
DEF_MAP_FIELD gRankingFields[] = {
    Text("strRankProfileName", offsetof(RankingDef, strRankProfileName)),
    RANK(mVurorLightningStartingRank, 1),
    RANK(mVurorPushStartingRank, 1),
    RANK(mVurorStormStartingRank, 1),
    RANK(mVurorCorruptionStartingRank, 1),
    RANK(mMaelstromStartingRank, 1),
    RANK(mLightningShieldStartingRank, 1),
    RANK(mVurorRepulseStartingRank, 1),
    RANK(mVurorGlaiveThrowStartingRank, 1),
    RANK(mVurorGripStartingRank, 1),
    RANK(mTalentMaxHealthRank, 0),
    RANK(mTalentMaxVurorEnergyRank, 0),
    RANK(mTalentIncreaseVurorRegenRank, 0),
    RANK(mTalentIncreaseHealthDropRank, 0),
    RANK(mTalentAOEDamageOnPlayerDeathRank, 0),
    RANK(mTalentReducedDamageRank, 0),
    RANK(mTalentReducedVurorEnergyCostRank, 0),
    RANK(mTalentChanceDeflectAndReflectRank, 0),
    RANK(mTalentGlaiveDamageRank, 0),
    RANK(mTalentReducedChargeTimeRank, 0),
    RANK(mTalentResurrectChanceRank, 0),
    RANK(mTalentIncreaseCriticalRank, 0),
    DefGenField("mLocks", DefHandle(&gLocks), offsetof(RankingDef, mLocks)),
    Table("tUnlockedPackages", offsetof(RankingDef, tUnlockedPackages), offsetof(RankingDef, mUnlockedPackageCount),
          DefHandle(&gPackage)),
    DefGenEndField()};

#undef RANK

DEF_MAP gRanking = DefGenType("DT_RANKPROFILE", "RankingDef", sizeof(RankingDef), gRankingFields, ASSET_TYPE_RANKPROFILE);

// Ties the asset type and its file extension to the ranking record, the root type of such an
// asset.
DEF_ASSET gRankingAsset = {ASSET_TYPE_RANKPROFILE, "ASSET_TYPE_RANKPROFILE", "Rank Profile", 2, ".rankprofile.xml", nullptr,
                           DefHandle(&gRanking), nullptr, "Plenk/Assets/FailureAssets/FailureAsset.rankprofile.xml", -1, 0, 0, 0};

DEF_ASSET* const kAssets[] = {&gRankingAsset, nullptr};
// Both lists end with a null entry. The two element types stand before the ranking type that uses
// their handles.
DEF_MAP* const kTypes[] = {&gLocks, &gPackage, &gRanking, nullptr};

} // namespace

void RegisterRankProfileSchema()
{
    DefGeneratedSchema schema;
    schema.mHash = kRankProfileSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
