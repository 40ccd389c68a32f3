// The player's locomotion built by the player character's component start-up
// and driven by the character manager's frames: the state chain of a stick
// pushed and released, the movement events, the turn on the spot, the speed
// override, the context units and strafing around a very close target.

// The generated schema types come before the event component's own damage
// types, so that a unity batch reads them unambiguously.
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"
#include "game/hooks/QuorvaneGame.h"

#include "game/locomotion/ActionDirectLocomotion.h"
#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/ActionMobilityControl.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/CharacterActionSet.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/tests/RecordingActionInputs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "tests/support/LocomotionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace player_locomotion_test {

using namespace Morvek;

using LocomotionWrite::Locomotion;
using Morvek::ActionDirectLocomotion;
using Morvek::CharacterComp;
using Morvek::PlayerMovementInput;
using Morvek::RenID;
using VintraMath::Vec4;

constexpr float kFrame = 1.0f / 30.0f;
constexpr float kDegree = 0.017453292f;
const char kFailureLocomotion[] = "Shared/Assets/FailureAssets/FailureAsset.locomotion.xml";

using Stick = ActionInputFakes::RecordingPlayerInput;

// Two contexts without moving animations, so that no state waits on a
// block: "Walk" plays only the step turn; "Turn" adds the turn on the spot
// and leaves no idle threshold.
Locomotion Walking()
{
    Locomotion l;
    l.fields = LocomotionWrite::NavAndCombat().fields;
    l.contexts = {{"Walk", {{"mDirectNormalNavStepChore", "Locomotion"}, {"mDirectNormalNavStepBlock", "Step"}}},
                  {"Turn",
                   {{"mDirectNormalNavStepChore", "Locomotion"},
                    {"mDirectNormalNavStepBlock", "Step"},
                    {"mDirectNormalNavIdleTurnChore", "Locomotion"},
                    {"mDirectNormalNavIdleTurnBlock", "IdleTurn"},
                    {"mfNormalNavIdleSpeedThreshold", "0"}}}};
    return l;
}

class PlayerLocomotionTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        std::unique_ptr<Morvek::GameSpecificHooks> hooks(GameHooks::QuorvaneGame::Create());
        hooks->RegisterGameDefTypes();
        std::vector<std::pair<std::string, std::string>> files;
        files.emplace_back(LocomotionWrite::Path("walking"), LocomotionWrite::Write(Walking()));
        files.emplace_back(LocomotionWrite::Path("sample"), LocomotionWrite::Write(LocomotionWrite::NavAndCombat()));
        Locomotion failure;
        failure.contexts = {{"Failure", {}}};
        files.emplace_back(kFailureLocomotion, LocomotionWrite::Write(failure));
        OpenRoom(files);
        gpCharacterManager = new CharacterManager;
        gpPlayerManager = new PlayerManager;
        gpEventManager = new EventManager;
    }
    void TearDown() override
    {
        ClearActionInputs();
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpEventManager;
        gpEventManager = nullptr;
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        moveSet.reset();
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }

    // The player character as actor load makes it: player, event and
    // character components, then the character's start-up.
    void SpawnPlayer(const char* definition, const char* context = nullptr)
    {
        player = RenCreate("hero", 0)->renID;
        gpLocationManager->GetOrCreateLocationComp(player);
        RenAttribSetValue(player, 0x1B610301, Def::DT_ASSET, Key(LocomotionWrite::Path(definition)));
        gpPlayerManager->CreatePlayerComp(player);
        gpEventManager->CreateEventComp(player);
        moveSet = std::make_unique<MoveSetComp>(player);
        gpEventManager->GetEventComp(player)->Bind(moveSet.get());
        gpCharacterManager->CreateCharacterComp(player);
        RegisterPlayerMovementInput(player, &stick);
        gpCharacterManager->InitCharacterComp(player);
        ASSERT_NE(Loco(), nullptr);
        if (context)
            Loco()->ChangeLocomotionContext(NameCrc(context));
    }
    ActionDirectLocomotion* Loco() const { return GetPlayerLocomotion(player); }
    CharacterComp& Character() const { return *FindCharacterComp(player); }
    void Frame(float dt = kFrame)
    {
        Character().motion.Reset();
        gpCharacterManager->ThinkAll(dt);
    }
    uint32_t State() const { return Loco()->GetCurrentState(); }
    Vec4 Forward() const
    {
        const float* z = RenGetMatrix(player)->matrix.Row(2);
        return Vec4(z[0], z[1], z[2]);
    }
    // Which of the idle (202), moving (203) and running (204) events is set; 0 for none or several.
    int MovementEvent() const
    {
        int found = 0;
        for (int e : {kIn_LocomotionIdle, kIn_LocomotionMoving, kIn_LocomotionRunning})
            if (Character().HasIn(e))
                found = found ? -1 : e;
        return found < 0 ? 0 : found;
    }

    RenID player = 0;
    Stick stick;
    std::unique_ptr<MoveSetComp> moveSet;
};

