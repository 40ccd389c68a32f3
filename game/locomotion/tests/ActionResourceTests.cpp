// The player's and the AI's action resources over recording drivers: their
// registration order, the values they answer and their neutral answers
// while nothing drives them.

#include "game/locomotion/ActionInputs.h"
#include "game/locomotion/ActionResource.h"
#include "game/locomotion/tests/RecordingActionInputs.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/world/tests/WorldTestSupport.h"
#include "game/components/CharacterManager.h"
#include "game/components/QuorvaneServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Morvek;
using VintraMath::Vec4;

using FakePlayer = ActionInputFakes::RecordingPlayerInput;
using FakeMobility = ActionInputFakes::RecordingMobility;

// Two Rens serve the tests: ren has a character component and so a resource list, while other has
// none and stands in as target, as controlling Ren, or as the case where no list exists.
class ActionResourceTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetQuorvaneServices();
        gpCharacterManager = new CharacterManager;
        ren = RenCreate("hero", 0)->renID;
        other = RenCreate("target", 0)->renID;
        gpCharacterManager->CreateCharacterComp(ren);
    }
    void TearDown() override
    {
        // The recording drivers are locals of the test bodies and are registered by pointer. They
        // are already destroyed when this runs, so their registrations go first, before the rest
        // of the teardown could look one up.
        ClearActionInputs();
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        ResetQuorvaneServices();
        WorldFixture::TearDown();
    }
    // Gives the ids in list order, which the tests compare whole, so a resource added, dropped or
    // moved shows up. The list pointer is used unchecked: ren must still have its character
    // component.
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        const ActionResourceList* list = GetCharacterActionResources(ren);
        for (size_t i = 0; i < list->Count(); ++i)
            ids.push_back(list->IdAt(i));
        return ids;
    }

    RenID ren = 0;
    RenID other = 0;
};

TEST_F(ActionResourceTest, PlayerAndAIRegisterTheirResourcesInTheirOrder)
{
    AddPlayerActionResources(ren);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kActionResourceDesiredSpeed, kActionResourceHeading2D, kActionResourceRun,
                                            kActionResourceEngagedInCombat, kActionResourceLocomotionLock,
                                            kActionResourceMobilityType, kActionResourceFacing2D,
                                            kActionResourceDistanceToTarget}));
    const ActionResourceList& list = *GetCharacterActionResources(ren);
    // An id alone doesn't tell which class answers for it, as player and AI share most ids. The
    // casts check the class behind the id.
    EXPECT_NE(dynamic_cast<ActionResourceDesiredSpeedQV*>(list.FindResource(kActionResourceDesiredSpeed)), nullptr);
    EXPECT_NE(dynamic_cast<ActionResourceFacing2DQV*>(list.FindResource(kActionResourceFacing2D)), nullptr);
    EXPECT_EQ(list.FindResource(kActionResourceDestinationPoint), nullptr);

    // The AI's classes replace the player's in their places; the destination is new.
    AddAIActionResources(ren);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kActionResourceDesiredSpeed, kActionResourceHeading2D, kActionResourceRun,
                                            kActionResourceEngagedInCombat, kActionResourceLocomotionLock,
                                            kActionResourceMobilityType, kActionResourceFacing2D,
                                            kActionResourceDistanceToTarget, kActionResourceDestinationPoint}));
    EXPECT_NE(dynamic_cast<ActionResourceDesiredSpeedAI*>(list.FindResource(kActionResourceDesiredSpeed)), nullptr);

    // A new component starts with an empty list, so the AI's own order shows: facing comes fourth
    // here, where it stayed seventh when the AI's resources were laid over the player's, and the
    // distance to target is absent.
    gpCharacterManager->DestroyCharacterComp(ren);
    gpCharacterManager->CreateCharacterComp(ren);
    AddAIActionResources(ren);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{kActionResourceDesiredSpeed, kActionResourceHeading2D, kActionResourceRun,
                                            kActionResourceFacing2D, kActionResourceDestinationPoint,
                                            kActionResourceLocomotionLock, kActionResourceMobilityType,
                                            kActionResourceEngagedInCombat}));
    AddPlayerActionResources(other);   // no character component: nothing
    EXPECT_EQ(GetCharacterActionResources(other), nullptr);
}

