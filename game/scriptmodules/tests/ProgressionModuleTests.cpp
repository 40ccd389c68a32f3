// Scripts calling the module "game" for the progression, the save data and
// the mini games: the records each function chooses, the unlock table seen
// through scripts, the save header's bits, secondary objectives and
// special-case kills in the data tracker, and the player's mini-game tests.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/CampaignState.h"
#include "game/components/DataTracking.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "game/schemas/GlaiveDefSchema.h"
#include "game/schemas/UnlockTableSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>
#include <memory>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// A record whose activation operations say what they were asked.
struct RecordingRecord : PlayerDravnPersistance {
    // The operations in the order they arrived. Only requests are logged and no package state
    // changes, so a test that needs an active package has to write it into the record itself.
    std::vector<std::string> calls;
    // The comma operator logs first and then gives true, so every unlock counts as successful
    // whatever the hash.
    bool UnlockPackage(uint32_t hash) override { return calls.push_back("unlock " + std::to_string(hash)), true; }
    void UnlockAllPackages() override { calls.push_back("unlock all"); }
    void RelockAllPackages() override { calls.push_back("relock all"); }
    void UnlockAllInCategory(uint32_t flags) override { calls.push_back("unlock category " + std::to_string(flags)); }
    void RelockAllInCategory(uint32_t flags) override { calls.push_back("relock category " + std::to_string(flags)); }
    bool EnterCheatCode(const char* text) override { return calls.push_back(std::string("code ") + text), true; }
};

// Replaces the factory for records, so any record this manager creates through it is a
// RecordingRecord. The static casts in the tests depend on that.
struct RecordingManager : PlayerDravnPersistanceManager {
    std::unique_ptr<PlayerDravnPersistance> NewRecord() override { return std::make_unique<RecordingRecord>(); }
};

// The message callback is a lambda without captures, so it finds the running test's list through
// this pointer. It is set in SetUp and null again after TearDown.
std::vector<std::string>* gHud = nullptr;

// The order of the lists matters, because the tests refer to entries by position: Kestrine is
// databank entry 0 and Velkfighter 1, Ruby is colour gem 0 and Jade 1, and there is a single power
// gem. The unlock table's path must match the file name given to the host in SetUp.
const char* const kCampaign =
    "<?xml version=\"1.0\"?>\n<PlenkCampaign><mCampaignStateMachines><CampaignStateMachine>"
    "<mCampaignName>Main</mCampaignName><mCampaignLevelStates>"
    "<CampaignLevelState><mType>LevelStateType_UIScreen</mType><mName>boot.xni</mName></CampaignLevelState>"
    "<CampaignLevelState><mType>LevelStateType_Level</mType><mName>Nimbara_Act2</mName></CampaignLevelState>"
    "</mCampaignLevelStates></CampaignStateMachine></mCampaignStateMachines>"
    "<mUnlockTableAsset>Plenk/unlocks.unlocktable.xml</mUnlockTableAsset>"
    "<mDatabank><E><mName>Kestrine</mName></E><E><mName>Velkfighter</mName></E></mDatabank>"
    "<mGlaiveColorGems><E><mName>Ruby</mName></E><E><mName>Jade</mName></E></mGlaiveColorGems>"
    "<mGlaivePowerGems><E><mName>Spark</mName><mUseSlot>0</mUseSlot></E></mGlaivePowerGems></PlenkCampaign>\n";

// Two ranks of one group, the second with the first as its prerequisite and with two categories,
// and a combo package without a group. The tests rely on the order too: Lightning1 is the first
// row of a power list and Lightning2 the second.
const char* const kUnlockTable =
    "<?xml version=\"1.0\"?>\n<UnlockTable><tUnlockPackage>"
    "<UnlockPackageDef><strHashName>Lightning1</strHashName><strGroupHashName>Lightning</strGroupHashName><nRank>1</nRank>"
    "<strLocalizedTitle>LIGHTNING_1</strLocalizedTitle><flagCategory>POWER</flagCategory><nVurorSphereCost>2</nVurorSphereCost>"
    "</UnlockPackageDef>"
    "<UnlockPackageDef><strHashName>Lightning2</strHashName><strGroupHashName>Lightning</strGroupHashName><nRank>2</nRank>"
    "<strLocalizedTitle>LIGHTNING_2</strLocalizedTitle><flagCategory>POWER|BUY</flagCategory><nComboSphereCost>5</nComboSphereCost>"
    "<tUnlockPrerequisites><UnlockPrerequisitesDef><strPrerequisiteHashName>Lightning1</strPrerequisiteHashName>"
    "</UnlockPrerequisitesDef></tUnlockPrerequisites></UnlockPackageDef>"
    "<UnlockPackageDef><strHashName>DashSlash</strHashName><flagCategory>COMBO</flagCategory><nActivationCount>3</nActivationCount>"
    "<strLocalizedDesc>A dash and a slash</strLocalizedDesc></UnlockPackageDef>"
    "</tUnlockPackage></UnlockTable>\n";

class ProgressionModuleTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The schemas are registered before LoadCampaign below reads the files that are written in
        // them.
        RegisterGlaiveDefSchema();
        RegisterActionCategorySchema();
        RegisterCampaignSchema();
        StartHostWithFiles({{"Plenk/campaign.plenkcampaign.xml", kCampaign}, {"Plenk/unlocks.unlocktable.xml", kUnlockTable}});
        CampaignState* campaign = GameManager::GetCampaignState();
        ASSERT_TRUE(campaign->LoadCampaign(Key("Plenk/campaign.plenkcampaign.xml")));
        // Makes Nimbara_Act2 the level being played. The data tracker test looks up its objectives
        // and kills under this name's hash.
        ASSERT_NE(campaign->SelectStateMachineForLevel("Nimbara_Act2"), nullptr);

        gpDataTracking = &tracker;
        gpPlayerDravnPersistanceManager = &records;
        gpProfilePersistanceMgr = &profiles;
        gHud = &hud;
        GetQuorvaneServices().secondaryObjectiveMessage = [](const char* text) { gHud->push_back(text); };
    }
    // The service callbacks go first, since they write through gHud, and then the pointers to this
    // fixture's members. The campaign state is not a member and would carry over into the next
    // test, so it is unloaded and cleared by hand before the base teardown.
    void TearDown() override
    {
        ResetQuorvaneServices();
        gHud = nullptr;
        gpProfilePersistanceMgr = nullptr;
        gpPlayerDravnPersistanceManager = nullptr;
        gpDataTracking = nullptr;
        GameManager::GetCampaignState()->LoadCampaign(0);
        GameManager::GetCampaignState()->Clear();
        Fixture::TearDown();
    }
    // Creates the record when there is none, so a mere call changes what scripts see: several
    // tests check a function before and after it. The cast holds because the manager's factory
    // makes nothing else.
    RecordingRecord* Profile(int key) { return static_cast<RecordingRecord*>(records.FindOrCreateByProfile(key)); }
    // The player is number 0 here, so a test can have a single player made this way.
    RenID MakePlayer(const char* name)
    {
        const RenID id = MakeCharacter(name);
        gpPlayerManager->GetOrCreateComp(id, 0);
        return id;
    }

    // The tracker and the managers live inside the fixture and are published through globals. They
    // are destroyed after TearDown, by which time the globals are null.
    DataTracking tracker;
    RecordingManager records;
    ProfilePersistanceMgr profiles;
    std::vector<std::string> hud;
};

TEST_F(ProgressionModuleTest, TheEndingMarksNeedProfileZerosRecord)
{
    // Nobody has created a record yet. Marking then reports false and the difficulty reads -1, and
    // a query does not create the record on the side.
    EXPECT_EQ(Eval("game.MarkUltimateGood()"), "false");
    EXPECT_EQ(Eval("game.IsMarkedUltimateEvil()"), "false");
    EXPECT_EQ(Eval("game.GetDifficulty()"), "-1");

    // A slot saved before any ending was reached reads as the evil ending.
    PlayerDravnPersistance* record = Profile(0);
    std::vector<uint8_t> slot(kProgressionSlotSize, 0);
    ASSERT_TRUE(record->ReadSlot(slot.data()));
    EXPECT_EQ(Eval("game.IsMarkedUltimateEvil()"), "true");
    EXPECT_EQ(Eval("game.IsMarkedUltimateGood()"), "false");
    // The two endings exclude each other: marking the good one also takes away the evil one, as
    // the last two checks show.
    EXPECT_EQ(Eval("game.MarkUltimateGood()"), "true");
    EXPECT_EQ(Eval("game.IsMarkedUltimateGood()"), "true");
    EXPECT_EQ(Eval("game.IsMarkedUltimateEvil()"), "false");

    ASSERT_TRUE(Run("game.SetDifficulty(game.difficultyLevel.kHard)"));
    EXPECT_EQ(Eval("game.GetDifficulty()"), "2");
    // A name of 200 characters is cut to its first 127 and is not refused.
    ASSERT_TRUE(Run("game.EquipCostume(string.rep('c', 200))"));
    EXPECT_EQ(std::string(record->GetCostume()), std::string(127, 'c'));
}

