// The player's activity log: the switch, the file each world opens (with a
// name that stays in the base directory), the frame figures, the entries
// and their lines, and when pending entries reach the file.
#include "game/player/PlayerActivityLogger.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnVurorPointCollector.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/LevelName.h"
#include "engine/entity/LocationComp.h"
#include "engine/root/MorvekEngine.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/ai/AIManager.h"
#include "game/components/CheckpointManager.h"
#include "game/components/tests/GameManagersRig.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"

#include "JovTech/Core/LibJOV/JovPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;
namespace fs = std::filesystem;
using Logger = PlayerActivityLogger;

// Each test starts with the switch on, a world name set, the clock at zero and no log. The log,
// the hooks and the manager pointers are globals that outlive a test, so TearDown has to put back
// whatever SetUp or a test body changed.
class ActivityLogTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldTest::WorldFixture::SetUp();
        rig.Start();
        // LogFiles and Read work on the current directory, so the base directory has to be the
        // same one, or the tests would look in a place the log does not write to.
        JovSetBaseDirectoryToCwd();
        Logger::DiscardInstance();
        gpMorvekEngine->activityLog = true;
        MorvekSetCurrentLevelName("trainingroom_kestrines");
        gEngineFrameTime = gEngineRealFrameTime = 1.0f / 60.0f;
        gEngineGameTime = 0.0f;
        player = MakeAt("player", Vec4(1.0f, 0.0f, 2.0f, 1.0f));
    }
    void TearDown() override
    {
        // The log goes first, while the world name and the managers of the rig still exist.
        Logger::DiscardInstance();
        // BindPlayerServices fills this global table. An empty one keeps a later test from
        // reaching the log through hooks it did not bind.
        GetPlayerActivityLogHooks() = PlayerActivityLogHooks();
        gpCheckpointManager = nullptr;
        // A test may point this at a manager on its own stack. A failed ASSERT leaves the test
        // before its own reset, so the pointer is cleared here as well.
        gpNavManager = nullptr;
        MorvekSetCurrentLevelName("");
        MorvekResetEngineTime();
        JovSetBaseDirectory("");
        rig.Stop();
        WorldTest::WorldFixture::TearDown();
    }

public:
    // One think-pass frame of game and real time.
    void Frame(Logger& log, float step = 1.0f / 60.0f)
    {
        // Both frame times get the same step, and game time moves before Update, so the first
        // frame of a test is seen at 1/60 s. A step of 0 is how the paused case below is made.
        gEngineFrameTime = gEngineRealFrameTime = step;
        gEngineGameTime += step;
        log.Update(player);
    }
    // The rfind from position 0 is a prefix test: names that start with "Log" count, while the
    // scratch file element.txt of LineOf does not.
    static std::vector<fs::path> LogFiles()
    {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(fs::current_path()))
            if (entry.path().filename().string().rfind("Log", 0) == 0)
                out.push_back(entry.path());
        return out;
    }
    // Binary mode keeps the \r\n pairs that the expected texts spell out. A file that cannot be
    // opened reads as an empty string, so the comparison in the caller fails and nothing throws.
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

protected:
    // Sends one element through a scratch file and hands back the bytes. The file is closed before
    // it is read, so no text is left behind in a buffer.
    static std::string LineOf(const Logger::LogElement& element)
    {
        JOVOutFile out;
        EXPECT_TRUE(out.Open("element.txt", 1));
        element.Log(out);
        out.Close();
        return Read("element.txt");
    }

    GameTest::GameManagersRig rig;

public:
    // Public, like Frame, because the lambdas in the table of the last test reach it through an
    // ActivityLogTest reference. A derived test class may not use protected members of its base
    // that way.
    RenID player = kNoRen;
};

