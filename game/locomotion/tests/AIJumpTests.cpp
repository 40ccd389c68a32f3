// The AI's jump over real physics: turning (or not) toward the point,
// solving the launch speed and angle whose arc clears the room, refusing a
// jump without gravity, and the flight's fall and landing blocks.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/hooks/QuorvaneGame.h"

#include "game/locomotion/ActionAIJump.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/locomotion/tests/RecordingActionChores.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsManager_Havok.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"
#include "tests/support/LocomotionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ai_jump_test {

using namespace Morvek;
using VintraMath::Vec4;

// Thirty frames make a second; the frame counts in the tests below rest on this.
constexpr float kFrame = 1.0f / 30.0f;

// Builds the locomotion definition the jump reads its animations from: a chore and a block field
// for both ways and all four stages. "Forward" and "Launch" give mJumpForwardLaunchChore = "Jump"
// and mJumpForwardLaunchBlock = "ForwardLaunch".
LocomotionWrite::Locomotion Jumping()
{
    LocomotionWrite::Locomotion l;
    for (const char* stage : {"Launch", "Up", "Fall", "Land"})
        for (const char* way : {"Forward", "Back"}) {
            l.fields.push_back({std::string("mJump") + way + stage + "Chore", "Jump"});
            l.fields.push_back({std::string("mJump") + way + stage + "Block", std::string(way) + stage});
        }
    l.contexts = {{"Combat", {}}};
    return l;
}

// Sets up one AI named "jumper" in a physics world with a floor, and drives its jump by hand,
// frame by frame. Chores are recorded instead of played from assets, so tests can ask which block
// started last and how often.
class AIJumpTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        std::unique_ptr<GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
        OpenRoom({{LocomotionWrite::Path("jumper"), LocomotionWrite::Write(Jumping())}});
        kit = std::make_unique<MorvekPhysicsManager_Havok>();
        // The kit works in this buffer, so the buffer must keep its size and outlive the kit.
        stack.resize(1 << 20);
        ASSERT_TRUE(kit->Init(stack.data(), stack.size(), false, nullptr, nullptr));
        world = new MorvekPhysicsWorld_Havok;
        ASSERT_TRUE(world->InitDefault());
        CharacterRoom::Floor(*world);
        const float gravity[3] = {0.0f, -9.8f, 0.0f};
        world->SetGravity(gravity);
        physics = std::make_unique<PhysicsManager>();
        gpPhysicsManager = physics.get();
        CollisionSystem::SetWorld(world);
        gpCharacterManager = new CharacterManager;
        gpEventManager = new EventManager;
        // Game time is a global shared with other tests; TearDown puts the saved value back.
        savedGameTime = gEngineGameTime;
        gEngineGameTime = 10.0f;
        // These names must match the block fields written by Jumping. Each lasts half a second, or
        // 15 frames, which decides how long a stage that waits for its block takes.
        for (const char* block : {"ForwardLaunch", "ForwardUp", "ForwardFall", "ForwardLand", "BackLaunch", "BackUp", "BackFall",
                                  "BackLand"})
            chores.AddBlock("Jump", block, {0.5f});
        chores.AddBlock("CHORE_IDLE", "CombatIdle", {10.0f});

        ai = RenCreate("jumper", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(ai);
        // The definition and the jump attributes are in place before the action is constructed at
        // the end of the setup.
        RenAttribSetValue(ai, kLocomotionAttribCrc, Def::DT_ASSET, Key(LocomotionWrite::Path("jumper")));
        RenAttribSetFloat(ai, NameCrc("Orsek_GravityScale"), 1.0f);
        RenAttribSetFloat(ai, NameCrc("Orsek_VurorJump_MaxVelocity"), 20.0f);
        physics->GetOrCreatePhysicsComp(ai);
        gpEventManager->CreateEventComp(ai);
        moveSet = std::make_unique<MoveSetComp>(ai);
        gpEventManager->GetEventComp(ai)->Bind(moveSet.get());
        gpCharacterManager->CreateCharacterComp(ai);
        gpCharacterManager->InitCharacterComp(ai);
        jump = std::make_unique<ActionAIJump>(ai);
    }
    void TearDown() override
    {
        // The action goes first, while the managers and components it was made with still exist.
        jump.reset();
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        moveSet.reset();
        CollisionSystem::SetWorld(nullptr);
        physics.reset();
        gpPhysicsManager = nullptr;
        kit.reset();
        gEngineGameTime = savedGameTime;
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    // Stores the request and then lifts the sleep. Nothing changes state until the next Frame
    // thinks.
    void Start(const Vec4& target, bool allowBackward = false, bool force = false)
    {
        jump->RequestJump(force, allowBackward, target);
        jump->RequestSleep(false);
    }
    // Runs one frame in a fixed order: motion is cleared so that a test reads only what this think
    // wrote, and time and chores move on first so that the think sees a block that has just ended.
    void Frame()
    {
        Character().motion.Reset();
        gEngineGameTime += kFrame;
        chores.Advance(kFrame);
        jump->Think(kFrame);
    }
    CharacterComp& Character() const { return *FindCharacterComp(ai); }
    void SetOut(int signal, bool on) const { WriteSignal(Character().MainLayer()->outSignals, signal, on); }
    uint32_t State() const { return jump->GetCurrentState(); }
    Vec4 Forward() const { return ActionDirectLocomotionBase::ForwardOf(ai); }
    // Frames until the jump is in the air with gravity handed over to it.
    void LaunchInto(const Vec4& target)
    {
        Start(target);
        // The limit of 60 frames, two seconds, turns a jump that never leaves the ground into a
        // failed check instead of an endless loop.
        for (int i = 0; i < 60 && State() != NameCrc("InAir"); ++i)
            Frame();
        ASSERT_EQ(State(), NameCrc("InAir"));
        SetOut(kOut_Gravity, false);
    }

    std::vector<unsigned char> stack;
    std::unique_ptr<MorvekPhysicsManager_Havok> kit;
    MorvekPhysicsWorld_Havok* world = nullptr;
    std::unique_ptr<PhysicsManager> physics;
    std::unique_ptr<MoveSetComp> moveSet;
    ActionChoreFakes::RecordingChores chores;
    std::unique_ptr<ActionAIJump> jump;
    RenID ai = 0;
    float savedGameTime = 0.0f;
};