TEST_F(ProgressionModuleTest, CategoryFunctionsWorkOnTheComboPackagesAndTheDefaultRecord)
{
    // The 4 passed to the first call is ignored. Both category functions log 8, with an argument
    // and without one.
    ASSERT_TRUE(Run("game.UnlockAllInCategory(4) game.RelockAllInCategory() game.UnlockAllPackages()"));
    // Calls that name no player go to the record assigned to kNoRen. Looking it up here must find
    // that same record, and the count of 1 confirms that no second one was made.
    auto* unbound = static_cast<RecordingRecord*>(records.FindOrAssignByRen(kNoRen));
    const std::vector<std::string> calls = {"unlock category 8", "relock category 8", "unlock all"};
    EXPECT_EQ(unbound->calls, calls);
    EXPECT_EQ(records.GetRecordCount(), 1);

    // A Ren bound to no record finds none: nothing happens.
    Global("stranger", RenID(0x10077));
    // This Ren is a valid number with no record bound to it. The call must not fall back to the
    // default record, whose log therefore stays at three entries.
    ASSERT_TRUE(Run("game.UnlockAllPackages(stranger)"));
    EXPECT_EQ(unbound->calls.size(), 3u);
    EXPECT_EQ(Eval("game.EnterPassword('updown')"), "false") << "no profile 0 record";
    Profile(0);
    // Passwords go to the record of profile 0, not to the default one used above. Its own log
    // holds the code and nothing else.
    EXPECT_EQ(Eval("game.EnterPassword('updown')"), "true");
    EXPECT_EQ(Profile(0)->calls, std::vector<std::string>{"code updown"});
}

TEST_F(ProgressionModuleTest, TheUnlockTableReadsThroughScripts)
{
    // The first argument is not used; the second is the category filter. A package matches when it
    // shares a bit with the filter, so Lightning2 is listed although it is in the category BUY as
    // well.
    ASSERT_TRUE(Run("powers = game.GetUnlockPackageInfoList('ignored', game.unlockPackageCatagoryFlags.kPower)"));
    EXPECT_EQ(Eval("#powers"), "2");
    // Rows are plain arrays, so scripts depend on the positions: 1 is the package's handle, 2
    // tells whether its prerequisites are met, 6 is the Vuror sphere cost and 9 the title. A new
    // column in the middle would break them.
    EXPECT_EQ(Eval("powers[2][9]"), "LIGHTNING_2");
    EXPECT_EQ(Eval("powers[2][3]"), "5");
    EXPECT_EQ(Eval("powers[2][5]"), "5");
    EXPECT_EQ(Eval("powers[1][6]"), "2");
    EXPECT_EQ(Eval("powers[1][2]"), "true") << "no prerequisites";
    EXPECT_EQ(Eval("powers[2][2]"), "false") << "Lightning1 is not active";
    EXPECT_EQ(Eval("powers[1][8]"), "nil");
    EXPECT_EQ(Eval("type(powers[1][1])"), "userdata");
    EXPECT_EQ(Eval("game.DoesUnlockPackageExist(powers[1][1])"), "true");
    // A filter of 0 does not mean no category but no filtering: all three packages come back.
    EXPECT_EQ(Eval("#game.GetUnlockPackageInfoList(nil, 0)"), "3");
    // pcall turns the Lua error into false. The 4 sits in the unused first place, so the required
    // filter is missing.
    EXPECT_EQ(Eval("pcall(game.GetUnlockPackageInfoList, 4)"), "false") << "argument 2 is the filter";

    EXPECT_EQ(Eval("game.GetNumUnlockPackages(game.unlockPackageCatagoryFlags.kCombo)"), "1");
    EXPECT_EQ(Eval("game.GetUnlockPackageMaxActivationCount('DashSlash')"), "3");
    EXPECT_EQ(Eval("game.GetUnlockPackageLocalizedDesc('DashSlash')"), "A dash and a slash");
    // An unknown package raises no error: its title is nil and its cost 0. Only a value of the
    // wrong type, like the table below, is an error.
    EXPECT_EQ(Eval("game.GetUnlockPackageLocalizedTitle('Missing')"), "nil");
    EXPECT_EQ(Eval("game.GetUnlockPackageComboCost('Missing')"), "0");
    EXPECT_EQ(Eval("pcall(game.DoesUnlockPackageExist, {})"), "false") << "a table is no package";

    EXPECT_EQ(Eval("game.GetUnlockPackageCurRank('Lightning')"), "2") << "the table's highest, before any is active";
    EXPECT_EQ(Eval("game.GetUnlockPackageCurRank('Nothing')"), "-1");
    // The handle found by rank is a number, while the list gives userdata. A rank that the group
    // lacks gives 0.
    EXPECT_EQ(Eval("type(game.GetUnlockPackageHandleForRank('Lightning', 2))"), "number");
    EXPECT_EQ(Eval("game.GetUnlockPackageHandleForRank('Lightning', 9)"), "0");
    // Rank 1 of the group is Lightning1, which has no prerequisites and so passes before anything
    // is active.
    EXPECT_EQ(Eval("game.IsUnlockPackagePrereqForRank('Lightning', 1)"), "true");

    PlayerDravnPersistance* unbound = records.FindOrAssignByRen(kNoRen);
    // The active package is written straight into the record, since the recorded unlock changes
    // nothing. Slot 3 with empty slots before it shows that the lookup goes on past the first
    // slot. With Lightning1 active once, the prerequisite of Lightning2 is met.
    unbound->Data().mUnlockedPackages[3] = {NameCrc("Lightning1"), 1};
    EXPECT_EQ(Eval("game.IsUnlockPackagePrereq('Lightning2')"), "true");
    EXPECT_EQ(Eval("game.GetUnlockPackageCurActivationCount('Lightning1')"), "1");
    EXPECT_EQ(Eval("game.UnlockPackageRank('Lightning', 2)"), "true");
    // The group and the rank were turned into the package's own name: Lightning at rank 2 is
    // logged under the hash of Lightning2.
    EXPECT_EQ(static_cast<RecordingRecord*>(unbound)->calls,
              std::vector<std::string>{"unlock " + std::to_string(NameCrc("Lightning2"))});
}

