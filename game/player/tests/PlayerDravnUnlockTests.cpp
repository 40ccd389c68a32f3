// The progression record's unlock packages, campaign unlockables and
// awards over a campaign and an unlock table written here: activation and
// its pairs, relocking, the action interpreter, cheat codes, rank profiles
// without a player, levels, data bank, gems, the current level state, the
// end-of-level and end-of-game awards and the kill accomplishments; and
// damaged tables and profiles.
#include "game/player/PlayerDravnPersistance.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/MorvekEngineAccess.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CampaignState.h"
#include "game/components/DataTracking.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/RankProfileSchema.h"
#include "game/schemas/UnlockTableSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Morvek;

// Open writes both files under these paths, and the campaign XML names the table by kTablePath.
// Loading the campaign is therefore enough to reach the unlock table, and no test names the table
// itself.
constexpr char kCampaignPath[] = "Plenk/unlocks.plenkcampaign.xml";
constexpr char kTablePath[] = "Plenk/unlocks.unlocktable.xml";

// The record is asked for packages, groups and levels by hash while the XML holds their text, so a
// test must spell a name here exactly as it stands in the XML.
uint32_t Crc(const char* name) { return NameCrc(name); }

// One package of the table: name, categories, then its other XML fields.
std::string Package(const std::string& name, const std::string& flags, const std::string& more = "")
{
    // The strings are pasted in without escaping, so more must be well-formed XML and flags must
    // be category names joined by "|". Field order inside the element follows the argument order.
    return "<UnlockPackageDef><strHashName>" + name + "</strHashName><flagCategory>" + flags + "</flagCategory>" + more +
           "</UnlockPackageDef>";
}
// Pairs are action type and usage text. They are written in vector order, which matters where one
// action activates another package before the next action gives its sphere, as in the ring test.
std::string Actions(const std::vector<std::pair<std::string, std::string>>& actions)
{
    std::string xml = "<tUnlockActions>";
    for (const auto& [type, usage] : actions)
        xml += "<UnlockActionsDef><eActionType>" + type + "</eActionType><strActionUsage>" + usage +
               "</strActionUsage></UnlockActionsDef>";
    return xml + "</tUnlockActions>";
}
// Places a package in a rank group. Tests then reach it either by its own hash or by the group's
// hash and a rank, as UnlockPackageRank does.
std::string Ranked(const std::string& group, int rank) { return "<strGroupHashName>" + group + "</strGroupHashName><nRank>" + std::to_string(rank) + "</nRank>"; }
// A package built with this works as a run counter: its spheres land in GetStatPoints(0), so the
// total tells how often its actions ran, even when no activation is recorded.
std::string Gives(int spheres) { return Actions({{"Give_VurorSpheres", std::to_string(spheres)}}); }

// What the installed hooks report is collected here at namespace scope, because the lambdas
// capture nothing. Each pending entry is a category mask as decimal text, oldest first, so back()
// is the latest call.
std::vector<std::string> gPending;
std::vector<uint32_t> gAccomplishmentsSet;
// The answer the recording service gives when asked whether an accomplishment is already set.
// While it is false, every report that matches reaches gAccomplishmentsSet.
bool gAccomplishmentsAnswerSet = false;

// The initialisers go by position: the first answers whether a number is set, the second sets it.
// The second uses the comma operator to record the number and still return true; both ignore their
// first argument.
const PlayerDravnPersistance::AccomplishmentServices kRecordingAccomplishments = {
    [](int, uint32_t) { return gAccomplishmentsAnswerSet; },
    [](int, uint32_t number) { return gAccomplishmentsSet.push_back(number), true; },
};

// A campaign of one state machine with the prologue, two levels and a
// training room; two single-player levels, a lesson and a challenge; data
// bank, concept art, cinematics and gems; and the unlock table it names.
class UnlockTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The schemas must be registered
        // before Open, since the campaign, table and rank profiles are read from XML of these
        // types.
        WorldFixture::SetUp();
        RegisterGlaiveDefSchema();
        RegisterCampaignSchema();
        RegisterActionCategorySchema();
        RegisterRankProfileSchema();
        // The globals point at members of this fixture, so they hold only for one test. TearDown
        // sets them back to null before the members are destroyed.
        gpDataTracking = &tracker;
        gpProfilePersistanceMgr = &profiles;
        // The recorders outlive a fixture, so they are emptied here; otherwise a test would read
        // entries left by the one before it.
        gPending.clear();
        gAccomplishmentsSet.clear();
        gAccomplishmentsAnswerSet = false;
        GetProgressionUIHooks().pendingFlags = [](uint32_t bits) { gPending.push_back(std::to_string(bits)); };
        PlayerDravnPersistance::SetAccomplishmentServices(&kRecordingAccomplishments);
        InstallEngineAccess(&MorvekEngineAccess());
    }
    void TearDown() override
    {
        // Everything installed in SetUp is taken out again, while the base fixture is still up.
        InstallEngineAccess(nullptr);
        PlayerDravnPersistance::SetAccomplishmentServices(nullptr);
        GetProgressionUIHooks().pendingFlags = nullptr;
        // These two switches are static, not part of a record. Left on, the cheat flag of one test
        // would block accomplishments and change the end-of-game awards in the next.
        PlayerDravnPersistance::SetCheatsUsed(false);
        PlayerDravnPersistance::SetAllCostumesUnlocked(false);
        // The kill report test installs the address of a local variable, which is gone by now, so
        // the pointer has to be dropped here.
        SetLoadedGamePrefs(nullptr);
        // The campaign state belongs to GameManager and not to the fixture, so it would otherwise
        // carry this test's campaign into the next one.
        GameManager::GetCampaignState()->LoadCampaign(0);
        GameManager::GetCampaignState()->Clear();
        gpProfilePersistanceMgr = nullptr;
        gpDataTracking = nullptr;
        WorldFixture::TearDown();
    }
    // Opens the campaign with these packages (and more campaign XML, files).
    void Open(const std::string& packages, const std::string& campaignMore = "",
              std::vector<std::pair<std::string, std::string>> files = {})
    {
        // The order of the level states gives the indices the tests pass: 0 is the UI screen, 1
        // the prologue, 2 Nimbara_Act2, 3 Ulmorra_Act3 and 4 the training room. mGroupName ties a
        // state to the level entry of that name, so Nimbara_Act2 leads to level Nimbara, which is
        // bit 0 of the level mask.
        const std::string campaign =
            "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><E><mCampaignName>Main</mCampaignName>"
            "<mCampaignLevelStates>"
            "<E><mType>LevelStateType_UIScreen</mType><mName>boot.xni</mName><mSaveLevel>0</mSaveLevel></E>"
            "<E><mType>LevelStateType_Level</mType><mName>Tarnwald_Prologue</mName><mGroupName>Prologue</mGroupName></E>"
            "<E><mType>LevelStateType_Level</mType><mName>Nimbara_Act2</mName><mGroupName>Nimbara</mGroupName></E>"
            "<E><mType>LevelStateType_Level</mType><mName>Ulmorra_Act3</mName><mGroupName>Ulmorra</mGroupName></E>"
            "<E><mType>LevelStateType_TrainingRoom</mType><mName>trainingroom_lesson</mName><mGroupName>Lesson1</mGroupName>"
            "<mSaveLevel>0</mSaveLevel><mUsesTrainingUI>1</mUsesTrainingUI></E>"
            "</mCampaignLevelStates></E></mCampaignStateMachines>"
            "<mUnlockTableAsset>" + std::string(kTablePath) + "</mUnlockTableAsset>"
            + levels +
            "<mTutorialLevels>"
            "<E><mName>Lesson1</mName><mIsTutorial>1</mIsTutorial><mNameNextLevel>Challenge1</mNameNextLevel>"
            "<mCompleatedUnlockPackage>LESSON1_DONE</mCompleatedUnlockPackage></E>"
            "<E><mName>Challenge1</mName><mStartsPlayable>1</mStartsPlayable><mLevelCostume>Trainee</mLevelCostume>"
            "<mCompleatedUnlockPackage>CHALLENGE1_DONE</mCompleatedUnlockPackage></E>"
            "</mTutorialLevels>"
            "<mDatabank><E><mName>Kestrine</mName><mEnemy>kestrine</mEnemy></E><E><mName>Velk</mName></E></mDatabank>"
            + extras +
            "<mGlaivePowerGems><E><mName>Spark</mName><mUseSlot>3</mUseSlot></E></mGlaivePowerGems>" +
            colorGems + campaignMore + "</PlenkCampaign>\n";
        // files was taken by value, so the campaign and table can be added to whatever extra files
        // the test passed, such as rank profiles, without touching the caller's list.
        files.push_back({kCampaignPath, campaign});
        files.push_back({kTablePath, "<?xml version=\"1.0\"?>\n<UnlockTable><tUnlockPackage>" + packages +
                                         "</tUnlockPackage></UnlockTable>\n"});
        // The files must exist before the campaign is loaded from them, and the campaign before
        // one of its state machines can be selected. A failing ASSERT here leaves only Open, not
        // the calling test, which would go on without a campaign.
        OpenRoom(files);
        CampaignState* state = GameManager::GetCampaignState();
        ASSERT_TRUE(state->LoadCampaign(Key(kCampaignPath)));
        ASSERT_NE(state->SelectStateMachineForLevel("Main"), nullptr);
    }
    // Counts over the whole array and not just the first mNumUnlockedPackages entries, so a second
    // pair for the same hash is found wherever it was stored.
    static int Pairs(const PlayerDravnPersistance& record, uint32_t hash)
    {
        const auto& pairs = record.Data().mUnlockedPackages;
        return int(std::count_if(std::begin(pairs), std::end(pairs), [hash](const UnlockedPackage& p) { return p.mHash == hash; }));
    }

    // GoogleTest builds a new fixture for each test, so tracked results and profile bytes start
    // afresh every time.
    DataTracking tracker;
    ProfilePersistanceMgr profiles;
    // The lists a test may replace before Open.
    std::string levels =
        "<mSingleplayerLevels>"
        "<E><mName>Nimbara</mName><mStartsPlayable>1</mStartsPlayable><mLevelCostume>Ashen</mLevelCostume>"
        "<mNameNextLevel>Ulmorra</mNameNextLevel><mCompleatedUnlockPackage>NIMBARA_DONE</mCompleatedUnlockPackage>"
        "<mAllObjectivesUnlockPackage>ALLOBJECTIVES_NIMBARA_ACT2</mAllObjectivesUnlockPackage>"
        "<mTotalLumicubes>2</mTotalLumicubes><mPointsGoal>100</mPointsGoal></E>"
        "<E><mName>Ulmorra</mName><mLevelCostume>Gilded</mLevelCostume>"
        "<mCompleatedUnlockPackage>ULMORRA_DONE</mCompleatedUnlockPackage>"
        "<mAllObjectivesUnlockPackage>ALLOBJECTIVES_ULMORRA</mAllObjectivesUnlockPackage></E>"
        "</mSingleplayerLevels>";
    // Two gems take indices 0 and 1, so an equipped index of 2 means none of them.
    std::string colorGems = "<mGlaiveColorGems><E><mName>Ruby</mName></E><E><mName>Jade</mName></E></mGlaiveColorGems>";
    std::string extras = "<mConceptArt><E><mName>Sketch</mName></E></mConceptArt>"
                         "<mCinematic><E><mName>Intro</mName></E><E><mName>Outro</mName></E></mCinematic>";
};

