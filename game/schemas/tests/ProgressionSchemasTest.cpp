// The progression's schemas: what each routine registers, and an unlock
// table, a rank profile, a costume catalog and a vazid-lock set with its
// mini game read through their registered types.
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/FinishingMoveSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/MiniGameSchema.h"
#include "game/schemas/RankProfileSchema.h"
#include "game/schemas/UnlockTableSchema.h"
#include "game/schemas/VurorLockSchema.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Def;

class ProgressionSchemas : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::RegisterActionCategorySchema();
        Morvek::RegisterRequirementsSchema();
        Morvek::RegisterGlaiveDefSchema();
        Morvek::RegisterVurorLockSchema();
        Morvek::RegisterMiniGameSchema();
        Morvek::RegisterRankProfileSchema();
        Morvek::RegisterCostumeInventorySchema();
        Morvek::RegisterLevelStateSchema();
    }
    void TearDown() override
    {
        ClearDefSchemas();
        ClearSymbolMaps();
        ResetDefAssetRegistry();
    }
    static Definition* Read(const std::string& xml, const char* type)
    {
        const DefTypeHandle handle = DefTypeFromName(type);
        EXPECT_NE(handle, 0u) << type;
        return handle ? ConvertXmlTextToDefinition(xml.c_str(), handle) : nullptr;
    }
};

TEST_F(ProgressionSchemas, EachRoutineRegistersItsAssetTypesMapsAndTypes)
{
    const struct {
        const char* asset;
        const char* type;
        const char* extension;
        uint32_t flags;
    } assets[] = {
        {"ASSET_TYPE_UNLOCKTABLE", "DT_UNLOCKTABLE", ".unlocktable.xml", 3},
        {"ASSET_TYPE_PLENK_PREFS", "DT_PLENK_PREFS", ".plenkprefs.xml", 0},
        {"ASSET_TYPE_VURORLOCK", "DT_VURORLOCKSET", ".vurorlock.xml", 2},
        {"ASSET_TYPE_RANKPROFILE", "DT_RANKPROFILE", ".rankprofile.xml", 2},
        {"ASSET_TYPE_COSTUME_CATALOG", "DT_COSTUME_CATALOG", ".costumecat.xml", 3},
        {"ASSET_TYPE_POWERGEM", "DT_POWERGEM", ".powergem.xml", 2},
        {"ASSET_TYPE_PLENK_CAMPAIGN", "DT_PLENK_CAMPAIGN", ".plenkcampaign.xml", 3},
    };
    for (const auto& row : assets) {
        const DEF_ASSET* asset = FindDefAsset(NameCrc(row.asset));
        ASSERT_NE(asset, nullptr) << row.asset;
        EXPECT_STREQ(asset->mAssetExtension, row.extension);
        EXPECT_EQ(asset->mAssetFlags, row.flags) << row.asset;
        EXPECT_EQ(asset->mDefType, DefTypeFromName(row.type)) << row.asset;
    }
    EXPECT_STREQ(FindDefAsset(NameCrc("ASSET_TYPE_RANKPROFILE"))->mFailurePath,
                 "Plenk/Assets/FailureAssets/FailureAsset.rankprofile.xml");

    const struct {
        const char* map;
        const char* name;
        int32_t value;
    } symbols[] = {
        {"Action_Type", "Unlock_Package", 28},        {"Action_Type", "Give_VurorSpheres", 2},
        {"Category_Flags", "POWER", 4},               {"Category_Flags", "CAMPAIGN_MISSION", 0x40000},
        {"eRequirementTypes", "ExplodableObjects", 9}, {"CostumeInventoryUsageFlags", "CostumeInventoryMultiplayer", 2},
        {"LevelStateType", "LevelStateType_TrainingRoom", 6},
        {"DatabankInventoryUsageFlags", "DatabankInventoryNone", 0},
        {"MiniGameButton", "DashButton", 8},           {"MiniGameStick", "RightStick", 2},
        {"MiniGameStickRockStyle", "UpDownRock", 1},
    };
    for (const auto& row : symbols) {
        const SymbolMap* map = FindSymbolMap(row.map);
        ASSERT_NE(map, nullptr) << row.map;
        int32_t value = -1;
        EXPECT_TRUE(SymbolMapValueOfName(map, row.name, &value)) << row.name;
        EXPECT_EQ(value, row.value) << row.name;
    }
    for (const char* type : {"DT_UNLOCKPACKAGE", "DT_UNLOCKPREREQUISITES", "DT_UNLOCKACTION", "DT_LOCK", "DT_UNLOCKEDPACKAGE",
                             "DT_VURORLOCK", "DT_MINIGAME", "DT_BUTTONMATCH_MINIGAME", "DT_BUTTONSWINGMETER_MINIGAME",
                             "DT_BUTTONMASH_MINIGAME", "DT_STICKSWIPE_MINIGAME", "DT_STICKROCK_MINIGAME", "DT_COSTUME",
                             "DT_COSTUME_CATALOG_ENTRY", "DT_UNLOCKABLE_ACHIEVEMENTS", "DT_CAMPAIGN_LEVEL_STATE"})
        EXPECT_NE(DefTypeFromName(type), 0u) << type;
    for (const char* tagClass : {"ATTRIB_CLASS_POWERGEM", "ATTRIB_CLASS_PLENK_CAMPAIGN", "ATTRIB_CLASS_PLENK_PREFS"})
        EXPECT_NE(FindAttribTagClass(NameCrc(tagClass)), nullptr) << tagClass;
}

