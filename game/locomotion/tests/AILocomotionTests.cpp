// The AI's locomotion built by the AI manager's start-up and driven by the
// character manager's frames over a recording mover and chore player:
// contexts, the desired speed, what stops a think, the speed classes, the
// moving states' turning, corners, snapping and stalls, the strafe turn, the
// idle variations, the turn states and the contexts flight switches.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/hooks/QuorvaneGame.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/ActionDirectLocomotionAI.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/tests/RecordingActionChores.h"
#include "game/locomotion/tests/RecordingActionInputs.h"
#include "game/powers/FlyingAbilities.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/world/MarkerCreators.h"
#include "engine/world/MarkerDispatch.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/reactions/ReactionTable.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "tests/support/LocomotionWriter.h"
#include "tests/support/MoveSetWriter.h"
#include "tests/support/WorldWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ai_locomotion_test {

using namespace Morvek;
using LocomotionWrite::Context;
using LocomotionWrite::Locomotion;
using VintraMath::kPi;
using VintraMath::Vec4;

constexpr float kFrame = 1.0f / 30.0f;
constexpr float kDegree = 0.017453292f;

int gMobilityType = 0;
float gRandom = 0.5f;

uint32_t Id(const char* state) { return NameCrc(state); }

// The definition: speeds kept as entered (old factor 1, new 0), a full
// speed of 4, strafing at 2, a 90 degree turn between 70 and 110 degrees.
// "Combat" names only the idle chores; each other context names what its
// tests need.
Locomotion AIDefinition()
{
    Locomotion l;
    l.fields = {{"mfNormalNavSpeedFactorOld", "1"},
                {"mfNormalNavSpeedFactorNew", "0"},
                {"mfNormalNavMaxSpeed", "4"},
                {"mfNormalNavBlendSpeed", "1"},
                {"mfNormalNavIdleTurnSpeedTolerance", "0.1"},
                {"mfNormalNavIdleTurnAngleToleranceDeg", "45"},
                {"mfNormalNavSharpTurn90MinAngleToleranceDeg", "70"},
                {"mfNormalNavSharpTurn90MaxAngleToleranceDeg", "110"},
                {"mfNormalNavSharpTurn180AngleToleranceDeg", "170"},
                {"mfNormalNavIdleSpeedThreshold", "0.3"},
                {"mfStrafeNormalNavMaxSpeed", "2"}};
    const LocomotionWrite::Fields idle = {{"mDirectIdleBaseChore", "IdleBase"}, {"mDirectIdleVariationChore", "IdleVar"}};
    const LocomotionWrite::Fields turn90 = {{"mDirectSharpTurn90Chore", "Loco"}, {"mDirectSharpTurn90Block", "Turn90"}};
    const LocomotionWrite::Fields step = {{"mDirectNormalNavStepChore", "Loco"}, {"mDirectNormalNavStepBlock", "Step"}};
    const LocomotionWrite::Fields turn180 = {{"mDirectSharpTurn180Chore", "Loco"}, {"mDirectSharpTurn180Block", "Turn180"}};
    auto join = [](std::initializer_list<LocomotionWrite::Fields> parts) {
        LocomotionWrite::Fields all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    l.contexts = {
        {"Combat", idle},
        {"Plain", {}},
        {"Idle", idle},
        {"StepIdle", step},
        {"Turn90", join({turn90, {{"mfNormalNavTurnBlendFrame", "10"}, {"mfStrafeForwardBackwardMoveAngle", "90"}}})},
        // Elements without text are read as no text at all; left out, they hold the empty default.
        {"NoTurnText", {{"mDirectSharpTurn90Chore", ""}, {"mDirectSharpTurn90Block", ""}, {"mDirectSharpTurn180Chore", "Loco"}}},
        {"EmptyTurn", {}},
        {"Corner180",
         join({turn180, step,
               {{"mfNormalNavSharpTurn90MaxAngleToleranceDeg", "95"}, {"mfNormalNavSharpTurn180AngleToleranceDeg", "95"}}})},
        {"Reverse", join({turn180, {{"mfNormalNavSharpTurn180AngleToleranceDeg", "160.42818"}}})},
        {"Strafe", {{"mfStrafeForwardBackwardMoveAngle", "150"}}},
        {"Walk", {{"mDirectNormalNavChore", "Loco"}, {"mDirectNormalNavBlock", "Walk"},
                  {"mDirectStrafeNormalNavChore", "Loco"}, {"mDirectStrafeNormalNavBlock", "Strafe"}}},
        {"Jetpack", {}},
        {"CombatRanged", {}},
    };
    return l;
}

// A fighter's move set: it walks in "Move" and stands in "Cleave", whose
// flag disables locomotion, until the test moves it on.
MoveSetWrite::MoveSet FighterMoveSet()
{
    MoveSetWrite::MacroState cleave("Cleave");
    cleave.locomotionDisabled = true;
    return MoveSetWrite::MoveSet("Move", {MoveSetWrite::MacroState("Move"), cleave});
}

class RecordingAIManager : public AIManager {
public:
    void CreateAIComp(RenID ren, uint32_t) override { ais.insert(ren); }
    bool HasAIComp(RenID ren) const override { return ais.count(ren) != 0; }
    std::set<RenID> ais;
};

class AILocomotionTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
        WorldTest::RegisterMoveSetSchema();
        OpenRoom({{LocomotionWrite::Path("ai"), LocomotionWrite::Write(AIDefinition())},
                  {MoveSetWrite::Path("fighter"), MoveSetWrite::Write(FighterMoveSet())}});
        gpCharacterManager = new CharacterManager;
        gpEventManager = new EventManager;
        gpGameManager = new GameManager;
        gpAIManager = &aiManager;
        gMobilityType = 0;
        gRandom = 0.5f;
        QuorvaneServices& services = GetQuorvaneServices();
        services.aiMobilityType = [](RenID) { return gMobilityType; };
        services.random = [] { return gRandom; };
        savedFrameTime = gEngineFrameTime;
        savedGameTime = gEngineGameTime;
        gEngineGameTime = 10.0f;
        for (const char* block : {"Turn90", "Turn180", "Step"})
            chores.AddBlock("Loco", block, {0.5f});
        for (const char* block : {"Walk", "Strafe"})
            chores.AddBlock("Loco", block, {100.0f, 0.0f, false, true});
        for (const char* block : {"A", "B", "C"})
            chores.AddBlock("IdleBase", block, {0.5f});
        for (const char* block : {"X", "Y"})
            chores.AddBlock("IdleVar", block, {0.5f});
        mobility.facing = Vec4(0, 0, 1);
    }
    void TearDown() override
    {
        ClearActionInputs();
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        gpAIManager = nullptr;
        moveSets.clear();
        gEngineFrameTime = savedFrameTime;
        gEngineGameTime = savedGameTime;
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    // An AI character as actor load makes it: event, AI and character
    // components, then the AI manager's start-up; facing +Z at the origin.
    void Spawn(const char* context = nullptr)
    {
        ai = RenCreate("walker", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(ai);
        RenAttribSetValue(ai, kLocomotionAttribCrc, Def::DT_ASSET, Key(LocomotionWrite::Path("ai")));
        gpEventManager->CreateEventComp(ai);
        // Every character of a test keeps its move set until the test ends.
        moveSets.push_back(std::make_unique<MoveSetComp>(ai));
        gpEventManager->GetEventComp(ai)->Bind(moveSets.back().get());
        aiManager.CreateAIComp(ai, 0);
        gpCharacterManager->CreateCharacterComp(ai);
        RegisterAIMovementInput(ai, &mobility);
        aiManager.InitAIComp(ai);
        gpCharacterManager->InitCharacterComp(ai);
        ASSERT_NE(Loco(), nullptr);
        if (context)
            Loco()->ChangeLocomotionContext(NameCrc(context));
    }
    ActionDirectLocomotionAI* Loco() const { return GetAILocomotion(ai); }
    CharacterComp& Character() const { return *FindCharacterComp(ai); }
    LocomotionPathFinder& Path() const { return Loco()->GetPathFinder(); }
    uint32_t State() const { return Loco()->GetCurrentState(); }
    Vec4 Position() const { return *RenGetPosition(ai); }
    Vec4 Forward() const { return ActionDirectLocomotionBase::ForwardOf(ai); }
    float ForwardTurn(const Vec4& from) const { return VintraMath::SignedAngle2D(from.x, from.z, Forward().x, Forward().z); }
    static Vec4 Along(float angle, float distance)   // from the origin, turned from +Z toward +X
    {
        const Vec4 d = ActionDirectLocomotionBase::RotateAboutUp(Vec4(0, 0, 1, 0), angle);
        return Vec4(d.x * distance, 0, d.z * distance);
    }
    static Vec4 AfterCorner(float turn)   // ten units on from (0, 0, 10), turned from +Z by the angle
    {
        const Vec4 d = Along(turn, 10.0f);
        return Vec4(d.x, 0, 10.0f + d.z);
    }
    void AddPoint(const Vec4& point) { Path().AddDestination(Position(), point, 0.7f, 0.0f); }
    // A frame of the game: the chores' time passes, the characters think, and
    // (when asked) the body moves by its motion.
    void Frame(bool integrate = false, float dt = kFrame)
    {
        gEngineFrameTime = dt;
        gEngineGameTime += dt;
        chores.Advance(dt);
        Character().motion.Reset();
        gpCharacterManager->ThinkAll(dt);
        if (integrate) {
            const Vec4 v = Character().motion.translation;
            const Vec4 p = Position();
            RenGetMatrix(ai)->SetPosition(Vec4(p.x + v.x * dt, p.y + v.y * dt, p.z + v.z * dt));
        }
    }
    // Which of the speed-class events 202 (idle), 203 (moving) and 204 (running) is set; 0 for none or several.
    int SpeedEvent() const
    {
        int found = 0;
        for (int e : {kIn_LocomotionIdle, kIn_LocomotionMoving, kIn_LocomotionRunning})
            if (Character().HasIn(e))
                found = found ? -1 : e;
        return found < 0 ? 0 : found;
    }

    RecordingAIManager aiManager;
    ActionInputFakes::RecordingMobility mobility;
    ActionChoreFakes::RecordingChores chores;
    std::vector<std::unique_ptr<MoveSetComp>> moveSets;
    RenID ai = 0;
    float savedFrameTime = 0.0f;
    float savedGameTime = 0.0f;
};

TEST_F(AILocomotionTest, TheAIManagersStartUpBuildsTheSelectorLocomotionAndJump)
{
    Spawn();
    const CharacterActionSet* set = GetCharacterActions(ai);
    ASSERT_EQ(set->GetSize(), kActionSlotCount);
    const ActionMobilityControl* selector = GetActionMobilityControl(ai);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetActionSlot(0), kActionSlotDirectLocomotionAI);
    EXPECT_EQ(selector->GetActionSlot(1), kActionSlotDirectLocomotionAI);
    EXPECT_EQ(selector->GetActionSlot(2), -1);
    EXPECT_EQ(selector->GetActionSlot(3), kActionSlotAIJump);
    EXPECT_EQ(selector->GetMobilityType(), 0);
    EXPECT_FALSE(Loco()->IsAsleep());
    ASSERT_NE(GetAIJump(ai), nullptr);
    EXPECT_TRUE(GetAIJump(ai)->IsAsleep());
    for (int slot : {1, 2, 3, 4, 6})
        EXPECT_EQ(set->GetAction(slot), nullptr) << slot;
    EXPECT_EQ(GetCharacterActionResources(ai)->Count(), 8u);
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Combat"));
    EXPECT_EQ(State(), Id("NormalNav"));

    // A character without an AI gets no actions from the AI manager.
    const RenID other = RenCreate("bystander", 0)->renID;
    gpCharacterManager->CreateCharacterComp(other);
    aiManager.InitAIComp(other);
    EXPECT_EQ(GetCharacterActions(other)->GetSize(), 0);
}

