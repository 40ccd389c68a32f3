// Vazid points and level-up through the game scripts' level formulas: the
// threshold, the spheres paid, the level-up message, and formulas that
// raise or answer no number.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "engine/base/GameMessageMgr.h"
#include "engine/base/MessageComp.h"
#include "game/components/CharacterComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistance.h"
#include "game/player/PlayerManager.h"
#include "game/player/PlayerMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace GameScriptTest;
using namespace Morvek;

namespace {

// Runs the player's level check with its formulas written in Lua, so each check goes from C++ into
// the script host and back. The fixture ties one persistent record to one hero; tests write points
// and levels straight into the record, call CheckLevelUp on the controller or a method of the
// record, and read the record again. What leaves the controller is caught in two file-level
// vectors, one filled by a message handler and one by the UI hook. They outlive a test, so SetUp
// empties them.
std::vector<int> gLevelMessages;
std::vector<std::string> gShown;

// The formulas of the game's scripts: level n is left at 100 n points and
// pays n, 1 and 2 spheres.
const char kFormulas[] = "function game.CalcPointsForLevel(n) return 100 * n end\n"
                         "function game.CalcVurorSphereRewardForLevel(n) return n end\n"
                         "function game.CalcTalentSphereRewardForLevel(n) return 1 end\n"
                         "function game.CalcComboSphereRewardForLevel(n) return 2 end\n";

class LevelUpTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        StartHost();
        // The script indexes the global game table, so it can run only after StartHost has
        // registered the game's functions.
        ASSERT_TRUE(Run(kFormulas));
        gLevelMessages.clear();
        gShown.clear();
        GetProgressionUIHooks().levelUpMessage = [](int f, int t, int c) {
            gShown.push_back(std::to_string(f) + " " + std::to_string(t) + " " + std::to_string(c));
        };
        // MakeCharacter also stores the handle in a Lua global, so it too needs the running host.
        hero = MakeCharacter("hero");
        gpGameMessageMgr->GetOrCreateMessageComp(hero)->RegisterHandler(
            MsgNotifyLevelUp::Type(), [](const GameMessage& message, RenID sender, RenID receiver) {
                // This check runs on each delivery, so a test that gains a level also proves that
                // the hero is both sender and receiver.
                EXPECT_EQ(sender, receiver);
                gLevelMessages.push_back(static_cast<const MsgNotifyLevelUp&>(message).Get().newLevel);
                return true;
            });
        dravn = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(hero));
        ASSERT_NE(dravn, nullptr);
        dravn->Init();
        record.Data().mLevel = 1;
        // The record is bound to the hero before the controller gets its address.
        record.BindRen(hero);
        dravn->InitFromPersistance(&record);
    }
    void TearDown() override
    {
        // The controller comes from a player component and holds the test's own record, so it lets
        // go of the record before DestroyAll.
        dravn->InitFromPersistance(nullptr);
        gpPlayerManager->DestroyAll();
        // The hooks are global; empty ones keep later tests from writing to gShown.
        GetProgressionUIHooks() = ProgressionUIHooks();
        Fixture::TearDown();
    }
    PlayerDravnPersistentData& Data() { return record.Data(); }

    PlayerDravnPersistance record;
    RenID hero = kNoRen;
    PlayerDravn* dravn = nullptr;
};

