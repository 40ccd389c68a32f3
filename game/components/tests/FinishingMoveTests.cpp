// Finishing moves over definitions read from ".finishingmove.xml" files: the
// stages built from a definition (and the ones refused), the trigger zone,
// pairing and the daze, the start and its placement, the button tests of the
// stages, the points they award and the end of the move.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "game/behaviours/tests/BehaviorGlueFake.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/tests/GameManagersRig.h"
#include "game/player/tests/SkinnedRenRig.h"
#include "game/hooks/QuorvaneGame.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/ai/AIManager.h"
#include "game/camera/CameraViewHelpers.h"
#include "game/camera/GameCamera.h"
#include "game/camera/QVCameraController.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"

#include "engine/root/EngineStartupOptions.h"
#include "engine/root/MorvekEngine.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "physics/MorvekPhysicsCollisionFilter.h"
#include "physics/MorvekPhysicsObjects.h"
#include "simulation/cloth/ClothManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"
#include "physics/tests/CharacterRoom.h"

#include "animation/core/ChoreSet.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/core/ChoreSetGroupParser.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/ChoreSetWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// What the systems around a finishing move were asked.
struct Record {
    // Calls in the order they were made, so a test compares the whole sequence and catches a call
    // that is missing, extra or out of place.
    std::vector<std::string> log;
    // Indexed by test slot, not by button. A slot answers with the value set here until a test
    // changes it, so a 2 (passed) also counts for every later stage that uses the same slot. With
    // 0 the stages see no pass.
    int matchState[3] = {};
    // The one mash game's answer: 2 makes the stage count as succeeded.
    int mashState = 0;
    // Kept apart from the log, so an award never disturbs the comparisons of call order.
    std::vector<std::string> points;
};
// The recorder lambdas capture nothing and reach the running test's record through this pointer.
// Log uses it unchecked, so it must be set whenever a recorder can be called; SetUp and TearDown
// see to that.
Record* gRecord = nullptr;

void Log(const std::string& entry) { gRecord->log.push_back(entry); }

void BindRecorders()
{
    // Only the slots a test reads back are replaced. The others keep what
    // ResetFinishingMoveServices left in them, which is why SetUp resets first and binds second.
    FinishingMoveServices& s = GetFinishingMoveServices();
    s.setPlayerInFinishingMove = [](RenID, bool on) { Log(on ? "in move" : "out of move"); };
    s.pushMiniGameInput = [](RenID) {
        Log("push input");
        return true;
    };
    s.popMiniGameInput = [](RenID) { Log("pop input"); };
    s.startButtonMatch = [](RenID, int slot, int button, float timeOut, bool fail) {
        // The time-out is written in tenths and cut to a whole number: a window from 0.5 to 2.0
        // gives 1.5, logged as "for 15". The word "strict" marks a test that fails on a wrong
        // button.
        Log("match " + std::to_string(slot) + " button " + std::to_string(button) + " for " + std::to_string(int(timeOut * 10)) +
            (fail ? " strict" : ""));
    };
    s.buttonMatchState = [](RenID, int slot) { return gRecord->matchState[slot]; };
    s.startButtonMash = [](RenID, int button, float, float, float gain, float, float, bool, bool) {
        // The gain is logged in hundredths, so a rate of 0.5 reads "gain 50". The other mash
        // settings are dropped here; the test over the real player reads some of them from the
        // mash game itself.
        Log("mash button " + std::to_string(button) + " gain " + std::to_string(int(gain * 100)));
    };
    s.buttonMashState = [](RenID) { return gRecord->mashState; };
    s.runScript = [](const char* name) { Log(std::string("script ") + name); };
    s.setClothPause = [](bool on) { Log(on ? "cloth paused" : "cloth resumed"); };
    s.endCameraScriptControl = [] { Log("camera back"); };
    // Awards go through the general game services rather than the finishing move's own table. An
    // entry is the points, a space and the reason, as in "100 HUD_FINISHINGMOVE_PERFECT".
    GetQuorvaneServices().playerAwardPoints = [](RenID, int points, const char* reason) {
        gRecord->points.push_back(std::to_string(points) + " " + reason);
    };
}

// A stage as a test describes it. Stages refer to each other by name here, and loading turns the
// names into indices, so a name that fits no stage makes the definition unusable.
struct Stage {
    // An empty next name means there is no next stage; it loads as index -1.
    std::string name, next;
    // Looked up by the number of misses so far: with {10, 20, 30} a match after two misses earns
    // entry 2, which is 30.
    std::vector<int> points;
    std::vector<std::pair<int, std::string>> matches;   // button, next stage
    std::vector<std::pair<int, std::string>> mashes;
    // The button window in seconds from the start of the stage. The time given to a button test is
    // close minus open.
    float open = 0.0f, close = 1.0f;
    bool kill = false;
};

// The defaults fit the fixture's characters: at a maximum health of 100 a trigger of 0.25 means
// 25, and a player 2 units straight ahead is inside the band from 1 to 4. A test changes only the
// field it is about.
struct Move {
    std::string start = "Grab";
    float trigger = 0.25f, daze = 7.5f, minDistance = 1.0f, maxDistance = 4.0f, angle = 60.0f, offset = 1.5f;
    bool autoStart = false;
    std::string rig;   // the camera rig's actor, none when empty
    std::vector<Stage> stages;
};

// OpenMoves stores the file under this path and Make builds the asset key from it. Both must go
// through here, or a character would point at a definition that was never opened.
std::string Path(const std::string& name) { return "Plenk/Assets/FinishingMoves/" + name + ".finishingmove.xml"; }

// Turns a Move into the XML the loader reads. Texts are inserted without escaping, so names must
// not contain XML markup characters.
std::string Write(const Move& m)
{
    auto f = [](float v) { return std::to_string(v); };
    // Every move gets the same end script, so the end of any move can be recognised in the log as
    // "script end.lua".
    std::string x = "<FinishingMove><strStartStageName>" + m.start + "</strStartStageName><strEndScriptName>end.lua</strEndScriptName>";
    x += "<fSlaveOffsetDist>" + f(m.offset) + "</fSlaveOffsetDist><fTriggerAtLifePct>" + f(m.trigger) + "</fTriggerAtLifePct>";
    x += "<fDazeTime>" + f(m.daze) + "</fDazeTime><bAutoStart>" + (m.autoStart ? "1" : "0") + "</bAutoStart>";
    // The element is left out altogether when there is no rig. Such a definition loads with a
    // camera chore CRC of 0, which the first test checks.
    if (!m.rig.empty())
        x += "<keyAnimCameraActor>" + m.rig + "</keyAnimCameraActor>";
    x += "<fMinTriggerZoneDistance>" + f(m.minDistance) + "</fMinTriggerZoneDistance><fMaxTriggerZoneDistance>" + f(m.maxDistance) +
         "</fMaxTriggerZoneDistance><fTriggerZoneAngle>" + f(m.angle) + "</fTriggerZoneAngle><tStage>";
    for (const Stage& s : m.stages) {
        x += "<FinishingMoveStageDef><strStageName>" + s.name + "</strStageName><tPointAwardTable>";
        for (int p : s.points)
            x += "<FinishingMovePointDef><nPoints>" + std::to_string(p) + "</nPoints></FinishingMovePointDef>";
        x += "</tPointAwardTable><strDefaultNextStageName>" + s.next + "</strDefaultNextStageName>";
        // The victim's block name is made from the stage name, so Grab gives "GrabVictim". The
        // loaded CRC can then be traced back to one particular stage.
        x += "<strMasterChoreName>Finisher</strMasterChoreName><strMasterBlockName>" + s.name + "Victim</strMasterBlockName>";
        x += "<bKillMaster>" + std::string(s.kill ? "1" : "0") + "</bKillMaster>";
        // A stage without buttons, such as Kill, gets no button section at all rather than an
        // empty one.
        if (!s.matches.empty() || !s.mashes.empty()) {
            x += "<tConditionalButtonMatch><ConditinonalButtonMatchDef><fWindowOpenTime>" + f(s.open) + "</fWindowOpenTime>";
            // Mismatches always fail in the definitions written here, which is why each button
            // match in the recorded logs ends in "strict".
            x += "<fWindowCloseTime>" + f(s.close) + "</fWindowCloseTime><bFailMissmatch>1</bFailMissmatch><tButtonMatchState>";
            for (const auto& [button, next] : s.matches)
                x += "<ButtonMatchStateDef><eButton>" + std::to_string(button) + "</eButton><strNextStageName>" + next +
                     "</strNextStageName></ButtonMatchStateDef>";
            x += "</tButtonMatchState><tButtonMashState>";
            // The gain rate is the same for each mash; the tests expect it back as "gain 50" from
            // the recorder and as 0.5 from the player's mash game.
            for (const auto& [button, next] : s.mashes)
                x += "<ButtonMashStateDef><eButton>" + std::to_string(button) + "</eButton><fGainRate>0.5</fGainRate><strNextStageName>" +
                     next + "</strNextStageName></ButtonMashStateDef>";
            x += "</tButtonMashState></ConditinonalButtonMatchDef></tConditionalButtonMatch>";
        }
        x += "</FinishingMoveStageDef>";
    }
    return x + "</tStage></FinishingMove>";
}