TEST_F(UnlockTest, ActivationKeepsOnePairPerPackageAndRunsTheActionsEachTime)
{
    // SPHERES gives 4, so two activations must leave 8. THIRD gives 1 and is there to occupy a
    // pair behind OTHER when OTHER is relocked.
    Open(Package("SPHERES", "BUY|VUROR_SPHERE", Gives(4)) + Package("OTHER", "BUY") + Package("THIRD", "BUY", Gives(1)));
    PlayerDravnPersistance record;
    ASSERT_TRUE(record.UnlockPackage(Crc("SPHERES")));
    ASSERT_TRUE(record.UnlockPackage(Crc("SPHERES")));
    EXPECT_EQ(Pairs(record, Crc("SPHERES")), 1);
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("SPHERES")), 2);
    EXPECT_EQ(record.GetStatPoints(0), 8) << "the actions ran twice";
    // The hook receives the package's whole category mask in one call, not one call for each
    // category.
    EXPECT_EQ(gPending.back(), std::to_string(kUnlockCategoryBuy | kUnlockCategoryVurorSphere));
    EXPECT_FALSE(record.UnlockPackage(Crc("MISSING")));

    // Relocking the middle one frees its pair; the earlier one finds its own again.
    ASSERT_TRUE(record.UnlockPackage(Crc("OTHER")));
    ASSERT_TRUE(record.UnlockPackage(Crc("THIRD")));
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 3);
    // The count drops from 3 to 2 on the first relock. The second finds nothing active, returns
    // false and must not lower the count again.
    EXPECT_TRUE(record.RelockPackage(Crc("OTHER")));
    EXPECT_FALSE(record.RelockPackage(Crc("OTHER"))) << "no longer active";
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 2);
    // With a gap now in the table, activation must look for an existing pair before taking a free
    // one. Taking the first free slot would give SPHERES two pairs and restart its count at 1
    // instead of reaching 3.
    ASSERT_TRUE(record.UnlockPackage(Crc("SPHERES")));
    EXPECT_EQ(Pairs(record, Crc("SPHERES")), 1);
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("SPHERES")), 3);
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 2);
}

TEST_F(UnlockTest, AFullActivationTableRefusesNewPackagesButCountsActiveOnes)
{
    Open(Package("SPHERES", "BUY", Gives(1)) + Package("NEW", "BUY", Gives(1)));
    PlayerDravnPersistance record;
    PlayerDravnPersistentData& data = record.Data();
    // Every slot gets a made-up hash and a count of 1, then slot 100 is handed to SPHERES. It is
    // thus the one package of the table that already has a pair, in the middle of a full array.
    for (int i = 0; i < kMaxUnlockedPackages; ++i)
        data.mUnlockedPackages[i] = {0x1000u + uint32_t(i), 1};
    data.mUnlockedPackages[100] = {Crc("SPHERES"), 1};
    data.mNumUnlockedPackages = kMaxUnlockedPackages;
    EXPECT_FALSE(record.UnlockPackage(Crc("NEW")));
    EXPECT_EQ(record.GetStatPoints(0), 0) << "a refused package runs nothing";
    // An active package needs no new slot, so a full table does not stop it: its count goes from 1
    // to 2 while the number of pairs stays at the limit.
    EXPECT_TRUE(record.UnlockPackage(Crc("SPHERES")));
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("SPHERES")), 2);
    EXPECT_EQ(data.mNumUnlockedPackages, kMaxUnlockedPackages);
}

TEST_F(UnlockTest, TheToolStartUpModesRefuseActivation)
{
    Open(Package("SPHERES", "BUY", Gives(1)));
    PlayerDravnPersistance record;
    // A pointer to member lets one loop try each start-up flag. The flag is cleared before the
    // next turn, so each mode has to refuse by itself and not through one left on.
    for (bool MorvekEngine::*mode : {&MorvekEngine::packBuildMode, &MorvekEngine::cargoBuildMode, &MorvekEngine::catalogBuildMode}) {
        gpMorvekEngine->*mode = true;
        EXPECT_FALSE(record.UnlockPackage(Crc("SPHERES")));
        gpMorvekEngine->*mode = false;
    }
    // The refusals must leave no trace: no pair was made, and the same package activates normally
    // once the flags are off.
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("SPHERES")), 0);
    EXPECT_TRUE(record.UnlockPackage(Crc("SPHERES")));
}

