// The game preferences read whole by the plug-in: the schema's defaults for
// fields a file leaves out, every field and the tables of a full file, the
// defaults (and no campaign) without the file or with a damaged one, and
// the loads the hook makes either way.
#include "game/hooks/QuorvaneGame.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Morvek::PlenkPrefsDef;

// The hook looks for the preferences under this exact path. A test that packs a file here gets it
// read, and a test that leaves it out sees the defaults.
const char kPrefsPath[] = "Plenk/runtime/prefs/GameQV08Prefs.plenkprefs.xml";
const char kCampaignPath[] = "Plenk/Campaigns/demo.plenkcampaign.xml";
// Holds a single state machine with a single level state, so a started campaign shows as a
// state-machine count of 1 and an absent one as 0.
const char kCampaign[] = "<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>intro.xni</mCampaignName>"
                         "<mCampaignLevelStates><E><mType>LevelStateType_Level</mType><mName>room</mName></E>"
                         "</mCampaignLevelStates></E></mCampaignStateMachines></PlenkCampaign>";
const char kCameraMapPath[] = "Plenk/runtime/camera/movesetmap.qvcamera.xml";

std::string Prefs(const std::string& body) { return "<PlenkPrefs>" + body + "</PlenkPrefs>"; }

// The loaded preferences and the campaign state are process-wide, not members of the fixture. Both
// are therefore cleared before and after each test, so that no test sees what another one loaded.
class GamePrefsTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Registered before a test calls Load, so the game's definition types are known by the
        // time the room and its files are opened.
        game.RegisterGameDefTypes();
        Morvek::GameManager::GetCampaignState()->Clear();
        Morvek::SetLoadedGamePrefs(nullptr);
    }
    void TearDown() override
    {
        // The shared state is dropped before the base fixture tears down, in the reverse of the
        // order in SetUp.
        Morvek::SetLoadedGamePrefs(nullptr);
        Morvek::GameManager::GetCampaignState()->Clear();
        // Resets the campaign key as well as the state, so a campaign named by one test's
        // preferences does not stay the default for the next test.
        Morvek::GameManager::GetCampaignState()->SetDefaultCampaign(0);
        WorldFixture::TearDown();
    }

    // The pack holds the files, the campaign and the move sets' camera map;
    // the hook runs on it.
    void Load(Files files)
    {
        // The list is taken by value, so these additions leave the caller's copy alone. The
        // campaign is packed in every test that uses Load. A count of 0 state machines therefore
        // means that nothing named the campaign, not that its file was absent.
        files.emplace_back(kCampaignPath, kCampaign);
        files.emplace_back(kCameraMapPath, "<QVCameraParameters/>");
        // The room has to be open before the hook runs, because the hook takes its files from what
        // the room's pack holds.
        OpenRoom(files);
        game.LoadGamePrefs();
    }
    static bool Preloaded(const char* path, uint32_t type)
    {
        // Gives false both for a path the catalog lacks under this type and for an item that is
        // listed but never had data. Being in the pack is not enough to pass.
        const AssetCatalogItem* item = AssetCatalog::FindItem(Key(path), type);
        return item && (item->mFlags & kAssetItemHasHadData) != 0;
    }

    GameHooks::QuorvaneGame game;
};