// Grab offers three buttons; Loop repeats itself until the glaive button is
// matched; Kill ends the move with the victim's death.
Move Boss()
{
    Move m;
    // The order fixes the indices the tests compare with: Grab 0, Loop 1, Kill 2. Grab goes to
    // Kill by default while its buttons 3 and 1 go to Loop, so arriving at index 1 proves that a
    // button chose the stage and not the default.
    m.stages = {{"Grab", "Kill", {100}, {{3, "Loop"}, {4, "Kill"}, {1, "Loop"}}, {}, 0.5f, 2.0f},
                {"Loop", "Loop", {10, 20, 30}, {{2, "Loop"}}, {}, 0.0f, 1.0f},
                {"Kill", "", {}, {}, {}, 0.0f, 1.0f, true}};
    return m;
}

// Adds a physics world, a finishing-move manager and the recorders to the move-set fixture. A test
// opens its definitions first, then makes characters or calls Pair or Start, and from there moves
// time on with Frame.
class FinishingMoveTest : public MoveSetTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        // The definition types must be known before OpenMoves has any file read. The hooks object
        // is needed only for this call and goes away at the end of SetUp.
        hooks->RegisterGameDefTypes();
        rig.Start();
        GetGameCompHooks().isPlayer = RenIsLocalPlayer;
        gpFinishingMoveManager = new FinishingMoveManager;
        // Set before the recorders are bound, so none of them can run without a record to write
        // to.
        gRecord = &record;
        ResetFinishingMoveServices();
        BindRecorders();
        // The ground for the characters, centred half a unit below the origin. It needs the world
        // that rig.Start has made.
        CharacterRoom::Box(*rig.world, 0, -0.5f, 0, 20, 0.5f, 20);
    }
    void TearDown() override
    {
        // Goes while the services and the record are still in place, so a call made during the
        // deletion still finds both. The record pointer is cleared only after the recorders have
        // been taken out of the table.
        delete gpFinishingMoveManager;
        gpFinishingMoveManager = nullptr;
        ResetFinishingMoveServices();
        gRecord = nullptr;
        rig.Stop();
        Fixture::TearDown();
    }

    // Writes each move to its own file and opens them all together with a move set "main" that
    // holds the single state Idle. The list is taken by value because it is extended here; a test
    // passes further assets in it, such as the camera rig's clip.
    void OpenMoves(const std::map<std::string, Move>& moves, std::vector<std::pair<std::string, std::string>> files = {})
    {
        // Make gives every character this move set, so it has to be among the files whatever moves
        // the test asks for.
        files.emplace_back(MoveSetWrite::Path("main"), MoveSetWrite::Write({"Idle", {{"Idle"}}}));
        for (const auto& [name, move] : moves)
            files.emplace_back(Path(name), Write(move));
        OpenRoom(files);
    }
    // A character standing at the place, facing +z, with health 100 and its
    // finishing-move component.
    RenID Make(const char* name, const VintraMath::Vec4& at, const std::string& move = "", bool player = false)
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id)->SetPosition(at, false);
        // The definition's key is on the entity before the component is initialised. Without a
        // move name the attribute stays unset, which is how the hero is made: an executor needs no
        // definition of its own.
        if (!move.empty())
            RenAttribSetValue(id, NameCrc("finishing_move_execution_data"), Def::DT_ASSET, Key(Path(move)));
        if (player) {
            // Marks the character as one that carries out finishing moves; together with the
            // player component it makes the hero a partner for the victim.
            RenAttribSetBoolean(id, NameCrc("executes_finisher"), true);
            gpPlayerManager->GetOrCreateComp(id, 0);
        }
        Character(id, "main");
        // All components are created before the first one is initialised. Keep the two groups
        // apart when adding a component, since initialising one may need to find the others on the
        // same entity.
        gpPhysicsManager->GetOrCreatePhysicsComp(id);
        gpAnimationManager->CreateAnimationComp(id, 0);
        gpGameManager->GetOrCreateGameComp(id);
        gpCharacterManager->CreateCharacterComp(id);
        gpFinishingMoveManager->CreateFinishingMoveComp(id);
        gpGameManager->InitCrossComp(id);
        gpCharacterManager->InitCharacterComp(id);
        gpFinishingMoveManager->InitFinishingMoveComp(id);
        // The maximum comes first because the refill goes up to it. With 100 as the maximum, a
        // life fraction and a health value differ only by a factor of 100.
        GetGameQuorvaneComp(id)->SetMaxHealth(100.0f);
        GetGameQuorvaneComp(id)->RefillHealth();
        return id;
    }
    // There is no null check: the entity must have come from Make, which gives it the component.
    static FinishingMoveComp& Comp(RenID ren) { return *gpFinishingMoveManager->GetFinishingMoveComp(ren); }
    // Layer 0 is the layer on which the tests read and raise the move set's signals.
    MoveSetStateMachine& Main(RenID ren) { return manager.GetMoveSetStateMachine(ren)->Layer(0); }
    // Plays the part of the move set. Nothing here runs its states, so a test has to raise the
    // answers itself, such as the one that says it is ready.
    void SetOut(RenID ren, int signal) { WriteSignal(Main(ren).outSignals, signal, true); }
    // Tells whether the finishing move has asked something of the character's move set.
    bool In(RenID ren, int signal) { return TestSignal(Main(ren).inSignals, signal); }
    void Frame(float dt)
    {
        // The frame time is a global that the component reads, so it has to be set before the
        // manager runs. A step of 0 lets the states move on without using up any daze or stage
        // time.
        gEngineFrameTime = dt;
        gpFinishingMoveManager->ThinkAll();
        gpFinishingMoveManager->MoveAll();
    }
    // The boss at the origin at its trigger health and the hero in front of it, paired.
    void Pair(const std::string& move = "boss")
    {
        // The victim faces +z and the hero stands at z 2, so it is straight ahead and inside the
        // distances 1 to 4 of the default move.
        boss = Make("boss", VintraMath::Vec4(0, 0.05f, 0, 1), move);
        hero = Make("hero", VintraMath::Vec4(0, 0.05f, 2, 1), "", true);
        // Exactly 0.25 of the maximum of 100. Set after both characters exist, so the single frame
        // below finds everything it needs and pairs them.
        GetGameQuorvaneComp(boss)->SetHealth(25.0f);
        Frame(0.1f);
    }
    // Paired, started by the glaive button and both move sets ready.
    void Start(const std::string& move = "boss")
    {
        Pair(move);
        PressAndSync();
        // Drops the calls made by the start itself, so a test's log begins with the first stage.
        // The stage clock still stands at 0 here because the last frame had no length.
        record.log.clear();
    }
    // The paired executor presses the glaive button and both move sets are ready.
    void PressAndSync()
    {
        events.GetEventComp(hero)->SetEvent(kIn_EmberbrandAtkPressed, true, EventComp::kHeld);
        // This frame takes the press and puts both into their executing states. The move itself
        // does not run yet; it waits until both move sets report that they are ready.
        Frame(0.1f);
        SetOut(boss, kOut_FinishingMoveReady);
        SetOut(hero, kOut_FinishingMoveReady);
        // Both are ready now, so this frame starts the move. Its zero length keeps the stage time
        // at 0, and tests can count the window times from here.
        Frame(0.0f);
    }

    GameTest::GameManagersRig rig;
    // The test framework builds a new fixture object for each test, so the record starts out empty
    // every time.
    Record record;
    // Set by Pair and therefore 0 in tests that make their characters themselves.
    RenID boss = 0, hero = 0;
};

