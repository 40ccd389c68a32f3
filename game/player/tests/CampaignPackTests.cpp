// Campaign packs: downloadable packs of the type "campaign" whose
// definitions the campaign state lists, opens, selects and finds by a save
// slot's campaign key, and the file cache the campaign warms.
#include "game/components/CampaignState.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/GameManager.h"
#include "engine/root/LevelLoad.h"
#include "engine/root/MorvekEngineAccess.h"
#include "engine/world/tests/WorldTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// A campaign definition of one state machine: boot, front end and levels.
std::string CampaignXml(const std::string& machine, const std::vector<std::string>& levels)
{
    std::string states = "<E><mType>LevelStateType_UIScreen</mType><mName>boot.xni</mName></E>"
                         "<E><mType>LevelStateType_UIScreen</mType><mName>" + machine + "_front.xni</mName></E>";
    for (const std::string& level : levels)
        states += "<E><mType>LevelStateType_Level</mType><mName>" + level + "</mName></E>";
    return "<?xml version=\"1.0\"?>\n<PlenkCampaign><mLocalizedTitle>TITLE_" + machine +
           "</mLocalizedTitle><mCampaignStateMachines><E><mCampaignName>" + machine +
           "</mCampaignName><mCampaignLevelStates>" + states + "</mCampaignLevelStates></E></mCampaignStateMachines></PlenkCampaign>\n";
}

class CampaignPackTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        RegisterCampaignSchema();
        InstallEngineAccess(&MorvekEngineAccess());
        MorvekClearLevelLists();
        // Two campaign packs, one pack of another type; the lists are read
        // when the catalog starts.
        WriteFile("ExternalPackList.txt", "arena campaign 0x1\ncostumes costumecatalog 0x1\nsiege Campaign 0x1\nbare extras 0x1\n");
        // A pack's campaign is the definition its name names: by its path's
        // stem ("arena") or whole ("siege").
        WritePack("arena", {Asset("Plenk/Campaigns/arena.plenkcampaign.xml", ASSET_TYPE_PLENK_CAMPAIGN,
                                  CampaignXml("ArenaMain", {"arena_pit"}))});
        WritePack("siege", {Asset("siege", ASSET_TYPE_PLENK_CAMPAIGN, CampaignXml("SiegeMain", {"siege_gate"}))});
        WritePack("costumes", {Asset("Plenk/costumes.plenkcampaign.xml", ASSET_TYPE_PLENK_CAMPAIGN, CampaignXml("Dressed", {}))});
        WritePack("bare", {Asset("Plenk/bare.lua", ASSET_TYPE_SCRIPT, "")});
        OpenRoom({{"Plenk/main.plenkcampaign.xml", CampaignXml("Main", {"harbour"})}});
        campaign.SetDefaultCampaign(Key("Plenk/main.plenkcampaign.xml"));
    }
    void TearDown() override
    {
        MorvekClearLevelLists();
        InstallEngineAccess(nullptr);
        WorldFixture::TearDown();
    }
    static bool Persistent(const char* pack)
    {
        for (const std::string& name : MorvekPersistentPacks())
            if (name == pack)
                return true;
        return false;
    }
    CampaignState campaign;
};

TEST_F(CampaignPackTest, OnlyPresentPacksOfTheCampaignTypeAreListedAndCountingOpensThem)
{
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(campaign.ListCampaigns(names), 2);
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "arena", "siege"})) << "appended, the type read in any case";
    EXPECT_EQ(AssetCatalog::FindLoadedPack("arena"), nullptr) << "listing opens nothing";
    EXPECT_EQ(CampaignState::FindCampaignDef(NameCrc("ArenaMain")), nullptr) << "not catalogued before its pack opens";

    EXPECT_EQ(campaign.CountCampaigns(), 2);
    EXPECT_NE(AssetCatalog::FindLoadedPack("arena"), nullptr);
    EXPECT_NE(AssetCatalog::FindLoadedPack("siege"), nullptr);
    EXPECT_EQ(AssetCatalog::FindLoadedPack("costumes"), nullptr) << "another type";
    EXPECT_EQ(campaign.CountCampaigns(), 2) << "counted again, opened once";

    // A definition is found by the name of its first state machine.
    const struct {
        const char* machine;
        const char* item;   // null: none
    } rows[] = {{"ArenaMain", "Plenk/Campaigns/arena.plenkcampaign.xml"}, {"siegemain", "siege"}, {"Main", "Plenk/main.plenkcampaign.xml"}, {"Nowhere", nullptr}};
    for (const auto& row : rows) {
        const AssetCatalogItem* item = CampaignState::FindCampaignDef(NameCrc(row.machine));
        if (!row.item) {
            EXPECT_EQ(item, nullptr) << row.machine;
            continue;
        }
        ASSERT_NE(item, nullptr) << row.machine;
        EXPECT_EQ(item->mNameCrc, Key(row.item)) << row.machine;
    }
}