TEST_F(ActionResourceTest, AIDesiredSpeedIsTheCursorSpeedClampedToOne)
{
    // Built outside the list, the resource still finds its driver through its Ren at the time of
    // the call. That is why the same object can answer 0 first and follow a driver registered
    // later.
    ActionResourceDesiredSpeedAI speed(ren);
    EXPECT_EQ(speed.Get(), 0.0f);   // no mobility component
    FakeMobility mobility;
    RegisterAIMovementInput(ren, &mobility);
    // The clamp works at both ends: 1.7 becomes 1 and -0.2 becomes 0. NaN must come out as 0,
    // which a plain min and max can miss, since comparisons with NaN are false.
    const struct {
        float cursor;
        float expected;
    } cases[] = {{1.7f, 1.0f}, {1.0f, 1.0f}, {0.4f, 0.4f}, {0.0f, 0.0f}, {-0.2f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        mobility.speed = c.cursor;
        EXPECT_EQ(speed.Get(), c.expected) << c.cursor;
    }
    // Registering null takes the driver away. The flag then answers 1 where the missing driver
    // alone gave 0 above, so it is decided without asking for a mobility component.
    RegisterAIMovementInput(ren, nullptr);
    speed.alwaysFullSpeed = true;
    EXPECT_EQ(speed.Get(), 1.0f);
}

TEST_F(ActionResourceTest, AIHeadingFollowsTheCursorFlattenedUnlessFlying)
{
    ActionResourceHeading2DAI heading(ren);
    // Filled with nines so that the zeros below prove Get writes a neutral heading and doesn't
    // just leave the caller's vector alone.
    Vec4 out(9, 9, 9, 9);
    heading.Get(out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);

    FakeMobility mobility;
    mobility.facing = Vec4(1, 0, 0);
    mobility.moving = true;
    RegisterAIMovementInput(ren, &mobility);
    // On the ground y is dropped before normalising: (3, 7, 4) becomes (3, 0, 4) with length 5,
    // hence (0.6, 0, 0.8). A purely vertical cursor leaves nothing to normalise and gives zero. In
    // flight the cursor passes through with its height and its length of 5.
    const struct {
        Vec4 cursor;
        bool flying;
        Vec4 expected;
    } cases[] = {
        {Vec4(0, 5, 0), false, Vec4(0, 0, 0)},   // flattened, too short to normalise
        {Vec4(3, 7, 4), false, Vec4(0.6f, 0, 0.8f)},
        {Vec4(0, 5, 0), true, Vec4(0, 5, 0)},
    };
    for (const auto& c : cases) {
        mobility.steering = c.cursor;
        mobility.flying = c.flying;
        heading.Get(out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(out.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(out.z, c.expected.z, 1e-6f);
    }
    // The steering is still (0, 5, 0) and flying is still set from the last case, so an x of 1 can
    // come from the facing alone.
    mobility.moving = false;   // standing: its facing
    heading.Get(out);
    EXPECT_EQ(out.x, 1.0f);

    // The magnitude is the character's own desired speed.
    EXPECT_EQ(heading.GetMagnitude(), 0.0f);
    // The list was empty until now, so there was no desired speed to report and the magnitude was
    // 0. With the AI's resources registered it follows the driver's 0.25.
    AddAIActionResources(ren);
    mobility.speed = 0.25f;
    EXPECT_EQ(heading.GetMagnitude(), 0.25f);
}

TEST_F(ActionResourceTest, DistanceToTargetCountsOnlyWhileStrafing)
{
    // The two positions differ by (3, 0, 4), which makes the expected distance 5.
    gpLocationManager->GetOrCreateLocationComp(ren)->SetPosition(Vec4(1, 0, 1));
    gpLocationManager->GetOrCreateLocationComp(other)->SetPosition(Vec4(4, 0, 5));
    ActionResourceDistanceToTargetQV distance(ren);
    // The negative start value shows that a neutral answer is written as 0 and not skipped.
    float out = -1.0f;
    distance.Get(out);
    EXPECT_EQ(out, 0.0f);   // no player controls

    FakePlayer player;
    player.target = other;
    RegisterPlayerMovementInput(ren, &player);
    distance.Get(out);
    EXPECT_EQ(out, 0.0f);   // a target, but not strafing
    player.strafing = true;
    distance.Get(out);
    EXPECT_FLOAT_EQ(out, 5.0f);
    // Strafing stays on here, so losing the target is enough by itself to bring the distance back
    // to 0.
    player.target = 0;
    distance.Get(out);
    EXPECT_EQ(out, 0.0f);
}

TEST_F(ActionResourceTest, FacingReadsTheControllingRenAndThePlayersWish)
{
    ActionResourceFacing2D aiFacing(ren);
    ActionResourceFacing2DQV playerFacing(ren);
    // Unlike the heading, a facing without a source returns false and leaves the output as it was,
    // so callers must check the result before using the vector.
    Vec4 out(7, 7, 7);
    EXPECT_FALSE(aiFacing.Get(out));
    EXPECT_FALSE(playerFacing.Get(out));
    EXPECT_EQ(out.x, 7.0f);

    FakeMobility own, controller;
    own.facing = Vec4(1, 0, 0);
    controller.facing = Vec4(0, 0, 1);
    RegisterAIMovementInput(ren, &own);
    EXPECT_TRUE(aiFacing.Get(out));
    EXPECT_EQ(out.x, 1.0f);
    // The character's own mobility is still registered, yet it isn't used as a fallback once
    // another Ren controls it.
    own.controller = other;   // read the controlling Ren instead; it has no mobility yet
    EXPECT_FALSE(aiFacing.Get(out));
    RegisterAIMovementInput(other, &controller);
    EXPECT_TRUE(aiFacing.Get(out));
    EXPECT_EQ(out.z, 1.0f);

    FakePlayer player;
    player.facing = Vec4(-1, 0, 0);
    // The controls are registered on other, not on ren. The player's facing finds them because
    // own.controller still names other.
    RegisterPlayerMovementInput(other, &player);
    EXPECT_TRUE(playerFacing.Get(out));
    EXPECT_EQ(out.x, -1.0f);
    EXPECT_TRUE(aiFacing.Get(out));   // the AI's class never asks the player
    EXPECT_EQ(out.z, 1.0f);
}

TEST_F(ActionResourceTest, PlayerResourcesAnswerFromTheControlsOrNeutrally)
{
    AddPlayerActionResources(ren);
    ActionResourceList& list = *GetCharacterActionResources(ren);
    Vec4 heading(5, 5, 5);
    EXPECT_EQ(GetDesiredSpeedResource(list), 0.0f);
    // The heading reader answers in two parts: the return value is the magnitude and the vector is
    // the direction. Without controls both are zero, and the fives are overwritten.
    EXPECT_EQ(GetHeadingResource(list, heading), 0.0f);
    EXPECT_EQ(heading.x, 0.0f);

    FakePlayer player;
    player.speed = 0.75f;
    player.stick = Vec4(0, 0, 1);
    player.deflection = 0.8f;
    RegisterPlayerMovementInput(ren, &player);
    EXPECT_EQ(GetDesiredSpeedResource(list), 0.75f);
    // The deflection of 0.8 comes back as the magnitude and doesn't scale the direction, whose z
    // stays 1.
    EXPECT_EQ(GetHeadingResource(list, heading), 0.8f);
    EXPECT_EQ(heading.z, 1.0f);

    // The list hands out base pointers, so the override fields need the cast. Once overrideSet is
    // true, overrideValue decides in place of the controls.
    auto* run = dynamic_cast<ActionResourceRun*>(list.FindResource(kActionResourceRun));
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(run->Get());
    run->overrideSet = true;
    run->overrideValue = true;
    EXPECT_TRUE(run->Get());

    // A Ren that is gone finds no controls, though they never left.
    RenDestroy(ren);
    EXPECT_EQ(FindPlayerMovementInput(ren), nullptr);
}

TEST_F(ActionResourceTest, AIRunDestinationAndCombatAnswers)
{
    ActionResourceRunAI run(ren);
    ActionResourceDestinationPoint destination(ren);
    ActionResourceEngagedInCombatPlenk combat(ren);
    // The AI's run answers true without a driver, where the player's run answers false for
    // controls left at rest.
    EXPECT_TRUE(run.Get());                 // no mobility component
    EXPECT_TRUE(destination.IsPathDone());
    EXPECT_EQ(destination.GetPoint().x, -10000.0f);
    EXPECT_EQ(destination.GetWeight(), 1.0f);
    EXPECT_TRUE(combat.Get());              // no event component

    FakeMobility mobility;
    RegisterAIMovementInput(ren, &mobility);
    EXPECT_TRUE(run.Get());
    // The pointer to member sets one flag at a time and clears it again, which proves that walk,
    // slow and stuck are each enough to stop the run.
    for (bool FakeMobility::*slowdown : {&FakeMobility::walk, &FakeMobility::slow, &FakeMobility::stuck}) {
        mobility.*slowdown = true;
        EXPECT_FALSE(run.Get());
        mobility.*slowdown = false;
    }
    run.overrideSet = true;
    // Stuck would refuse the run by itself, so the true answer further down shows that a set
    // override outranks the driver's flags.
    mobility.stuck = true;
    EXPECT_FALSE(run.Get());
    run.overrideValue = true;
    EXPECT_TRUE(run.Get());

    EXPECT_FALSE(destination.IsPathDone());
    // Reading the point can change the driver. While nearFinal is false the answer keeps its
    // neutral -10000 and nothing is popped; once it is true, one read returns 3 and pops once.
    mobility.destination = Vec4(3, 2, 1, 1);
    EXPECT_EQ(destination.GetPoint().x, -10000.0f);
    EXPECT_EQ(mobility.pops, 0);
    mobility.nearFinal = true;
    EXPECT_EQ(destination.GetPoint().x, 3.0f);
    EXPECT_EQ(mobility.pops, 1);

    // A control switch points every resource back at the character.
    AddAIActionResources(ren);
    ActionResourceList& list = *GetCharacterActionResources(ren);
    // One resource is pointed elsewhere first, otherwise the loop would pass even if
    // SetSourceOfAll did nothing.
    list.FindResource(kActionResourceRun)->sourceRen = other;
    list.SetSourceOfAll(ren);
    for (size_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.FindResource(list.IdAt(i))->sourceRen, ren);
}

} // namespace