TEST_F(FinishingMoveTest, DefinitionsWithAStageThatIsNotThereAreRefused)
{
    // Each variant changes one thing in a good move, so a refusal can only come from that change:
    // the start stage, a default next stage, a match target and a mash target in turn.
    Move dangling = Boss();
    dangling.start = "Nowhere";
    Move badNext = Boss();
    badNext.stages[0].next = "Ghost";
    Move badMatch = Boss();
    badMatch.stages[0].matches[1].second = "Ghost";
    Move badMash = Boss();
    // Loop's match is replaced by a mash, so the only bad name left is the mash's target.
    badMash.stages[1].matches.clear();
    badMash.stages[1].mashes = {{6, "Ghost"}};
    Move five = Boss();
    // More buttons than there are test slots is no reason to refuse a move; the surplus is dealt
    // with when the stage runs.
    five.stages[0].matches = {{1, "Kill"}, {2, "Kill"}, {3, "Loop"}, {4, "Kill"}, {5, "Kill"}};
    Move noPoints = Boss();
    // An empty point table is accepted as well.
    noPoints.stages[0].points.clear();
    OpenMoves({{"boss", Boss()}, {"dangling", dangling}, {"badNext", badNext}, {"badMatch", badMatch}, {"badMash", badMash},
               {"five", five}, {"noPoints", noPoints}});
    struct Case {
        const char* move;
        bool finishable;
    } const cases[] = {{"boss", true},      {"dangling", false}, {"badNext", false}, {"badMatch", false},
                       {"badMash", false},  {"five", true},      {"noPoints", true}};
    for (const Case& c : cases) {
        const RenID id = Make(c.move, VintraMath::Vec4(0, 0.05f, 0, 1), c.move);
        EXPECT_EQ(Comp(id).hasFinisherData, c.finishable) << c.move;
        // A refused definition leaves no data behind: the flag and the pointer always agree.
        EXPECT_EQ(Comp(id).finisher != nullptr, c.finishable) << c.move;
    }
    const FinishingMoveComp& boss = Comp(Make("another", VintraMath::Vec4(0, 0, 0, 1), "boss"));
    const FinisherData& data = *boss.finisher;
    // From here on the names have become indices into the stage list. Grab's default next "Kill"
    // is 2, Loop's is itself at 1, and Kill's empty name is -1.
    EXPECT_EQ(data.startStage, 0);
    ASSERT_EQ(data.stages.size(), 3u);
    EXPECT_EQ(data.stages[0].defaultNext, 2);
    EXPECT_EQ(data.stages[1].defaultNext, 1);
    EXPECT_EQ(data.stages[2].defaultNext, -1);
    ASSERT_EQ(data.stages[0].buttons.matches.size(), 3u);
    EXPECT_EQ(data.stages[0].buttons.matches[1].next, 2);
    EXPECT_EQ(data.stages[0].crcs[kMasterBlock], NameCrc("GrabVictim"));
    EXPECT_EQ(data.stages[0].crcs[kCameraChore], 0u);   // no camera rig
    EXPECT_TRUE(data.stages[2].killMaster);
    EXPECT_EQ(data.stages[1].points, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(boss.triggerLifeFraction, 0.25f);
    // The definition's angle counts to each side of the forward axis and is stored in radians: 60
    // degrees becomes about 1.047.
    EXPECT_FLOAT_EQ(boss.halfAngle, 60.0f * 0.017453292f);
    // The distance limit is kept squared, 4 times 4, so the zone test can compare without a square
    // root.
    EXPECT_EQ(boss.maxDistanceSq, 16.0f);
}

TEST_F(FinishingMoveTest, TheTriggerZoneIsABandInFrontOfTheVictim)
{
    Move wide = Boss();
    wide.angle = -100.0f;   // acts as 100
    // With no minimum distance, only the angle decides between the wide and the narrow move in the
    // cases below.
    wide.minDistance = 0.0f;
    Move narrow = wide;
    narrow.angle = 60.0f;
    OpenMoves({{"boss", Boss()}, {"wide", wide}, {"narrow", narrow}});
    // The three victims stand at x 0, 10 and -10, all facing +z. Read each player position
    // relative to its own victim: (10, 2, 0) is 2 units straight above "open".
    const FinishingMoveComp& boss = Comp(Make("boss", VintraMath::Vec4(0, 0, 0, 1), "boss"));
    const FinishingMoveComp& open = Comp(Make("open", VintraMath::Vec4(10, 0, 0, 1), "wide"));
    const FinishingMoveComp& tight = Comp(Make("tight", VintraMath::Vec4(-10, 0, 0, 1), "narrow"));
    // Limits count as inside: distances 1 and 4 pass, 0.99 and 4.01 do not. Height has its own
    // limit of 3 up or down: (0, 3.01, 2) is only about 3.6 away, yet outside. The angle is seen
    // at (2.5, 0, 1), which is 2.7 away but 68 degrees off the axis, and at (1.5, 0, 2), which is
    // 37 degrees off and passes.
    struct Case {
        const FinishingMoveComp* victim;
        VintraMath::Vec4 player;
        bool inside;
    } const cases[] = {
        // Straight above counts as a quarter turn off the forward axis: inside 100 degrees, not 60.
        {&boss, {0, 3.0f, 2, 1}, true},   {&boss, {0, -3.0f, 2, 1}, true}, {&boss, {0, 3.01f, 2, 1}, false},
        {&boss, {0, 0, 1, 1}, true},      {&boss, {0, 0, 4, 1}, true},     {&boss, {0, 0, 4.01f, 1}, false},
        {&boss, {0, 0, 0.99f, 1}, false}, {&boss, {1.5f, 0, 2, 1}, true},  {&boss, {2.5f, 0, 1, 1}, false},
        {&boss, {0, 0, -2, 1}, false},    {&open, {10, 2, 0, 1}, true},    {&open, {10, 0, -2, 1}, false},
        {&open, {12, 0, 0, 1}, true},     {&tight, {-10, 2, 0, 1}, false}, {&tight, {-10, 0, 2, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.victim->TestTriggerZone(c.player), c.inside) << c.player.x << " " << c.player.y << " " << c.player.z;
}

TEST_F(FinishingMoveTest, AVictimAtItsTriggerHealthIsPairedDazedAndReleasedWhenTheDazeRunsOut)
{
    OpenMoves({{"boss", Boss()}});
    boss = Make("boss", VintraMath::Vec4(0, 0.05f, 0, 1), "boss");
    hero = Make("hero", VintraMath::Vec4(0, 0.05f, 2, 1), "", true);
    GameQuorvaneComp& game = *GetGameQuorvaneComp(boss);
    // A hundredth above the trigger, with the hero already in place: health alone keeps the pair
    // from forming.
    game.SetHealth(25.01f);
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kIdle);
    game.SetHealth(25.0f);   // exactly the trigger fraction
    Frame(0.1f);
    ASSERT_EQ(Comp(boss).state, FinishingMoveComp::kDazed);
    EXPECT_EQ(Comp(hero).state, FinishingMoveComp::kExecutorWaiting);
    EXPECT_EQ(Comp(boss).partner, hero);
    EXPECT_EQ(Comp(hero).partner, boss);
    // The first daze lasts 5 seconds, not the definition's 7.5, and the frame that made the pair
    // has not taken anything off it.
    EXPECT_EQ(Comp(boss).dazeTimer, 5.0f);
    // The daze signal goes to the move set in the frame after the pairing. The same frame takes
    // its second off the timer, from 5 to 4.
    Frame(1.0f);
    EXPECT_TRUE(In(boss, kIn_FinishingMoveDaze));
    EXPECT_FLOAT_EQ(Comp(boss).dazeTimer, 4.0f);

    // Every hit while dazed sets the definition's daze time again.
    GameDamage hit;
    hit.amount = 5.0f;
    game.TakeDamage(hit, false);
    // The timer is set to 7.5 and not added to, so what was left of the first daze does not
    // matter.
    EXPECT_EQ(Comp(boss).dazeTimer, 7.5f);
    EXPECT_EQ(game.GetHealth(), 20.0f);
    // Just longer than the 7.5 seconds left, so the daze runs out within this one frame.
    Frame(7.6f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kIdle);
    EXPECT_EQ(Comp(hero).state, FinishingMoveComp::kIdle);
    EXPECT_EQ(Comp(boss).partner, 0u);
    // 0.25 of 100 is 25, and the extra 1 lifts the victim above its trigger. Without it the next
    // frame would pair the two again at once, since the hero has not moved.
    EXPECT_EQ(game.GetHealth(), 26.0f);   // the trigger fraction plus 1

    // At zero health a victim is not finishable.
    game.SetHealth(0.0f);
    // Zero is below the trigger and the hero still stands in the zone, so the check for a living
    // victim is all that prevents a pairing.
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kIdle);
}

TEST_F(FinishingMoveTest, APlayerWhoWalksOutOfTheZoneReleasesThePair)
{
    OpenMoves({{"boss", Boss()}});
    Pair();
    ASSERT_EQ(Comp(boss).state, FinishingMoveComp::kDazed);
    // One more frame is needed before the signal is up; without it the last check of this test
    // would pass even if nothing had cleared the signal.
    Frame(0.1f);
    ASSERT_TRUE(In(boss, kIn_FinishingMoveDaze));
    // Six units away, past the maximum of 4, but still straight ahead, so it is the distance that
    // breaks the pair.
    RenGetMatrix(hero)->SetPosition(VintraMath::Vec4(0, 0.05f, 6, 1), false);
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kIdle);
    EXPECT_EQ(Comp(hero).state, FinishingMoveComp::kIdle);
    EXPECT_FALSE(In(boss, kIn_FinishingMoveDaze)) << "the daze ends with the pairing";
}