// The back fall entry is checked against both names that Jumping wrote, which shows that the table
// is filled at construction, before any jump is requested.
TEST_F(AIJumpTest, ANewJumpSleepsWithGravityOnAndItsBlocksReadFromTheDefinition)
{
    EXPECT_TRUE(jump->IsAsleep());
    EXPECT_EQ(State(), NameCrc("Sleep"));
    EXPECT_FALSE(jump->IsJumping());
    EXPECT_TRUE(Character().HasOut(kOut_Gravity));
    EXPECT_EQ(jump->GetAnim(ActionAIJump::kBackFall).choreCrc, NameCrc("Jump"));
    EXPECT_EQ(jump->GetAnim(ActionAIJump::kBackFall).blockCrc, NameCrc("BackFall"));
    // Asleep, a think changes nothing.
    Frame();
    EXPECT_EQ(State(), NameCrc("Sleep"));
    EXPECT_TRUE(chores.starts.empty());
}

TEST_F(AIJumpTest, ATargetStraightBehindLaunchesBackwardsWithoutTurningWhenAllowed)
{
    // A fresh Ren faces +z, so this target is exactly behind it.
    Start(Vec4(0, 0, -10), true);
    Frame();   // Sleep hands over to StartJump
    EXPECT_EQ(State(), NameCrc("StartJump"));
    EXPECT_TRUE(Character().HasIn(135));
    EXPECT_TRUE(Character().HasOut(kOut_DisableStepUpHeight));
    EXPECT_TRUE(chores.LastIs("CHORE_IDLE", "CombatIdle"));
    Frame();
    EXPECT_EQ(State(), NameCrc("Launch"));
    EXPECT_TRUE(jump->IsBackward());
    // Still facing +z at launch: the AI did not turn.
    EXPECT_NEAR(Forward().z, 1.0f, 1e-6f);
    EXPECT_TRUE(chores.LastIs("Jump", "BackLaunch"));
}

