// The loading screen's hints on the real clock, the extras lists' rows, the
// lobby's placeholders and the wrap-up's reward rows and music.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UIExtrasQV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace GameUITest;

// Runs the extras screens' updaters with a real-time step that the tests control and an empty
// profile save.
class ExtrasScreens : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        // The services keep a pointer to realStep, so a test changes the clock's speed by
        // assigning the member.
        Morvek::GetUIServices().realFrameTime = &realStep;
        Morvek::gpProfilePersistanceMgr = &save;
        hooks.RegisterUpdater("LoadingScreen", new Morvek::UIUpdaterLoadingScreenQV);
        hooks.RegisterUpdater("CinematicsContract", new Morvek::UIUpdaterCinematicsQV);
        hooks.RegisterUpdater("TrailersContract", new Morvek::UIUpdaterTrailersQV);
        hooks.RegisterUpdater("NetworkContract", new Morvek::UIUpdaterNetworkQV);
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        // The base tears down first, while the save pointer is still set; the pointer is then
        // cleared because save dies with the fixture.
        GameUIFixture::TearDown();
        Morvek::gpProfilePersistanceMgr = nullptr;
    }
    // Raises the contract's refresh flag and runs one think. The updater has to answer within that
    // frame and put the flag back to 0, so the caller can read the lists straight away.
    void Request(const char* contract)
    {
        Morvek::UISetElementInt(Contract(contract), Id("requestRefresh"), 1);
        ui->ThinkAll();
        EXPECT_EQ(Number(contract, "requestRefresh"), 0.0f) << contract;
    }

    float realStep = 0.5f;
    Morvek::ProfilePersistanceMgr save;
    Morvek::UIHooks hooks;
};

TEST_F(ExtrasScreens, TheLoadingScreenShowsAHintAtOnceThenEveryFifteenSecondsOfRealTime)
{
    // A known seed makes any draw from the world's generator visible: the last check expects to
    // find 5 still there.
    VintraMath::SetRandomSeed(5);
    Load({"LoadingScreen"});   // its first frame
    const std::string first = Text("LoadingScreen", "hintString");
    EXPECT_EQ(first.rfind("HINT_TEXT_", 0), 0u) << first;
    EXPECT_EQ(Text("LoadingScreen", "loadingGraphic").rfind("Plenk/Assets/Kivra/maps/test/costume00", 0), 0u);
    // Blanks the hint and counts the frames until the updater writes a new one, which works even
    // if the same hint is picked twice running. 0 means that none came within 100 frames.
    const auto framesUntilNextHint = [&] {
        Morvek::UISetElementString(Contract("LoadingScreen"), Id("hintString"), "");
        for (int frame = 1; frame <= 100; ++frame) {
            ui->ThinkAll();
            if (!Text("LoadingScreen", "hintString").empty())
                return frame;
        }
        return 0;
    };
    // This call only lines the count up with a hint change, since the timer was already part of
    // the way through its interval.
    EXPECT_GT(framesUntilNextHint(), 0);    // the load's warm-up frames count too
    // Thirty steps of 0.5 s make exactly 15 s, which is not yet enough, so the hint comes on the
    // 31st.
    EXPECT_EQ(framesUntilNextHint(), 31);   // more than 15 s in steps of 0.5 s
    realStep = 0.25f;                       // the game clock plays no part: only the real step counts
    // Sixty steps of 0.25 s reach 15 s and the 61st passes it.
    EXPECT_EQ(framesUntilNextHint(), 61);
    EXPECT_EQ(VintraMath::GetRandomSeed(), 5u) << "the hints leave the world's generator alone";
}

TEST_F(ExtrasScreens, ExtrasListsHaveTheirFixedRowCountsAndTheLobbyItsPlaceholders)
{
    Load({"CinematicsContract", "TrailersContract", "NetworkContract"});
    Request("CinematicsContract");   // no campaign: every row locked
    const std::string cinematics = Text("CinematicsContract", "listItems");
    // Every row ends in a newline, so counting newlines counts rows.
    EXPECT_EQ(std::count(cinematics.begin(), cinematics.end(), '\n'), Morvek::UIUpdaterCinematicsQV::kRows);
    // A 0 marks an unlocked row, so a locked list holds none.
    EXPECT_EQ(cinematics.find('0'), std::string::npos);
    Request("TrailersContract");
    EXPECT_EQ(Text("TrailersContract", "listItems"), "0\n0\n0\n");
    EXPECT_EQ(Text("TrailersContract", "sThumbnails"), "");

    // The updater fills only attributes that exist, so the list is added empty first. No refresh
    // request is needed: one think fills it.
    Morvek::UISetElementString(Contract("NetworkContract"), Id("gameList"), "");
    ui->ThinkAll();
    EXPECT_EQ(Text("NetworkContract", "gameList"), "TEMP: Value1\nTEMP: Value2\nTEMP: Value3");
    EXPECT_FALSE(Has("NetworkContract", "playerNames"));   // only the lists the page has
}