TEST_F(FinishingMoveTest, TheGlaiveButtonStartsTheMoveOnceBothMoveSetsAreReady)
{
    OpenMoves({{"boss", Boss()}});
    Pair();
    events.GetEventComp(hero)->SetEvent(kIn_EmberbrandAtkPressed, true, EventComp::kHeld);
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kVictimExecuting);
    EXPECT_EQ(Comp(hero).state, FinishingMoveComp::kExecutorExecuting);
    // The press is used up by the finishing move and does not reach the hero's move set as an
    // ordinary attack.
    EXPECT_FALSE(In(hero, kIn_EmberbrandAtkPressed));
    // The request to get ready is raised in the frame after the press, like the daze signal after
    // the pairing.
    Frame(0.1f);
    EXPECT_TRUE(In(boss, kIn_ReadyFinishingMove));
    EXPECT_FALSE(Comp(boss).running);   // waiting for both move sets
    SetOut(boss, kOut_FinishingMoveReady);
    SetOut(hero, kOut_FinishingMoveReady);
    Frame(0.0f);
    ASSERT_TRUE(Comp(boss).running);
    EXPECT_TRUE(Comp(hero).running);
    EXPECT_TRUE(In(hero, kIn_ExecuteFinishingMove));
    EXPECT_EQ(Comp(boss).currentStage, 0);
    // Both health meters are locked against loss while the move runs, so neither of the two can be
    // hurt until it ends.
    EXPECT_NE(GetGameQuorvaneComp(boss)->health.flags & kMeterLockDecrease, 0u);
    EXPECT_NE(GetGameQuorvaneComp(hero)->health.flags & kMeterLockDecrease, 0u);
    // These calls come at the real start and not at the press: everything is still untouched while
    // the two move sets get ready.
    EXPECT_EQ(record.log, (std::vector<std::string>{"cloth paused", "in move", "push input"}));
    // The executor stands the offset in front of the victim, facing it.
    const VintraMath::Mat44& m = RenGetMatrix(hero)->matrix;
    // Row 3 holds the position, row 2 the forward axis and row 0 the right axis. The hero is moved
    // from z 2 to the offset 1.5 and turned half about, so forward is -z and right is -x.
    EXPECT_FLOAT_EQ(m.m[3][2], 1.5f);
    EXPECT_FLOAT_EQ(m.m[2][2], -1.0f);
    EXPECT_FLOAT_EQ(m.m[0][0], -1.0f);
}

TEST_F(FinishingMoveTest, AnAutoStartingMoveNeedsNoButton)
{
    Move automatic = Boss();
    automatic.autoStart = true;
    OpenMoves({{"auto", automatic}});
    Pair("auto");
    // Pair has used its frame to form the pair; this one goes on to the execution although no
    // press was sent.
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).state, FinishingMoveComp::kVictimExecuting);
}

TEST_F(FinishingMoveTest, ThreeButtonsUseTheThreeTestSlotsAndThePassedOneChoosesTheNextStage)
{
    OpenMoves({{"boss", Boss()}});
    Start();
    FinishingMoveComp& victim = Comp(boss);
    // The stage time is 0.4 here and 0.6 after the next frame, one on each side of the opening at
    // 0.5.
    Frame(0.4f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kNoPrompt);   // the window opens at 0.5
    EXPECT_TRUE(record.log.empty());
    Frame(0.2f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSeveralButtons);
    // Slots are filled in the order of the definition, so slot 0 has button 3. The time is the
    // whole window, 2.0 minus 0.5, although the frame reached 0.6 before the tests were started.
    EXPECT_EQ(record.log, (std::vector<std::string>{"match 0 button 3 for 15 strict", "match 1 button 4 for 15 strict",
                                                    "match 2 button 1 for 15 strict"}));
    Frame(0.1f);
    EXPECT_EQ(record.log.size(), 3u);   // started once
    // Slot 2 holds button 1. Passing the last slot shows that the result is read from all three.
    record.matchState[2] = 2;
    Frame(0.1f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSucceeded);
    EXPECT_EQ(victim.matchedIndex, 2);
    // No miss so far, so entry 0 of Grab's table is awarded, and a pass at the first attempt gives
    // the PERFECT reason.
    EXPECT_EQ(record.points, (std::vector<std::string>{"100 HUD_FINISHINGMOVE_PERFECT"}));
    // A passed test only chooses the next stage. The change waits for this event and is carried
    // out in the frame after it.
    victim.OnAdvanceEvent();
    Frame(0.1f);
    EXPECT_EQ(victim.currentStage, 1);   // button 1 leads to Loop
    // The flag stays up until ClearStageChanged. Tests that play on in the new stage clear it
    // before they go on.
    EXPECT_TRUE(victim.stageChanged);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kNoPrompt);
}