TEST_F(UnlockTest, QueriesOfRanksPrerequisitesAndCategories)
{
    // Rank 3 stands before rank 2 in the table, so the highest rank has to come from comparing
    // ranks and not from the last entry of the group.
    Open(Package("GLAIVE_1", "BUY", Ranked("GLAIVES", 1)) + Package("GLAIVE_3", "BUY|COMBO", Ranked("GLAIVES", 3)) +
         Package("GLAIVE_2", "COMBO", Ranked("GLAIVES", 2) +
                                          "<tUnlockPrerequisites><UnlockPrerequisitesDef><strPrerequisiteHashName>GLAIVE_1"
                                          "</strPrerequisiteHashName></UnlockPrerequisitesDef></tUnlockPrerequisites>"));
    PlayerDravnPersistance record;
    EXPECT_EQ(record.GetUnlockPackageCurRank(Crc("GLAIVES")), -1) << "nothing active";
    EXPECT_EQ(record.GetUnlockPackageMaxRank(Crc("GLAIVES")), 3);
    EXPECT_TRUE(record.IsUnlockPackagePrereq(Crc("GLAIVE_1"))) << "no prerequisites";
    EXPECT_FALSE(record.IsUnlockPackagePrereq(Crc("GLAIVE_2")));
    // An unknown package is refused, unlike a known one with no prerequisites, which passes.
    EXPECT_FALSE(record.IsUnlockPackagePrereq(Crc("NO_SUCH_PACKAGE")));
    // Activating rank 1 by group and rank activates GLAIVE_1, the prerequisite of GLAIVE_2. The
    // same question that failed for GLAIVE_2 above now succeeds when asked as rank 2 of the group.
    EXPECT_TRUE(record.UnlockPackageRank(Crc("GLAIVES"), 1));
    EXPECT_TRUE(record.IsUnlockPackagePrereqForRank(Crc("GLAIVES"), 2));
    EXPECT_EQ(record.GetUnlockPackageCurRank(Crc("GLAIVES")), 1);
    EXPECT_EQ(record.GetNumUnlockPackages(0), 3) << "no flags asked: every package";
    // A package must carry all the flags asked for. Only GLAIVE_3 has both; matching on either
    // flag would count all three.
    EXPECT_EQ(record.GetNumUnlockPackages(kUnlockCategoryBuy | kUnlockCategoryCombo), 1);
    // Two packages are in the combo category, but a package without an action list cannot match a
    // search for an action.
    EXPECT_EQ(record.FindUnlockPackageWithAction(kUnlockCategoryCombo, 0, nullptr), nullptr) << "no actions";
}

TEST_F(UnlockTest, CheatCodesMatchInAnyCaseAndOnlyAnActivatedDirtyCodeMarksTheGame)
{
    // The two codes give different amounts, 5 and 3, so the sphere total tells which ran. The
    // third package has a password but not the PASSWORD category.
    Open(Package("CODE_CLEAN", "PASSWORD", "<strPassword>Kestrel</strPassword><strLocalizedDesc>CLEAN_DESC</strLocalizedDesc>" + Gives(5)) +
         Package("CODE_DIRTY", "PASSWORD", "<strPassword>Glitter</strPassword><bDirtyPassword>1</bDirtyPassword>" + Gives(3)) +
         Package("NOT_A_CODE", "BUY", "<strPassword>Plain</strPassword>"));
    PlayerDravnPersistance record;
    EXPECT_TRUE(record.EnterCheatCode("kESTREL"));
    EXPECT_EQ(record.GetStatPoints(0), 5);
    EXPECT_FALSE(PlayerDravnPersistance::CheatsUsed());
    EXPECT_FALSE(record.EnterCheatCode("Plain")) << "only password packages";
    EXPECT_FALSE(record.EnterCheatCode("Glitte"));
    EXPECT_FALSE(record.EnterCheatCode(""));
    EXPECT_FALSE(record.EnterCheatCode(nullptr));
    bool dirty = false;
    // IsCheatCode only asks. It reports the dirty flag through its second argument and activates
    // nothing, or the final total would be 11 and not 8.
    EXPECT_TRUE(record.IsCheatCode("GLITTER", dirty));
    EXPECT_TRUE(dirty);
    EXPECT_STREQ(record.GetCheatCodeDescription("kestrel"), "CLEAN_DESC");
    EXPECT_STREQ(record.GetCheatCodeDescription("nothing"), "");

    gpMorvekEngine->packBuildMode = true;   // the code matches but its package cannot be activated
    // The cheat mark is set after a successful activation, not on a match. Marking earlier would
    // taint the game for a code that gave nothing.
    EXPECT_FALSE(record.EnterCheatCode("glitter"));
    EXPECT_FALSE(PlayerDravnPersistance::CheatsUsed());
    gpMorvekEngine->packBuildMode = false;
    EXPECT_TRUE(record.EnterCheatCode("glitter"));
    EXPECT_TRUE(PlayerDravnPersistance::CheatsUsed());
    // 5 from the clean code and 3 from the one successful dirty code; the refused attempt added
    // nothing.
    EXPECT_EQ(record.GetStatPoints(0), 8);
}