TEST_F(ProgressionModuleTest, SaveHeaderBitsStayInsideTheHeader)
{
    uint8_t* header = profiles.SaveDataHeader();
    // 207 is the highest index these tests see accepted; 208 is refused below.
    EXPECT_EQ(Eval("game.SaveGameSetBits(207, 1)"), "1") << "the call gives back its last argument";
    EXPECT_EQ(header[207], 1);
    // A copy of the whole header, so a write to any byte of it would be noticed. The calls after
    // it try one past the end, a negative index and a huge one, and all must be ignored without a
    // Lua error.
    const std::vector<uint8_t> before(header, header + ProfilePersistanceMgr::kSaveDataHeaderSize);
    ASSERT_TRUE(Run("game.SaveGameSetBits(208, 1) game.SaveGameSetBits(-1, 255) game.SaveGameClrBits(1e9, 255)"));
    EXPECT_EQ(std::vector<uint8_t>(header, header + ProfilePersistanceMgr::kSaveDataHeaderSize), before);
    // The second argument is a mask and not a bit number. Setting 6 (110) and then clearing 2
    // (010) leaves 4 (100).
    ASSERT_TRUE(Run("game.SaveGameSetBits(0, 6) game.SaveGameClrBits(0, 2)"));
    EXPECT_EQ(header[0], 4);
    EXPECT_EQ(Eval("game.CommitSinglePlayerGameProgress(3, 2)"), "0") << "no save code to commit with";
    // The profile becomes the active one even though the commit itself answered 0.
    EXPECT_EQ(profiles.GetActiveProfileKey(), 3);
}

TEST_F(ProgressionModuleTest, SaveFunctionsAnswerTheSaveManagersResults)
{
    EXPECT_EQ(Eval("game.StartSinglePlayerGame(0, 2)"), "0") << "no master data yet";
    // The request is only started here and nothing in this test completes it. The manager thus
    // stays loading, which is why the next two calls answer 0.
    EXPECT_EQ(Eval("game.LoadMasterData()"), "1");
    EXPECT_TRUE(profiles.IsLoading());
    EXPECT_EQ(Eval("game.LoadMasterData()"), "0") << "a load runs";
    EXPECT_EQ(Eval("game.StartSinglePlayerGame(0, 2)"), "0") << "a load runs";
    profiles.Reset();   // the request forgotten: no master data, nothing running
    EXPECT_EQ(Eval("game.StartSinglePlayerGame(0, 8)"), "0");
}