TEST_F(FinishingMoveTest, PointsFollowTheMissesAndAreAwardedOncePerExecution)
{
    OpenMoves({{"boss", Boss()}});
    Start();
    FinishingMoveComp& victim = Comp(boss);
    // Set ahead of time: the first frame below opens the window and starts the match, the second
    // reads the pass.
    record.matchState[0] = 2;   // Grab's first button: on to Loop
    Frame(0.6f);
    Frame(0.1f);
    victim.OnAdvanceEvent();
    Frame(0.1f);
    ASSERT_EQ(victim.currentStage, 1);
    // Loop's only button uses slot 0 too, so the old answer has to go or Loop would be passed at
    // once.
    record.matchState[0] = 0;
    record.points.clear();
    // Loop is left twice by default, then matched: its third entry.
    for (int pass = 0; pass < 2; ++pass) {
        // Loop's window opens at 0, so the frame after the clearing already shows its prompt.
        victim.ClearStageChanged();
        Frame(0.1f);
        EXPECT_EQ(Comp(hero).prompt, 4) << pass;   // the glaive button's glyph
        // Leaving the stage with its button unmatched takes the default next, Loop again, and
        // counts as one miss.
        victim.OnAdvanceEvent();
        Frame(0.1f);
        EXPECT_EQ(victim.currentStage, 1);
    }
    EXPECT_EQ(victim.finisher->stages[1].missCount, 2);
    victim.ClearStageChanged();
    Frame(0.1f);
    record.matchState[0] = 2;
    Frame(0.1f);
    // Two misses select entry 2 of {10, 20, 30}. With misses behind it, the award carries the
    // SUCCESS reason instead of PERFECT.
    EXPECT_EQ(record.points, (std::vector<std::string>{"30 HUD_FINISHINGMOVE_SUCCESS"}));
    // Matched again on the next pass: nothing more.
    victim.OnAdvanceEvent();
    Frame(0.1f);
    victim.ClearStageChanged();
    // Two frames again: the first starts the match of the new pass, the second reads it. The
    // prompt shows the success, so the missing award is not due to an unread match.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSucceeded);
    EXPECT_EQ(record.points.size(), 1u);
}

TEST_F(FinishingMoveTest, OnlyThreeOfFiveButtonsAreStarted)
{
    Move five = Boss();
    five.stages[0].matches = {{1, "Kill"}, {2, "Kill"}, {3, "Loop"}, {4, "Kill"}, {2, "Loop"}};
    OpenMoves({{"five", five}});
    Start("five");
    Frame(0.6f);
    // The first three in definition order get the slots. The rest are dropped, button 2's second
    // entry included.
    EXPECT_EQ(record.log, (std::vector<std::string>{"match 0 button 1 for 15 strict", "match 1 button 2 for 15 strict",
                                                    "match 2 button 3 for 15 strict"}));
}

TEST_F(FinishingMoveTest, AMashStageStartsTheMashWithItsGain)
{
    Move mash = Boss();
    mash.stages[0].matches.clear();
    // There is only one mash game, so of two entries just the first is started.
    mash.stages[0].mashes = {{3, "Kill"}, {4, "Loop"}};
    OpenMoves({{"mash", mash}});
    Start("mash");
    Frame(0.6f);
    EXPECT_EQ(Comp(hero).prompt, 5);   // the push button's glyph
    EXPECT_EQ(record.log, (std::vector<std::string>{"mash button 3 gain 50"}));
    // A 2 marks a mash as the kind of test the executor is playing.
    EXPECT_EQ(Comp(hero).miniGameKind, 2);
    record.mashState = 2;
    Frame(0.1f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSucceeded);
    Comp(boss).OnAdvanceEvent();
    Frame(0.1f);
    EXPECT_EQ(Comp(boss).currentStage, 2);
}

TEST_F(FinishingMoveTest, TheLastStageKillsTheVictimAndTheEndReleasesBoth)
{
    OpenMoves({{"boss", Boss()}});
    Start();
    FinishingMoveComp& victim = Comp(boss);
    // Slot 1 holds Grab's second entry, button 4, which leads to Kill.
    record.matchState[1] = 2;   // the lightning button: on to Kill
    Frame(0.6f);
    Frame(0.1f);
    victim.OnAdvanceEvent();
    Frame(0.1f);
    ASSERT_EQ(victim.currentStage, 2);
    EXPECT_TRUE(victim.lastStage);
    victim.OnAdvanceEvent();   // the last stage has nowhere to go
    Frame(0.1f);
    EXPECT_EQ(victim.currentStage, 2);
    // Only the calls of the ending are wanted below.
    record.log.clear();
    victim.EndFinishingMove();
    // Kill has the flag that kills the victim. The health lock of the running move does not stand
    // in the way of this, and it is off both characters afterwards.
    EXPECT_EQ(GetGameQuorvaneComp(boss)->GetHealth(), 0.0f);
    EXPECT_EQ(GetGameQuorvaneComp(boss)->health.flags & kMeterLockDecrease, 0u);
    EXPECT_EQ(GetGameQuorvaneComp(hero)->health.flags & kMeterLockDecrease, 0u);
    EXPECT_EQ(victim.state, FinishingMoveComp::kIdle);
    EXPECT_EQ(Comp(hero).state, FinishingMoveComp::kIdle);
    EXPECT_FALSE(Comp(hero).running);
    // The move's signals drop with it, so neither move set stays in the move.
    for (RenID ren : {boss, hero})
        for (int signal : {kIn_ReadyFinishingMove, kIn_ExecuteFinishingMove})
            EXPECT_FALSE(In(ren, signal)) << "signal " << signal << " still raised on " << ren;
    // The camera comes back first and the script runs next, while cloth, flag and input still have
    // the state of the move; those three are put back after it, with the input last.
    EXPECT_EQ(record.log, (std::vector<std::string>{"camera back", "script end.lua", "cloth resumed", "out of move", "pop input"}));
}

// The running game's slots: the mini-game map goes on the executor's own
// controller while the move runs and comes off at its end, and the executor
// stops strafing and moving when it starts.
TEST_F(FinishingMoveTest, TheGamesSlotsPutTheMiniGameMapOnTheExecutorsControllerWhileTheMoveRuns)
{
    OpenMoves({{"boss", Boss()}});
    // Takes the recorders out and puts the game's own functions in. From here the log holds only
    // what the two input-map hooks below write to it.
    ResetFinishingMoveServices();
    BindFinishingMoveServices();
    // Players may get other maps when they are made, so the hooks let only the mini-game map
    // through to the log.
    gpPlayerManager->spawnHooks.pushInputMap = [](const char* map, int controller) {
        if (std::string(map) == "playerMiniGame")
            Log("push " + std::to_string(controller));
    };
    gpPlayerManager->spawnHooks.removeInputMap = [](const char* map, int controller) {
        if (std::string(map) == "playerMiniGame")
            Log("remove " + std::to_string(controller));
    };
    Pair();
    PlayerDravn* dravn = GetPlayerDravn(hero);
    ASSERT_NE(dravn, nullptr);
    // Both values are made non-zero before the start; otherwise the checks after it would pass
    // without anything having been stopped.
    dravn->mMoveVelocity = VintraMath::Vec4(2, 0, 1, 0);
    dravn->mStrafeActive = true;
    PressAndSync();
    ASSERT_TRUE(Comp(boss).running);
    EXPECT_EQ(record.log, std::vector<std::string>{"push 0"});
    EXPECT_FALSE(dravn->mStrafeActive);
    EXPECT_EQ(VintraMath::Vec3MagSqr(&dravn->mMoveVelocity.x), 0.0f);

    record.log.clear();
    Comp(boss).EndFinishingMove();
    EXPECT_EQ(record.log, std::vector<std::string>{"remove 0"});
}