TEST_F(UnlockTest, ActionsDoWhatTheirTypeSaysAndRelockingUndoesCombos)
{
    Open("");
    PlayerDravnPersistance record;
    // The lock is closed by hand, so that action 5 has something to open and a pass cannot come
    // from a lock that was open anyway.
    record.Data().mComboLocks[61] = 1;
    // handled is the return value expected from ApplyUnlockAction, and check looks at the state
    // afterwards. Rows whose check just returns true test the return value only.
    struct Row {
        int32_t type;
        const char* usage;
        bool handled;
        bool (*check)(PlayerDravnPersistance&);
    };
    // The rows run in order on one record and build on each other: an empty usage gives 1 sphere,
    // then "250" makes 251. A large grant is clamped in the spendable balance while the running
    // total keeps all 99999. Type 15 counts as handled even when its usage is unknown, whereas 16,
    // 18, 29, 40 and -1 are not handled. A row moved or inserted can change what later ones
    // expect.
    const Row rows[] = {
        {2, "", true, [](PlayerDravnPersistance& r) { return r.GetStatPoints(0) == 1; }},
        {2, "250", true, [](PlayerDravnPersistance& r) { return r.GetStatPoints(0) == 251; }},
        {1, "7", true, [](PlayerDravnPersistance& r) { return r.GetStatPoints(1) == 7; }},
        {3, "99999", true, [](PlayerDravnPersistance& r) { return r.GetStatPoints(2) == kMaxSpheres && r.GetStatPointsTotal(2) == 99999; }},
        {5, "Glaive_Variant", true, [](PlayerDravnPersistance& r) { return r.Data().mComboLocks[61] == 0; }},
        {13, "Kestrine", true, [](PlayerDravnPersistance& r) { return r.Data().mDataBankFlags[0] == (kDataBankUnlocked | kDataBankNew); }},
        {11, "jade", true, [](PlayerDravnPersistance& r) { return r.IsColorGemOwned(1); }},
        {12, "Spark", true, [](PlayerDravnPersistance& r) { return r.IsPowerGemOwned(3); }},
        {14, "Ulmorra", true, [](PlayerDravnPersistance& r) { return r.IsLevelUnlocked(1); }},
        {14, "Lesson1", true, [](PlayerDravnPersistance& r) { return r.IsTrainingLevelUnlocked(0); }},
        {9, "Sketch", true, [](PlayerDravnPersistance&) { return gpProfilePersistanceMgr->ConceptArtFlags()[0] == 3; }},
        {27, "", true, [](PlayerDravnPersistance&) { return gpProfilePersistanceMgr->CinematicFlags()[1] == 3; }},
        {19, "", true, [](PlayerDravnPersistance&) { return !gpProfilePersistanceMgr->IsHighestDifficultyUnlocked(); }},
        {20, "", true, [](PlayerDravnPersistance&) { return gpProfilePersistanceMgr->IsHighestDifficultyUnlocked(); }},
        {25, "", true, [](PlayerDravnPersistance&) { return PlayerDravnPersistance::AllCostumesUnlocked(); }},
        {24, "", true, [](PlayerDravnPersistance& r) { return r.Data().mDataBankFlags[1] == (kDataBankUnlocked | kDataBankNew); }},
        {15, "unknown cheat", true, [](PlayerDravnPersistance&) { return true; }},
        {16, "", false, [](PlayerDravnPersistance&) { return true; }},
        {18, "", false, [](PlayerDravnPersistance&) { return true; }},
        {29, "", false, [](PlayerDravnPersistance&) { return true; }},
        {40, "", false, [](PlayerDravnPersistance&) { return true; }},
        {-1, "", false, [](PlayerDravnPersistance&) { return true; }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(record.ApplyUnlockAction(row.type, row.usage), row.handled) << row.type << " " << row.usage;
        EXPECT_TRUE(row.check(record)) << row.type << " " << row.usage;
    }
    // Relocking a combo closes the lock that the matching unlock opened, so slot 61 goes from 0
    // back to 1.
    record.ApplyRelockAction(5, "Glaive_Variant");
    EXPECT_EQ(record.Data().mComboLocks[61], 1);
    EXPECT_EQ(record.Data().mDataBankFlags[0], kDataBankUnlocked | kDataBankNew) << "other unlocks stay";
}

TEST_F(UnlockTest, UnlockAllRunsActionsWithoutRecordingAndRelockAllClearsTheActiveOnes)
{
    // Amounts of 1, 10 and 100 let the digits of the sum show which packages ran and how often.
    Open(Package("A", "BUY", Gives(1)) + Package("B", "BUY|COMBO", Gives(10)) + Package("C", "COMBO", Gives(100)));
    PlayerDravnPersistance record;
    // All three run once for 111. The combo pass then runs B and C for another 110, which makes
    // 221, and still no pair is recorded.
    record.UnlockAllPackages();
    EXPECT_EQ(record.GetStatPoints(0), 111);
    record.UnlockAllInCategory(kUnlockCategoryCombo);
    EXPECT_EQ(record.GetStatPoints(0), 221);
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 0);
    ASSERT_TRUE(record.UnlockPackage(Crc("A")));
    ASSERT_TRUE(record.UnlockPackage(Crc("C")));
    // Only packages with the category flag are relocked: C goes, and A, which is BUY alone, stays
    // until everything is relocked.
    record.RelockAllInCategory(kUnlockCategoryCombo);
    EXPECT_FALSE(record.IsPackageActive(Crc("C")));
    EXPECT_TRUE(record.IsPackageActive(Crc("A")));
    record.RelockAllPackages();
    EXPECT_EQ(record.Data().mNumUnlockedPackages, 0);
    EXPECT_FALSE(record.IsPackageActive(Crc("A")));
}

// A package that unlocks itself or a ring of packages ends after one
// activation of each.
TEST_F(UnlockTest, PackagesUnlockingEachOtherInARingActivateOnceEach)
{
    // In each package the unlock action comes before the sphere. If a refused inner activation
    // ended the action list, SELF and RING_C would give no sphere; the totals show that the
    // remaining actions still run.
    Open(Package("SELF", "BUY", Actions({{"Unlock_Package", "SELF"}, {"Give_VurorSpheres", "1"}})) +
         Package("RING_A", "BUY", Actions({{"Unlock_Package", "RING_B"}, {"Give_TalentSpheres", "1"}})) +
         Package("RING_B", "BUY", Actions({{"Unlock_Package", "RING_C"}, {"Give_TalentSpheres", "1"}})) +
         Package("RING_C", "BUY", Actions({{"Unlock_Package", "RING_A"}, {"Give_TalentSpheres", "1"}})));
    PlayerDravnPersistance record;
    EXPECT_TRUE(record.UnlockPackage(Crc("SELF")));
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("SELF")), 1);
    EXPECT_EQ(record.GetStatPoints(0), 1);
    // RING_A activates RING_B, which activates RING_C, whose call back to RING_A is refused
    // because RING_A is still running. Each of the three then gives one talent sphere, 3 in all.
    EXPECT_TRUE(record.UnlockPackage(Crc("RING_A")));
    for (const char* name : {"RING_A", "RING_B", "RING_C"})
        EXPECT_EQ(record.GetUnlockActivationCount(Crc(name)), 1) << name;
    EXPECT_EQ(record.GetStatPoints(1), 3);
    // The guard holds only while a package is running, not for the life of the record. Starting at
    // RING_B goes round to RING_A and adds 3 more spheres, which makes 6.
    EXPECT_TRUE(record.UnlockPackage(Crc("RING_B"))) << "a later activation goes round once more";
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("RING_B")), 2);
    EXPECT_EQ(record.GetStatPoints(1), 6);
}

TEST_F(UnlockTest, LongTextsAreCutToTheirFields)
{
    // Both texts are longer than their fields in UnlockPackageInfo. 511 characters of a title or
    // description survive and 63 of a password, with the string still terminated.
    const std::string title(600, 't');
    const std::string password(100, 'p');
    Open(Package("LONG", "PASSWORD", "<strLocalizedTitle>" + title + "</strLocalizedTitle><strLocalizedDesc>" + title +
                                         "</strLocalizedDesc><strPassword>" + password + "</strPassword>"));
    PlayerDravnPersistance record;
    UnlockPackageInfo info;
    ASSERT_TRUE(record.GetUnlockPackageInfo(info, Crc("LONG")));
    EXPECT_EQ(std::string(info.mTitle), title.substr(0, 511));
    EXPECT_EQ(std::string(info.mDescription), title.substr(0, 511));
    EXPECT_EQ(std::string(info.mPassword), password.substr(0, 63));
    UnlockPackageInfo list[2];
    // The list call returns the number of entries filled, here 1 of the 2 offered, and cuts texts
    // the same way as the single query.
    EXPECT_EQ(record.GetUnlockPackageInfoList(list, 2, 0), 1);
    EXPECT_EQ(std::strlen(list[0].mTitle), 511u);
    // All 100 characters are entered and match, so the comparison uses the table's own text.
    // Comparing with the 63-character copy would make long codes impossible to enter.
    EXPECT_TRUE(record.EnterCheatCode(password.c_str())) << "the whole code, not its cut copy";
}