// The switch decides whether the log exists at all; the point collector's
// hooks reach it once the player's services are bound.
TEST_F(ActivityLogTest, TheSwitchDecidesWhetherTheLogAndItsFileExist)
{
    AIManager ais;
    gpAIManager = &ais;
    const RenID enemy = MakeAt("enemy", Vec4(4.0f, 0.0f, 5.0f, 1.0f));
    ais.GetOrCreateAIComp(enemy);
    // BindPlayerServices writes to these global tables too. Copies are put back at the end; the
    // log's own hooks are not among them because TearDown clears them.
    const GameAnimServices savedAnim = GetGameAnimServices();
    const AnimationCompServices savedAnimationComp = GetAnimationCompServices();
    const PlayerRespawnHooks savedRespawn = GetPlayerRespawnHooks();
    BindPlayerServices();

    // The hooks are bound and called all the same, so the switch has to be tested behind them.
    // Instance must return the pointer without making a log, or the check below could not pass.
    gpMorvekEngine->activityLog = false;
    GetPlayerActivityLogHooks().logKill(player, enemy);
    GetPlayerActivityLogHooks().logAbility(player, "Juggle", enemy);
    PlayerDravn::LogLevelUp(3);
    EXPECT_EQ(Logger::Instance(), nullptr) << "switched off, nothing makes the log";
    EXPECT_TRUE(LogFiles().empty());

    gpMorvekEngine->activityLog = true;
    Logger& log = Logger::GetOrCreate();
    // The file is opened by Update, not by GetOrCreate, so one frame has to run before the entries
    // are added.
    Frame(log);
    ASSERT_TRUE(log.FileOpen());
    GetPlayerActivityLogHooks().logKill(player, enemy);
    GetPlayerActivityLogHooks().logKill(player, player);   // no AI component: no entry
    GetPlayerActivityLogHooks().logAbility(player, "Juggle", enemy);
    PlayerDravn::LogLevelUp(3);
    // Four calls were made and three count: the kill of the player adds nothing.
    ASSERT_EQ(log.PendingCount(), 3u);
    EXPECT_EQ(log.Pending()[0].type, Logger::kKill);
    // The player stands at x = 1 and the enemy at x = 4, so this value tells whose position was
    // stored.
    EXPECT_FLOAT_EQ(log.Pending()[0].position.x, 4.0f) << "the victim's place";
    EXPECT_EQ(log.Pending()[1].text, "Juggle");
    EXPECT_EQ(log.Pending()[2].type, Logger::kLevelUp);
    EXPECT_EQ(log.Pending()[2].text, "3");
    GetGameAnimServices() = savedAnim;
    GetAnimationCompServices() = savedAnimationComp;
    GetPlayerRespawnHooks() = savedRespawn;
    gpAIManager = nullptr;
}

// The world name becomes part of the file's name: whatever it holds, the
// file lands in the base directory and opens; the header keeps the name.
TEST_F(ActivityLogTest, EveryWorldNameGivesAFileInTheBaseDirectory)
{
    const struct {
        std::string world;
        std::string nameEnd;
    } kCases[] = {
        {"trainingroom_kestrines", "trainingroom_kestrines.txt"},
        {"levels/arena", "levels_arena.txt"},
        {"..\\..\\up", "______up.txt"},
        {"a..b.c", "a__b.c.txt"},
        {"tab\tnew\nline", "tab_new_line.txt"},
        {std::string(300, 'x'), std::string(64, 'x') + ".txt"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.world.substr(0, 40));
        // Files of the previous round are removed so that the count of exactly one file below
        // speaks for this world name alone.
        for (const fs::path& file : LogFiles())
            fs::remove(file);
        Logger::DiscardInstance();
        MorvekSetCurrentLevelName(c.world.c_str());
        Logger& log = Logger::GetOrCreate();
        Frame(log);
        ASSERT_TRUE(log.FileOpen());
        const std::string& name = log.FileName();
        EXPECT_EQ(name.rfind("Log", 0), 0u);
        // The size is compared first because the subtraction would wrap around for a name shorter
        // than the expected end. The part between "Log" and the world name is left open.
        EXPECT_TRUE(name.size() >= c.nameEnd.size() && name.compare(name.size() - c.nameEnd.size(), std::string::npos, c.nameEnd) == 0)
            << name;
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << name;
        EXPECT_EQ(name.find(".."), std::string::npos) << name;
        const std::vector<fs::path> files = LogFiles();
        ASSERT_EQ(files.size(), 1u) << "one file, beside the others of the base directory";
        // Discarding the log closes its file, so the whole header can be read. From here on the
        // path found in the directory is used, since the log that gave the name is gone.
        Logger::DiscardInstance();
        // The header carries the world name unchanged, with its tab, newline or all 300
        // characters. It is compared as a prefix, so text after these two lines does not matter.
        EXPECT_EQ(Read(files[0]).rfind("// -- Log file of level " + c.world + "\r\n"
                                       "// the the millisecond values are ( Max, Average, Min, Hitch-Filtered)\r\n", 0),
                  0u);
    }
}