// A stage awarded in one execution is awarded again in the next.
TEST_F(FinishingMoveTest, ANewExecutionAwardsItsStagesAgain)
{
    OpenMoves({{"boss", Boss()}});
    Start();
    FinishingMoveComp& victim = Comp(boss);
    // Left at 2 for the whole test, so the match is passed in the second execution as well.
    record.matchState[0] = 2;
    Frame(0.6f);
    Frame(0.1f);
    EXPECT_EQ(record.points, (std::vector<std::string>{"100 HUD_FINISHINGMOVE_PERFECT"}));
    victim.EndFinishingMove();   // Grab kills nobody: the boss gets its health back
    ASSERT_EQ(victim.state, FinishingMoveComp::kIdle);

    // The release lifts the victim above its trigger, so its health has to be lowered again before
    // a new pair can form.
    GetGameQuorvaneComp(boss)->SetHealth(25.0f);
    // The hero still stands where the first start put it, 1.5 in front of the victim. That is
    // inside the zone from 1 to 4, so it need not be moved.
    Frame(0.1f);
    ASSERT_EQ(victim.state, FinishingMoveComp::kDazed);
    PressAndSync();
    ASSERT_TRUE(victim.running);
    EXPECT_EQ(victim.currentStage, 0);
    Frame(0.6f);
    Frame(0.1f);
    // A second identical entry shows that the mark for an awarded stage is cleared with each new
    // execution.
    EXPECT_EQ(record.points,
              (std::vector<std::string>{"100 HUD_FINISHINGMOVE_PERFECT", "100 HUD_FINISHINGMOVE_PERFECT"}));
}

// The running game's slots over the real player: the executor's flag, its
// three button-match games started with the stage's buttons and read back,
// its mash, the cloth pause and the dazed AI's path.
TEST_F(FinishingMoveTest, TheGamesSlotsRunTheStagesTestsOnThePlayersMiniGames)
{
    Move mash = Boss();
    // Loop gets a mash, so one move goes through both kinds of mini-game.
    mash.stages[1].matches.clear();
    mash.stages[1].mashes = {{2, "Kill"}};
    OpenMoves({{"boss", mash}});
    ResetFinishingMoveServices();
    BindFinishingMoveServices();
    ClothManager cloth;
    // The global points at a local object and must be cleared before the test returns, because
    // TearDown runs after the local is gone. The same holds for the mobility manager.
    gpClothManager = &cloth;
    MobilityManager mobility;
    gpMobilityManager = &mobility;

    Pair();
    ASSERT_EQ(Comp(boss).state, FinishingMoveComp::kDazed);
    MobilityComp* path = mobility.GetOrCreateMobilityComp(boss);
    ASSERT_NE(path, nullptr);
    // One point is enough to make the path non-empty.
    path->GetSteeringPath().points.push_back(PathPoint{});
    Frame(0.1f);
    EXPECT_TRUE(path->GetSteeringPath().IsEmpty());   // a dazed victim stops walking its path

    PlayerDravn* dravn = GetPlayerDravn(hero);
    ASSERT_NE(dravn, nullptr);
    PressAndSync();
    ASSERT_TRUE(Comp(boss).running);
    EXPECT_TRUE(dravn->mInFinishingMove);
    EXPECT_TRUE(cloth.mFinishingMoveMode);
    EXPECT_TRUE(cloth.IsOverrideMode());

    Frame(0.6f);   // Grab's window opens: its three buttons on the three games
    // In the order of Grab's definition, which is also the order of the player's three games.
    const int buttons[3] = {3, 4, 1};
    for (int i = 0; i < MiniGameSet::kButtonMatches; ++i) {
        const MiniGameButtonMatch& game = dravn->mMiniGames.mButtonMatch[i];
        EXPECT_EQ(game.GetState(), MiniGameBase::kRunning) << i;
        EXPECT_EQ(game.mButton, buttons[i]) << i;
        EXPECT_FLOAT_EQ(game.mTimeOut, 1.5f);
        EXPECT_TRUE(game.mFailOnMismatch);
    }
    Frame(0.1f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSeveralButtons);   // all three still running
    // The result is written straight into the game, since Frame runs only the finishing-move
    // manager and no input reaches the mini-games.
    dravn->mMiniGames.mButtonMatch[0].mState = MiniGameBase::kSucceeded;
    Frame(0.1f);
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kSucceeded);
    Comp(boss).OnAdvanceEvent();
    Frame(0.1f);
    ASSERT_EQ(Comp(boss).currentStage, 1);   // button 3 leads to Loop

    // Loop's mash on the player's mash game.
    Comp(boss).ClearStageChanged();
    // Loop's window opens at 0, so this frame starts the mash.
    Frame(0.1f);
    const MiniGameButtonMash& game = dravn->mMiniGames.mButtonMash;
    EXPECT_EQ(game.GetState(), MiniGameBase::kRunning);
    EXPECT_EQ(game.mButton, 2);
    EXPECT_FLOAT_EQ(game.mGainRate, 0.5f);
    EXPECT_FLOAT_EQ(game.mSucceedPct, 1.0f);
    EXPECT_TRUE(game.mSucceedAtFullPct);
    dravn->mMiniGames.mButtonMash.mState = MiniGameBase::kFailed;
    Frame(0.1f);
    // A failed mash is shown to the executor as such and does not end the move; the test ends it
    // by hand.
    EXPECT_EQ(Comp(hero).prompt, FinishingMoveComp::kFailed);

    Comp(boss).EndFinishingMove();
    EXPECT_FALSE(dravn->mInFinishingMove);
    EXPECT_FALSE(cloth.mFinishingMoveMode);
    gpMobilityManager = nullptr;
    gpClothManager = nullptr;
}

// The rig's camera goes to the engine's active game camera, and the
// length that stands for a horizontal field of view becomes the game's.
TEST_F(FinishingMoveTest, TheGamesSlotsPlaceTheActiveGameCamera)
{
    ResetFinishingMoveServices();
    BindFinishingMoveServices();
    MorvekEngine* engine = gpMorvekEngine;   // the world fixture's
    ASSERT_NE(engine, nullptr);
    engine->cameras.Create(EngineStartupOptions{});
    GameCamera* camera = GetActiveGameCamera();
    ASSERT_NE(camera, nullptr);
    VintraMath::Mat44 m = VintraMath::Mat44::Identity();
    // Row 3 is the position. The rotation stays the identity, so forward is +z.
    m.m[3][0] = 4.0f, m.m[3][1] = 2.0f, m.m[3][2] = -3.0f;   // the eye, looking along +z
    GetFinishingMoveServices().placeCamera(m);
    VintraMath::Vec4 eye, forward;
    camera->GetEye(eye);
    camera->GetFwd(forward);
    EXPECT_FLOAT_EQ(eye.x, 4.0f);
    EXPECT_FLOAT_EQ(eye.z, -3.0f);
    EXPECT_NEAR(forward.z, 1.0f, 1e-5f);
    GetFinishingMoveServices().setCameraFov(90.0f);
    EXPECT_FLOAT_EQ(camera->GetFov(), ConvertToGameFOV(90.0f));

    // The end hands the camera back through the engine's camera controller, without a cut.
    struct Controller : QVCameraController {
        // Records which of the two ways was asked for, so the log can tell a cut from a gradual
        // return.
        void EndScriptControl(bool instant) override { Log(instant ? "back at once" : "back"); }
    };
    engine->cameras.controller = new Controller;   // the camera system deletes it
    GetFinishingMoveServices().endCameraScriptControl();
    EXPECT_EQ(record.log, std::vector<std::string>{"back"});
    engine->cameras.Destroy();
}