// Rank profiles on a record bound to no player: the packages of the
// starting ranks, the guest hero's own rank set, ranks no profile gives.
TEST_F(UnlockTest, RankProfilesActivateTheirRankPackagesOrFillTheGuestsRankSet)
{
    std::string locks;   // every combo open but the blade variant
    for (int i = 0; i < kNumComboLocks; ++i)
        locks += i == 61 ? "<E>1</E>" : "<E>0</E>";
    // The two profiles built from this differ only in their name, yet one ends up in mRanks and
    // the other in mProfileRanks. Both list a package the table lacks, which must not stop the
    // rest of the profile from being applied.
    const auto rankProfile = [&](const std::string& name, const std::string& fields) {
        return "<?xml version=\"1.0\"?>\n<RankingDef><strRankProfileName>" + name + "</strRankProfileName>" + fields +
               "<mLocks><mLock>" + locks + "</mLock></mLocks>" +
               "<tUnlockedPackages><E><strPackageName>BONUS</strPackageName></E><E><strPackageName>NO_SUCH</strPackageName>"
               "</E></tUnlockedPackages></RankingDef>\n";
    };
    // The values reach past several limits on purpose: a starting rank for corruption and
    // maelstrom that must be ignored, a talent rank of 9 above the maximum, and a grip rank so
    // large that walking to it rank by rank would take very long.
    const std::string ranks = "<mVurorPushStartingRank>2</mVurorPushStartingRank><mVurorLightningStartingRank>0"
                              "</mVurorLightningStartingRank><mVurorCorruptionStartingRank>3</mVurorCorruptionStartingRank>"
                              "<mMaelstromStartingRank>3</mMaelstromStartingRank><mVurorGripStartingRank>2000000000"
                              "</mVurorGripStartingRank><mTalentReducedDamageRank>9</mTalentReducedDamageRank>";
    Open(Package("PUSH_1", "POWER", Ranked("VUROR_PUSH", 1)) + Package("PUSH_2", "POWER", Ranked("VUROR_PUSH", 2)) +
             Package("PUSH_3", "POWER", Ranked("VUROR_PUSH", 3)) + Package("GRIP_1", "POWER", Ranked("VUROR_GRIP", 1)) +
             Package("BONUS", "BUY", Gives(2)),
         "<mStartingRankProfile>Plenk/start.rankprofile.xml</mStartingRankProfile>",
         {{"Plenk/start.rankprofile.xml", rankProfile("Starter", ranks)},
          {"Plenk/guest.rankprofile.xml", rankProfile("Player Morg Ulveth", ranks)}});
    // The record must be built after Open, because its construction reads the starting profile
    // from the loaded campaign.
    PlayerDravnPersistance record;   // the reset applies the campaign's starting profile
    // A starting rank of 2 activates the packages of ranks 1 and 2 in the group and stops before
    // rank 3.
    EXPECT_TRUE(record.IsPackageActive(Crc("PUSH_1")));
    EXPECT_TRUE(record.IsPackageActive(Crc("PUSH_2")));
    EXPECT_FALSE(record.IsPackageActive(Crc("PUSH_3")));
    EXPECT_TRUE(record.IsPackageActive(Crc("GRIP_1"))) << "a huge starting rank takes what the table has";
    EXPECT_TRUE(record.IsPackageActive(Crc("BONUS")));
    EXPECT_EQ(record.Data().mRanks[kPowerCorruption], 0);
    EXPECT_EQ(record.Data().mRanks[kPowerMaelstrom], 0);
    EXPECT_EQ(record.Data().mRanks[14], kMaxTalentRank);
    EXPECT_EQ(record.Data().mComboLocks[61], 1);
    EXPECT_EQ(record.Data().mUseProfileRanks, 0);

    // The guest profile, twice: the player's own ranks stay as they were.
    record.Data().mRanks[kPowerPush] = 4;
    const std::vector<uint8_t> own(record.Data().mRanks, record.Data().mRanks + kNumRanks);
    // The second pass shows that loading replaces the guest's set and does not add to it, and that
    // the player's ranks are not overwritten once the guest's set is already in use.
    for (int pass = 0; pass < 2; ++pass)
        record.LoadRankProfile(Key("Plenk/guest.rankprofile.xml"));
    EXPECT_EQ(std::vector<uint8_t>(record.Data().mRanks, record.Data().mRanks + kNumRanks), own);
    EXPECT_EQ(record.Data().mUseProfileRanks, 1);
    EXPECT_EQ(record.Data().mProfileRanks[kPowerPush], 2);
    EXPECT_EQ(record.Data().mProfileRanks[kPowerGrip], 6) << "set directly, clamped";
    EXPECT_EQ(record.Data().mProfileRanks[kPowerCorruption], 0);
    EXPECT_EQ(record.Data().mProfileRanks[14], kMaxTalentRank);
    EXPECT_EQ(record.Data().mProfileComboLocks[61], 1);
    // The one activation comes from the starting profile when the record was built; two guest
    // loads have not raised it.
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("BONUS")), 1) << "the guest's packages are not activated";

    record.LoadRankProfile(0);
    EXPECT_EQ(record.Data().mProfileRanks[kPowerPush], 2) << "key 0 does nothing";
    // The set is cleared before the profile is looked up, so a key that finds nothing leaves
    // zeros, while key 0 returns before that step.
    record.LoadRankProfile(Key("Plenk/missing.rankprofile.xml"));
    EXPECT_EQ(std::count(record.Data().mProfileRanks, record.Data().mProfileRanks + kNumRanks, 0), kNumRanks)
        << "a missing profile leaves the active set zeroed";
}

// A power the unlock table has no package for takes the profile's starting
// rank as it stands; one with packages still walks them.
TEST_F(UnlockTest, ARankProfileGivesTheStartingRankOfAPowerTheTableHasNoPackageFor)
{
    // The table holds a package for push alone. The profile sets lightning to 2 and push to 3 and
    // leaves the other powers at the schema's defaults.
    Open(Package("PUSH_1", "POWER", Ranked("VUROR_PUSH", 1)),
         "<mStartingRankProfile>Plenk/start.rankprofile.xml</mStartingRankProfile>",
         {{"Plenk/start.rankprofile.xml", "<?xml version=\"1.0\"?>\n<RankingDef><mVurorLightningStartingRank>2"
                                          "</mVurorLightningStartingRank><mVurorPushStartingRank>3"
                                          "</mVurorPushStartingRank></RankingDef>\n"}});
    PlayerDravnPersistance record;
    // Push asks for rank 3 but stays at 0: its one package is activated, and since a package
    // changes a rank only through its actions, having none leaves the rank alone. Lightning has no
    // package to walk and gets its 2 directly.
    const struct {
        int power;
        int rank;
    } cases[] = {
        {kPowerLightning, 2},   // no package: the starting rank
        {kPowerRepulse, 1},     // no package, the profile's default starting rank
        {kPowerPush, 0},        // packages: rank 1's activated, whose action gives nothing here
        {kPowerCorruption, 0},  // never given by a profile
    };
    for (const auto& c : cases)
        EXPECT_EQ(record.Data().mRanks[c.power], c.rank) << "power " << c.power;
    EXPECT_TRUE(record.IsPackageActive(Crc("PUSH_1")));
}