// Mobility and the avoidance of other movers keep a jump's speed while the
// event component's jumping flag is up.
TEST_F(AIJumpTest, TheJumpingFlagIsUpFromTheStartOfAJumpUntilItSleeps)
{
    const auto jumping = [this] { return (gpEventManager->GetEventComp(ai)->mobilityFlags & kEventJumping) != 0; };
    // Another flag is raised first, to show at the end that clearing the jumping flag leaves its
    // neighbours alone.
    gpEventManager->GetEventComp(ai)->mobilityFlags |= kEventAvoidExempt;
    EXPECT_FALSE(jumping());
    LaunchInto(Vec4(30, 0, 0));
    EXPECT_TRUE(jumping());
    jump->RequestSleep(true);
    Frame();
    EXPECT_EQ(State(), NameCrc("Sleep"));
    EXPECT_FALSE(jumping());
    EXPECT_NE(gpEventManager->GetEventComp(ai)->mobilityFlags & kEventAvoidExempt, 0u);   // the other flags stay
}

TEST_F(AIJumpTest, WithoutBackwardJumpsTheCharacterTurnsAtNineRadiansASecondFirst)
{
    Start(Vec4(0, 0, -10));
    Frame();
    Frame();
    EXPECT_EQ(State(), NameCrc("StartJump"));
    // One frame turns 9 / 30 = 0.3 radians. Half a turn is about 3.14, so it takes some 11 frames,
    // well inside the 20 allowed below.
    EXPECT_NEAR(std::fabs(VintraMath::SignedAngle2D(0, 1, Forward().x, Forward().z)), 9.0f * kFrame, 1e-4f);
    for (int i = 0; i < 20 && State() == NameCrc("StartJump"); ++i)
        Frame();
    EXPECT_EQ(State(), NameCrc("Launch"));
    EXPECT_FALSE(jump->IsBackward());
    EXPECT_LT(Forward().z, -0.99f);
    EXPECT_TRUE(chores.LastIs("Jump", "ForwardLaunch"));
}

TEST_F(AIJumpTest, ThirtyUnitsOnFlatGroundTakeTheLowArcAtEighteenAndAWallForcesTheHighOne)
{
    const float g = 9.8f, h = 30.0f, v = 18.0f;
    const float s = std::sqrt(v * v * v * v - g * g * h * h);
    const float low = std::atan((v * v - s) / (g * h));
    const float high = std::atan((v * v + s) / (g * h));
    RenGetMatrix(ai)->SetRotationEuler(VintraMath::kPi / 2.0f, 0, 0);   // facing the target already
    Start(Vec4(30, 0, 0));
    while (State() != NameCrc("Launch") && chores.starts.size() < 40)
        Frame();
    ASSERT_EQ(State(), NameCrc("Launch"));
    EXPECT_FLOAT_EQ(jump->GetLaunchSpeed(), 18.0f);
    EXPECT_NEAR(jump->GetLaunchAngle(), low, 1e-4f);
    EXPECT_NEAR(jump->GetHorizontalVelocity().x, 18.0f * std::cos(low), 1e-3f);
    EXPECT_NEAR(jump->GetHorizontalVelocity().z, 0.0f, 1e-4f);

    // A wall five units high half-way to the apex stops the low arc only.
    CharacterRoom::Box(*world, 7.5f, 2.5f, 0.0f, 0.5f, 2.5f, 20.0f);
    jump->RequestSleep(true);
    Frame();
    EXPECT_EQ(State(), NameCrc("Sleep"));
    Start(Vec4(30, 0, 0));
    // The starts recorded for the first jump are still in the list, hence a higher limit than
    // before.
    while (State() != NameCrc("Launch") && chores.starts.size() < 80)
        Frame();
    EXPECT_FLOAT_EQ(jump->GetLaunchSpeed(), 18.0f);
    EXPECT_NEAR(jump->GetLaunchAngle(), high, 1e-4f);
}