// The floats are compared exactly. That works for values such as 0.2f and 0.56667f, which have no
// exact binary form, because the literal and the stored default round to the same float. A changed
// schema default has to be changed here too.
void ExpectDefaults(const PlenkPrefsDef& p)
{
    EXPECT_EQ(p.mfAutoTargetDistInfluence, 1.0f);
    EXPECT_EQ(p.mfAutoTargetPriorityFriendWeightOffset, 0.0f);
    EXPECT_EQ(p.mfAutoTargetPriorityCriticalPathObjectWeightOffset, -1.0f);
    EXPECT_EQ(p.mfAutoTargetPriorityAux2WeightOffset, 1.0f);
    EXPECT_EQ(p.mfTargetPriorityBoss, 1.0f);
    EXPECT_EQ(p.mfGripFocusHighTime, 1.5f);
    EXPECT_EQ(p.mfCameraRigFovCorrectionScale, 0.56667f);
    EXPECT_EQ(p.mfStickTapTimeOut, 0.2f);
    EXPECT_EQ(p.mfStickTapAngleThreshold, 30.0f);
    EXPECT_EQ(p.mTargetingLightColor.x, 0.2f);
    EXPECT_EQ(p.mTargetingLightColor.y, 0.125f);
    EXPECT_EQ(p.mTargetingLightColor.z, 0.25f);
    EXPECT_EQ(p.mTargetingLightColor.w, 0.0f);
    EXPECT_EQ(p.mTargetingLightOuterRadius, 3.0f);
    EXPECT_EQ(p.mfPeakIntensity, 40.0f);
    EXPECT_EQ(p.mEasyModeDmgOutputMult, 1.5f);
    EXPECT_EQ(p.mVeryHardModeDmgInputMult, 3.0f);
    EXPECT_EQ(p.mVeryHardModeHealEffectPlayerEnemiesMult, 1.0f);
    EXPECT_EQ(p.mAchievementsCount, 0u);
    EXPECT_EQ(p.mVurorPointsCategoryCount, 0u);
    EXPECT_EQ(p.mCostumesCount, 0u);
    // A fatal check leaves only this helper, so the rest of the defaults go unchecked while the
    // calling test carries on. This is also why the helper returns void, which ASSERT macros
    // require.
    ASSERT_NE(p.mDefaultCostume, nullptr);
    EXPECT_STREQ(p.mDefaultCostume, "");
    EXPECT_EQ(p.mHateDecayLifetime, 5.0f);
    EXPECT_EQ(p.mHateToDamageRatio, 1.0f);
    EXPECT_EQ(p.mfSameTargetHateBias, 50.0f);
}

TEST_F(GamePrefsTest, AFileGivingOnlyTheCampaignReadsTheSchemasDefaultsAndStartsTheCampaign)
{
    Load({{kPrefsPath, Prefs(std::string("<mDefaultCampaign>") + kCampaignPath + "</mDefaultCampaign>")}});
    const PlenkPrefsDef* prefs = Morvek::GetGamePrefs();
    ASSERT_NE(prefs, nullptr);
    // The file gives the campaign as a path, but the field holds its catalog key. The two match
    // only if the reader hashes the path as Key does.
    EXPECT_EQ(prefs->mDefaultCampaign, Key(kCampaignPath));
    ExpectDefaults(*prefs);
    EXPECT_EQ(Morvek::GameManager::GetCampaignState()->GetStateMachineCount(), 1);
    EXPECT_TRUE(Preloaded(kCameraMapPath, ASSET_TYPE_QVCAMERA));
}