// A reaction hands the character back: its locomotion idles, awake; a
// character without locomotion is left alone.
TEST_F(AILocomotionTest, AReactionHandsTheAIBackToItsIdleNavigationAwake)
{
    Spawn();
    ASSERT_EQ(State(), Id("NormalNav"));
    Loco()->RequestSleep(true);
    ReactionReturnToLocomotion(ai);
    EXPECT_EQ(State(), Id("NormalNavIdle"));
    EXPECT_FALSE(Loco()->IsAsleep());

    const RenID other = RenCreate("bystander", 0)->renID;
    gpCharacterManager->CreateCharacterComp(other);
    ReactionReturnToLocomotion(other);
    EXPECT_EQ(GetAILocomotion(other), nullptr);
}

TEST_F(AILocomotionTest, IdleVariationsWaitForAContextChangeAndPairsWithoutTextAreKept)
{
    Spawn();
    EXPECT_EQ(Loco()->GetIdleBaseChore(), 0u);
    Loco()->ChangeLocomotionContext(NameCrc("Combat"));   // the current one: nothing
    EXPECT_EQ(Loco()->GetIdleBaseChore(), 0u);
    Loco()->ChangeLocomotionContext(NameCrc("Idle"));
    EXPECT_EQ(Loco()->GetIdleBaseChore(), NameCrc("IdleBase"));
    EXPECT_EQ(Loco()->GetIdleVariationChore(), NameCrc("IdleVar"));
    Loco()->ChangeLocomotionContext(NameCrc("Nowhere"));
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Idle"));

    using A = ActionDirectLocomotionAI;
    Loco()->ChangeLocomotionContext(NameCrc("Turn90"));
    EXPECT_EQ(Loco()->GetIdleBaseChore(), 0u);   // always replaced
    EXPECT_EQ(Loco()->GetAnim(A::kAnimSharpTurn90).blockCrc, NameCrc("Turn90"));
    EXPECT_NEAR(Loco()->GetTuning().turnBlendTime, 10.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(Loco()->GetTuning().strafeForwardBackwardAngle, 90.0f * kDegree, 1e-5f);
    EXPECT_NEAR(Loco()->GetTuning().sharpTurn90Max, 110.0f * kDegree, 1e-5f);
    // Fields without text keep a pair, and a chore field alone does not replace one.
    Loco()->ChangeLocomotionContext(NameCrc("NoTurnText"));
    EXPECT_EQ(Loco()->GetAnim(A::kAnimSharpTurn90).blockCrc, NameCrc("Turn90"));
    EXPECT_FALSE(Loco()->GetAnim(A::kAnimSharpTurn180).IsConfigured());
    EXPECT_NEAR(Loco()->GetTuning().turnBlendTime, 1.0f / 6.0f, 1e-6f);   // the fallbacks
    EXPECT_NEAR(Loco()->GetTuning().strafeForwardBackwardAngle, 120.0f * kDegree, 1e-5f);
    Loco()->ChangeLocomotionContext(NameCrc("EmptyTurn"));
    EXPECT_FALSE(Loco()->GetAnim(A::kAnimSharpTurn90).IsConfigured());
}

TEST_F(AILocomotionTest, DesiredSpeedIsZeroWithoutActionPointsAndAtLeastAHalfWithThem)
{
    Spawn();
    mobility.speed = 0.2f;
    Frame();
    EXPECT_EQ(Loco()->GetDesiredSpeed(), 0.0f);
    // The mover hands out a destination: it becomes a point once.
    mobility.nearFinal = true;
    mobility.destination = Vec4(0, 0, 20);
    Frame();
    EXPECT_EQ(Path().Count(), 1u);
    EXPECT_EQ(Loco()->GetDesiredSpeed(), 0.5f);
    mobility.speed = 0.8f;
    Frame();
    EXPECT_EQ(Path().Count(), 1u);
    EXPECT_FLOAT_EQ(Loco()->GetDesiredSpeed(), 0.8f);
    // A finished path drops the points.
    mobility.nearFinal = false;
    mobility.done = true;
    Frame();
    EXPECT_TRUE(Path().IsEmpty());
    EXPECT_EQ(Loco()->GetDesiredSpeed(), 0.0f);
}

TEST_F(AILocomotionTest, NoTimeALockSleepLeavingTheWorldAndDeathChangeNothing)
{
    const struct {
        const char* name;
        int what;
    } rows[] = {{"frame time 0", 0}, {"locked", 1}, {"asleep", 2}, {"out of the world", 3}, {"dead", 4}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Spawn("Plain");
        AddPoint(Vec4(0, 0, 5));
        mobility.nearFinal = true;
        mobility.destination = Vec4(0, 0, 20);
        mobility.speed = 1.0f;
        const uint32_t before = State();
        if (row.what == 1)
            static_cast<ActionResourceLocomotionLock*>(GetCharacterActionResources(ai)->FindResource(kActionResourceLocomotionLock))
                ->lockCount = 1;
        if (row.what == 2)
            GetActionMobilityControl(ai)->RequestSleep(true);
        if (row.what == 3)
            RenGetRecord(ai)->flags &= ~kRenFlagInWorld;
        if (row.what == 4) {
            GameComp* game = gpGameManager->GetOrCreateGameComp(ai);
            game->SetMaxHealth(100.0f);
            game->SetHealth(0.0f);
        }
        if (row.what == 0) {
            Loco()->Think(0.0f);
        } else {
            Frame(true);
        }
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Position().z, 0.0f);
        EXPECT_EQ(Path().Count(), row.what == 4 ? 0u : 1u);   // the dead lose their points
        EXPECT_EQ(Loco()->GetDesiredSpeed(), 0.0f);
        if (row.what == 3)
            RenGetRecord(ai)->flags |= kRenFlagInWorld;
    }
}