// Selecting a pack's campaign opens the pack, loads the definition named
// for it and keeps the pack open across world loads until another campaign
// is selected; a pack that is not there, or holds no campaign named for
// it, changes nothing.
TEST_F(CampaignPackTest, SelectingACampaignPackLoadsItsCampaignAndKeepsItsPackForEveryWorld)
{
    const struct {
        const char* select;
        const char* first;      // entry 1's name; null: refused
        const char* machine;    // the campaign's first state machine afterwards
        const char* pack;       // the campaign pack then current ("" none)
    } steps[] = {
        {"arena", "ArenaMain_front.xni", "ArenaMain", "arena"},
        {"SIEGE", "SiegeMain_front.xni", "SiegeMain", "siege"},
        {"nowhere", nullptr, "SiegeMain", "siege"},   // no such pack
        {"bare", nullptr, "SiegeMain", "siege"},      // a pack without a campaign named for it
        {"costumes", "Dressed_front.xni", "Dressed", "costumes"},   // by its name, whatever its type
        {"TheOvertide_base", "Main_front.xni", "Main", ""},
        {"arena", "ArenaMain_front.xni", "ArenaMain", "arena"},
        {nullptr, "Main_front.xni", "Main", ""},
    };
    for (const auto& step : steps) {
        const std::string what = step.select ? step.select : "(none)";
        const char* first = campaign.SelectCampaign(step.select);
        if (step.first) {
            ASSERT_NE(first, nullptr) << what;
            EXPECT_STREQ(first, step.first) << what;
            EXPECT_EQ(campaign.GetCurrentIndex(), 1) << what;
        } else {
            EXPECT_EQ(first, nullptr) << what;
        }
        EXPECT_STREQ(campaign.GetStateMachineName(0), step.machine) << what;
        EXPECT_EQ(campaign.GetCampaignPackName(), step.pack) << what;
        EXPECT_EQ(campaign.HasNoCampaignPack(), *step.pack == '\0') << what;
        for (const char* pack : {"arena", "siege", "costumes", "bare"})
            EXPECT_EQ(Persistent(pack), std::string(pack) == step.pack) << what << ": " << pack;
    }
}

// The file cache is warmed with the campaign's screens and presentations
// once a name, and with the next levels' packs, where the packs exist.
TEST_F(CampaignPackTest, ThePrecacheAsksForTheScreensAndTheNextLevelsWhosePacksExist)
{
    for (const char* pack : {"boot.xni", "menu.xni", "osd_load.xni", "qv_wrapup.xni", "pit", "gate", "keep"})
        WritePack(pack, {Asset(std::string("Plenk/") + pack + ".lua", ASSET_TYPE_SCRIPT, "")});
    CampaignState::StateMachine machine{"Main", {}};
    machine.entries = {{0, "boot.xni"},          {0, "menu.xni"}, {kCampaignEntryLevel, "pit"}, {4, "gate"},
                       {kCampaignEntryLevel, "nopack"}, {0, "BOOT.XNI"}, {0, "unpacked.xni"},
                       {kCampaignEntryLevel, "gate"}, {kCampaignEntryDefaultLights, "keep"}, {kCampaignEntryLevel, "keep"}};
    ASSERT_TRUE(campaign.AddStateMachine(machine));
    const auto path = [](const char* pack) { return std::string("LevelPacks\\") + pack + "_pc.lp"; };
    EXPECT_EQ(campaign.PrecacheCampaignFiles(),
              (std::vector<std::string>{path("boot.xni"), path("menu.xni"), path("osd_load.xni"), path("qv_wrapup.xni")}))
        << "levels and kinds 4 and 5 left out, a name once, a screen without a pack skipped";

    const struct {
        int start, count;
        std::vector<std::string> asked;
    } rows[] = {
        {0, 2, {path("pit"), path("gate")}},   // the pack-less level is not counted
        {3, 1, {path("gate")}},
        {8, 5, {path("keep")}},                // the list ends
        {2, 0, {}},
        {199, 2, {}},
        {250, 2, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(campaign.PrecacheUpcomingLevels(row.start, row.count), row.asked) << row.start << " " << row.count;
}

// A save slot plays when its campaign's definition is catalogued: the
// slot's check opens the campaign packs itself, so a pack's campaign plays.
TEST_F(CampaignPackTest, ASlotPlaysWhenTheCatalogHasItsCampaignThePacksOpenedFirst)
{
    PlayerDravnPersistanceManager records;
    gpPlayerDravnPersistanceManager = &records;
    ProfilePersistanceMgr save;
    save.EnsureMasterData();
    const auto commit = [&](int slot, uint32_t key) {
        records.FindOrCreateByProfile(0)->Data().mCampaignCrc = key;
        ASSERT_TRUE(save.CommitSinglePlayerProgress(slot));
    };
    commit(1, NameCrc("Main"));
    commit(2, NameCrc("SiegeMain"));
    commit(3, NameCrc("GoneMain"));
    ASSERT_EQ(AssetCatalog::FindLoadedPack("siege"), nullptr);
    const bool playable[] = {false, true, true, false, false};
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(save.IsSaveSlotPlayable(slot), playable[slot]) << slot;
    EXPECT_NE(AssetCatalog::FindLoadedPack("siege"), nullptr);
    gpPlayerDravnPersistanceManager = nullptr;
}

} // namespace