TEST_F(UnlockTest, CampaignUnlockablesByName)
{
    Open("");
    PlayerDravnPersistance record;
    EXPECT_TRUE(record.UnlockDataBankEntry("kestrine"));
    // Clears the new bit as if the entry had been looked at. Unlocking it again still succeeds but
    // must not bring the bit back.
    record.Data().mDataBankFlags[0] = kDataBankUnlocked;   // viewed since
    EXPECT_TRUE(record.UnlockDataBankEntry("Kestrine"));
    EXPECT_EQ(record.Data().mDataBankFlags[0], kDataBankUnlocked) << "an unlocked entry keeps its new bit as it was";
    EXPECT_FALSE(record.UnlockDataBankEntry("Nobody"));
    // The first report is looked at because later unlocks add more entries of their own.
    EXPECT_EQ(gPending.front(), std::to_string(kUnlockCategoryDataBankEntry));

    EXPECT_FALSE(record.EquipColorGem(1)) << "not owned";
    EXPECT_EQ(record.GetEquippedColorGem(), 2) << "no default gem: the index past the list";
    EXPECT_TRUE(record.UnlockColorGem("Jade"));
    EXPECT_FALSE(record.EquipColorGem(5)) << "outside the list, owned bit or not";
    // Sets the ownership bit of an index the two-gem list does not have. Ownership alone must not
    // let it be equipped, or the equipped index would point at no gem.
    record.SetColorGemOwned(5, true);
    EXPECT_FALSE(record.EquipColorGem(5));
    EXPECT_TRUE(record.EquipColorGem(1));
    EXPECT_EQ(record.GetEquippedColorGem(), 1);
    // Power gems go by their mUseSlot and not by list position: Spark is entry 0 but uses slot 3.
    // With nothing equipped the answer is -1, unlike the colour gems, which give the index past
    // the list.
    EXPECT_FALSE(record.EquipPowerGem(4)) << "no gem uses the slot";
    EXPECT_EQ(record.GetEquippedPowerGem(), -1);

    // Names match in any case, and only the named entry is unlocked: Challenge1 is open, Lesson1
    // still closed.
    EXPECT_TRUE(record.UnlockTrainingLevel("challenge1"));
    EXPECT_TRUE(record.IsTrainingLevelUnlockedByName("Challenge1"));
    EXPECT_FALSE(record.IsTrainingLevelUnlockedByName("Lesson1"));
    EXPECT_FALSE(record.UnlockLevel("Nowhere"));
    EXPECT_EQ(PlayerDravnPersistance::FindTrainingRoomIndex(Crc("trainingroom_lesson")), 4);
    EXPECT_EQ(PlayerDravnPersistance::FindTrainingRoomIndex(Crc("Nimbara_Act2")), -1) << "a level, not a training room";
    // Hash and index must name the same state. The hash of the lesson with index 3, which is
    // Ulmorra_Act3, is refused.
    EXPECT_TRUE(PlayerDravnPersistance::LevelStateUsesTrainingUI(Crc("trainingroom_lesson"), 4));
    EXPECT_FALSE(PlayerDravnPersistance::LevelStateUsesTrainingUI(Crc("trainingroom_lesson"), 3));
    EXPECT_TRUE(PlayerDravnPersistance::UnlockCinematic("OUTRO"));
    EXPECT_EQ(profiles.CinematicFlags()[1], kDataBankUnlocked | kDataBankNew);
    EXPECT_FALSE(PlayerDravnPersistance::UnlockConceptArt("Nothing"));

    // Each mask has one bit per list entry. Nimbara is entry 0 of the levels, so its mask is 1;
    // Challenge1 is entry 1 of the training levels, so its mask is 2.
    record.SetCampaign(Crc("Main"), true);
    EXPECT_EQ(record.Data().mUnlockedLevels, 1u) << "Nimbara starts playable";
    EXPECT_EQ(record.Data().mUnlockedTrainingLevels, 2u);
    // The costume is found in two steps: the state's name, matched in any case, leads to its group
    // Nimbara, and that level entry names "Ashen".
    EXPECT_STREQ(record.GetCostumeForLevel("nimbara_act2"), "Ashen");
    EXPECT_STREQ(record.GetCostumeForLevel("trainingroom_lesson"), "") << "only level states: the default costume";
}

// More than 32 entries: the bit masks hold the first 32 and no more.
TEST_F(UnlockTest, EntriesPastTheMasksBitsAreFoundButNeverSet)
{
    // Forty entries in each list give indices up to 39, eight more than the 32 bits of the masks.
    levels = "<mSingleplayerLevels>";
    colorGems = "<mGlaiveColorGems>";
    for (int i = 0; i < 40; ++i) {
        levels += "<E><mName>L" + std::to_string(i) + "</mName><mStartsPlayable>1</mStartsPlayable></E>";
        colorGems += "<E><mName>G" + std::to_string(i) + "</mName></E>";
    }
    levels += "</mSingleplayerLevels>";
    colorGems += "</mGlaiveColorGems>";
    Open("");
    PlayerDravnPersistance record;
    // Starting from zero, a bit that appears after the next call can only come from that call.
    record.Data().mUnlockedLevels = 0;
    EXPECT_TRUE(record.UnlockLevel("L33"));
    EXPECT_EQ(record.Data().mUnlockedLevels, 0u) << "bit 1 is L1's";
    // Index 34 would wrap to bit 2, the gem G2. As with levels, the name is found and the call
    // returns true, but no bit is set.
    EXPECT_TRUE(record.UnlockColorGem("G34"));
    EXPECT_EQ(record.Data().mOwnedColorGems, 0u);
    // All 40 levels start playable, so every one of the 32 bits is set and the eight entries
    // beyond them are passed over.
    record.SetCampaign(0, true);
    EXPECT_EQ(record.Data().mUnlockedLevels, 0xFFFFFFFFu);
}

// The save header keeps 64 concept-art and 32 cinematic bytes: a campaign
// with more finds the others but stores nothing for them, and never writes
// into the other kind's bytes or past the header.
TEST_F(UnlockTest, ProfileEntriesPastTheirSaveBytesAreFoundButNeverSet)
{
    // The counts exceed both areas of the header. Concept art takes bytes 111 to 174, cinematics
    // 175 to 206, and byte 207 is the highest-difficulty flag.
    extras = "<mConceptArt>";
    for (int i = 0; i < 70; ++i)
        extras += "<E><mName>Art" + std::to_string(i) + "</mName></E>";
    extras += "</mConceptArt><mCinematic>";
    for (int i = 0; i < 40; ++i)
        extras += "<E><mName>Film" + std::to_string(i) + "</mName></E>";
    extras += "</mCinematic>";
    Open(Package("ALL_ART", "BUY", Actions({{"Unlock_AllConceptArt", ""}})) +
         Package("ALL_FILMS", "BUY", Actions({{"Unlock_AllCinematics", ""}})));
    PlayerDravnPersistance record;
    // Index 64 is found but has no byte of its own: 111 + 64 is 175, the first cinematic byte.
    // Art63, at 174, is the last that fits. Unlike the masked levels and gems, an entry without
    // storage returns false.
    EXPECT_EQ(PlayerDravnPersistance::FindConceptArt(Crc("Art64")), 64);
    EXPECT_FALSE(PlayerDravnPersistance::UnlockConceptArt("Art64"));
    EXPECT_TRUE(PlayerDravnPersistance::UnlockConceptArt("Art63"));
    // 175 + 32 is 207, so storing this entry would switch on the highest difficulty.
    EXPECT_FALSE(PlayerDravnPersistance::UnlockCinematic("Film32"));
    const uint8_t* header = profiles.SaveDataHeader();
    EXPECT_EQ(std::count(header + 175, header + 208, 0), 33) << "no cinematic byte and not byte 207";

    // Unlocking everything has to stop at the same limits as unlocking by name: exactly 64
    // concept-art bytes are set, and the 33 bytes behind them stay zero.
    ASSERT_TRUE(record.UnlockPackage(Crc("ALL_ART")));
    EXPECT_EQ(std::count(header + 111, header + 175, kDataBankUnlocked | kDataBankNew), 64);
    EXPECT_EQ(std::count(header + 175, header + 208, 0), 33);
    ASSERT_TRUE(record.UnlockPackage(Crc("ALL_FILMS")));
    EXPECT_EQ(std::count(header + 175, header + 207, kDataBankUnlocked | kDataBankNew), 32);
    EXPECT_EQ(header[207], 0) << "the highest-difficulty flag";
}