TEST_F(ProgressionModuleTest, GemIndicesOutsideTheCampaignsListsAreRefused)
{
    PlayerDravnPersistance* record = Profile(1);
    // The starting value, which the refused calls must leave as it is.
    const int32_t before = record->GetEquippedColorGem();
    // Scripts count gems from 1 and the record from 0, so 2 chooses Jade at index 1, and 0 is no
    // gem. The row that succeeds has to come last, because ownership stays in the record and would
    // let the earlier calls for gem 2 through.
    const struct {
        const char* call;
        int32_t colour;
        bool jadeOwned;
    } rows[] = {
        {"game.EquipEmberbrandColorGem(1, 3, true)", before, false},   // two gems: 3 is past the list
        {"game.EquipEmberbrandColorGem(1, 0, true)", before, false},
        {"game.EquipEmberbrandColorGem(1, 2)", before, false},         // not owned
        {"game.EquipEmberbrandColorGem(1, 2, 1)", before, false},      // only true owns it
        {"game.EquipEmberbrandColorGem(1, 2, true)", 1, true},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(Run(row.call)) << row.call;
        EXPECT_EQ(record->GetEquippedColorGem(), row.colour) << row.call;
        EXPECT_EQ(record->IsColorGemOwned(1), row.jadeOwned) << row.call;
        // Two gems use bits 0 and 1 of the mask. Anything left after the shift would be ownership
        // of a gem that the campaign does not have.
        EXPECT_EQ(record->Data().mOwnedColorGems >> 2, 0u) << row.call;
    }
    // The campaign has one power gem. Number 7 is past the list and leaves no ownership behind,
    // and number 1 is index 0 in the record.
    ASSERT_TRUE(Run("game.EquipEmberbrandPowerGem(1, 7, true)"));
    EXPECT_EQ(record->Data().mOwnedPowerGems, 0u);
    ASSERT_TRUE(Run("game.EquipEmberbrandPowerGem(1, 1, true)"));
    EXPECT_EQ(record->GetEquippedPowerGem(), 0);
    EXPECT_TRUE(record->IsPowerGemOwned(0));
}

TEST_F(ProgressionModuleTest, ObjectivesKillsAndRewardsReachTheDataTracker)
{
    PlayerDravnPersistance* record = Profile(0);
    // The tracker works on the block of profile 0's record, so it has to be connected before the
    // first script call that counts anything.
    tracker.SetBlock(record->GetDataTrackingBlock());
    EXPECT_EQ(Eval("game.SetSecondaryObjectiveStatus('Bonus', true)"), "0") << "a name is no objective handle";
    ASSERT_TRUE(Run("bonus = game.vurorPushTypes.kPush"));   // any light userdata serves as a handle
    // Adding the objective answers 1, and so does changing it from open to completed. Giving it
    // the status it already has answers 2.
    EXPECT_EQ(Eval("game.SetSecondaryObjectiveStatus(bonus, false)"), "1");
    EXPECT_EQ(Eval("game.SetSecondaryObjectiveStatus(bonus, true)"), "1");
    EXPECT_EQ(Eval("game.SetSecondaryObjectiveStatus(bonus, true)"), "2");
    const uint32_t level = NameCrc("Nimbara_Act2");
    // Three calls with the same handle made one entry, which was updated in place.
    ASSERT_EQ(tracker.GetLevelObjectives(2, level).size(), 1u);
    EXPECT_TRUE(tracker.GetLevelObjectives(2, level)[0].mCompleted);

    ASSERT_TRUE(Run("game.TrackSpeciaCaseKills('Velkfighters')"));
    // A kill is counted only while there is a player, so this first call leaves no trace and the
    // total below is 2 and not 3.
    EXPECT_EQ(tracker.GetLevelStat(1, NameCrc("Velkfighters"), level), 0u) << "no player yet";
    const RenID hero = MakePlayer("hero");
    // The kind can be given as text or as a hash already computed by stricrc32; both lead to the
    // same counter.
    ASSERT_TRUE(Run("game.TrackSpeciaCaseKills('Velkfighters') game.TrackSpeciaCaseKills('Velkfighters')"
                    "game.TrackSpeciaCaseKills('Gorvaths') game.TrackSpeciaCaseKills(stricrc32('ExplodableObjects'))"));
    EXPECT_EQ(tracker.GetLevelStat(1, NameCrc("Velkfighters"), level), 2u);
    EXPECT_EQ(tracker.GetLevelStat(0, NameCrc("Velkfighters"), 0), 2u);
    // Gorvaths is not among the kinds tracked as special cases. The call succeeds and counts
    // nothing.
    EXPECT_EQ(tracker.GetLevelStat(1, NameCrc("Gorvaths"), level), 0u);
    EXPECT_EQ(tracker.GetLevelStat(1, NameCrc("ExplodableObjects"), level), 1u);
    EXPECT_EQ(tracker.GetGenericDataVal(kGenericDataGlobal, NameCrc("Velkfighters"), 0), 2) << "the campaign's special kills";
    EXPECT_EQ(tracker.GetGenericDataVal(kGenericDataGlobal, NameCrc("ExplodableObjects"), 0), 1);

    ASSERT_TRUE(Run("game.AddInstantUnlockUponFirstKill('Kestrine', 'KestrineArt')"));
    ASSERT_EQ(tracker.GetInstantUnlocks().size(), 1u);
    EXPECT_EQ(tracker.GetInstantUnlocks()[0].second, NameCrc("KestrineArt"));

    // One reward sends two messages, whose order is checked, and adds one stat point. The point
    // reaches profile 0's record although no Ren is bound to it yet.
    ASSERT_TRUE(Run("game.RewardSecObj()"));
    EXPECT_EQ(hud, (std::vector<std::string>{"HUD_LUMICUBE_VURORTALENT_V2", "HUD_BONUSOBJ_COMPLETED"}));
    EXPECT_EQ(record->GetStatPoints(1), 1);

    EXPECT_EQ(Eval("game.UnlockDataBankEntry('Velkfighter', hero)"), "false") << "the hero has no record yet";
    // Databank entries go to the record bound to the given Ren. Being player 0 is not enough, as
    // the call before this one shows.
    record->BindRen(hero);
    EXPECT_EQ(Eval("game.UnlockDataBankEntry('Velkfighter', hero)"), "true");
    // Velkfighter is the second entry in the campaign's databank, so its flags are at index 1.
    // Kestrine at index 0 must stay untouched.
    EXPECT_EQ(record->Data().mDataBankFlags[1], kDataBankUnlocked | kDataBankNew);
    EXPECT_EQ(record->Data().mDataBankFlags[0], 0);
    // The result tells whether a record was found for the player, not whether the entry exists.
    EXPECT_EQ(Eval("game.UnlockDataBankEntry('Nobody', hero)"), "true") << "an unknown entry marks nothing";
}