TEST_F(AILocomotionTest, SpeedClassesFollowTheCommandAgainstTheReferenceAndAreWrittenOnlyOnChange)
{
    Spawn("Plain");
    AddPoint(Vec4(0, 0, 1000));
    Frame(true);
    // Each row re-enters NormalNav so the command starts from the row's speed.
    const struct {
        float desired;
        float overrideSpeed;
        float fraction;
        int event;
    } rows[] = {{0.95f, -1.0f, 0.95f, kIn_LocomotionRunning}, {0.5f, -1.0f, 0.5f, kIn_LocomotionMoving},
                {1.0f, 0.2f, 0.05f, kIn_LocomotionIdle}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fraction);
        mobility.speed = row.desired;
        Loco()->SetOverrideMaxSpeed(row.overrideSpeed);
        Frame(true);
        Loco()->ForceState(Id("NormalNav"));
        Frame(true);
        EXPECT_NEAR(Loco()->GetSpeedCommand(), row.fraction * Loco()->GetReferenceSpeed(), 1e-5f);
        EXPECT_EQ(SpeedEvent(), row.event);
        // A think that keeps the class writes nothing.
        Character().SetIn(row.event, false);
        Frame(true);
        EXPECT_FALSE(Character().HasIn(row.event));
    }
    // Standing: the reference is 0 and the class idle.
    Loco()->SetOverrideMaxSpeed(-1.0f);
    Path().Clear();
    Frame();
    Frame();
    EXPECT_EQ(State(), Id("NormalNavIdle"));
    EXPECT_EQ(Loco()->GetSpeedClass(), 4);
}