// Without a world name no file opens and entries are lost, also those
// added before the first file.
TEST_F(ActivityLogTest, WithoutAWorldNameEntriesAreDropped)
{
    MorvekSetCurrentLevelName("");
    Logger& log = Logger::GetOrCreate();
    // Added before the first Update, when there has been no chance to open a file. The entry must
    // not wait for a later world.
    log.AddLevelUpToLog(2);
    // 120 frames of 1/60 s are two seconds, long enough for a frame sample to fall due without a
    // file.
    for (int i = 0; i < 120; ++i)
        Frame(log);
    EXPECT_FALSE(log.FileOpen());
    EXPECT_EQ(log.PendingCount(), 0u) << "the second's sample is dropped too";
    EXPECT_TRUE(LogFiles().empty());
}

// A second of steady frames gives one sample; one long frame raises the
// maximum, not the hitch-filtered maximum.
TEST_F(ActivityLogTest, TheFrameSampleFiltersASingleHitch)
{
    // The figures are in milliseconds: 1/60 s is 16.6667 and the long frame of 0.1 s is 100.
    const struct {
        const char* name;
        int hitchFrame;   // -1: none
        float max, hitchFiltered;
    } kCases[] = {
        {"steady", -1, 16.6667f, 16.6667f},
        {"one 100 ms frame", 30, 100.0f, 16.6667f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Logger::DiscardInstance();
        gEngineGameTime = 0.0f;
        Logger& log = Logger::GetOrCreate();
        // Stops at the first frame that leaves an entry, which is the sample. The bound of 100
        // frames ends the loop if none ever comes.
        for (int frame = 0; log.PendingCount() == 0 && frame < 100; ++frame)
            Frame(log, frame == c.hitchFrame ? 0.1f : 1.0f / 60.0f);
        ASSERT_EQ(log.PendingCount(), 1u);
        const Logger::LogElement& sample = log.Pending()[0];
        EXPECT_EQ(sample.type, Logger::kSample);
        // The four figures of a row are maximum, average, minimum and hitch-filtered maximum, in
        // the order the file's header gives.
        EXPECT_NEAR(sample.stats[Logger::kFrame][0], c.max, 0.01f);
        EXPECT_NEAR(sample.stats[Logger::kFrame][2], 16.6667f, 0.01f);
        EXPECT_NEAR(sample.stats[Logger::kFrame][3], c.hitchFiltered, 0.01f);
        // The average is checked for steady frames alone, since the long frame shifts it.
        if (c.hitchFrame < 0) {
            EXPECT_NEAR(sample.stats[Logger::kFrame][1], 16.6667f, 0.01f);
            const std::string line = LineOf(sample);
            EXPECT_EQ(line.rfind("  gpu=[0.00][0.00][0.00][0.00]\r\n  frame=[16.67][16.67][16.67][16.67]\r\n", 0), 0u)
                << line;
            // The sample comes on frame 61, the first one past a full second: 61/60 is 1.0167,
            // printed as 1.02.
            EXPECT_NE(line.find("\r\nt=1.02 playerPos=["), std::string::npos) << line;
        }
    }
}

// The player's death gives one entry; coming back alive gives none.
TEST_F(ActivityLogTest, TheDeathIsLoggedOnceAndTheRespawnNotAtAll)
{
    GameComp* game = gpGameManager->GetOrCreateGameComp(player);
    ASSERT_NE(game, nullptr);
    game->SetMaxHealth(100.0f);
    // Health is set before the first Update, so the log first sees the player alive and the entry
    // can come from the change to dead.
    game->SetHealth(100.0f);
    Logger& log = Logger::GetOrCreate();
    Frame(log);
    EXPECT_EQ(log.PendingCount(), 0u) << "alive from the start: nothing";
    game->SetHealth(0.0f);
    Frame(log);
    // The second frame with no health must not add another entry. The whole test runs four frames,
    // too short for a frame sample, so the count holds deaths alone.
    Frame(log);
    ASSERT_EQ(log.PendingCount(), 1u);
    EXPECT_EQ(log.Pending()[0].type, Logger::kPlayerDeath);
    game->SetHealth(50.0f);
    Frame(log);
    EXPECT_EQ(log.PendingCount(), 1u);
}

// Each entry's line, within its buffer; a type the log does not know writes nothing.
TEST_F(ActivityLogTest, EachEntryHasItsLine)
{
    // Times and coordinates are printed with two decimals, so 12.5 becomes 12.50. The checkpoint
    // line is the one that carries no position.
    const struct {
        int type;
        std::string text;
        std::string line;
    } kCases[] = {
        {Logger::kPlayerDeath, "", "t=12.50 playerDeath=[1.00,-2.00,3.25]\r\n"},
        {Logger::kNewCheckpoint, "-7,42", "t=12.50 newCheckPoint=-7,42\r\n"},
        {Logger::kKill, "", "t=12.50 aiKill=[][1.00,-2.00,3.25]\r\n"},
        {Logger::kAbility, "Juggle", "t=12.50 ability=[Juggle][1.00,-2.00,3.25]\r\n"},
        {Logger::kLevelUp, "4", "t=12.50 levelUp=[4][1.00,-2.00,3.25]\r\n"},
        {9, "x", ""},
    };
    for (const auto& c : kCases) {
        Logger::LogElement element;
        element.type = c.type;
        element.time = 12.5f;
        element.position = Vec4(1.0f, -2.0f, 3.25f, 1.0f);
        element.text = c.text;
        EXPECT_EQ(LineOf(element), c.line) << c.type;
    }
    // The text alone is four times longer than the limit of 512, so the cut has to leave room for
    // the line end.
    Logger::LogElement longName;
    longName.type = Logger::kAbility;
    longName.text = std::string(2000, 'a');
    const std::string line = LineOf(longName);
    EXPECT_LT(line.size(), 512u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << "a long text is cut, the line still ends";
}

// The header lists the navigation nodes the log keeps, with their links;
// a node with a hundred links is written whole.
TEST_F(ActivityLogTest, TheHeaderListsTheNavigationNodesAndTheirLinks)
{
    NavManager nav;
    gpNavManager = &nav;
    auto& nodes = nav.GetNodes();
    // Sized before any link is made: links hold the addresses of nodes, and growing the container
    // later could move them.
    nodes.resize(3);
    nodes[0].position = Vec4(1.0f, 2.0f, 3.0f, 1.0f);
    nodes[0].radius = 0.5f;
    nodes[0].flags = 0;
    nodes[1].position = Vec4(-4.0f, 0.0f, 8.5f, 1.0f);
    nodes[1].radius = 1.25f;
    nodes[1].flags = kLadder;   // outside the left-out flags
    nodes[2].flags = kFly;      // left out, and so are links to it
    // Node 0 has two links, but its second one leads to the left-out node 2, so a single edge line
    // is expected for it.
    nodes[0].links.push_back({1.0f, &nodes[0], &nodes[1], 0});
    nodes[0].links.push_back({1.0f, &nodes[0], &nodes[2], 0});
    for (int i = 0; i < 100; ++i)
        nodes[1].links.push_back({1.0f, &nodes[1], &nodes[0], 0});
    {
        // A log of the test's own, not the shared instance. Its destructor at the end of this
        // block closes the file before it is read.
        Logger log;
        log.Update(player);
        ASSERT_TRUE(log.FileOpen());
    }
    const std::vector<fs::path> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string text = Read(files[0]);
    std::string expected = "\r\n// -- Nav Nodes\r\n"
                           "nav=[0] [1.00,2.00,3.00][0.50]\r\nedge=[0][1]\r\n"
                           "nav=[1] [-4.00,0.00,8.50][1.25]\r\n";
    for (int i = 0; i < 100; ++i)
        expected += "edge=[1][0]\r\n";
    const size_t at = text.find("\r\n// -- Nav Nodes");
    ASSERT_NE(at, std::string::npos) << text;
    // Compared through to the end of the file, so a missing edge, a trace of node 2 or anything
    // written after the list fails.
    EXPECT_EQ(text.substr(at), expected);
    gpNavManager = nullptr;
}

// Pending entries reach the file after 30 s, beyond 128, while paused, on a
// world change (into the old world's file, which is then closed) and when
// the player's controller is destroyed.
TEST_F(ActivityLogTest, PendingEntriesReachTheFile)
{
    // Each act brings about one reason for writing, starting from a log with one pending entry.
    // For the first row the clock is set to 29.9 and the frame adds 0.2, which gives 30.1 s.
    const struct {
        const char* name;
        void (*act)(Logger& log, ActivityLogTest& test);
        size_t pendingAfter;
    } kCases[] = {
        {"30 s of play", [](Logger& log, ActivityLogTest& t) { gEngineGameTime = 29.9f; t.Frame(log, 0.2f); }, 0},
        {"more than 128 pending", [](Logger& log, ActivityLogTest&) {
             // One entry is already pending, so these make 131 in all. The write happens once 129
             // are waiting, and the last two stay.
             for (int i = 0; i < 130; ++i)
                 log.AddLevelUpToLog(i);
         }, 2},
        {"paused", [](Logger& log, ActivityLogTest& t) { t.Frame(log, 0.0f); }, 0},
        {"a new world", [](Logger& log, ActivityLogTest& t) {
             // The log notices the new name on its next Update, so a frame has to follow the
             // change.
             MorvekSetCurrentLevelName("second_room");
             t.Frame(log);
         }, 0},
        {"the player's controller destroyed", [](Logger&, ActivityLogTest& t) {
             // Destroying the controller writes the entries but must leave the log alive, because
             // the test still asks it for its pending count afterwards.
             ASSERT_NE(GetPlayerDravn(gpPlayerManager->CreatePlayerComp(t.player)), nullptr);
             gpPlayerManager->DestroyComp(t.player);
         }, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : LogFiles())
            fs::remove(file);
        Logger::DiscardInstance();
        MorvekSetCurrentLevelName("trainingroom_kestrines");
        gEngineGameTime = 0.0f;
        Logger& log = Logger::GetOrCreate();
        Frame(log);
        // A copy, because the log takes a new file name when the world changes while the entry has
        // to be found in the old file.
        const std::string first = log.FileName();
        log.AddLevelUpToLog(77);
        ASSERT_EQ(log.PendingCount(), 1u);
        c.act(log, *this);
        EXPECT_EQ(log.PendingCount(), c.pendingAfter);
        // In the cases that keep the world, the log still has this file open while it is read, so
        // handing the text to a buffer is not enough.
        EXPECT_NE(Read(first).find("levelUp=[77]"), std::string::npos) << "written and flushed: " << Read(first);
    }
}

} // namespace