TEST_F(PlayerLocomotionTest, ThePlayersStartUpBuildsItsSelectorLocomotionAndResources)
{
    SpawnPlayer("walking");
    const CharacterActionSet* set = GetCharacterActions(player);
    ASSERT_EQ(set->GetSize(), kActionSlotCount);
    const ActionMobilityControl* selector = GetActionMobilityControl(player);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->GetActionSlot(0), kActionSlotDirectLocomotion);
    EXPECT_EQ(selector->GetActionSlot(1), kActionSlotDirectLocomotion);
    EXPECT_EQ(selector->GetActionSlot(3), -1);
    EXPECT_EQ(selector->GetMobilityType(), 0);
    EXPECT_FALSE(Loco()->IsAsleep());
    for (int slot : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(set->GetAction(slot), nullptr) << slot;
    EXPECT_EQ(GetCharacterActionResources(player)->Count(), 8u);
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Walk"));   // the first context
    EXPECT_EQ(State(), NameCrc("NormalNavIdle"));

    // A character that is no player gets no actions at its start-up.
    const RenID other = RenCreate("bystander", 0)->renID;
    gpCharacterManager->CreateCharacterComp(other);
    gpCharacterManager->InitCharacterComp(other);
    EXPECT_EQ(GetCharacterActions(other)->GetSize(), 0);
}

TEST_F(PlayerLocomotionTest, AFullStickStartsRunningAndAReleasedStickStops)
{
    SpawnPlayer("walking");
    Frame();
    EXPECT_EQ(MovementEvent(), kIn_LocomotionIdle);

    stick.Push(Vec4(1, 0, 0), 1.0f);
    const struct {
        const char* state;
        int event;
    } steps[] = {
        {"NormalNavStepTurnAbort", kIn_LocomotionRunning},
        {"NormalNavIdleToNormalNav", kIn_LocomotionRunning},
        {"NormalNav", kIn_LocomotionRunning},
    };
    for (const auto& step : steps) {
        Frame();
        EXPECT_EQ(State(), NameCrc(step.state)) << step.state;
        EXPECT_EQ(MovementEvent(), step.event) << step.state;
    }
    EXPECT_FLOAT_EQ(Loco()->GetTargetSpeed(), 4.0f);

    // Moving turns the character toward the stick at 360 degrees a second
    // and carries it forward at its target speed.
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_EQ(State(), NameCrc("NormalNav"));
    EXPECT_NEAR(Forward().x, 1.0f, 1e-4f);
    EXPECT_NEAR(Character().motion.translation.x, 4.0f, 1e-3f);

    // Released for 0.025 s: frames of 0.01 s stop at the third.
    stick.Push(Vec4(0, 0, 0), 0.0f);
    Frame(0.01f);
    Frame(0.01f);
    EXPECT_EQ(State(), NameCrc("NormalNav"));
    Frame(0.01f);
    EXPECT_EQ(State(), NameCrc("NormalNavToIdle"));
    Frame();
    EXPECT_EQ(State(), NameCrc("NormalNavIdle"));
    EXPECT_EQ(MovementEvent(), kIn_LocomotionIdle);
}

TEST_F(PlayerLocomotionTest, ATurnOnTheSpotTurnsSixDegreesAFrameAndHandsOverWithinOneDegree)
{
    SpawnPlayer("walking", "Turn");
    EXPECT_FLOAT_EQ(Loco()->GetTuning().idleTurnSpeed, 3.14159265f);
    stick.Push(Vec4(1, 0, 0), 0.2f);   // a target speed of 0.8, below the turn's tolerance of 1
    for (const char* state : {"NormalNavStepTurnAbort", "NormalNavIdleToNormalNav", "NormalNav", "IdleTurn"}) {
        Frame();
        ASSERT_EQ(State(), NameCrc(state)) << state;
    }
    int frames = 0;
    float before = std::atan2(Forward().x, Forward().z);
    while (State() == NameCrc("IdleTurn") && frames < 30) {
        Frame();
        const float now = std::atan2(Forward().x, Forward().z);
        EXPECT_NEAR(now - before, 6.0f * kDegree, 1e-4f) << frames;
        before = now;
        ++frames;
    }
    EXPECT_EQ(frames, 15);   // 90 degrees in 15 frames
    EXPECT_EQ(State(), NameCrc("NormalNavIdleToNormalNav"));
    EXPECT_NEAR(Forward().x, 1.0f, 1e-4f);
}