TEST_F(UnlockTest, TheCurrentLevelStateSwitchesRankSetsAndKeepsTheCheckpointOnReentry)
{
    Open("");
    PlayerDravnPersistance record;
    PlayerDravnPersistentData& data = record.Data();
    // Entering the prologue switches to the profile's rank set, and the next ordinary level
    // switches back to the player's own.
    record.SetCurrentCampaignLevel(Crc("Tarnwald_Prologue"), 1);
    EXPECT_EQ(data.mUseProfileRanks, 1);
    EXPECT_EQ(data.mLevelStateCrc, Crc("Tarnwald_Prologue"));
    record.SetCurrentCampaignLevel(Crc("Nimbara_Act2"), 2);
    EXPECT_EQ(data.mUseProfileRanks, 0);
    EXPECT_TRUE(record.IsLevelUnlocked(0)) << "its group's level becomes playable";
    EXPECT_EQ(data.mCampaignCrc, Crc("Main"));
    // Written by hand so that a reset would show. The values must survive re-entry and the visit
    // to the training room, and disappear only when a different level is entered.
    data.mCheckpointRenName = 77;
    data.mCheckpointSectors[0] = 5;
    record.SetCurrentCampaignLevel(Crc("Nimbara_Act2"), 2);
    EXPECT_EQ(data.mCheckpointRenName, 77u) << "re-entering keeps the checkpoint";
    EXPECT_EQ(data.mCheckpointSectors[0], 5u);
    record.SetCurrentCampaignLevel(Crc("trainingroom_lesson"), 4);
    EXPECT_EQ(data.mLevelStateCrc, Crc("Nimbara_Act2")) << "a training room is not saved as the level";
    EXPECT_TRUE(record.IsTrainingLevelUnlocked(0));
    EXPECT_EQ(data.mCheckpointRenName, 77u);
    // A new level replaces the stored state and clears the checkpoint, since a checkpoint of
    // Nimbara_Act2 would mean nothing in Ulmorra_Act3.
    record.SetCurrentCampaignLevel(Crc("Ulmorra_Act3"), 3);
    EXPECT_EQ(data.mLevelStateCrc, Crc("Ulmorra_Act3"));
    EXPECT_EQ(data.mLevelStateIndex, 3);
    EXPECT_EQ(data.mCheckpointRenName, 0u);
    EXPECT_EQ(data.mCheckpointSectors[0], 0u);
}

TEST_F(UnlockTest, ALevelsResultsEarnItsPackagesAndTheCampaignAward)
{
    // The campaign award depends on all nine packages listed here being active. Only the award
    // gives spheres, so a balance of 1000 means it was granted exactly once.
    std::string packages = Package("NIMBARA_DONE", "BUY") + Package("ALLOBJECTIVES_ENTIRE_GAME", "BUY", Gives(1000));
    for (const char* name : {"ALLOBJECTIVES_VELKFACTORY_ACT1", "ALLOBJECTIVES_DREVANNEPRIME_ACT1", "ALLOBJECTIVES_VIRENTH_ACT1",
                             "ALLOBJECTIVES_DELMARCHLAB_ACT2", "ALLOBJECTIVES_NIMBARA_ACT2", "ALLOBJECTIVES_TARNWALD_ACT2",
                             "ALLOBJECTIVES_VIRENTH_ACT2", "ALLOBJECTIVES_DREVANNEPRIME_ACT2", "ALLOBJECTIVES_ULMORRA"})
        packages += Package(name, "BUY");
    Open(packages);
    PlayerDravnPersistance record;
    const uint32_t level = Crc("Nimbara");
    // Both objectives are done and stat 7 meets the level's 2 lumicubes, but stat 9 is 99 against
    // a points goal of 100. The completion package is earned, the all-objectives one is not.
    tracker.SetLevelObjective(2, level, 11, true);
    tracker.SetLevelObjective(2, level, 12, true);
    tracker.SetLevelStat(9, 99, 0, 0, level);
    tracker.SetLevelStat(7, 2, 0, 0, level);
    record.ProcessEndOfLevelResults(level);
    EXPECT_TRUE(record.IsPackageActive(Crc("NIMBARA_DONE")));
    EXPECT_FALSE(record.IsPackageActive(Crc("ALLOBJECTIVES_NIMBARA_ACT2"))) << "one point short";
    EXPECT_STREQ(record.GetCostume(), "Gilded") << "the next level's costume";
    EXPECT_TRUE(record.IsLevelCompleted(level));
    EXPECT_FALSE(record.IsLevelCompleted(Crc("Ulmorra")));

    // Eight of the nine first, then the ninth in a level that is not the last.
    for (const char* name : {"ALLOBJECTIVES_VELKFACTORY_ACT1", "ALLOBJECTIVES_DREVANNEPRIME_ACT1", "ALLOBJECTIVES_VIRENTH_ACT1",
                             "ALLOBJECTIVES_DELMARCHLAB_ACT2", "ALLOBJECTIVES_TARNWALD_ACT2", "ALLOBJECTIVES_VIRENTH_ACT2",
                             "ALLOBJECTIVES_DREVANNEPRIME_ACT2", "ALLOBJECTIVES_ULMORRA"})
        ASSERT_TRUE(record.UnlockPackage(Crc(name)));
    // Now the points are enough and one objective is open, so each condition is shown to block the
    // package by itself.
    tracker.SetLevelObjective(2, level, 12, false);
    tracker.SetLevelStat(9, 100, 0, 0, level);
    record.ProcessEndOfLevelResults(level);
    EXPECT_FALSE(record.IsPackageActive(Crc("ALLOBJECTIVES_NIMBARA_ACT2"))) << "an objective open";
    EXPECT_FALSE(record.IsPackageActive(Crc("ALLOBJECTIVES_ENTIRE_GAME")));
    // With everything met the ninth package is activated, and the campaign award follows in the
    // same call, although Nimbara is not the last level.
    tracker.SetLevelObjective(2, level, 12, true);
    record.ProcessEndOfLevelResults(level);
    EXPECT_TRUE(record.IsPackageActive(Crc("ALLOBJECTIVES_NIMBARA_ACT2")));
    EXPECT_EQ(record.GetStatPoints(0), 1000) << "the campaign award";
    // The completion package is activated again on each of the three runs, whether or not the
    // objectives were met.
    EXPECT_EQ(record.GetUnlockActivationCount(Crc("NIMBARA_DONE")), 3);

    // Kept as a copy, so the comparison does not depend on what the record's own text becomes
    // during the call.
    const std::string costume = record.GetCostume();
    record.ProcessEndOfLevelResults(Crc("Somewhere"));
    EXPECT_EQ(record.GetCostume(), costume) << "a name that is no level changes nothing";
}

TEST_F(UnlockTest, TrainingResultsGiveTheTrainingAwardsUnlessTheirAccomplishmentIsActive)
{
    Open(Package("LESSON1_DONE", "BUY") + Package("CHALLENGE1_DONE", "BUY") +
         Package("AWARD_COMPLETE_TRAINING_LESSONS", "BUY", Gives(1)) + Package("AWARD_COMPLETE_TRAINING_CHALLENGES", "BUY", Gives(10)));
    PlayerDravnPersistance record;
    EXPECT_FALSE(record.AreAllLessonsCompleted());
    // Lesson1 is the only entry marked as a tutorial, so finishing it completes all lessons and
    // gives their award of 1. Its next level is Challenge1, whose costume is set.
    record.ProcessEndOfLevelResults(Crc("Lesson1"));
    EXPECT_TRUE(record.AreAllLessonsCompleted());
    EXPECT_STREQ(record.GetCostume(), "Trainee");
    EXPECT_EQ(record.GetStatPoints(0), 1);
    EXPECT_TRUE(record.IsTrainingLevelCompleted(Crc("Lesson1")));
    // These hashes stand for accomplishments and are planted far behind the pairs in use, without
    // raising mNumUnlockedPackages, so they are found only by a search of the whole table.
    record.Data().mUnlockedPackages[500] = {0x4D7FD336, 1};   // the challenges' accomplishment is had
    record.Data().mUnlockedPackages[501] = {0x02419D48, 0};   // a pair without a count is not active
    record.ProcessEndOfLevelResults(Crc("Challenge1"));
    EXPECT_TRUE(record.AreAllChallengesCompleted());
    // Finishing the challenge adds 1 for the lessons and nothing for the challenges. Counting the
    // pair with a zero count as active would leave 1; ignoring the other pair would give 12.
    EXPECT_EQ(record.GetStatPoints(0), 2) << "the lessons' award again, not the challenges'";
}