// One call of the rank service. The defaulted comparison covers all three members, so whole lists
// can be compared at once.
struct RankCall {
    RenID player;
    int power, rank;
    bool operator==(const RankCall&) const = default;
};
// The service callbacks below have no captures and reach the test's local lists through these two
// pointers. They are null outside that test.
std::vector<RankCall>* gRanks = nullptr;
std::vector<std::string>* gAwards = nullptr;

TEST_F(ProgressionModuleTest, RanksAndPointsGoToThePlayerOfTheController)
{
    std::vector<RankCall> ranks;
    std::vector<std::string> awards;
    gRanks = &ranks;
    gAwards = &awards;
    QuorvaneServices& services = GetQuorvaneServices();
    // The callbacks replace services shared by the whole process; the fixture's TearDown resets
    // them.
    services.setPlayerRank = [](RenID player, int power, int rank) { gRanks->push_back({player, power, rank}); };
    services.playerAwardPoints = [](RenID, int points, const char* reason) {
        gAwards->push_back(std::to_string(points) + " " + reason);
    };
    ASSERT_TRUE(Run("game.SetVurorRanks(0, 3)"));
    EXPECT_TRUE(ranks.empty()) << "no player on controller 0 yet";
    const RenID hero = MakePlayer("hero");
    MakeCharacter("grunt");
    // The numbers do not run on: after 0 to 3 the single powers continue with 6, 7 and 8, so a
    // rank sent to the wrong power shows up.
    const struct {
        const char* call;
        int power;
    } rows[] = {
        {"game.SetVurorLightningRank(0, 2)", 0}, {"game.SetVurorPushRank(0, 2)", 1},  {"game.SetVurorStormRank(0, 2)", 2},
        {"game.SetVurorCorruptionRank(0, 2)", 3}, {"game.SetVurorRepulseRank(0, 2)", 6}, {"game.SetGlaiveThrowRank(0, 2)", 7},
        {"game.SetVurorGripRank(0, 2)", 8},
    };
    for (const auto& row : rows) {
        // Cleared for every row, so the comparison also proves that each function makes exactly
        // one call.
        ranks.clear();
        ASSERT_TRUE(Run(row.call)) << row.call;
        EXPECT_EQ(ranks, (std::vector<RankCall>{{hero, row.power, 2}})) << row.call;
    }
    ranks.clear();
    // Setting all ranks makes nine calls, the last for power 8. The second script call names
    // controller 1, which has no player, and adds none.
    ASSERT_TRUE(Run("game.SetVurorRanks(0, 4) game.SetVurorRanks(1, 4)"));
    ASSERT_EQ(ranks.size(), 9u);
    EXPECT_EQ(ranks.back(), (RankCall{hero, 8, 4}));

    // The first argument is the one rewarded and has to be a player. With the grunt in that place
    // the second call awards nothing, which leaves a single entry.
    ASSERT_TRUE(Run("game.RewardVurorPoints(hero, 25, 'KILL', grunt) game.RewardVurorPoints(grunt, 25, 'KILL', hero)"));
    EXPECT_EQ(awards, std::vector<std::string>{"25 KILL"});
    EXPECT_FALSE(Run("game.RewardVurorPoints(hero, 25)")) << "the reason is required";

    profiles.Options().mGripToggle = true;
    EXPECT_EQ(Eval("game.GetGripStyle()"), "true");
    EXPECT_EQ(Eval("game.IsXInverted()"), "false") << "no input layer";
    // The lists are locals of this test, so the pointers are cleared before they go out of scope.
    gRanks = nullptr;
    gAwards = nullptr;
}