TEST_F(ProgressionSchemas, AnUnlockTableReadsItsPackagesWithDefaults)
{
    Definition* def = Read(
        "<UnlockTable><tUnlockPackage>"
        "<UnlockPackageDef><strHashName>LightningRank2</strHashName><strGroupHashName>Lightning</strGroupHashName>"
        "<nRank>2</nRank><strLocalizedTitle>UNLOCK_LIGHTNING_2</strLocalizedTitle><flagCategory>POWER|BUY</flagCategory>"
        "<nVurorSphereCost>3</nVurorSphereCost><tUnlockPrerequisites><UnlockPrerequisitesDef>"
        "<strPrerequisiteHashName>LightningRank1</strPrerequisiteHashName></UnlockPrerequisitesDef></tUnlockPrerequisites>"
        "<tUnlockActions><UnlockActionsDef><eActionType>Unlock_VurorPower</eActionType>"
        "<strActionUsage>Lightning</strActionUsage></UnlockActionsDef></tUnlockActions></UnlockPackageDef>"
        "<UnlockPackageDef><strHashName>Konami</strHashName><flagCategory>PASSWORD</flagCategory>"
        "<strPassword>updown</strPassword><bDirtyPassword>1</bDirtyPassword></UnlockPackageDef>"
        "</tUnlockPackage></UnlockTable>",
        "DT_UNLOCKTABLE");
    ASSERT_NE(def, nullptr);
    const auto* table = static_cast<const Morvek::UnlockTableDef*>(def->mData);
    ASSERT_EQ(table->mPackageCount, 2u);
    const Morvek::UnlockPackageDef& power = table->tUnlockPackage[0];
    EXPECT_EQ(power.strHashName, NameCrc("LightningRank2"));
    EXPECT_EQ(power.strGroupHashName, NameCrc("Lightning"));
    EXPECT_EQ(power.nRank, 2);
    EXPECT_STREQ(power.strLocalizedTitle, "UNLOCK_LIGHTNING_2");
    EXPECT_STREQ(power.strLocalizedDesc, "");
    EXPECT_EQ(power.flagCategory, Morvek::kUnlockCategoryPower | Morvek::kUnlockCategoryBuy);
    EXPECT_EQ(power.nActivationCount, 1);
    EXPECT_EQ(power.nVurorSphereCost, 3);
    ASSERT_EQ(power.mPrerequisiteCount, 1u);
    EXPECT_EQ(power.tUnlockPrerequisites[0].strPrerequisiteHashName, NameCrc("LightningRank1"));
    ASSERT_EQ(power.mActionCount, 1u);
    EXPECT_EQ(power.tUnlockActions[0].eActionType, 7);
    EXPECT_STREQ(power.tUnlockActions[0].strActionUsage, "Lightning");
    const Morvek::UnlockPackageDef& code = table->tUnlockPackage[1];
    EXPECT_EQ(code.nRank, -1);
    EXPECT_EQ(code.flagCategory, uint32_t(Morvek::kUnlockCategoryPassword));
    EXPECT_STREQ(code.strPassword, "updown");
    EXPECT_TRUE(code.bDirtyPassword);
    EXPECT_EQ(code.mActionCount, 0u);
    DefinitionDelete(def);

    EXPECT_EQ(Read("<UnlockTable><tUnlockPackage><UnlockPackageDef><flagCategory>SHINY</flagCategory></UnlockPackageDef>"
                   "</tUnlockPackage></UnlockTable>",
                   "DT_UNLOCKTABLE"),
              nullptr)
        << "an unknown category is refused";
}