// Forcing overrides a blocked arc but not missing gravity, without which no arc can be solved. The
// open rows must come first, because the wall stays in the world once it is built.
TEST_F(AIJumpTest, NoGravityOrNoClearArcRefusesTheJumpUnlessForced)
{
    const struct {
        const char* name;
        float gravityScale;
        bool wall;
        bool force;
        bool launches;
    } rows[] = {
        {"gravity scale 0", 0.0f, false, false, false},
        {"gravity scale 0, forced", 0.0f, false, true, false},
        {"walled in", 1.0f, true, false, false},
        {"walled in, forced", 1.0f, true, true, true},
    };
    MorvekPhysicsEntity_Havok* wall = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RenAttribSetFloat(ai, NameCrc("Orsek_GravityScale"), row.gravityScale);
        // Forty units high and only 3 units away, so the low and the high arc both run into it.
        if (row.wall && wall == nullptr)
            wall = CharacterRoom::Box(*world, 3.0f, 20.0f, 0.0f, 0.5f, 20.0f, 20.0f);
        // Puts the action back to sleep, so that every row begins from the same state whatever the
        // last one ended in.
        jump->RequestSleep(true);
        Frame();
        chores.starts.clear();
        RenGetMatrix(ai)->SetRotationEuler(VintraMath::kPi / 2.0f, 0, 0);
        Start(Vec4(30, 0, 0), false, row.force);
        // The first frame leaves Sleep; the second solves the arc and picks the state, as the AI
        // already faces the target and need not turn.
        Frame();
        Frame();
        if (row.launches) {
            EXPECT_EQ(State(), NameCrc("Launch"));
            EXPECT_GT(jump->GetLaunchSpeed(), 0.0f);
            EXPECT_TRUE(std::isfinite(jump->GetLaunchAngle()));
        } else {
            // A refused jump goes straight to Land, with the launch speed left at zero.
            EXPECT_EQ(State(), NameCrc("Land"));
            EXPECT_EQ(jump->GetLaunchSpeed(), 0.0f);
            EXPECT_FALSE(jump->IsJumping());   // no landing block was started
        }
    }
}

TEST_F(AIJumpTest, TheFallBlockStartsOnceAndALandingNeedsSupportAfterHalfASecond)
{
    RenGetMatrix(ai)->SetRotationEuler(VintraMath::kPi / 2.0f, 0, 0);
    LaunchInto(Vec4(30, 0, 0));
    EXPECT_TRUE(chores.LastIs("Jump", "ForwardUp"));
    EXPECT_TRUE(jump->IsJumping());

    // Rising, then falling: the fall block once, on the first frame going down.
    float lastVy = 1.0f;
    int frames = 0;
    while (frames < 120 && !(lastVy < 0.0f)) {
        Frame();
        lastVy = Character().motion.steeringTranslation.y;
        ++frames;
    }
    ASSERT_LT(lastVy, 0.0f);
    // The motion carries the horizontal velocity itself, not the distance covered in one frame.
    EXPECT_NEAR(Character().motion.translation.x, jump->GetHorizontalVelocity().x, 1e-4f);
    EXPECT_TRUE(chores.LastIs("Jump", "ForwardFall"));
    // Five more falling frames would raise the count if the block were started again on each of
    // them.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(chores.CountOf("Jump", "ForwardFall"), 1);

    // Supported early in a new flight: it flies on until half a second has passed.
    jump->RequestSleep(true);
    Frame();
    LaunchInto(Vec4(30, 0, 0));
    // Support is reported from the first frame in the air, so only the half-second rule can hold
    // the landing back.
    Character().SetIn(kIn_Supported, true);
    int landedAfter = 0;
    while (State() == NameCrc("InAir") && landedAfter < 60) {
        Frame();
        ++landedAfter;
    }
    EXPECT_EQ(State(), NameCrc("Land"));
    // The first frame sets the launch time; t passes 0.5 some 15 or 16 frames later.
    EXPECT_GE(landedAfter, 16);
    EXPECT_LE(landedAfter, 17);
    EXPECT_TRUE(chores.LastIs("Jump", "ForwardLand"));
    EXPECT_TRUE(jump->IsJumping());   // while the landing block plays
    // The landing block lasts 15 frames; one more makes sure that it has ended.
    for (int i = 0; i < 16; ++i)
        Frame();
    EXPECT_FALSE(jump->IsJumping());
}

} // namespace ai_jump_test