// A camera rig's playing block carries the camera: "camera[0]" composed up
// to the rig's root bone, sampled a frame ahead, is the eye in the rig's
// frame (which faces away from the rig's world matrix), and the length of
// "camera[1]" is the horizontal field of view. A running move puts both on
// the active game camera each frame; a rig that plays nothing leaves it.
TEST_F(FinishingMoveTest, TheCameraRigsPlayingBlockPlacesTheActiveGameCamera)
{
    const char* kRigClip = "Plenk/Anims/rigcam.animations";
    const char* kRigChores = "Plenk/Anims/rigcam.choreset.xml";
    AnimWrite::Clip clip;
    std::string error;
    // Key times count in thirtieths of a second: camera[0] slides from x 0 to 3 over 30 ticks, so
    // its x is 3 times the clip time in seconds. The constant 60 on camera[1] is the length
    // expected back as the field of view.
    ASSERT_TRUE(AnimWrite::ParseDescription("name rigcam\n"
                                            "track root[0] 0x8311\ntimes 0 30\nkey 0 0 0  0 0 0 1\nkey 0 0 0  0 0 0 1\n"
                                            "track camera[0] 0x8311\ntimes 0 30\nkey 0 1 -4  0 0 0 1\nkey 3 1 -4  0 0 0 1\n"
                                            "track camera[1] 0x8311\ntimes 0 30\nkey 0 0 60  0 0 0 1\nkey 0 0 60  0 0 0 1\n",
                                            &clip, &error))
        << error;
    const std::vector<uint8_t> clipBytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::PackedPadded, true);
    OpenMoves({{"boss", Boss()}},
              {{kRigClip, std::string(clipBytes.begin(), clipBytes.end())},
               {kRigChores, ChoreSetWrite::Write(ChoreSetWrite::ChoreSet({ChoreSetWrite::Chore(
                                "Camera", {ChoreSetWrite::Block("Orbit", {}, {ChoreSetWrite::AnimData(kRigClip)})})}))}});
    // As the program's start-up does, the chore set's blocks get their
    // objects through the definition callbacks, and give them back with
    // their blocks.
    RegisterGameAnimationDefCallbacks();
    // The files were opened above, and this makes the chore set available by name for SetChoreSet
    // further down.
    ASSERT_TRUE(Animation::LoadChoreSetsByName(kRigChores));
    ResetFinishingMoveServices();
    BindFinishingMoveServices();
    MorvekEngine* engine = gpMorvekEngine;
    engine->cameras.Create(EngineStartupOptions{});
    GameCamera* camera = GetActiveGameCamera();
    ASSERT_NE(camera, nullptr);

    // The rig stands at (5, 0, 1) turned a quarter to the right: its +z is the world's +x.
    PlayerTest::SkinnedRenRig skin({{"root[0]", -1, 0, 0, 0}, {"pivot[0]", 0, 0, 1, 0}, {"camera[0]", 1, 0, 1, -4},
                                    {"camera[1]", 0, 0, 0, 1}});
    // The skeleton puts camera[0] under a pivot raised by 1, so the camera's own key alone gives
    // the wrong height. Only composing up to the root gives 2.
    const RenID rigRen = skin.Make("FinishingMoveCameraRig", VintraMath::Vec4(5, 0, 1, 1), 90.0f);
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(rigRen);
    ASSERT_TRUE(animation && animation->choreManager);
    const VintraMath::Mat44 rigWorld = RenGetMatrix(rigRen)->matrix;
    // Confirms the direction of the quarter turn before the expected positions are built on it.
    ASSERT_NEAR(rigWorld.m[2][0], 1.0f, 1e-5f);

    const FinishingMoveServices& s = GetFinishingMoveServices();
    VintraMath::Mat44 placed;
    float fovLength = -1.0f;
    // A rig that has not been given anything to play reports false, and a caller must not use the
    // two outputs then.
    EXPECT_FALSE(s.rigCamera(rigRen, 0.0f, placed, fovLength));   // no chore set: nothing plays
    ASSERT_TRUE(animation->choreManager->SetChoreSet(kRigChores));
    ASSERT_TRUE(animation->PlayChoreBlock(NameCrc("Camera"), NameCrc("Orbit"), false).IsValid());
    // Five steps of 0.1 bring the clip to 0.5. The manager's three passes are run in the order
    // think, move, react.
    for (int i = 0; i < 5; ++i) {   // half a second in
        gpAnimationManager->ThinkAll(0.1f);
        gpAnimationManager->MoveAll(0.1f);
        gpAnimationManager->ReactAll(0.1f);
    }

    // In the rig's frame the eye is at pivot + camera[0]: (3 t, 2, -4) at clip time t.
    const auto eyeAt = [&](float t) {
        // Turning (3t, 2, -4) half about the up axis changes the signs of x and z. At t 0.5 this
        // gives (-1.5, 2, 4), and with the rig at (5, 0, 1) and its +z along the world's +x the
        // eye is at (9, 2, 2.5).
        const VintraMath::Vec4 local(-3.0f * t, 2.0f, 4.0f, 0.0f);   // the rig's frame turned half about up
        VintraMath::Vec4 eye;
        for (int a = 0; a < 3; ++a)
            (&eye.x)[a] = rigWorld.m[3][a] + local.x * rigWorld.m[0][a] + local.y * rigWorld.m[1][a] + local.z * rigWorld.m[2][a];
        return eye;
    };
    // The rig's clip stands at 0.5 in both cases; looking 0.25 ahead samples it at 0.75 without
    // moving it on.
    struct Case {
        float ahead, clipTime;
    } const cases[] = {{0.0f, 0.5f}, {0.25f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        ASSERT_TRUE(s.rigCamera(rigRen, c.ahead, placed, fovLength));
        const VintraMath::Vec4 expected = eyeAt(c.clipTime);
        EXPECT_NEAR(placed.m[3][0], expected.x, 2e-3f);
        EXPECT_NEAR(placed.m[3][1], expected.y, 2e-3f);
        EXPECT_NEAR(placed.m[3][2], expected.z, 2e-3f);
        for (int row = 0; row < 3; ++row)   // the camera looks the way the rig does
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(placed.m[row][a], rigWorld.m[row][a], 1e-4f) << row << a;
        EXPECT_NEAR(fovLength, 60.0f, 1e-2f);
    }

    // Through a running move: each frame puts the rig's camera, a frame ahead, on the game camera.
    Start();
    FinishingMoveComp& victim = Comp(boss);
    ASSERT_TRUE(victim.running);
    // The boss's definition names no rig, so the test hands its own to the running move.
    victim.cameraRig = rigRen;
    // Only the finishing-move manager runs here, so the clip stays at 0.5. A frame of 0.25 looks
    // that far ahead, which gives the eye at 0.75.
    Frame(0.25f);
    VintraMath::Vec4 eye;
    camera->GetEye(eye);
    const VintraMath::Vec4 expected = eyeAt(0.75f);
    EXPECT_NEAR(eye.x, expected.x, 2e-3f);
    EXPECT_NEAR(eye.y, expected.y, 2e-3f);
    EXPECT_NEAR(eye.z, expected.z, 2e-3f);
    EXPECT_FLOAT_EQ(camera->GetFov(), ConvertToGameFOV(60.0f));

    // A rig that plays nothing leaves the camera where it is.
    animation->choreManager->ClearNodes(true);
    // A value the rig would never give, so any write to the camera in the next frame would show.
    camera->SetFov(ConvertToGameFOV(30.0f));
    Frame(0.25f);
    EXPECT_FALSE(s.rigCamera(rigRen, 0.0f, placed, fovLength));
    EXPECT_FLOAT_EQ(camera->GetFov(), ConvertToGameFOV(30.0f));
    // The component must let go of the rig before the rig is destroyed.
    victim.cameraRig = 0;
    RenDestroy(rigRen);
    engine->cameras.Destroy();
    // Comes after the rig, which was playing a block of one of these sets, has been destroyed.
    Animation::ChoreSet::DestroyAll(Animation::ChoreSet::GetLoadedChoreSets());
}