TEST_F(ProgressionSchemas, ARankProfileReadsItsRanksLocksAndPackages)
{
    std::string locks;
    for (int i = 0; i < Morvek::kRankProfileComboLocks; ++i)
        locks += "<E>" + std::to_string(i % 2) + "</E>";
    Definition* def = Read("<RankingDef><strRankProfileName>Player Morg Ulveth</strRankProfileName>"
                           "<mVurorPushStartingRank>3</mVurorPushStartingRank><mTalentGlaiveDamageRank>2</mTalentGlaiveDamageRank>"
                           "<mLocks><mLock>" + locks + "</mLock></mLocks>"
                           "<tUnlockedPackages><UnlockedPackageDef><strPackageName>ComboA</strPackageName></UnlockedPackageDef>"
                           "</tUnlockedPackages></RankingDef>",
                           "DT_RANKPROFILE");
    ASSERT_NE(def, nullptr);
    const auto* profile = static_cast<const Morvek::RankingDef*>(def->mData);
    EXPECT_STREQ(profile->strRankProfileName, "Player Morg Ulveth");
    EXPECT_EQ(profile->mVurorLightningStartingRank, 1);
    EXPECT_EQ(profile->mVurorPushStartingRank, 3);
    EXPECT_EQ(profile->mVurorGripStartingRank, 1);
    EXPECT_EQ(profile->mTalentMaxHealthRank, 0);
    EXPECT_EQ(profile->mTalentGlaiveDamageRank, 2);
    EXPECT_EQ(profile->mLocks.mLock[0], 0);
    EXPECT_EQ(profile->mLocks.mLock[63], 1);
    ASSERT_EQ(profile->mUnlockedPackageCount, 1u);
    EXPECT_STREQ(profile->tUnlockedPackages[0].strPackageName, "ComboA");
    DefinitionDelete(def);

    EXPECT_EQ(Read("<RankingDef><mLocks><mLock><E>1</E></mLock></mLocks></RankingDef>", "DT_RANKPROFILE"), nullptr)
        << "a lock block must hold all 64 bytes";
}

TEST_F(ProgressionSchemas, ACostumeCatalogAndAVurorLockSetRead)
{
    Definition* catalog = Read("<CostumeCatalog><mCostumes><CostumeCatalogEntry><mName>Plenk/Actors/hero_b.actor</mName>"
                               "<mAllowedInventory>CostumeInventorySingleplayer|CostumeInventoryMultiplayer</mAllowedInventory>"
                               "</CostumeCatalogEntry><CostumeCatalogEntry/></mCostumes></CostumeCatalog>",
                               "DT_COSTUME_CATALOG");
    ASSERT_NE(catalog, nullptr);
    const auto* costumes = static_cast<const Morvek::CostumeCatalogDef*>(catalog->mData);
    ASSERT_EQ(costumes->mCostumesCount, 2u);
    EXPECT_STREQ(costumes->mCostumes[0].mName, "Plenk/Actors/hero_b.actor");
    EXPECT_EQ(costumes->mCostumes[0].mAllowedInventory, 3);
    EXPECT_EQ(costumes->mCostumes[1].mInventoryDefault, 0);
    DefinitionDelete(catalog);

    Definition* locks = Read("<DefVurorLockSet><tVurorLocks><VurorLockDef><strName>Push</strName>"
                             "<tMinigame><MiniGameDef><tButtonSwingMeterGame><ButtonSwingMeterMiniGameDef>"
                             "<eButton>GripButton</eButton></ButtonSwingMeterMiniGameDef></tButtonSwingMeterGame>"
                             "<tStickRockGame><StickRockMiniGameDef><eStick>LeftStick</eStick></StickRockMiniGameDef>"
                             "</tStickRockGame></MiniGameDef></tMinigame></VurorLockDef></tVurorLocks></DefVurorLockSet>",
                             "DT_VURORLOCKSET");
    ASSERT_NE(locks, nullptr);
    const auto* set = static_cast<const Morvek::DefVurorLockSet*>(locks->mData);
    ASSERT_EQ(set->mVurorLockCount, 1u);
    const Morvek::VurorLockDef& push = set->tVurorLocks[0];
    EXPECT_STREQ(push.strName, "Push");
    EXPECT_EQ(push.fAIMaximumScore, 0.6f);
    EXPECT_EQ(push.fCooldownTime, 20.0f);
    ASSERT_EQ(push.mMinigameCount, 1u);
    const Morvek::MiniGameDef& game = push.tMinigame[0];
    EXPECT_EQ(game.mButtonMatchCount, 0u);
    ASSERT_EQ(game.mButtonSwingMeterCount, 1u);
    const Morvek::ButtonSwingMeterMiniGameDef& swing = game.tButtonSwingMeterGame[0];
    EXPECT_EQ(swing.eButton, Morvek::kGripButton);
    EXPECT_EQ(swing.fOpenTime, 0.75f);
    EXPECT_EQ(swing.fCloseTime, 0.85f);
    EXPECT_EQ(swing.iLoopCount, -1);
    EXPECT_TRUE(swing.bSucceedOnHit);
    EXPECT_EQ(swing.fScoreChangeOnMiss, -0.1f);
    ASSERT_EQ(game.mStickRockCount, 1u);
    EXPECT_EQ(game.tStickRockGame[0].eStick, Morvek::kLeftStick);
    EXPECT_EQ(game.tStickRockGame[0].fInnerDeadZone, 0.7f);
    EXPECT_EQ(game.tStickRockGame[0].eStickRockStyle, Morvek::kLeftRightRock);
    DefinitionDelete(locks);
}

} // namespace