TEST_F(AILocomotionTest, ASmallHeadingErrorSnapsAndALargerOneBlends)
{
    Spawn("Plain");
    AddPoint(Along(10.0f * kDegree, 100.0f));
    const Vec4 start = Forward();
    Frame();
    EXPECT_EQ(State(), Id("NormalNav"));
    EXPECT_NEAR(ForwardTurn(start), 10.0f * kDegree, 1e-4f);
    EXPECT_FALSE(Loco()->GetTurnBlend().IsRunning());

    Path().Clear();
    RenGetMatrix(ai)->SetRotationEuler(0, 0, 0);
    AddPoint(Along(40.0f * kDegree, 100.0f));
    Frame();
    // The blend runs over 1/6 s: a fifth of the way after one frame, two fifths after two.
    EXPECT_TRUE(Loco()->GetTurnBlend().IsRunning());
    EXPECT_NEAR(ForwardTurn(start), 8.0f * kDegree, 1e-3f);
    Frame();
    EXPECT_NEAR(ForwardTurn(start), 16.0f * kDegree, 1e-3f);
}

TEST_F(AILocomotionTest, ACornerOfAHundredDegreesTurnsSharplyBeforeMoving)
{
    Spawn("Turn90");
    AddPoint(Vec4(0, 0, 10));
    Path().AddDestination(Position(), AfterCorner(100.0f * kDegree), 0.7f, 0.0f);
    Path().PopFront();   // standing at the corner curve
    ASSERT_NEAR(Path().GetFrontTurnAngle(), 100.0f * kDegree, 1e-4f);
    Frame(true);
    EXPECT_EQ(State(), Id("SharpTurn90"));
    EXPECT_EQ(Position().z, 0.0f);
    ASSERT_TRUE(chores.LastIs("Loco", "Turn90"));
    EXPECT_NEAR(chores.Last()->params[0], 100.0f * kDegree, 1e-4f);   // the corner's angle
}