TEST_F(LevelUpTest, PointsReachingTheThresholdGainOneLevelAFrameWithItsSpheresAndMessage)
{
    struct Case {
        float points;
        // Leaving level 1 takes 100 * 1 points: 99.5 falls short, 100 is just enough, and 450
        // still gains one level, not four.
        int levelAfter;
    } cases[] = {{99.5f, 1}, {100.0f, 2}, {450.0f, 2}};
    for (const Case& c : cases) {
        // An earlier case may have left level 2, where the threshold is already 200.
        Data().mLevel = 1;
        Data().mVurorPoints = c.points;
        for (int kind = 0; kind < kNumSphereKinds; ++kind)
            Data().mSpheres[kind] = Data().mSpheresTotal[kind] = 0;
        gLevelMessages.clear();
        gShown.clear();
        dravn->CheckLevelUp();
        EXPECT_EQ(Data().mLevel, c.levelAfter) << c.points;
        EXPECT_EQ(Data().mVurorPoints, c.points) << "the points stay: the thresholds are totals";
        if (c.levelAfter == 2) {
            EXPECT_EQ(gLevelMessages, std::vector<int>{2});
            EXPECT_EQ(gShown, std::vector<std::string>{"2 1 2"});
            // The reward is computed for the level reached: n = 2 pays 2 spheres, where the level
            // left behind would have paid 1.
            EXPECT_EQ(Data().mSpheres[0], 2);
            EXPECT_EQ(Data().mSpheresTotal[2], 2);
        } else {
            EXPECT_TRUE(gLevelMessages.empty());
        }
    }
    // 450 points pass the thresholds 200, 300 and 400: a level each frame, then no more.
    for (int frame = 0; frame < 4; ++frame)
        dravn->CheckLevelUp();
    EXPECT_EQ(Data().mLevel, 5);
    // The leading 2 was sent by the last case above, since nothing has cleared the list. The
    // fourth frame adds nothing, as 450 is below the 500 needed at level 5.
    EXPECT_EQ(gLevelMessages, (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(LevelUpTest, AtLevelNinetyNineAPassingCheckRefillsAndPaysNothing)
{
    Data().mLevel = 99;
    // Far above the 9900 points that level 99 asks for, so the check does pass its threshold.
    Data().mVurorPoints = 1e6f;
    GameComp* game = gpGameManager->FindGameComp(hero);
    game->health.SetValue(40.0f);
    CharacterComp* character = FindCharacterComp(hero);
    // MakeCharacter sets up health but not energy, so the maximum is given here to make the refill
    // visible.
    character->energy.SetMax(10.0f);
    character->energy.SetValue(1.0f);
    dravn->CheckLevelUp();
    EXPECT_EQ(Data().mLevel, 99);
    EXPECT_EQ(game->health.GetValue(), 100.0f);
    EXPECT_EQ(character->energy.GetValue(), 10.0f);
    EXPECT_TRUE(gLevelMessages.empty());
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(Data().mSpheres[0], 0);
}

TEST_F(LevelUpTest, SpheresStopAt9999WhileTheirTotalsGrowByTheFullReward)
{
    ASSERT_TRUE(Run("function game.CalcVurorSphereRewardForLevel(n) return 500 end"));
    Data().mSpheres[0] = 9800;
    Data().mSpheresTotal[0] = 12000;
    // Calling LevelUp on the record skips the points check. 9800 + 500 would be 10300 and is cut
    // to 9999, while the total goes from 12000 to 12500.
    record.LevelUp();
    EXPECT_EQ(Data().mSpheres[0], 9999);
    EXPECT_EQ(Data().mSpheresTotal[0], 12500);
}

TEST_F(LevelUpTest, WithTheProfilesRanksNothingIsAwardedOrGained)
{
    Data().mUseProfileRanks = 1;
    record.AddVurorPoints(250.0f);
    EXPECT_EQ(Data().mVurorPoints, 0.0f);
    // Written past AddVurorPoints, so 250 points stand against a threshold of 100 and the profile
    // flag alone holds the level back.
    Data().mVurorPoints = 250.0f;
    dravn->CheckLevelUp();
    EXPECT_EQ(Data().mLevel, 1);
    EXPECT_TRUE(gLevelMessages.empty());
    Data().mUseProfileRanks = 0;
    record.AddVurorPoints(2.75f);
    EXPECT_EQ(Data().mVurorPoints, 252.75f);
    // The total counts awarded points only: neither the refused 250 nor the value written directly
    // is in it.
    EXPECT_EQ(Data().mVurorPointsTotal, 2.75f);
    EXPECT_EQ(record.GetLastVurorAward(), 2.75f);
}

TEST_F(LevelUpTest, AFormulaThatRaisesPaysNothingAndLeavesTheStackAsItWas)
{
    ASSERT_TRUE(Run("function game.CalcTalentSphereRewardForLevel(n) error('no talent table') end"));
    lua_pushinteger(L(), 7);   // something of the caller's on the stack
    const int top = lua_gettop(L());
    // The script error is caught and answered with 0. The 7 below must still be on top afterwards,
    // with no error message or function left over it.
    EXPECT_EQ(PlayerDravnPersistance::GetTalentSphereRewardForLevel(2), 0);
    EXPECT_EQ(lua_gettop(L()), top);
    EXPECT_EQ(lua_tointeger(L(), -1), 7);
    lua_pop(L(), 1);
    EXPECT_EQ(PlayerDravnPersistance::GetComboSphereRewardForLevel(2), 2) << "the other formulas still answer";
}

// A threshold the formula cannot give counts as unreachable: no level is
// gained (and no spheres paid every frame), and the failure is reported once.
TEST_F(LevelUpTest, APointsFormulaThatGivesNoNumberLevelsNothingAndIsReportedOnce)
{
    // The formula raises, returns nil, returns text that is no number, returns NaN, or does not
    // exist. NaN has the type number in Lua, so a type check alone would let it through.
    const char* formulas[] = {
        "function game.CalcPointsForLevel(n) error('broken') end",
        "function game.CalcPointsForLevel(n) return nil end",
        "function game.CalcPointsForLevel(n) return 'many' end",
        "function game.CalcPointsForLevel(n) return 0/0 end",
        "game.CalcPointsForLevel = nil",
    };
    for (const char* formula : formulas) {
        SCOPED_TRACE(formula);
        ASSERT_TRUE(Run(formula));
        // The flag lives on the controller and would silence the report for the second and later
        // formulas.
        dravn->mLevelFormulaReported = false;
        Data().mLevel = 1;
        // Few points, but enough to pass a failed threshold if it were read as 0, which would gain
        // a level on each of the 60 frames.
        Data().mVurorPoints = 5.0f;
        testing::internal::CaptureStderr();
        for (int frame = 0; frame < 60; ++frame)
            dravn->CheckLevelUp();
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Data().mLevel, 1);
        EXPECT_TRUE(gLevelMessages.empty());
        const size_t first = reported.find("CalcPointsForLevel");
        EXPECT_NE(first, std::string::npos) << reported;
        // The inner search finds the first report and the outer one starts a character later, so a
        // hit would be a second report.
        EXPECT_EQ(reported.find("no level is gained", reported.find("no level is gained") + 1), std::string::npos)
            << "reported once: " << reported;
    }
    // A string of digits is a number to the scripts.
    ASSERT_TRUE(Run("function game.CalcPointsForLevel(n) return '4' end"));
    // Level 1 and 5 points remain from the loop, and 5 passes the threshold of 4.
    dravn->CheckLevelUp();
    EXPECT_EQ(Data().mLevel, 2);
}

TEST_F(LevelUpTest, TheLevelUpMessageGivesScriptsTheNewLevel)
{
    const MsgNotifyLevelUp message(12);
    lua_newtable(L());
    // The table is named by its absolute index, which stays right while the message pushes values
    // above it.
    message.PushToLua(L(), lua_gettop(L()));
    lua_getfield(L(), -1, "NewLevel");
    EXPECT_EQ(lua_tointeger(L(), -1), 12);
    lua_pop(L(), 2);
    // The caller owns the clone, so a unique_ptr takes it.
    const std::unique_ptr<GameMessage> copy(message.Clone());
    EXPECT_EQ(copy->nameCrc, MsgNotifyLevelUp::Type());
    EXPECT_EQ(static_cast<const MsgNotifyLevelUp&>(*copy).Get().newLevel, 12);
    ASSERT_TRUE(Run("points = player.GetVurorPointsForNextLevel(0)"));
}

} // namespace