// A volume hides the dynamic bodies inside it and the AIs around it, never
// the pair itself, and the end of the move shows them again.
TEST_F(FinishingMoveTest, ObjectsInTheVolumeAreHiddenForTheMoveAndShownAtItsEnd)
{
    OpenMoves({{"boss", Boss()}});
    AIManager ais;
    gpAIManager = &ais;
    VfxManager& effects = *gpVfxManager;   // the world fixture's
    // The move has to be running, because its end is what shows the hidden objects again.
    Start();
    ais.GetOrCreateAIComp(boss);   // the victim is an AI too: never hidden

    Ren* volumeRen = RenCreate("stage volume", 0);
    const RenID volume = volumeRen->renID;
    gpLocationManager->GetOrCreateLocationComp(volume)->SetPosition(VintraMath::Vec4(0, 1, 0, 1), false);
    VolumeComp* box = gpVolumeManager->GetOrCreateComp(volume);
    ASSERT_NE(box, nullptr);
    box->SetShapeType(kVolumeShapeBox);
    // These are full sizes: around the centre (0, 1, 0) the box reaches 4 to each side in x and z,
    // and from -1 to 3 in y. So x 2 is inside and x 5 is not.
    box->SetExtents(VintraMath::Vec4(8, 4, 8, 0));

    auto crate = [&](const char* name, const VintraMath::Vec4& at, uint32_t type) {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(at, false);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(ren->renID);
        MorvekPhysicsEntity_Havok* body = CharacterRoom::Box(*rig.world, at.x, at.y, at.z, 0.25f, 0.25f, 0.25f, 0.0f,
                                                            type == MorvekCollisionFlags::kDynamic ? hkpMotion::MOTION_DYNAMIC
                                                                                                  : hkpMotion::MOTION_FIXED);
        body->SetTypeFlags(type);
        // The owner leads from a body found in the volume back to its entity, the one that is
        // hidden.
        body->owner = ren->renID;
        comp->bodies.push_back({body, 1u, -1, 1});
        return ren->renID;
    };
    const RenID inside = crate("inside", VintraMath::Vec4(2, 1, 2, 1), MorvekCollisionFlags::kDynamic);
    const RenID outside = crate("outside", VintraMath::Vec4(5, 1, 0, 1), MorvekCollisionFlags::kDynamic);
    const RenID fixed = crate("fixed", VintraMath::Vec4(-2, 1, 2, 1), MorvekCollisionFlags::kStatic);
    const RenID hidden = crate("hidden already", VintraMath::Vec4(1, 1, 1, 1), MorvekCollisionFlags::kDynamic);
    // Inside and dynamic, so it meets every condition except that it is visible.
    RenSetVisible(hidden, false, false);

    Ren* guardRen = RenCreate("guard", 0);
    const RenID guard = guardRen->renID;
    gpLocationManager->GetOrCreateLocationComp(guard)->SetPosition(VintraMath::Vec4(5, 0, 1, 1), false);   // near, outside
    ais.GetOrCreateAIComp(guard);
    VfxComp* glow = effects.GetOrCreateComp(guard);
    const uint32_t aura = NameCrc("aura.vfx"), spark = NameCrc("spark.vfx");
    // The guard gets a main effect and a second one beside it, so the end can show that only the
    // main one returns.
    glow->SetMainEffect(aura, VintraMath::Vec4(1, 1, 1, 0), true);
    glow->StartHook(aura);
    glow->StartHook(spark);
    glow->SetHookOffsetMatrix(VintraMath::Mat44::Identity(), spark);
    ASSERT_NE(glow->FindHookOffsetMatrix(spark), nullptr);

    FinishingMoveComp& victim = Comp(boss);
    victim.HideObjectsInVolume(volume);
    auto visible = [](RenID ren) { return (RenGetRecord(ren)->flags & kRenFlagVisible) != 0; };
    EXPECT_FALSE(visible(inside));
    EXPECT_TRUE(visible(outside));
    EXPECT_TRUE(visible(fixed));
    EXPECT_FALSE(visible(guard));
    EXPECT_TRUE(glow->WantedHooks().empty());
    EXPECT_EQ(glow->FindHookOffsetMatrix(spark), nullptr);   // killed with its effect
    EXPECT_TRUE(visible(boss));
    EXPECT_TRUE(visible(hero));
    // Lists only what this call has hidden itself. The crate that was invisible before is not in
    // it, so the end of the move does not show it by mistake.
    EXPECT_EQ(victim.hiddenObjects, std::vector<RenID>{inside});
    EXPECT_EQ(victim.hiddenAIs, std::vector<RenID>{guard});

    victim.HideObjectsInVolume(0);   // no volume: nothing more
    // The guard is an entity without a volume component, the other way in which there is no volume
    // to search.
    victim.HideObjectsInVolume(guard);
    EXPECT_EQ(victim.hiddenObjects.size(), 1u);

    victim.EndFinishingMove();
    EXPECT_TRUE(visible(inside));
    EXPECT_TRUE(visible(guard));
    EXPECT_FALSE(visible(hidden));   // it was hidden by someone else
    EXPECT_EQ(glow->WantedHooks(), std::vector<uint32_t>{aura});   // back to its main effect alone
    EXPECT_TRUE(victim.hiddenObjects.empty());
    EXPECT_TRUE(victim.hiddenAIs.empty());
    // The global must not outlive the local manager it points to.
    gpAIManager = nullptr;
}


// A level-pack build runs the move's scripts once and spawns its camera rig
// once, destroying it again; an ordinary load does neither.
TEST_F(FinishingMoveTest, ALevelPackBuildGathersTheScriptsAndTheCameraRig)
{
    Move rigged = Boss();
    rigged.rig = "Plenk/Actors/rig.actor.xml";
    OpenMoves({{"rigged", rigged}});
    // Stands in for the actor loader: an empty entity is enough, since the test asks only that it
    // is spawned and destroyed again.
    GetFinishingMoveServices().spawnActor = [](uint32_t, const char* name, const VintraMath::Mat44&) -> RenID {
        Log(std::string("spawn ") + name);
        return RenCreate(name, 0)->renID;
    };
    GetFinishingMoveServices().destroyRen = [](RenID ren) {
        Log("destroy");
        RenDestroy(ren);
    };
    Make("ordinary", VintraMath::Vec4(0, 0, 0, 1), "rigged");
    EXPECT_TRUE(record.log.empty());

    // On only while this one character is made, so the log entries belong to its initialisation.
    gpMorvekEngine->packBuildMode = true;
    const RenID built = Make("built", VintraMath::Vec4(0, 0, 0, 1), "rigged");
    gpMorvekEngine->packBuildMode = false;
    EXPECT_EQ(record.log, (std::vector<std::string>{"script end.lua", "spawn FinishingMoveCameraRig", "destroy"}));
    // The handle is cleared with the destroyed entity, while the key of the rig's actor is kept
    // along with the rest of the data.
    EXPECT_EQ(Comp(built).cameraRig, 0u);
    EXPECT_NE(Comp(built).cameraRigKey, 0u);
    EXPECT_TRUE(Comp(built).hasFinisherData);
}


// The running game's behaviour slots: a character a physical behaviour drives
// is seen as driven, and the start of a move ends the behaviour.
TEST_F(FinishingMoveTest, TheGamesSlotsEndAPhysicalBehaviourThatDrivesTheCharacter)
{
    ResetFinishingMoveServices();
    BindFinishingMoveServices();
    BehaviorGlueFake::Bind();
    // One free body lets exactly one character of this kind be driven.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 1;
    PlayerTest::SkinnedRenRig skin;
    const RenID flailing = skin.Make("flailing", VintraMath::Vec4(0, 0.05f, 0, 1));
    AnimationComp* animation = gpAnimationManager->GetAnimationComp(flailing);
    ASSERT_NE(animation, nullptr);
    animation->behaviorCharacter = new BehaviorSklMgr;   // the component deletes it
    BehaviorGlueFake::Init(*animation->behaviorCharacter, NameCrc("MaleAverage"));
    const FinishingMoveServices& s = GetFinishingMoveServices();
    // Having a behaviour character is not enough to count as driven; a behaviour has to be
    // running.
    EXPECT_FALSE(s.behaviourDrives(flailing));
    ASSERT_TRUE(animation->StartBehavior(NameCrc("Flail"), nullptr, true, false));
    EXPECT_TRUE(s.behaviourDrives(flailing));
    s.endBehaviour(flailing);
    EXPECT_FALSE(s.behaviourDrives(flailing));
    s.endBehaviour(0);   // a stale handle: nothing
    BehaviorGlueFake::Unbind();
}

} // namespace