TEST_F(AILocomotionTest, AReversingCornerStepsWithinASecondOfStartingAndTurnsLater)
{
    Spawn("Corner180");
    const auto corner = [&] {
        Path().Clear();
        AddPoint(Vec4(0, 0, 10));
        Path().AddDestination(Position(), AfterCorner(100.0f * kDegree), 0.7f, 0.0f);
        Path().PopFront();
    };
    corner();
    Frame();
    EXPECT_EQ(State(), Id("NormalNavStepTurnAbort"));
    Loco()->ForceState(Id("NormalNav"));
    gEngineGameTime += 1.5f;
    corner();
    Frame();
    EXPECT_EQ(State(), Id("SharpTurn180"));
    ASSERT_TRUE(chores.LastIs("Loco", "Turn180"));
    EXPECT_FLOAT_EQ(chores.Last()->params[0], kPi);
}

TEST_F(AILocomotionTest, AWaypointWithinTheFramesReachIsSnappedOntoAndDropped)
{
    Spawn("Plain");
    mobility.speed = 1.0f;
    AddPoint(Vec4(0, 0, 0.12f));
    Frame();   // at half a unit a second the point is not reached yet
    EXPECT_EQ(Path().Count(), 1u);
    Loco()->ForceState(Id("NormalNav"));   // the full speed of 4
    Frame();
    EXPECT_TRUE(Path().IsEmpty());
    EXPECT_FLOAT_EQ(Position().z, 0.12f);
    EXPECT_EQ(Character().motion.translation.z, 0.0f);
}