// The values given differ from the defaults that ExpectDefaults lists, for example 12 against 30
// for the stick angle and 8 against 5 for the hate decay. A field that was silently skipped would
// therefore fail. Two fields are left out on purpose, mfAutoTargetAngleInfluence and
// mHateToDamageRatio, and must keep 1.
TEST_F(GamePrefsTest, EveryFieldAndEveryTableIsRead)
{
    // The body covers the different text forms: plain numbers, a colour as four numbers split by
    // blanks, enumeration words including one with a blank inside, flags joined by a bar, and
    // tables whose rows are E elements.
    const std::string body = std::string("<mDefaultCampaign>") + kCampaignPath + "</mDefaultCampaign>" +
                             "<mfAutoTargetDistInfluence>2.5</mfAutoTargetDistInfluence>"
                             "<mfTargetPriorityAux2Weight>7</mfTargetPriorityAux2Weight>"
                             "<mfStickTapAngleThreshold>12</mfStickTapAngleThreshold>"
                             "<mTargetingLightColor>1 0.5 0.25 1</mTargetingLightColor>"
                             "<mfPulseIntensityMag>0.9</mfPulseIntensityMag>"
                             "<mVeryHardModeDmgInputMult>4</mVeryHardModeDmgInputMult>"
                             "<mVeryHardModeHealEffectPlayerEnemiesMult>0.25</mVeryHardModeHealEffectPlayerEnemiesMult>"
                             "<mAchievements>"
                             "<E><mName>Scrapper</mName><mHashName>ACH_SCRAPPER</mHashName><mAchievementType>PowerKills</mAchievementType>"
                             "<mRequirementAmount>50</mRequirementAmount><mRequirementType>Push</mRequirementType></E>"
                             "<E><mName>Grounded</mName><mRequirementType>Lightning Shield</mRequirementType></E>"
                             "</mAchievements>"
                             "<mVurorPointsCategory><E><mName>Combo</mName><mVurorPoints>150</mVurorPoints></E></mVurorPointsCategory>"
                             "<mCostumes><E><mName>Ashen</mName>"
                             "<mAllowedInventory>CostumeInventorySingleplayer|CostumeInventoryMultiplayer</mAllowedInventory>"
                             "<mInventoryDefault>CostumeInventoryMultiplayer</mInventoryDefault></E>"
                             "<E><mName>Plain</mName><mUseCostumeInventorySlot>3</mUseCostumeInventorySlot></E></mCostumes>"
                             "<mDefaultCostume>Ashen</mDefaultCostume>"
                             "<mHateDecayLifetime>8</mHateDecayLifetime>"
                             "<mfSameTargetHateBias>10</mfSameTargetHateBias>";
    Load({{kPrefsPath, Prefs(body)}});
    const PlenkPrefsDef& p = *Morvek::GetGamePrefs();
    EXPECT_EQ(p.mfAutoTargetDistInfluence, 2.5f);
    EXPECT_EQ(p.mfAutoTargetAngleInfluence, 1.0f);
    EXPECT_EQ(p.mfTargetPriorityAux2Weight, 7.0f);
    EXPECT_EQ(p.mfStickTapAngleThreshold, 12.0f);
    // From "1 0.5 0.25 1" the second number lands in y and the fourth in w.
    EXPECT_EQ(p.mTargetingLightColor.y, 0.5f);
    EXPECT_EQ(p.mTargetingLightColor.w, 1.0f);
    EXPECT_EQ(p.mfPulseIntensityMag, 0.9f);
    EXPECT_EQ(p.mVeryHardModeDmgInputMult, 4.0f);
    EXPECT_EQ(p.mVeryHardModeHealEffectPlayerEnemiesMult, 0.25f);
    // Fatal, since the lines below index the table and would read past its end if it were shorter.
    // The same holds for the other two counts.
    ASSERT_EQ(p.mAchievementsCount, 2u);
    EXPECT_STREQ(p.mAchievements[0].mHashName, "ACH_SCRAPPER");
    EXPECT_STREQ(p.mAchievements[0].mAchievementType, "PowerKills");
    EXPECT_EQ(p.mAchievements[0].mRequirementAmount, 50.0f);
    // Requirement words are stored as numbers: Push reads as 13 and Lightning Shield as 20.
    EXPECT_EQ(p.mAchievements[0].mRequirementType, 13);
    EXPECT_EQ(p.mAchievements[1].mRequirementType, 20);
    // The second row gives no amount and reads 0, so the 50 of the row before it does not carry
    // over.
    EXPECT_EQ(p.mAchievements[1].mRequirementAmount, 0.0f);
    ASSERT_EQ(p.mVurorPointsCategoryCount, 1u);
    EXPECT_EQ(p.mVurorPointsCategory[0].mVurorPoints, 150.0f);
    ASSERT_EQ(p.mCostumesCount, 2u);
    EXPECT_EQ(p.mCostumes[0].mAllowedInventory, Morvek::kCostumeInventorySingleplayer | Morvek::kCostumeInventoryMultiplayer);
    EXPECT_EQ(p.mCostumes[0].mInventoryDefault, Morvek::kCostumeInventoryMultiplayer);
    // The first costume leaves the slot out and gets -1, not 0: row defaults come from the schema
    // and need not be zero.
    EXPECT_EQ(p.mCostumes[0].mUseCostumeInventorySlot, -1);
    EXPECT_EQ(p.mCostumes[1].mUseCostumeInventorySlot, 3);
    EXPECT_STREQ(p.mDefaultCostume, "Ashen");
    EXPECT_EQ(p.mHateDecayLifetime, 8.0f);
    EXPECT_EQ(p.mHateToDamageRatio, 1.0f);
    EXPECT_EQ(p.mfSameTargetHateBias, 10.0f);
}

