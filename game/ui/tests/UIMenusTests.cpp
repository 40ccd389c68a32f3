// The progress menus over a campaign filed in the test catalog: the save
// slots' table, the storage dialogue, the gems, the costumes, the cheat
// codes and the databank.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UIExtrasQV.h"
#include "game/schemas/UnlockTableSchema.h"
#include "game/ui/UIMenusQV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace GameUITest;

// Takes the engine's place while the fixture is installed, so a level load or a cinematic
// countdown becomes an entry in a list and nothing really starts. Tests compare the whole lists,
// which also proves that no extra call was made.
struct LevelLoadRecorder : Morvek::EngineAccess {
    // A null name is kept as an empty string, because building a std::string from a null pointer
    // is undefined. The int and bool arguments are dropped, so no test can check them.
    void LoadLevel(const char* name, int, bool) override { loads.push_back(name ? name : ""); }
    void SetPendingCountdown(int frames) override { countdowns.push_back(frames); }
    std::vector<std::string> loads;
    std::vector<int> countdowns;
};

// The definition structs hold plain char pointers. The cast lets literals fill them, on the
// condition that nobody writes through the result: modifying a string literal is undefined.
char* Str(const char* text) { return const_cast<char*>(text); }

// Shared ground for the menu tests. It points the game's globals at its own members, registers an
// updater for each contract and files a small campaign. A test then fills the record or the slots,
// loads a screen, writes a request into its contract and reads the answer back after a think.
class ProgressMenus : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        // These three globals hold the addresses of fixture members, so they are valid for this
        // test alone and TearDown has to clear them.
        Morvek::InstallEngineAccess(&engine);
        Morvek::gpPlayerDravnPersistanceManager = &records;
        Morvek::gpProfilePersistanceMgr = &save;
        for (const char* contract : {"LoadContract", "SaveContract", "SaveGameContract", "GemUpgrades", "CostumeContract",
                                     "CheatContract", "DBContract", "PowersUnlockable", "MissionContract",
                                     "TrainingContract", "CampaignContract", "ObjectivesContract"})
            Register(contract);
        ui->SetHooks(&hooks);
        // Comes last because it needs the base fixture's catalog. An ASSERT inside a helper leaves
        // just that helper, so any step added after this call would still run when the campaign
        // failed to load.
        BuildCampaign();
    }
    void TearDown() override
    {
        // The base goes first, while the record, save and engine globals still point at live
        // members. Closing a screen can reach them: the costume screen asks the engine for a level
        // load as it unloads.
        GameUIFixture::TearDown();
        // The campaign state is reached through GameManager and is not part of the fixture, yet it
        // was given a definition that is. It has to let go of that definition before the members
        // are destroyed.
        Morvek::GameManager::GetCampaignState()->LoadCampaign(0);
        Morvek::GameManager::GetCampaignState()->Clear();
        Morvek::gpPlayerDravnPersistanceManager = nullptr;
        Morvek::gpProfilePersistanceMgr = nullptr;
        Morvek::InstallEngineAccess(nullptr);
        // The storage status and the device flag are reached through static functions, so without
        // this reset one test's failed save would show up in the next.
        Morvek::UIUpdaterSaveGameQV::SaveStatus() = {};
        Morvek::UIUpdaterSaveGameQV::DeviceChanged() = false;
    }
    // Pairs a contract name with a new updater. A name that matches no branch registers nothing
    // and raises no error, so a new contract needs both a branch here and an entry in SetUp's
    // list. The costume updater is also kept in a member, because its test queries it directly.
    void Register(const std::string& contract)
    {
        if (contract == "LoadContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterLoadQV);
        else if (contract == "SaveContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterSaveQV);
        else if (contract == "SaveGameContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterSaveGameQV);
        else if (contract == "GemUpgrades")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterGemUpgradesQV);
        else if (contract == "CostumeContract")
            hooks.RegisterUpdater(contract.c_str(), costumes = new Morvek::UIUpdaterCostumeQV);
        else if (contract == "CheatContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterCheatCodeQV);
        else if (contract == "DBContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterDatabankQV);
        else if (contract == "MissionContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterMissionSelectQV);
        else if (contract == "TrainingContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterTrainingSelectQV);
        else if (contract == "CampaignContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterCampaignQV);
        else if (contract == "ObjectivesContract")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterObjectivesQV);
        else if (contract == "PowersUnlockable")
            hooks.RegisterUpdater(contract.c_str(), new Morvek::UIUpdaterPowersUnlockableQV);
    }
    // A campaign of one level and one training room, two colour gems, a
    // power gem and two databank entries, made current.
    void BuildCampaign()
    {
        // The state carries the same name as the level definition below. Slots store the hash of
        // that name, so the two must stay equal for a saved game to find its title and thumbnail.
        levelState = {Morvek::kLevelStateLevel, Str("Nimbara_Act2"), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1, 0};
        // Slots identify their campaign by the hash of this name, and the campaign table prints it
        // as the running campaign's third column.
        machine = {Str("Main"), nullptr, 0, 1, &levelState};
        level = {};
        level.mName = Str("Nimbara_Act2");
        level.mLocalizedTitle = Str("LEVEL_NIMBARA");
        level.mMissionThumbnailName = Str("thumb_nimbara");
        training = {};
        // The room has no localized title and no thumbnail, so the tables fall back to this name
        // and to "blank".
        training.mName = Str("trainingroom_kestrines");
        // Unlike the other definition members, the gems have no initializer in the class. They
        // must be cleared here, or the fields not set below would hold garbage pointers.
        std::memset(gems, 0, sizeof gems);
        gems[0].mName = Str("black");
        // Taken from the colour alone, the red of 1.0 would give ff0000ff. The gem test expects
        // 000000ff.
        gems[0].mColor.mLightEnabledColor.x = 1.0f;   // the name decides
        // An empty name makes the table build one from the gem's position counted from one: "color
        // 2".
        gems[1].mName = Str("");
        gems[1].mColor.mLightEnabledColor.x = 1.0f;
        // Half intensity shows how the colour is turned to hex: 0.5 * 255 is 127.5, cut down to
        // 127, which is 7f. Rounding up would give 80 and fail the gem test.
        gems[1].mColor.mLightEnabledColor.y = 0.5f;
        gems[1].mColorTexture = Str("gem_on.dds");
        databank[0] = {Str("Walker"), Str("walker")};
        // The empty name brings out the numbered fallback, "DatabankItem 2".
        databank[1] = {Str(""), nullptr};
        campaign = {};
        campaign.mLocalizedTitle = Str("CAMPAIGN_MAIN");
        campaign.mCampaignStateMachinesCount = 1;
        campaign.mCampaignStateMachines = &machine;
        campaign.mSingleplayerLevelsCount = 1;
        campaign.mSingleplayerLevels = &level;
        campaign.mTutorialLevelsCount = 1;
        campaign.mTutorialLevels = &training;
        campaign.mGlaiveColorGemsCount = 2;
        campaign.mGlaiveColorGems = gems;
        campaign.mDatabankCount = 2;
        campaign.mDatabank = databank;
        const Morvek::PlenkCampaignDef* pointer = &campaign;
        // The filed block contains nothing but the address of the campaign member, not a copy of
        // it. A test can therefore change the campaign after SetUp and the game sees the change,
        // as the purchase test does with its unlock table.
        std::vector<uint8_t> block(sizeof pointer);
        std::memcpy(block.data(), &pointer, sizeof pointer);
        File(kCampaignName, block, 0, ASSET_TYPE_PLENK_CAMPAIGN);
        ASSERT_TRUE(Morvek::GameManager::GetCampaignState()->LoadCampaign(CampaignKey()));
        ASSERT_NE(Morvek::GameManager::GetCampaignState()->SelectStateMachineForLevel("Main"), nullptr);
    }
    // Hashes the same path the campaign was filed under. This is the asset's key, which differs
    // from the state machine's hash that slots are matched by.
    static uint32_t CampaignKey() { return AssetCatalog::AssetNameCrc(kCampaignName, false); }
    // The first call creates the record for profile 0 and later calls find it again, so a bare
    // call is enough to make sure that it exists.
    Morvek::PlayerDravnPersistance& Record() { return *records.FindOrCreateByProfile(0); }
    // The profile's record committed into a slot as a game in that campaign and level.
    void Commit(int slot, uint32_t campaignKey, const char* levelName, float seconds)
    {
        save.EnsureMasterData();
        // The values go through the profile's live record, so after several commits the record
        // holds those of the last one, while each slot keeps what it was given. Fields not set
        // here, such as the checkpoint, are committed as the record has them.
        Morvek::PlayerDravnPersistance& record = Record();
        record.Data().mCampaignCrc = campaignKey;
        record.Data().mLevelStateCrc = NameCrc(levelName);
        record.Data().mPlayTime = seconds;
        ASSERT_TRUE(save.CommitSinglePlayerProgress(slot));
    }
    // Just writes the value into the contract. The updater acts on it at the next ThinkAll, so
    // attributes a request depends on must be set before that.
    void Set(const char* contract, const char* attribute, int value)
    {
        Morvek::UISetElementInt(Contract(contract), Id(attribute), value);
    }
    // Runs one request to its end. The updater acknowledges by putting requestRefresh back to 0,
    // which is checked here. A request that ends with another value must use Set and ThinkAll
    // instead.
    void Request(const char* contract, int request)
    {
        Set(contract, "requestRefresh", request);
        ui->ThinkAll();
        EXPECT_EQ(Number(contract, "requestRefresh"), 0.0f) << contract;
    }

    static constexpr const char* kCampaignName = "Plenk/main.plenkcampaign.xml";
    LevelLoadRecorder engine;
    Morvek::PlayerDravnPersistanceManager records;
    Morvek::ProfilePersistanceMgr save;
    Morvek::UIHooks hooks;
    // Filled in by Register for asking CostumeChanged. The fixture does not delete it.
    Morvek::UIUpdaterCostumeQV* costumes = nullptr;
    Morvek::CampaignLevelStateDef levelState{};
    Morvek::CampaignStateMachineDef machine{};
    Morvek::SingleplayerLevelDef level{};
    Morvek::TutorialLevelDef training{};
    Morvek::ColorGemDef gems[2];
    Morvek::DatabankUnlockablesDef databank[2]{};
    Morvek::PlenkCampaignDef campaign{};
};

TEST(PlayedTime, HoursMinutesAndSecondsOfTheSlotsSeconds)
{
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, hence 1:02:05. Fractions are dropped, so 59.9 stays
    // at 59. Hours are neither padded nor wrapped into days: 360000 / 3600 gives 100. Negative and
    // non-finite times read as zero.
    const struct {
        float seconds;
        const char* text;
    } rows[] = {{3725.0f, "1:02:05"}, {0.0f, "0:00:00"},   {59.9f, "0:00:59"}, {360000.0f, "100:00:00"},
                {-5.0f, "0:00:00"},   {NAN, "0:00:00"},    {INFINITY, "0:00:00"}};
    for (const auto& row : rows)
        EXPECT_EQ(Morvek::UIPlayedTimeText(row.seconds), row.text) << row.seconds;
}

TEST_F(ProgressMenus, TheSlotTableShowsEachSlotByItsCampaignAndLevel)
{
    // A slot names its campaign as the game saves it: by its first state
    // machine's name, not by the definition's asset.
    const uint32_t main = NameCrc("Main");
    // Slots 0, 3 and 7 are left unused, so the eight rows cover empty, valid and unresolvable
    // slots.
    Commit(1, main, "Nimbara_Act2", 3725.0f);
    Commit(2, main, "trainingroom_kestrines", 61.0f);
    Commit(4, NameCrc("Gone"), "Nimbara_Act2", 500.0f);   // its campaign is not there
    Commit(5, CampaignKey(), "Nimbara_Act2", 20.0f);       // the asset's key names no campaign
    Commit(6, main, "NoSuchLevel", 10.0f);
    Load({"LoadContract"});
    Request("LoadContract", 1);
    const std::string table = Text("LoadContract", "loadTable");
    std::vector<std::string> rows;
    // Cuts the table at each newline. A last row without one would be lost from the vector, which
    // is why the final character is checked separately below.
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(table.substr(at, end - at));
    ASSERT_EQ(rows.size(), 8u) << table;
    EXPECT_EQ(table.back(), '\n');
    // Eight tabs mean nine columns. The screen tells the columns apart by their tabs, so an empty
    // value must still keep its place.
    for (const std::string& row : rows)
        EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 8) << row;
    // The seventh column tells a used slot from an empty one: 0 here, 1 in every committed row
    // below.
    EXPECT_EQ(rows[0], "0\tMENU_INGAME_LEGEND_EMPTY\tMENU_INGAME_LEGEND_EMPTY\t0:00:00\t0:00:00\tblank\t0\t0\t0");
    EXPECT_EQ(rows[1], "1\tLEVEL_NIMBARA\tCAMPAIGN_MAIN\t1:02:05\t1:02:05\tthumb_nimbara\t1\t0\t1");
    // A training room resolves to its own name and still shows the campaign's title. Its last
    // column is 0 where the campaign level has 1.
    EXPECT_EQ(rows[2], "2\ttrainingroom_kestrines\tCAMPAIGN_MAIN\t0:01:01\t0:01:01\tblank\t1\t0\t0");
    // A slot whose campaign or level cannot be found still counts as used, but its saved time is
    // withheld: the 500 seconds committed here appear as 0:00:00.
    EXPECT_EQ(rows[4], "4\tMENU_INGAME_INVALID_SAVE_CONTENT\tblank\t0:00:00\t0:00:00\tblank\t1\t0\t0");
    EXPECT_EQ(rows[5], "5\tMENU_INGAME_INVALID_SAVE_CONTENT\tblank\t0:00:00\t0:00:00\tblank\t1\t0\t0");
    EXPECT_EQ(rows[6], "6\tMENU_INGAME_INVALID_SAVE_CONTENT\tblank\t0:00:00\t0:00:00\tblank\t1\t0\t0");
    EXPECT_EQ(Morvek::UISaveSlotRows(false).find("EMPTY"), std::string::npos) << "empty slots only when asked for";
}

// The save screen's request 2 saves the game into the slot it picked, which
// becomes the current slot; a slot outside the eight, or a save the
// auto-save rules forbid, answers 2 and leaves the slots as they were.
TEST_F(ProgressMenus, TheSaveScreenSavesIntoThePickedSlotOrAnswersThatItCannot)
{
    save.EnsureMasterData();
    // Called for its effect alone: there must be a profile record for the save to write.
    Record();
    Load({"SaveContract"});
    // Slot 3 is the one good case. -1 and 8 lie just outside the range 0 to 7, and slot 5 is in
    // range but refused because no slot counts as chosen.
    const struct {
        int slot;
        bool slotChosen;
        float answer;
    } rows[] = {{3, true, 1.0f}, {-1, true, 2.0f}, {8, true, 2.0f}, {5, false, 2.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slot);
        save.SetSlotChosen(row.slotChosen);
        Set("SaveContract", "saveSlot", row.slot);
        Request("SaveContract", 2);
        EXPECT_EQ(Number("SaveContract", "saveResult"), row.answer);
        if (row.answer == 1.0f) {
            EXPECT_TRUE(save.IsSlotUsed(row.slot));
            EXPECT_EQ(save.GetCurrentSlot(), row.slot);
            // The table was not requested separately in this test, so finding slot 3 filled means
            // that request 2 itself rebuilt the rows.
            EXPECT_EQ(Text("SaveContract", "loadTable").find("3\tMENU_INGAME_LEGEND_EMPTY"), std::string::npos) << "the rows show it";
        } else if (row.slot >= 0 && row.slot < 8) {
            EXPECT_FALSE(save.IsSlotUsed(row.slot));
        }
    }
}

TEST_F(ProgressMenus, TheStorageDialogueAnswersItsReplies)
{
    Load({"SaveGameContract"});
    EXPECT_EQ(Number("SaveGameContract", "platform"), 1.0f);
    // Reply 4 asks about auto-save and the answer is inverted: with a slot chosen, auto-save is
    // allowed and storageSuccess becomes false.
    const struct {
        bool slotChosen;
        bool storageSuccess;
    } autoSave[] = {{false, true}, {true, false}};   // true when auto-save is not allowed
    for (const auto& row : autoSave) {
        save.SetSlotChosen(row.slotChosen);
        Set("SaveGameContract", "userReply", 4);
        ui->ThinkAll();
        EXPECT_EQ(Number("SaveGameContract", "userReply"), 0.0f);
        // The third argument is the opposite of the expected value, so an attribute that was not
        // written cannot pass by accident.
        EXPECT_EQ(Bool("SaveGameContract", "storageSuccess", !row.storageSuccess), row.storageSuccess);
    }

    // Reply 1 asks about the storage device. It answers 2 while nothing has changed, and 1 after
    // the change notice below.
    Set("SaveGameContract", "userReply", 1);
    ui->ThinkAll();
    EXPECT_EQ(Number("SaveGameContract", "storageCode"), 2.0f);
    Morvek::UIUpdaterSaveGameQV::OnStorageDeviceChanged();
    Set("SaveGameContract", "userReply", 1);
    ui->ThinkAll();
    EXPECT_EQ(Number("SaveGameContract", "storageCode"), 1.0f);

    // A save that cannot start (no slot chosen) reports a failed write once the screen asks.
    save.SetSlotChosen(false);
    // The failure takes two thinks to arrive. The first tries the save and moves userReply from 2
    // to 5. The second finds that 5 and reports code 10, with nothing set in between.
    Set("SaveGameContract", "userReply", 2);
    ui->ThinkAll();
    EXPECT_EQ(Number("SaveGameContract", "userReply"), 5.0f);
    ui->ThinkAll();
    EXPECT_EQ(Number("SaveGameContract", "storageCode"), 10.0f);
    EXPECT_FALSE(Bool("SaveGameContract", "storageSuccess", true));
    EXPECT_FALSE(Morvek::UIUpdaterSaveGameQV::DeviceChanged());
    EXPECT_FALSE(Morvek::UIUpdaterSaveGameQV::SaveStatus().done) << "the status is taken once";
}

TEST_F(ProgressMenus, ColourGemsShowTheirColourAndBlackByItsName)
{
    // The record counts gems from zero, so this is the second one, "color 2". Its row shows 0 in
    // the third column where the unowned black gem shows 1.
    Record().SetColorGemOwned(1, true);
    Load({"GemUpgrades"});
    // The type selects which gems the request lists and equips, so it has to be in place before
    // the first request.
    Set("GemUpgrades", "type", 2);
    Request("GemUpgrades", 1);
    const std::string kDefault = "Plenk/Assets/Kivra/maps/Emberbrand/GemColors/GlaiveGem_ColorPIPOn_Red.dds";
    // The default texture replaces a missing one column by column: the second gem keeps its own
    // gem_on.dds in the fifth column but takes the default in the sixth.
    EXPECT_EQ(Text("GemUpgrades", "unlockTable"),
              "black\t\t1\t000000ff\t" + kDefault + "\t" + kDefault + "\t0\n" +
                  "color 2\t\t0\tff7f00ff\tgem_on.dds\t" + kDefault + "\t0\n");
    // The screen counts from one and the record from zero, so selecting 2 below equips gem 1.
    EXPECT_EQ(Number("GemUpgrades", "selectedIndex"), float(Record().GetEquippedColorGem() + 1));

    Set("GemUpgrades", "selectedIndex", 2);
    Request("GemUpgrades", 2);
    EXPECT_EQ(Record().GetEquippedColorGem(), 1);
    Set("GemUpgrades", "selectedIndex", 1);   // not owned: not equipped
    Request("GemUpgrades", 2);
    EXPECT_EQ(Record().GetEquippedColorGem(), 1);
}

TEST_F(ProgressMenus, CheatCodesAnswerTwoForNoCodeOrAnUnknownOne)
{
    Load({"CheatContract"});
    const struct {
        const char* code;
        int type;
    } rows[] = {{"", 1}, {"", 2}, {"NOSUCHCODE", 1}, {"NOSUCHCODE", 2}};
    // Both request types are tried with both codes, since each type must reject a bad code by
    // itself.
    for (const auto& row : rows) {
        Morvek::UISetElementString(Contract("CheatContract"), Id("cheatCode"), row.code);
        Set("CheatContract", "requestType", row.type);
        Request("CheatContract", 2);
        EXPECT_EQ(Number("CheatContract", "codeResult"), 2.0f) << row.code << " " << row.type;
    }
    // Request 1 clears the answer, taking codeResult from the last failure's 2 back to 0.
    Request("CheatContract", 1);
    EXPECT_EQ(Number("CheatContract", "codeResult"), 0.0f);
    Set("CheatContract", "requestRefresh", 3);   // another request is left as it is
    ui->ThinkAll();
    EXPECT_EQ(Number("CheatContract", "requestRefresh"), 3.0f);
}

TEST_F(ProgressMenus, TheWornCostumeChangesNothingAndAnotherReloadsTheLevelOnClose)
{
    // The catalog receives just the address of the catalogue, so the entries are static and stay
    // valid however long the filed block is used.
    static Morvek::CostumeCatalogEntryDef entries[] = {
        {Str("cloak"), Str("COSTUME_CLOAK"), Str("A cloak"), 1, 1},
        {Str("hidden"), Str("COSTUME_HIDDEN"), Str(""), 1, 0},   // locked
        {Str("robe"), Str("COSTUME_ROBE"), Str(""), 1, 1},
    };
    static Morvek::CostumeCatalogDef catalogue{3, entries};
    const Morvek::CostumeCatalogDef* pointer = &catalogue;
    std::vector<uint8_t> block(sizeof pointer);
    std::memcpy(block.data(), &pointer, sizeof pointer);
    File("Plenk/costumes.costumecat.xml", block, 0, ASSET_TYPE_COSTUME_CATALOG);
    // The different case is on purpose for the checks below: "ROBE" must match the entry "robe",
    // and the record must keep its own spelling until another costume is really put on.
    Record().SetCostume("ROBE");
    Commit(0, CampaignKey(), "Nimbara_Act2", 1.0f);

    Load({"CostumeContract"});
    Request("CostumeContract", 1);
    // Locked costumes move to the end, so the rows do not follow the catalogue's order. The
    // selection is a row number counted from one: the robe is row 2 though it is the third entry,
    // and the locked one is row 3.
    EXPECT_EQ(Text("CostumeContract", "unlockTable"),
              "COSTUME_CLOAK\tA cloak\tcloak\t0\t1\t0\n"
              "COSTUME_ROBE\t\trobe\t1\t1\t0\n"
              "COSTUME_HIDDEN\t\thidden\t0\t0\t0\n");
    EXPECT_EQ(Number("CostumeContract", "selection"), 2.0f);

    Request("CostumeContract", 2);   // the worn one, selected
    EXPECT_FALSE(costumes->CostumeChanged());
    Set("CostumeContract", "selection", 3);   // locked: not worn
    Request("CostumeContract", 2);
    EXPECT_STREQ(Record().GetCostume(), "ROBE");
    // The reload is decided when the screen closes, so the engine's list can be judged only after
    // the unload.
    ui->UnloadAll();
    EXPECT_TRUE(engine.loads.empty()) << "nothing changed: the level stays";

    Load({"CostumeContract"});
    Request("CostumeContract", 1);
    Set("CostumeContract", "selection", 1);
    Request("CostumeContract", 2);
    EXPECT_STREQ(Record().GetCostume(), "cloak");
    EXPECT_EQ(Number("CostumeContract", "selection"), 1.0f);
    ui->UnloadAll();
    EXPECT_EQ(engine.loads, std::vector<std::string>{"Nimbara_Act2"});
    EXPECT_TRUE(engine.countdowns.empty()) << "a start from the level's beginning waits for nothing";

    // A slot saved at a checkpoint: the reload starts from it, and cinematics wait 60 frames.
    Record().Data().mCheckpointRenName = NameCrc("checkpoint_gate");
    Commit(0, CampaignKey(), "Nimbara_Act2", 2.0f);
    engine.loads.clear();
    Load({"CostumeContract"});
    Request("CostumeContract", 1);
    // Row 2 is still the robe, because wearing a costume does not reorder the rows. The record now
    // takes the catalogue's spelling, "robe".
    Set("CostumeContract", "selection", 2);
    Request("CostumeContract", 2);
    ASSERT_STREQ(Record().GetCostume(), "robe");
    ui->UnloadAll();
    EXPECT_EQ(engine.loads, std::vector<std::string>{"Nimbara_Act2"});
    EXPECT_EQ(engine.countdowns, std::vector<int>{60});
}

TEST_F(ProgressMenus, PurchasesRaiseTheRankForItsCostUntilTheHighestAndARefundTakesEveryRankBack)
{
    // One power package of two ranks (category bits 1 and 4: listed on the powers screen, relocked by its refund).
    static Morvek::UnlockPackageDef packages[2] = {};
    // Both ranks carry this hash, which makes them one row in the table, with their costs and
    // descriptions as columns of the other two tables.
    const uint32_t group = NameCrc("StormGroup");
    const struct {
        const char* hash;
        int rank;
        int cost;
        const char* description;
    } ranks[] = {{"Storm1", 1, 3, "first"}, {"Storm2", 2, 5, "second"}};
    for (int i = 0; i < 2; ++i) {
        packages[i] = {};
        packages[i].strHashName = NameCrc(ranks[i].hash);
        packages[i].strGroupHashName = group;
        packages[i].nRank = ranks[i].rank;
        packages[i].strLocalizedTitle = Str("STORM");
        packages[i].strLocalizedDesc = Str(ranks[i].description);
        packages[i].strLocalizedExtendedInfo = Str("more");
        packages[i].flagCategory = 5;
        packages[i].nVurorSphereCost = ranks[i].cost;
    }
    static Morvek::UnlockTableDef table{2, packages};
    const Morvek::UnlockTableDef* pointer = &table;
    std::vector<uint8_t> block(sizeof pointer);
    std::memcpy(block.data(), &pointer, sizeof pointer);
    File("Plenk/main.unlocktable.xml", block, 0, ASSET_TYPE_UNLOCKTABLE);
    // Set after the campaign was loaded. It takes effect because the catalogued block points at
    // this very member.
    campaign.mUnlockTableAsset = AssetCatalog::AssetNameCrc("Plenk/main.unlocktable.xml", false);
    Record().SetStatPoints(10, 0);

    Load({"UIContract", "PowersUnlockable"});
    const std::string id = std::to_string(group);
    // No request has been made: loading the screen is enough to fill its tables. The second column
    // is the current rank and the last is the group's hash in decimal, which the screen hands back
    // as groupHandle.
    EXPECT_EQ(Text("PowersUnlockable", "unlockTable"), "STORM\t0\tmore\t1\t" + id + "\n");
    EXPECT_EQ(Text("PowersUnlockable", "costTable"), "3\t5\n");
    EXPECT_EQ(Text("PowersUnlockable", "descriptionTable"), "first\tsecond\n");
    EXPECT_EQ(Number("PowersUnlockable", "rankSpheres"), 10.0f);
    EXPECT_FALSE(Bool("PowersUnlockable", "hasPointsToRespec", true));

    // Ten points less 3 for the first rank leave 7, and less 5 for the second leave 2. The third
    // purchase changes neither number.
    const struct {
        int rank;
        int spheres;
    } purchases[] = {{1, 7}, {2, 2}, {2, 2}};   // the third finds the highest rank: nothing taken
    for (const auto& purchase : purchases) {
        Morvek::UISetElementString(Contract("PowersUnlockable"), Id("groupHandle"), id.c_str());
        Request("PowersUnlockable", 2);
        EXPECT_EQ(Record().GetUnlockPackageCurRank(group), purchase.rank);
        EXPECT_EQ(Record().GetStatPoints(0), purchase.spheres);
    }
    EXPECT_EQ(Text("PowersUnlockable", "unlockTable"), "STORM\t2\tmore\t0\t" + id + "\n");
    EXPECT_TRUE(Bool("PowersUnlockable", "hasPointsToRespec"));

    // Not a number: a refund to the points the screen shows.
    Morvek::UISetElementString(Contract("PowersUnlockable"), Id("groupHandle"), "storm");
    // The refund takes its total from this attribute, so it must be set before the request. The 10
    // equals the 2 points left plus the 3 and 5 spent.
    Set("PowersUnlockable", "rankSpheres", 10);
    Request("PowersUnlockable", 2);
    EXPECT_EQ(Record().GetStatPoints(0), 10);
    // Any value below the first rank counts as not owned, so the check does not insist on 0.
    EXPECT_LT(Record().GetUnlockPackageCurRank(group), 1);
    EXPECT_EQ(Number("PowersUnlockable", "rankSpheres"), 10.0f);
}

TEST_F(ProgressMenus, TheDatabankListsItsEntriesForTheFirstCategoryOnly)
{
    // Opens the first entry. The second column of the list reads the other way round: 0 for this
    // opened entry and 1 for the one still closed.
    Record().Data().mDataBankFlags[0] = 1;
    Load({"DBContract"});
    for (const int selection : {0, 4, -1}) {
        // The marker tells a list that was not written from one written as empty. The request is
        // acknowledged in either case.
        Morvek::UISetElementString(Contract("DBContract"), Id("listItems"), "untouched");
        Set("DBContract", "selection", selection);
        Request("DBContract", 1);
        EXPECT_EQ(Text("DBContract", "listItems"), "untouched") << selection;
    }
    Set("DBContract", "selection", 1);
    Request("DBContract", 1);
    const std::string missing = Morvek::UIUpdaterDatabankQV::kMissingArt;
    EXPECT_EQ(Text("DBContract", "listItems"), "Walker\t0\t\t" + missing + "\nDatabankItem 2\t1\t\t" + missing + "\n");
}

TEST_F(ProgressMenus, MissionTrainingAndCampaignTablesShowWhatTheRecordHasOpened)
{
    Load({"MissionContract", "TrainingContract", "CampaignContract"});
    // A locked mission hides its title but still gives its internal name and thumbnail.
    Request("MissionContract", 1);   // not unlocked, not the record's level
    EXPECT_EQ(Text("MissionContract", "loadTable"),
              "MENU_INGAME_LEGEND_LOCKED\tMENU_INGAME_LEGEND_LOCKED\tNimbara_Act2\tthumb_nimbara\t0\t1\n");
    // Being the record's current level is enough to open the mission, without an unlock. The last
    // two columns turn from 0 and 1 to 1 and 0.
    Record().Data().mLevelStateCrc = NameCrc("Nimbara_Act2");
    Request("MissionContract", 1);
    EXPECT_EQ(Text("MissionContract", "loadTable"), "LEVEL_NIMBARA\t\tNimbara_Act2\tthumb_nimbara\t1\t0\n");

    Request("TrainingContract", 1);
    EXPECT_EQ(Text("TrainingContract", "loadTable"),
              "MENU_INGAME_LEGEND_LOCKED\t\ttrainingroom_kestrines\tblank\t0\t1\t0\n");
    // Depends on the level state set above: the record is still in Nimbara_Act2, so choosing a
    // training room asks for confirmation.
    EXPECT_TRUE(Bool("TrainingContract", "confirmSelection")) << "a campaign level is being played";
    Record().UnlockTrainingLevel("trainingroom_kestrines");
    Request("TrainingContract", 1);
    EXPECT_EQ(Text("TrainingContract", "loadTable"),
              "trainingroom_kestrines\t\ttrainingroom_kestrines\tblank\t0\t0\t0\n");

    Request("CampaignContract", 1);
    EXPECT_EQ(Text("CampaignContract", "loadTable"), "CAMPAIGN_MAIN\t\tMain\tLEVEL_NIMBARA\t0\n");
    // Request 2 ends by leaving 3 in the attribute, not 0, so it cannot go through Request.
    Set("CampaignContract", "requestRefresh", 2);
    ui->ThinkAll();
    EXPECT_EQ(Number("CampaignContract", "requestRefresh"), 3.0f);
}

// The campaign screen lists the running campaign, then each downloaded
// campaign pack's, which the pack's name selects; a pack of another type, or
// one whose campaign is not catalogued, is not listed.
TEST_F(ProgressMenus, TheCampaignTableListsEachCampaignPacksCampaignAfterTheRunningOne)
{
    static Morvek::CampaignStateMachineDef arenaMachine{Str("ArenaMain"), nullptr, 0, 0, nullptr};
    static Morvek::PlenkCampaignDef arena{};
    arena = {};
    arena.mLocalizedTitle = Str("CAMPAIGN_ARENA");
    arena.mLocalizedDesc = Str("CAMPAIGN_ARENA_DESC");
    arena.mCampaignStateMachinesCount = 1;
    arena.mCampaignStateMachines = &arenaMachine;
    const Morvek::PlenkCampaignDef* pointer = &arena;
    std::vector<uint8_t> block(sizeof pointer);
    std::memcpy(block.data(), &pointer, sizeof pointer);
    // Filed under the bare name "arena", which is the pack's name below. The two must match for
    // the pack to lead to its campaign.
    File("arena", block, 0, ASSET_TYPE_PLENK_CAMPAIGN);
    ExternalContent* external = AssetCatalog::State()->external;
    ASSERT_NE(external, nullptr);
    // The pack list belongs to the catalog's state, so its size is noted here and restored at the
    // end.
    const size_t before = external->packs.size();
    // The first element is spelled out as a std::pair because the list's type is deduced from it.
    // The type text goes into the pack's shortName.
    for (const auto& [name, type] : {std::pair{"arena", "campaign"}, {"costumes", "costumecatalog"}, {"lost", "Campaign"}}) {
        ExternalAssetPack pack;
        pack.name = name;
        pack.shortName = type;
        pack.fromFixedList = true;
        external->packs.push_back(pack);
    }
    Load({"CampaignContract"});
    Request("CampaignContract", 1);
    // The running campaign is named by its state machine, Main, but a pack's campaign by the pack,
    // not by ArenaMain. The arena has no levels, so its fourth column is empty.
    EXPECT_EQ(Text("CampaignContract", "loadTable"),
              "CAMPAIGN_MAIN\t\tMain\tLEVEL_NIMBARA\t0\n"
              "CAMPAIGN_ARENA\tCAMPAIGN_ARENA_DESC\tarena\t\t0\n");
    external->packs.resize(before);
}

TEST_F(ProgressMenus, TheObjectivesPageShowsTheLevelAndTheStepsFromTheLatestBack)
{
    // A reference to the live record, so the changes made further down reach the open screen at
    // its next request.
    Morvek::PlayerDravnPersistentData& data = Record().Data();
    std::strcpy(data.mPrimaryObjective, "OBJ_STRIKE");
    std::strcpy(data.mPrimaryObjectiveSteps[0], "STEP_FIND");
    std::strcpy(data.mPrimaryObjectiveSteps[1], "STEP_HIT");
    // Steps count from zero: 1 points at STEP_HIT, and the list runs from there back to step 0.
    data.mPrimaryObjectiveStep = 1;
    Load({"ObjectivesContract"});
    EXPECT_FALSE(Has("ObjectivesContract", "primaryObjectiveText")) << "written on request only";
    Request("ObjectivesContract", 1);
    EXPECT_EQ(Text("ObjectivesContract", "levelName"), "Nimbara_Act2");
    EXPECT_EQ(Text("ObjectivesContract", "primaryObjectiveText"), "OBJ_STRIKE");
    EXPECT_EQ(Text("ObjectivesContract", "objList"), "STEP_HIT\nSTEP_FIND\n");
    // 99 is brought back to the last index, 14. The list then has 15 lines, since the steps left
    // empty between 2 and 13 each still take one.
    data.mPrimaryObjectiveStep = 99;   // past the steps: from the last one
    std::strcpy(data.mPrimaryObjectiveSteps[14], "STEP_LAST");
    Request("ObjectivesContract", 2);
    const std::string all = Text("ObjectivesContract", "objList");
    // Searching backwards from position 0 can match at the very start only, so this asks whether
    // the list begins with STEP_LAST.
    EXPECT_EQ(all.rfind("STEP_LAST\n", 0), 0u) << all;
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 15);
}

} // namespace