TEST_F(AILocomotionTest, TheFifthStalledUpdateDropsANearFrontPointOrAnyWhileStrafing)
{
    const struct {
        const char* name;
        float distance;
        int mobilityType;
        bool dropped;
    } rows[] = {{"near", 0.9f, 0, true}, {"far", 10.0f, 0, false}, {"far, strafing", 10.0f, 1, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gMobilityType = row.mobilityType;
        Spawn("Plain");
        AddPoint(Vec4(0, 0, row.distance));
        for (int i = 0; i < 5; ++i)
            Frame();   // the body never moves: the path point stays where it was
        EXPECT_EQ(Path().Count(), 1u);
        Frame();
        EXPECT_EQ(Path().Count(), row.dropped ? 0u : 1u);
        Frame();
        Frame();
        EXPECT_EQ(Path().Count(), row.dropped ? 0u : 1u);
    }
}

TEST_F(AILocomotionTest, AStrafeBodyTurnOfMinusSixtyDegreesTakesEightStepsAtThirtyHertz)
{
    gMobilityType = 1;
    Spawn("Strafe");
    AddPoint(Along(-60.0f * kDegree, 100.0f));
    std::vector<float> steps;
    for (int i = 0; i < 12; ++i) {
        const Vec4 before = Forward();
        Frame(true);
        steps.push_back(ForwardTurn(before));
    }
    EXPECT_EQ(State(), Id("StrafeNormalNav"));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(steps[i], -7.5f * kDegree, 1e-3f) << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_NEAR(steps[i], 0.0f, 1e-4f) << i;
}

TEST_F(AILocomotionTest, IdleBaseBlocksPlayOneToFiveTimesThenAVariationNeverRepeatingTheLast)
{
    Spawn("Idle");
    Frame();   // no path: NormalNav stops
    ASSERT_EQ(State(), Id("NormalNavIdle"));
    const struct {
        float random;
        int baseBlocks;
    } rows[] = {{0.0f, 1}, {0.5f, 3}, {0.9999f, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.random);
        gRandom = row.random;
        chores.starts.clear();
        Loco()->ForceState(Id("NormalNavIdle"));   // a fresh entry
        const auto variations = [&] { return chores.CountOf("IdleVar", "X") + chores.CountOf("IdleVar", "Y"); };
        int frames = 0;
        while (frames++ < 300 && variations() < 2) {
            Frame();
            if (variations() == 1)
                gRandom = 0.5f;   // after the first variation, two base blocks
        }
        ASSERT_EQ(variations(), 2);
        size_t firstVariation = 0;
        while (chores.starts[firstVariation].chore != NameCrc("IdleVar"))
            ++firstVariation;
        EXPECT_EQ(int(firstVariation), row.baseBlocks);
        for (size_t i = 1; i < firstVariation; ++i)   // the same base block replayed
            EXPECT_EQ(chores.starts[i].block, chores.starts[0].block);
        EXPECT_EQ(chores.starts[0].avoid, -1);
        EXPECT_EQ(chores.starts[firstVariation].avoid, -1);
        // After the variation a new base block avoids the last one, and the
        // next variation avoids the variation played before.
        ASSERT_EQ(chores.starts.size(), firstVariation + 4);
        const auto& afterVariation = chores.starts[firstVariation + 1];
        EXPECT_EQ(afterVariation.chore, NameCrc("IdleBase"));
        EXPECT_NE(afterVariation.block, chores.starts[0].block);
        const auto& second = chores.starts.back();
        ASSERT_EQ(second.chore, NameCrc("IdleVar"));
        EXPECT_NE(second.block, chores.starts[firstVariation].block);
        EXPECT_EQ(second.avoid, chores.starts[firstVariation].block == NameCrc("X") ? 0 : 1);
    }
}

TEST_F(AILocomotionTest, AStandingCharacterThirtyDegreesOffSnapsWithoutAStepAndStepsWithOne)
{
    for (const char* context : {"Plain", "StepIdle"}) {
        SCOPED_TRACE(context);
        Spawn(context);
        mobility.facing = Vec4(0, 0, 1);
        Frame();
        ASSERT_EQ(State(), Id("NormalNavIdle"));
        const Vec4 start = Forward();
        mobility.facing = Along(30.0f * kDegree, 1.0f);
        Frame();
        if (std::string(context) == "Plain") {
            EXPECT_EQ(State(), Id("NormalNavIdle"));
            EXPECT_NEAR(ForwardTurn(start), 30.0f * kDegree, 1e-4f);
        } else {
            EXPECT_EQ(State(), Id("NormalNavStepTurnAbort"));
            ASSERT_TRUE(chores.LastIs("Loco", "Step"));
            EXPECT_NEAR(chores.Last()->params[0], 30.0f * kDegree, 1e-4f);
        }
    }
}

TEST_F(AILocomotionTest, ASharpTurnBackPlaysAHalfTurnOnTheSideOfItsAngle)
{
    Spawn("Reverse");
    ASSERT_NEAR(Loco()->GetTuning().sharpTurn180Min, 2.8f, 1e-5f);
    // A path 3.0 radians to the right of forward: the heading error decides.
    AddPoint(Along(-3.0f, 100.0f));
    Frame();
    EXPECT_EQ(State(), Id("SharpTurn180"));
    EXPECT_FLOAT_EQ(Loco()->GetPendingTurnAngle(), -3.0f);
    ASSERT_TRUE(chores.LastIs("Loco", "Turn180"));
    EXPECT_FLOAT_EQ(chores.Last()->params[0], -kPi);

    // Entered with no pending angle at a corner of 2.9: the corner decides.
    Loco()->ForceState(Id("NormalNav"));
    EXPECT_EQ(Loco()->GetPendingTurnAngle(), 0.0f);
    Path().Clear();
    AddPoint(Vec4(0, 0, 10));
    Path().AddDestination(Position(), AfterCorner(2.9f), 0.7f, 0.0f);
    Path().PopFront();
    ASSERT_NEAR(Path().GetFrontTurnAngle(), 2.9f, 1e-4f);
    Loco()->ForceState(Id("SharpTurn180"));
    ASSERT_TRUE(chores.LastIs("Loco", "Turn180"));
    EXPECT_FLOAT_EQ(chores.Last()->params[0], kPi);
}

// A turn back whose block does not turn the body (the recording chores turn
// nothing, as a walk played for a turn does not): once the block is over the
// body faces the way the turn aimed at, the character walks off along its
// path and the turn back does not play again.
TEST_F(AILocomotionTest, ATurnBackWhoseBlockTurnsNothingEndsFacingThePathAndWalksOn)
{
    Spawn("Reverse");
    const Vec4 start = Forward();
    AddPoint(Along(-3.0f, 100.0f));
    Frame(true);
    ASSERT_EQ(State(), Id("SharpTurn180"));
    int turnsBack = 0;
    uint32_t last = State();
    for (int frame = 0; frame < 60; ++frame) {
        Frame(true);
        turnsBack += State() == Id("SharpTurn180") && last != State() ? 1 : 0;
        last = State();
    }
    EXPECT_EQ(turnsBack, 0) << "the turn back played again";
    EXPECT_EQ(State(), Id("NormalNav"));
    EXPECT_NEAR(ForwardTurn(start), -3.0f, 0.05f);
    const Vec4 along = Along(-3.0f, 1.0f);
    EXPECT_GT(Position().x * along.x + Position().z * along.z, 0.5f) << "it walked along its path";
}

TEST_F(AILocomotionTest, TurnStatesWithoutTheirPairLeaveAtTheirFirstUpdate)
{
    Spawn("Plain");
    AddPoint(Vec4(0, 0, 100));
    for (const char* state : {"NormalNavTurn", "SharpTurn90", "SharpTurn180"}) {
        SCOPED_TRACE(state);
        Loco()->ForceState(Id("NormalNav"));
        Loco()->ForceState(Id(state));
        EXPECT_EQ(State(), Id(state));
        EXPECT_FALSE(Loco()->GetPlayback().IsValid());
        Frame(true);
        EXPECT_EQ(State(), Id("NormalNav"));
    }
}

TEST_F(AILocomotionTest, StrafingFromIdleStopsThroughTheStopBlockIntoStrafeIdle)
{
    Spawn("Plain");
    Frame();
    ASSERT_EQ(State(), Id("NormalNavIdle"));
    gMobilityType = 1;
    Frame();
    EXPECT_EQ(State(), Id("StrafeIdle"));   // no stop block: StrafeNormalNav stops at once
    EXPECT_TRUE(Loco()->IsStrafeMode());
    AddPoint(Vec4(0, 0, 50));
    Frame(true);
    EXPECT_EQ(State(), Id("StrafeNormalNav"));
    gMobilityType = 0;
    Frame(true);
    EXPECT_EQ(State(), Id("NormalNav"));
    EXPECT_FALSE(Loco()->IsStrafeMode());
}

// While its move set stands in a state that disables locomotion (a
// fighter's cleave or guard), the AI's locomotion plays and moves nothing,
// walking or strafing, though the state's chore has taken its walk's block
// away: playing the walk again would take the body back from the state's
// chore, which would then end at once. Back in a free state it walks on.
TEST_F(AILocomotionTest, AMoveSetStateThatDisablesLocomotionKeepsTheWalkFromPlayingOrMoving)
{
    const struct {
        const char* name;
        int mobility;
        const char* state;
        const char* block;
    } rows[] = {{"walking", 0, "NormalNav", "Walk"}, {"strafing", 1, "StrafeNormalNav", "Strafe"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MoveSetManager manager;
        gpMoveSetManager = &manager;
        gMobilityType = row.mobility;
        Spawn("Walk");
        const uint32_t resources[3] = {Key(MoveSetWrite::Path("fighter")), 0, 0};
        manager.CreateStateMachine(ai, resources);
        manager.InitPostCrossComp(ai);
        MoveSetComp* moveSet = manager.GetMoveSetStateMachine(ai);
        ASSERT_NE(moveSet, nullptr);
        AddPoint(Vec4(0, 0, 50));
        mobility.destination = Vec4(0, 0, 50);
        mobility.speed = 1.0f;
        for (int i = 0; i < 3; ++i)
            Frame(true);
        ASSERT_EQ(State(), Id(row.state));
        ASSERT_TRUE(moveSet->LocomotionFree());
        const int walks = chores.CountOf("Loco", row.block);
        ASSERT_GT(walks, 0) << "it walks";

        ASSERT_TRUE(moveSet->Layer(0).JumpToMacroState(NameCrc("Cleave")));
        ASSERT_FALSE(moveSet->LocomotionFree());
        chores.EndAll();   // the state's chore takes the body
        const Vec4 at = Position();
        for (int i = 0; i < 5; ++i) {
            Frame(true);
            EXPECT_EQ(chores.CountOf("Loco", row.block), walks) << "the walk plays again, frame " << i;
            EXPECT_EQ(Position().z, at.z) << "it moves, frame " << i;
        }
        EXPECT_EQ(State(), Id(row.state));

        ASSERT_TRUE(moveSet->Layer(0).JumpToMacroState(NameCrc("Move")));
        Frame(true);
        Frame(true);
        EXPECT_GT(chores.CountOf("Loco", row.block), walks) << "free again, it walks on";
        EXPECT_GT(Position().z, at.z);
        // Asleep, this row's character plays nothing into the next row's count.
        GetActionMobilityControl(ai)->RequestSleep(true);
        manager.DestroyAll();
        gpMoveSetManager = nullptr;
    }
}

// Flight moves the AI's locomotion to its "Jetpack" context, which a weapon
// equipped in flight leaves alone; landing moves it to "CombatRanged" while
// its AI carries a ranged weapon, else to "Combat".
TEST_F(AILocomotionTest, FlightSwitchesToTheJetpackContextAndLandingBackToCombat)
{
    Spawn("Idle");
    const auto fly = [&] {
        AbilityData data;
        EXPECT_TRUE(AbilityStartFlying(ai, AbilityAssetKey(), &data));
        EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Jetpack"));
    };
    fly();
    EXPECT_TRUE(AbilityStopFlying(ai));
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Combat"));
    // An AI component of its own, with a gun in its weapon set.
    AIComp* comp = aiManager.GetOrCreateAIComp(ai);
    ASSERT_NE(comp, nullptr);
    AIComp::WeaponSet::Entry gun;
    gun.weapon = RenCreate("gun", 0)->renID;
    gun.name = NameCrc("gun");
    gun.ranged = true;
    ASSERT_TRUE(comp->weapons.AddEntry(gun));
    fly();
    EXPECT_TRUE(comp->IsFlying());
    ASSERT_TRUE(comp->weapons.EquipWeapon(0));
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Jetpack")) << "a flying AI's equip keeps its context";
    EXPECT_TRUE(AbilityStopFlying(ai));
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("CombatRanged"));
    aiManager.DestroyAIComp(ai);
}

// An AI actor placed in a written world: actor load reaches the AI
// manager's start-up, which builds the AI's actions.
class AIActorLoadTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
        gpCharacterManager = new CharacterManager;
        gpEventManager = new EventManager;
        gpAIManager = &aiManager;
        InstallMarkerCreators();
    }
    void TearDown() override
    {
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        gpAIManager = nullptr;
        ResetMarkerCreators();
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    RecordingAIManager aiManager;
};