TEST_F(GamePrefsTest, WithoutTheFileReadersSeeTheDefaultsNoCampaignStartsAndTheGamesDataIsStillPreloaded)
{
    // Two multiplayer files stand in the pack instead of the preferences. The hook must go on to
    // its preloads after failing to find the preferences, or the three Preloaded checks below
    // would fail.
    Load({{"Plenk/Multiplayer/brawl.mpmode.xml", "<MpModeDesc/>"},
          {"Plenk/Multiplayer/deck.mpdec.xml", "<MpEncounterDeck/>"}});
    const PlenkPrefsDef* prefs = Morvek::GetGamePrefs();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->mDefaultCampaign, 0u);
    ExpectDefaults(*prefs);
    EXPECT_EQ(Morvek::GameManager::GetCampaignState()->GetStateMachineCount(), 0);
    EXPECT_TRUE(Preloaded(kCameraMapPath, ASSET_TYPE_QVCAMERA));
    EXPECT_TRUE(Preloaded("Plenk/Multiplayer/brawl.mpmode.xml", ASSET_TYPE_MPMODEDESC));
    EXPECT_TRUE(Preloaded("Plenk/Multiplayer/deck.mpdec.xml", ASSET_TYPE_MPENCOUNTERDECK));
}

// Damaged files never crash the reader: each either reads or leaves the
// readers on the defaults, and none starts a campaign it cannot name.
TEST_F(GamePrefsTest, DamagedFilesReadCleanOrLeaveTheDefaults)
{
    // Row i is named "a" plus i and has the amount i, so any row can be checked from its index.
    // Whole numbers up to 9999 are exact in a float.
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "<E><mName>a" + std::to_string(i) + "</mName><mRequirementAmount>" + std::to_string(i) + "</mRequirementAmount></E>";
    // None of these texts names a campaign or sets mVeryHardModeDmgInputMult. The expected key of
    // 0, the multiplier of 3 and the count of 0 therefore hold whether a text is read or rejected.
    const struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown requirement word", Prefs("<mAchievements><E><mRequirementType>Sneezing</mRequirementType></E></mAchievements>")},
        {"unknown costume flag", Prefs("<mCostumes><E><mAllowedInventory>CostumeInventoryEverywhere</mAllowedInventory></E></mCostumes>")},
        {"ten thousand achievements", Prefs("<mAchievements>" + many + "</mAchievements>")},
        {"unknown field and no campaign", Prefs("<mfNoSuchField>3</mfNoSuchField>")},
        {"a float that is not one", Prefs("<mfStickTapAngleThreshold>steep</mfStickTapAngleThreshold>")},
        {"cut short", "<PlenkPrefs><mAchievements><E><mName>half"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each load, so a case whose file is rejected is not judged by the
        // preferences of the case before it.
        Morvek::SetLoadedGamePrefs(nullptr);
        Load({{kPrefsPath, c.text}});
        const PlenkPrefsDef* prefs = Morvek::GetGamePrefs();
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(prefs->mDefaultCampaign, 0u);
        EXPECT_EQ(prefs->mVeryHardModeDmgInputMult, 3.0f);
        // The reader may accept or refuse the large table. If it accepts it, the last row is
        // checked, which would show rows that were lost or shifted on the way.
        if (prefs->mAchievementsCount == 10000u) {
            EXPECT_STREQ(prefs->mAchievements[9999].mName, "a9999");
            EXPECT_EQ(prefs->mAchievements[9999].mRequirementAmount, 9999.0f);
        }
        EXPECT_EQ(Morvek::GameManager::GetCampaignState()->GetStateMachineCount(), 0);
        // Each case puts a different text under the same path, so the catalog is shut down for the
        // next Load to start from a new one.
        AssetCatalog::Shutdown();
    }
}

} // namespace