// --- mini games ---------------------------------------------------------------

class MiniGameModuleTest : public Fixture {
protected:
    // Sets up a player and a plain character, so each query can be tried on a Ren with mini games
    // and on one without them.
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
        hero = MakeCharacter("hero");
        gpPlayerManager->GetOrCreateComp(hero, 0);
        MakeCharacter("grunt");
    }
    // Gives the player's live state by reference: tests can put a game into any state and read
    // what a script stored.
    MiniGameSet& Games() { return GetPlayerDravn(hero)->mMiniGames; }
    RenID hero = kNoRen;
};

// The number of -1 values matters as much as the value itself, since scripts take the results
// apart by position. The swing meter has three results and the mash and rock tests two.
TEST_F(MiniGameModuleTest, QueriesOfARenThatIsNoPlayerGiveMinusOne)
{
    const struct {
        const char* call;
        const char* results;
    } rows[] = {
        {"game.GetButtonMatchTestState(grunt)", "-1"},
        {"game.GetButtonSwingMeterTestState(grunt)", "-1 -1 -1"},
        {"game.GetButtonMashTestState(grunt)", "-1 -1"},
        {"game.GetStickSwipeTestState(grunt)", "-1"},
        {"game.GetStickRockTestState(grunt)", "-1 -1"},
        {"game.GetStickStruggleTest(grunt)", "-1"},
        {"game.StartButtonMatchTest(grunt, 1, 2, true)", "false"},
        {"game.StartStickSwipeTest(grunt)", "false"},   // nothing more is read
        {"game.PopMiniGameInput(grunt)", "false"},
        {"game.GetStickStruggleTest(hero)", "1"},      // the state alone
        {"game.GetButtonMashTestState(hero)", "1 0"},
    };
    // Joins all results of a call into one text. Counting with select keeps nil results that a
    // table's length could miss, and the inner parentheses cut select down to a single value.
    ASSERT_TRUE(Run("function all(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                    "return table.concat(t, ' ') end"));
    for (const auto& row : rows)
        EXPECT_EQ(Eval("all(" + std::string(row.call) + ")"), row.results) << row.call;
}

// The HUD's meter of a full glaive lock: half at the start, a step a point,
// nothing for a mini lock or without a lock.
TEST_F(MiniGameModuleTest, TheGlaiveLockStateIsTheBalanceOfAFullLock)
{
    // The meter is 0.5 + count / (2 * presses), kept between 0 and 1. A count of 2 with 4 presses
    // gives 0.75, -4 gives 0, and 6 would give 1.25 and is held at 1. Zero presses would mean a
    // division by zero and is answered like no lock.
    const struct {
        bool running, mini;
        int32_t count, presses;
        const char* results;
    } rows[] = {
        {false, false, 0, 3, "-1 -1"},   // none running
        {true, false, 0, 4, "0 0.5"},
        {true, false, 2, 4, "0 0.75"},
        {true, false, -4, 4, "0 0"},
        {true, false, 6, 4, "0 1"},     // past the winning balance: full
        {true, true, 1, 4, "-1 -1"},    // a mini lock has no meter
        {true, false, 0, 0, "-1 -1"},   // a lock without a winning balance
    };
    // Each test starts a host of its own, so the helper has to be defined here again.
    ASSERT_TRUE(Run("function all(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
                    "return table.concat(t, ' ') end"));
    EXPECT_EQ(Eval("all(game.GetGlaiveLockState(grunt))"), "-1 -1") << "no player";
    PlayerDravn::GlaiveLockData& lock = GetPlayerDravn(hero)->mGlaiveLock;
    for (const auto& row : rows) {
        // All four fields are written for every row, so no row depends on the one before it.
        lock.mRunning = row.running;
        lock.mIsMiniLock = row.mini;
        lock.mCount = row.count;
        lock.mPresses = row.presses;
        EXPECT_EQ(Eval("all(game.GetGlaiveLockState(hero))"), row.results) << row.count << " of " << row.presses;
    }
}

TEST_F(MiniGameModuleTest, StartingStoresTheArgumentsAndEndingFails)
{
    ASSERT_TRUE(Run("ok = game.StartStickSwipeTest(hero, game.stickTestTypes.kRightStick, 4, 90, 270, true)"));
    EXPECT_EQ(Eval("ok"), "true");
    const MiniGameStickSwipe& swipe = Games().mStickSwipe;
    // Scripts pass degrees and the game keeps radians: 90 becomes pi / 2 and 270 becomes 3 * pi /
    // 2. The current angle begins at the start angle.
    EXPECT_NEAR(swipe.mStartAngle, 1.5707963f, 1e-6f);
    EXPECT_NEAR(swipe.mEndAngle, 4.712389f, 1e-6f);
    EXPECT_EQ(swipe.mCurrentAngle, swipe.mStartAngle);
    EXPECT_EQ(swipe.mStick, 2);
    EXPECT_TRUE(swipe.mFailOnMismatch);
    EXPECT_EQ(Eval("game.GetStickSwipeTestState(hero)"), "0");
    EXPECT_EQ(Eval("game.EndStickSwipeTest(hero) == hero"), "true") << "the call gives back its argument";
    EXPECT_EQ(Eval("game.GetStickSwipeTestState(hero)"), "1");

    // An unstarted test ends failed all the same.
    Games().mButtonMash.mState = MiniGameBase::kSucceeded;
    ASSERT_TRUE(Run("game.EndButtonMashTest(hero)"));
    EXPECT_EQ(Games().mButtonMash.GetState(), 1);

    // The arguments are numbered by their place after the hero, so a stored value names the
    // argument it came from: the time-out is the second and the pip's noise speed the eleventh.
    // The pip's starting place of 50 and -50 comes from none of them.
    ASSERT_TRUE(Run("game.StartStickStruggleTest(hero, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)"));
    const MiniGameStickStruggle& struggle = Games().mStickStruggle;
    EXPECT_EQ(struggle.mTimeOut, 2.0f);
    EXPECT_EQ(struggle.mPipNoiseSpeed, 11.0f);
    EXPECT_EQ(struggle.mPip[0], 50.0f);
    EXPECT_EQ(struggle.mPip[2], -50.0f);
    ASSERT_TRUE(Run("game.StartStickRockTest(hero, 1, game.stickRockStyleTypes.kLeftRight, 5, 0.3, 0.7, 0.25, 1, 0.5, 0.9, true, false)"));
    EXPECT_EQ(Games().mStickRock.mStyle, 0);
    // The second result is the 0.25 passed as the sixth argument after the hero, read back before
    // any time has run.
    EXPECT_EQ(Eval("table.concat({game.GetStickRockTestState(hero)}, ' ')"), "0 0.25");
    EXPECT_EQ(Eval("pcall(game.StartButtonMashTest, hero, 'jump')"), "false") << "the button must be an integer";
}

TEST_F(MiniGameModuleTest, TheSwingMeterFillPeaksInTheMiddleOfItsWindow)
{
    ASSERT_TRUE(Run("game.StartButtonSwingMeterTest(hero, game.buttonTestTypes.kJumpButton, 1, 0.4, 0.6, -1, false, true)"));
    MiniGameButtonSwingMeter& meter = Games().mSwingMeter;
    EXPECT_EQ(meter.mScore, 0.5f);
    EXPECT_EQ(meter.mScoreChangeOnMiss, -0.1f);
    EXPECT_TRUE(meter.mFailOnMiss);
    // Inside the window from 0.4 to 0.6 the fill is 1 - |time - 0.5| / 0.1. At 0.45 that is 1 -
    // 0.05 / 0.1 = 0.5, and the edges and everything outside give 0.
    const struct {
        float marker;
        float fill;
    } rows[] = {{0.3f, 0.0f}, {0.4f, 0.0f}, {0.45f, 0.5f}, {0.5f, 1.0f}, {0.55f, 0.5f}, {0.6f, 0.0f}, {0.61f, 0.0f}};
    for (const auto& row : rows) {
        // The marker is placed directly and no time is run, so each row tests the fill for exactly
        // this position.
        meter.mMarkerTime = row.marker;
        ASSERT_TRUE(Run("state, fill, time = game.GetButtonSwingMeterTestState(hero)"));
        // Compared with a tolerance, because 0.4, 0.45 and 0.6 have no exact binary form and the
        // result also passes through text.
        EXPECT_NEAR(std::stof(Eval("fill")), row.fill, 1e-5f) << row.marker;
        EXPECT_NEAR(std::stof(Eval("time")), row.marker, 1e-6f);
        EXPECT_EQ(Eval("state"), "0");
    }
}

} // namespace