TEST_F(UnlockTest, FinishingTheGameAwardsByEndingAndLowestDifficulty)
{
    std::string packages;
    // The rows below refer to these by index. 0 and 1 are the endings that allow cheats, 2 and 3
    // the same endings without, and 4 to 7 the difficulties from hardest to easiest.
    const char* const awards[] = {"AWARD_FINISHED_ULTIMATE_GOOD_CHEATABLE", "AWARD_FINISHED_ULTIMATE_EVIL_CHEATABLE",
                                  "AWARD_FINISHED_ULTIMATE_GOOD",           "AWARD_FINISHED_ULTIMATE_EVIL",
                                  "AWARD_FINISHED_VERY_HARD",               "AWARD_FINISHED_HARD",
                                  "AWARD_FINISHED_NORMAL",                  "AWARD_FINISHED_EASY"};
    for (const char* award : awards)
        packages += Package(award, "BUY");
    packages += Package("FINALE", "BUY", Actions({{"Event_GameFinished", ""}}));
    Open(packages);
    struct Row {
        bool good;
        bool cheated;
        int lowestSetting;   // -1: no setting below the start
        std::vector<const char*> granted;
    };
    // A difficulty award brings all easier ones with it: a lowest setting of 3 earns four, 2 earns
    // three, 0 only the last. Cheating leaves nothing but the cheatable award of the ending
    // reached.
    const Row rows[] = {
        {true, false, -1, {awards[0], awards[2], awards[4], awards[5], awards[6], awards[7]}},
        {false, false, 2, {awards[1], awards[3], awards[5], awards[6], awards[7]}},
        {true, false, 0, {awards[0], awards[2], awards[7]}},
        {false, true, 0, {awards[1]}},
    };
    for (const Row& row : rows) {
        // Activations stay in a record, so each row needs a new one, or awards of earlier rows
        // would be counted again.
        PlayerDravnPersistance record;
        record.SetDifficulty(3);
        // SetDifficulty(3) can leave a lower value from the start in place, so the lowest
        // difficulty is raised by hand to make 3 the starting point.
        record.Data().mLowestDifficulty = 3;
        if (row.lowestSetting >= 0) {
            record.SetDifficulty(uint8_t(row.lowestSetting));
            record.SetDifficulty(3);   // the difficulty at the end does not count
        }
        row.good ? record.MarkUltimateGood() : record.MarkUltimateEvil();
        // The flag is static and not part of the new record, so each row has to set it, also to
        // false.
        PlayerDravnPersistance::SetCheatsUsed(row.cheated);
        // The awards are granted by this package's action, so they are activated from within
        // another activation. The guard against rings must block only packages that are already
        // running.
        ASSERT_TRUE(record.UnlockPackage(Crc("FINALE")));
        // Compares pointers and not text. That works because both vectors take their entries from
        // the same awards array, and in the same order.
        std::vector<const char*> granted;
        for (const char* award : awards)
            if (record.IsPackageActive(Crc(award)))
                granted.push_back(award);
        EXPECT_EQ(granted, row.granted) << row.good << row.cheated << row.lowestSetting;
    }
}

TEST_F(UnlockTest, KillReportsSetTheAccomplishmentsOfMatchingAchievements)
{
    Open("");
    // The achievements' names are game data; these two have the CRCs of
    // accomplishments 3 and 46.
    const char* const firstName = "Award__XWAOHBCAAA";
    const char* const secondName = "Award__OAIOAPCAAA";
    const uint32_t first = 3, second = 46;
    // Guards the made-up names: if the hash or the list of accomplishments changed, the rows below
    // would fail for reasons that have nothing to do with kill reports.
    ASSERT_EQ(PlayerDravnPersistance::AccomplishmentNumber(Crc(firstName)), 3);
    ASSERT_EQ(PlayerDravnPersistance::AccomplishmentNumber(Crc(secondName)), 46);
    ASSERT_EQ(PlayerDravnPersistance::AccomplishmentNumber(0x12345678), -1);
    AchievementUnlockablesDef achievements[2] = {};
    // The schema's fields are plain char pointers, so the literals are cast. Nothing may write
    // through these pointers.
    achievements[0].mHashName = const_cast<char*>(firstName);
    achievements[0].mAchievementType = const_cast<char*>("PowerKills");
    achievements[0].mRequirementAmount = 10.0f;
    achievements[0].mRequirementType = 13;
    achievements[1].mHashName = const_cast<char*>(secondName);
    achievements[1].mAchievementType = const_cast<char*>("Multikill");
    achievements[1].mRequirementAmount = 3.0f;
    achievements[1].mRequirementType = 0;
    // A copy of the current prefs with only the achievements replaced, so everything else reads as
    // before. The installed pointer refers to locals of this test, which must stay alive while
    // reports are checked.
    PlenkPrefsDef prefs = *GetGamePrefs();
    prefs.mAchievements = achievements;
    prefs.mAchievementsCount = 2;
    SetLoadedGamePrefs(&prefs);
    struct Row {
        const char* kind;
        uint32_t amount;
        int32_t type;
        std::vector<uint32_t> set;
    };
    // An amount equal to the requirement is enough and one less is not. A reported type of -1
    // matches a requirement of 13, while 14 does not. A requirement of 0 is an ordinary type and
    // not a wildcard: Multikill with type 13 sets nothing.
    const Row rows[] = {
        {"PowerKills", 10, 13, {first}}, {"PowerKills", 10, -1, {first}}, {"PowerKills", 10, 14, {}},
        {"PowerKills", 9, 13, {}},       {"Multikill", 3, 0, {second}},   {"Multikill", 3, 13, {}},
        {"Other", 100, -1, {}},
    };
    for (const Row& row : rows) {
        gAccomplishmentsSet.clear();
        PlayerDravnPersistance::CheckKillAccomplishments(Crc(row.kind), row.amount, row.type);
        EXPECT_EQ(gAccomplishmentsSet, row.set) << row.kind << " " << row.amount << " " << row.type;
    }
    gAccomplishmentsSet.clear();
    gAccomplishmentsAnswerSet = true;   // what the platform here always says: nothing is written
    PlayerDravnPersistance::CheckKillAccomplishments(Crc("PowerKills"), 10, 13);
    EXPECT_TRUE(gAccomplishmentsSet.empty());
    gAccomplishmentsAnswerSet = false;
    // The same report that set accomplishment 3 above is now blocked, and so is setting it
    // directly by name.
    PlayerDravnPersistance::SetCheatsUsed(true);
    PlayerDravnPersistance::CheckKillAccomplishments(Crc("PowerKills"), 10, 13);
    PlayerDravnPersistance::SetAccomplishmentByName(firstName);
    EXPECT_TRUE(gAccomplishmentsSet.empty()) << "cheating blocks every accomplishment";
    PlayerDravnPersistance::SetCheatsUsed(false);
    // With the flag off again the name goes through once. The empty name matches no
    // accomplishment, so exactly one entry is recorded.
    PlayerDravnPersistance::SetAccomplishmentByName(firstName);
    PlayerDravnPersistance::SetAccomplishmentByName("");
    EXPECT_EQ(gAccomplishmentsSet, std::vector<uint32_t>{first});
}

} // namespace