TEST_F(PlayerLocomotionTest, AnOverrideOfTheMaximumSpeedHalvesTheSteadyTarget)
{
    SpawnPlayer("walking");
    stick.Push(Vec4(0, 0, 1), 1.0f);   // straight ahead: nothing to turn
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(State(), NameCrc("NormalNav"));
    EXPECT_FLOAT_EQ(Loco()->GetTargetSpeed(), 4.0f);

    Character().OverrideLocomotionMaxSpeed(2.0f);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(Loco()->GetTargetSpeed(), 2.0f, 1e-4f);
    EXPECT_EQ(MovementEvent(), kIn_LocomotionRunning);   // above 0.9 × 2
    EXPECT_NEAR(Character().motion.translation.z, 2.0f, 1e-3f);

    // At 0.4 of the stick the target settles at 0.8: moving, not running.
    stick.Push(Vec4(0, 0, 1), 0.4f);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(Loco()->GetTargetSpeed(), 0.8f, 1e-4f);
    EXPECT_EQ(MovementEvent(), kIn_LocomotionMoving);

    Character().OverrideLocomotionMaxSpeed(-1.0f);
    for (int i = 0; i < 60; ++i)
        Frame();
    EXPECT_NEAR(Loco()->GetTargetSpeed(), 1.6f, 1e-4f);
}

TEST_F(PlayerLocomotionTest, AContextsStrafeTurnLimitIsRadiansAndTheDefaultsDegrees)
{
    SpawnPlayer("sample");
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Nav"));
    EXPECT_FLOAT_EQ(Loco()->GetTuning().strafeSlowTurnMaxSpeed, 3.14f);
    Loco()->ChangeLocomotionContext(NameCrc("Combat"));
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Combat"));
    EXPECT_NEAR(Loco()->GetTuning().strafeSlowTurnMaxSpeed, 3.14159265f, 1e-5f);
    EXPECT_EQ(Loco()->GetAnim(ActionDirectLocomotion::kAnimNormalNav).choreCrc, NameCrc("Combat"));
    Loco()->ChangeLocomotionContext(NameCrc("Nowhere"));   // no such context: nothing changes
    EXPECT_EQ(Loco()->GetCurrentAnimContext(), NameCrc("Combat"));
}

TEST_F(PlayerLocomotionTest, StrafingAroundAVeryCloseTargetKeepsTheMatricesFinite)
{
    SpawnPlayer("walking");
    const RenID target = RenCreate("target", 0)->renID;
    gpLocationManager->GetOrCreateLocationComp(target)->SetPosition(Vec4(0, 0, 0.001f));
    stick.strafing = true;
    stick.target = target;
    stick.facing = Vec4(0, 0, 1);
    GetActionMobilityControl(player)->SetMobilityType(1);   // the player's strafe kind
    EXPECT_FALSE(Loco()->IsAsleep());

    stick.Push(Vec4(1, 0, 0), 1.0f);
    for (const char* state : {"StrafeIdleToNormalNav", "StrafeNormalNav", "StrafeNormalNav"}) {
        Frame();
        EXPECT_EQ(State(), NameCrc(state)) << state;
        EXPECT_TRUE(Loco()->IsStrafing());
        const Vec4 t = Character().motion.translation;
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.z)) << state;
        const VintraMath::Mat44& m = RenGetMatrix(player)->matrix;
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(std::isfinite(m[i])) << state << " " << i;
    }
    // Turned by the clamped half circle: the strafe velocity is still 2 long.
    const Vec4 t = Character().motion.translation;
    EXPECT_NEAR(std::sqrt(t.x * t.x + t.z * t.z), 2.0f, 1e-3f);

    // Back to normal locomotion; an empty heading entry is read as no stick.
    GetActionMobilityControl(player)->SetMobilityType(0);
    GetCharacterActionResources(player)->SetResource(kActionResourceHeading2D, nullptr);
    Frame();
    EXPECT_FALSE(Loco()->IsStrafing());
}

TEST_F(PlayerLocomotionTest, ASleepingLocomotionHoldsStillAndMovesAgainWhenStarted)
{
    SpawnPlayer("walking");
    stick.Push(Vec4(0, 0, 1), 1.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    ASSERT_EQ(State(), NameCrc("NormalNav"));
    GetActionMobilityControl(player)->RequestSleep(true);
    EXPECT_TRUE(Loco()->IsAsleep());
    Frame();
    EXPECT_EQ(Character().motion.translation.z, 0.0f);

    // Woken, its first think sends the moving state back to idle.
    GetActionMobilityControl(player)->RequestSleep(false);
    Frame();
    EXPECT_FALSE(Loco()->IsAsleep());
    EXPECT_EQ(State(), NameCrc("NormalNavIdle"));

    // The player code's resume goes straight to moving.
    Loco()->StartMoving(1.0f);
    EXPECT_EQ(State(), NameCrc("NormalNav"));
    Frame();
    EXPECT_EQ(State(), NameCrc("NormalNav"));
    EXPECT_GT(Character().motion.translation.z, 0.0f);

    // A lock skips the whole think.
    auto* lock = dynamic_cast<ActionResourceLocomotionLock*>(
        GetCharacterActionResources(player)->FindResource(kActionResourceLocomotionLock));
    ASSERT_NE(lock, nullptr);
    lock->lockCount = 1;
    Frame();
    EXPECT_EQ(Character().motion.translation.z, 0.0f);
}

} // namespace player_locomotion_test