TEST_F(ExtrasScreens, FourCinematicsMakeTwentyNineRowsTheirOwnByTheirUnlockedFlags)
{
    // These definitions are static because the campaign refers to them by pointer throughout the
    // test.
    static Morvek::CampaignLevelStateDef state{Morvek::kLevelStateLevel, const_cast<char*>("Nimbara_Act2"), nullptr,
                                               nullptr, nullptr, nullptr, nullptr, 0, 0, 0};
    static Morvek::CampaignStateMachineDef machine{const_cast<char*>("Main"), nullptr, 0, 1, &state};
    static Morvek::CinematicsUnlockablesDef cinematics[4] = {{const_cast<char*>("Intro"), nullptr},
                                                             {const_cast<char*>("Fall"), nullptr},
                                                             {nullptr, nullptr},
                                                             {const_cast<char*>("End"), nullptr}};
    static Morvek::PlenkCampaignDef campaign{};
    campaign.mCampaignStateMachinesCount = 1;
    campaign.mCampaignStateMachines = &machine;
    campaign.mCinematicCount = 4;
    campaign.mCinematic = cinematics;
    // The asset's bytes are the address of the definition, not the definition itself, so the block
    // is just one pointer long.
    const Morvek::PlenkCampaignDef* pointer = &campaign;
    std::vector<uint8_t> block(sizeof pointer);
    std::memcpy(block.data(), &pointer, sizeof pointer);
    File("Plenk/extras.plenkcampaign.xml", block, 0, ASSET_TYPE_PLENK_CAMPAIGN);
    Morvek::CampaignState* campaigns = Morvek::GameManager::GetCampaignState();
    ASSERT_TRUE(campaigns->LoadCampaign(AssetCatalog::AssetNameCrc("Plenk/extras.plenkcampaign.xml", false)));
    save.CinematicFlags()[1] = 1;   // the second one unlocked
    // The value 2 leaves the row locked while 1 opens it, so the updater must test the unlock bit
    // and not merely for a nonzero flag.
    save.CinematicFlags()[3] = 2;   // seen-flag only: still locked

    Load({"CinematicsContract"});
    // The cinematic without a name still gives an empty line, which keeps the names in step with
    // the other lists' rows.
    EXPECT_EQ(Text("CinematicsContract", "nameList"), "Intro\nFall\n\nEnd\n");
    EXPECT_EQ(Text("CinematicsContract", "sThumbnails"), "\t1\n\t2\n\t3\n\t4\n");
    Request("CinematicsContract");
    // Only index 1 is unlocked, hence the single 0. Rows 4 to 28 have no cinematic behind them and
    // stay locked, filling the list up to 29.
    std::string expected = "1\n0\n1\n1\n";
    for (int row = 4; row < 29; ++row)
        expected += "1\n";
    EXPECT_EQ(Text("CinematicsContract", "listItems"), expected);
    // The campaign state belongs to the game manager, not to this fixture, so it is emptied here
    // to keep later tests from seeing this campaign.
    campaigns->LoadCampaign(0);
    campaigns->Clear();
}

TEST_F(ExtrasScreens, TheWrapUpListsAndClearsThePendingRewardsAndPicksItsMusicByLevel)
{
    // The ending flag separates the two Ulmorra rows, 3 with it and 4 without. A level outside the
    // table and a null name both give 0.
    const struct {
        const char* level;
        bool ending;
        int music;
    } music[] = {{"Virenth_Act1", false, 1}, {"tarnwald_act2", false, 2}, {"Ulmorra", true, 3},
                 {"Ulmorra", false, 4},      {"trainingroom", false, 0}, {nullptr, false, 0}};
    for (const auto& row : music)
        EXPECT_EQ(Morvek::UIWrapupMusic(row.level, row.ending), row.music) << (row.level ? row.level : "(none)");

    Morvek::PlayerDravnPersistanceManager records;
    Morvek::gpPlayerDravnPersistanceManager = &records;
    records.FindOrCreateByProfile(0);
    hooks.RegisterUpdater("WrapupContract", new Morvek::UIUpdaterWrapupQV);
    // These two bits ask for rows 6 and 7. Loading the screen must list them and also clear the
    // flags, or the same rewards would be announced again.
    ui->pendingNotificationFlags = 0x100 | 0x20;
    Load({"WrapupContract"});
    EXPECT_EQ(Text("WrapupContract", "rewardsList"), "6\n7\n");
    EXPECT_EQ(ui->pendingNotificationFlags, 0u) << "told once";
    EXPECT_FALSE(Has("WrapupContract", "musak")) << "no level of the table is being played";
    // Unloads while the records are still alive: they are local to this test and are gone before
    // TearDown runs.
    ui->UnloadAll();
    Morvek::gpPlayerDravnPersistanceManager = nullptr;
}

// Needs no fixture, as the rows depend on the flags alone. Several flags can share a row: 0x80
// gives row 6, and so does a mask without that bit. With all bits set each row still appears once,
// in ascending order.
TEST(WrapupRewards, EachPendingKindGivesItsRowInTableOrder)
{
    const struct Row {
        uint32_t flags;
        const char* rows;
    } rows[] = {{0, ""},          {0x100 | 0x20, "6\n7\n"}, {0x80, "6\n"},     {0x40000, "7\n"},
                {0x1000, "1\n"},  {0x20000 | 0x4, "2\n5\n"}, {0xFFFFFFFF, "1\n2\n3\n4\n5\n6\n7\n"}};
    for (const Row& row : rows)
        EXPECT_EQ(Morvek::UIWrapupRewardRows(row.flags), row.rows) << std::hex << row.flags;
}

} // namespace