TEST_F(AIActorLoadTest, AnAIActorOfAWrittenWorldHasItsActionsWithTheLocomotionAwakeAndTheJumpAsleep)
{
    const std::string actor = "Plenk/Actors/guard.actor.xml";
    WorldWriter::Marker guard;
    guard.type = "DT_ACTOR_MARKER", guard.name = "guard", guard.position = {3, 0, 4};
    guard.fields = {{"mkeyActor", actor}};
    WorldWriter::MarkerSet set;
    set.markers = {guard};
    // The actor names no locomotion definition: its actions hold none.
    LoadMainSet(set, {{actor, "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>AI</mActorType></Actor>\n"}});
    const Ren* ren = Find("r/main/guard");
    ASSERT_NE(ren, nullptr);
    const RenID id = ren->renID;
    ASSERT_TRUE(aiManager.HasAIComp(id));

    const CharacterActionSet* set8 = GetCharacterActions(id);
    ASSERT_NE(set8, nullptr);
    EXPECT_EQ(set8->GetSize(), kActionSlotCount);
    const ActionMobilityControl* selector = GetActionMobilityControl(id);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetActionSlot(0), kActionSlotDirectLocomotionAI);
    EXPECT_EQ(selector->GetActionSlot(1), kActionSlotDirectLocomotionAI);
    EXPECT_EQ(selector->GetActionSlot(3), kActionSlotAIJump);
    EXPECT_EQ(selector->GetMobilityType(), 0);
    ASSERT_NE(GetAILocomotion(id), nullptr);
    ASSERT_NE(GetAIJump(id), nullptr);
    EXPECT_FALSE(GetAILocomotion(id)->IsAsleep());
    EXPECT_TRUE(GetAIJump(id)->IsAsleep());
    EXPECT_NE(GetCharacterActionResources(id)->FindResource(kActionResourceDestinationPoint), nullptr);
    EXPECT_EQ(GetAILocomotion(id)->GetDefinition(), nullptr);

    // Its first frame keeps it so: nothing asks for another mobility type.
    gEngineFrameTime = kFrame;
    gpCharacterManager->ThinkAll(kFrame);
    EXPECT_FALSE(GetAILocomotion(id)->IsAsleep());
    EXPECT_TRUE(GetAIJump(id)->IsAsleep());
    EXPECT_EQ(GetAILocomotion(id)->GetCurrentState(), Id("NormalNavIdle"));
}

} // namespace ai_locomotion_test
