// The airborne reaction of a flung character in a real physics world with a
// floor and a wall: landing on its feet, the impact's behaviour by speed,
// the ledge probe's interval, the slide test, the flying stages, a busy
// hand's hand-over to hanging, the slide's ledge grab and the hand
// feedback, the AI's drawn times, no body and the exit.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/reactions/ReactionPredicates.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "physics/MorvekPhysicsConstraint_Havok.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;

constexpr uint32_t kBrace = 0xB3A05993u, kSlide = 0x1445A011u, kHang = 0x201499DBu;
// Slots of the state's mInts, which the tests also write to enter a stage directly. Phase 0 is
// flying, phase 1 sliding, grabbing or hanging, and a stage number has its own meaning in each:
// stage 6 plays the impact in phase 0 but starts the hang in phase 1.
constexpr int iPhase = 0, iStage = 1, iGrabbedRen = 3, iGrabBody = 5;

// The hands' leave to grab, as an actor's attributes give it.
void RegisterHandTags()
{
    using namespace Def;
    // Static because the group points at these records and is itself registered by address, so
    // both must outlive this call. The record of zeros closes the list.
    static AttribTagSpec specs[] = {
        {NameCrc("grab_leftHand"), "grab_leftHand", DT_BOOL, 0, kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("grab_rightHand"), "grab_rightHand", DT_BOOL, 0, kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("AirborneHandsTest"), "AirborneHandsTest", "Airborne hands", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// What the replaced edge search below reads and counts. They stand outside the fixture because its
// lambda captures nothing; SetUp puts the count and the owner back to 0 for each test.
int gEdgeQueries = 0;
Morvek::RenID gLedgeOwner = 0;
Vec4 gLedgeStart, gLedgeEnd;

class ReactionAirborneFlightTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        // Centred at -0.5 with a half height of 0.5, the floor has its top at y = 0, so a height
        // given to Flyer is the height above ground.
        mFloor = mWorld.Box(mWorld.Entity("floor", Vec4()), Vec4(0, -0.5f, 0), Vec4(30, 0.5f, 30));
        gEdgeQueries = 0;
        gLedgeOwner = 0;
        // Answers every query with the one ledge of the globals, wherever the search is made, or
        // with no edge while gLedgeOwner is 0. A test therefore decides when a ledge can be found
        // by setting the owner.
        Morvek::GetAnimationCompServices().findEdges = [](Vec4 const&, float, Morvek::AnimationCompServices::Edge* out,
                                                          int) {
            ++gEdgeQueries;
            if (!gLedgeOwner)
                return 0;
            out->start = gLedgeStart, out->end = gLedgeEnd, out->owner = gLedgeOwner;
            return 1;
        };
        RegisterHandTags();
        mState.Reset(0.0f);
    }
    void TearDown() override
    {
        // Only the test of the AI's drawn times makes a manager. The pointer is global, so one
        // left behind would still be there for the tests that follow.
        if (Morvek::gpAIManager) {
            Morvek::gpAIManager->DestroyAll();
            delete Morvek::gpAIManager;
            Morvek::gpAIManager = nullptr;
        }
        ReactionChoreFixture::TearDown();
    }
    // A driven character whose spine (upright, or lying along x) is at the
    // height and moves at the velocity, with both hands beside it and a physics component.
    Morvek::AnimationComp* Flyer(float x, float height, Vec4 const& v, bool lying = false)
    {
        Morvek::AnimationComp* anim = Character(("flyer" + std::to_string(mCount++)).c_str(), Vec4(x, height, 0));
        mWorld.GiveBodies(anim->owner);
        // The place of the upper spine part relative to the lower one is all that tells upright
        // from lying: 0.4 above it, or 0.4 along x at the same height.
        const Vec4 top = lying ? Vec4(x + 0.4f, height, 0) : Vec4(x, height + 0.4f, 0);
        for (auto [bone, at] : {std::pair{"Spine[0]", Vec4(x, height, 0)}, std::pair{"spine[3]", top},
                                std::pair{"lHand[0]", Vec4(x - 0.3f, height + 0.3f, 0)},
                                std::pair{"rHand[0]", Vec4(x + 0.3f, height + 0.3f, 0)}})
            mWorld.SetLinearVelocity(AddPart(anim, bone, at), v);
        Drive(anim);
        // Forgets whatever was started while the character was being driven, so that Starts counts
        // the reaction's own starts alone.
        BehaviorGlueFake::Get().starts.clear();
        return anim;
    }
    // All runs share mState. A test that goes on to another character resets it first, or the new
    // run would begin with the old one's phase and stage.
    bool Run(Morvek::AnimationComp* anim, ReactionExecutionState phase, const Morvek::ReactionDefData* def = nullptr)
    {
        return Morvek::ReactionAirborne(phase, anim->owner, &mState, def);
    }
    // A definition whose one parameter turns TryToLandOnFeet off. The first parameter with the
    // name wins over the reaction's default, so this keeps a low flyer in the air where a null
    // definition would let it land.
    static Morvek::ReactionDefData NoLanding()
    {
        Morvek::ReactionDefData def;
        def.reaction = NameCrc("Airborne");
        Morvek::ReactionDefData::Param p;
        p.kind = Morvek::ReactionDefData::Param::kBool, p.name = NameCrc("TryToLandOnFeet"), p.b = false;
        def.params = {p};
        return def;
    }
    // Counts starts since Flyer cleared the list, ended behaviours included; Running below asks
    // only about the present moment.
    static int Starts(Morvek::AnimationComp* anim, uint32_t behavior)
    {
        return BehaviorGlueFake::CountOf(BehaviorGlueFake::Get().starts, anim->behaviorCharacter, behavior);
    }
    static bool Running(Morvek::AnimationComp* anim, uint32_t behavior)
    {
        return BehaviorGlueFake::IsRunning(anim->behaviorCharacter, behavior);
    }

    MorvekPhysicsEntity_Havok* mFloor = nullptr;
    int mCount = 0;
    Morvek::ReactionStateData mState;
};

TEST_F(ReactionAirborneFlightTest, AnUprightSlowBodyCloseAboveTheGroundLandsUnlessItIsTooFastOrMayNotLand)
{
    const struct {
        const char* what;
        float speed;
        bool mayLand, lands;
    } cases[] = {
        {"slow", 0.5f, true, true},
        {"at 30 units a second", 30.0f, true, false},
        {"slow, not to land", 0.5f, false, false},
    };
    float x = -20.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Morvek::AnimationComp* anim = Flyer(x += 10.0f, 0.5f, Vec4(0, 0, c.speed));
        const Morvek::ReactionDefData def = NoLanding();
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter, c.mayLand ? nullptr : &def));
        // Landing ends the reaction, so the loop stops at the first false. The cases that stay in
        // the air go through all four updates, which gives a late landing the chance to show up.
        for (int i = 0; i < 4; ++i)
            if (!Run(anim, ReactionExecutionState::Update))
                break;
        EXPECT_EQ(Events(anim->owner)->TestState(Morvek::kIn_LandingBalance), c.lands);
        EXPECT_EQ(Events(anim->owner)->TestState(Morvek::kIn_LosingBalance), c.lands);
        const float n[3] = {0, 1, 0};
        // Asked directly, the predicate knows nothing of the definition. The third case, at 0.5,
        // still counts as landed here although the reaction was not allowed to land; only the
        // second, at 30, fails the test itself.
        EXPECT_EQ(Morvek::ReactionAirborneHasLandedOnFeet(anim->owner, n, c.speed, 0.5f), c.speed < 25.0f);
    }
}

TEST_F(ReactionAirborneFlightTest, TheImpactIsPushedAboveAHorizontalSpineSpeedOfThree)
{
    // The two speeds fix the limit as strict: 3.5 is pushed, while exactly 3.0 still gets the
    // plain impact.
    const struct {
        float speed;
        const char* behavior;
    } cases[] = {{3.5f, "ImpactReactionVurorPushed_DropZone"}, {3.0f, "ImpactReaction_DropZone"}};
    float x = -20.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behavior);
        Morvek::AnimationComp* anim = Flyer(x += 10.0f, 5.0f, Vec4(0, 0, c.speed));
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
        // In the flying phase stage 6 plays the impact. Setting it after Enter spares the test a
        // real collision, and the 5 units of height let the same update return to stage 0.
        mState.mInts[iStage] = 6;
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_EQ(Starts(anim, NameCrc(c.behavior)), 1);
        EXPECT_EQ(Starts(anim, NameCrc("Look_BalancingAct")), 0);  // nothing loose nearby
        EXPECT_EQ(mState.mInts[iStage], 0);  // high above the floor: flying again
    }
}

TEST_F(ReactionAirborneFlightTest, TheLedgeProbeRunsEveryQuarterSecondWhileItFlails)
{
    Morvek::AnimationComp* anim = Flyer(0.0f, 8.0f, Vec4());
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // starts the flail: stage 1
    ASSERT_EQ(mState.mInts[iStage], 1);
    EXPECT_EQ(Starts(anim, NameCrc("FlailThroughAir_DropZone")), 1);
    EXPECT_EQ(gEdgeQueries, 0);
    int probes = 0;
    // At 0.1 s a frame the third frame is the first past 0.25 s. Counted with the update that
    // started the flail, i == 2 is that third frame, and i == 5 comes three frames later.
    for (int i = 1; i <= 6; ++i) {  // 0.1 s a frame
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
        // Counts frames that probed, not queries, so it does not matter how many queries one probe
        // makes.
        probes += gEdgeQueries > 0 ? 1 : 0;
        EXPECT_EQ(gEdgeQueries > 0, i == 2 || i == 5) << i;
        gEdgeQueries = 0;
    }
    EXPECT_EQ(probes, 2);
}

TEST_F(ReactionAirborneFlightTest, ABodyOnItsBackSlidesAlongASlopeButOnLevelGroundOnlyWhenFasterThan625)
{
    Morvek::AnimationComp* anim = Flyer(0.0f, 0.3f, Vec4(), true);
    // The slope's normal leans 30 degrees from the vertical. The velocity down is at right angles
    // to it (0.5 * 0.866 - 0.866 * 0.5 = 0), so it runs along the surface; the velocity into is
    // the normal reversed and points straight at the ground.
    const float level[3] = {0, 1, 0}, slope[3] = {0.5f, 0.8660254f, 0};
    const float along[3] = {1, 0, 0}, down[3] = {0.8660254f, -0.5f, 0}, into[3] = {-0.5f, -0.8660254f, 0};
    const struct {
        const char* what;
        const float* n;
        const float* v;
        // Handed over apart from the velocity, whose vectors here all have length 1 and give only
        // the direction.
        float speed;
        bool slides;
    } cases[] = {
        {"level, slow", level, along, 10.0f, false},
        {"level, at 625", level, along, 625.0f, false},
        {"level, faster than 625", level, along, 700.0f, true},
        {"down a slope", slope, down, 5.0f, true},
        {"into a slope", slope, into, 5.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A slide that is accepted writes phase 1 into the state, so without this reset the
        // refused cases after it could not be told by their phase.
        mState.Reset(0.0f);
        EXPECT_EQ(Morvek::ReactionAirborneIsSliding(anim->owner, mState, c.n, c.v, c.speed), c.slides);
        EXPECT_EQ(mState.mInts[iPhase], c.slides ? 1 : 0);
    }
    // The slope and velocity that made the lying body slide are refused for an upright one, so the
    // pose alone decides here.
    Morvek::AnimationComp* upright = Flyer(5.0f, 0.3f, Vec4());
    EXPECT_FALSE(Morvek::ReactionAirborneIsSliding(upright->owner, mState, slope, down, 5.0f));
}

TEST_F(ReactionAirborneFlightTest, TheFlyingStagesFollowTheTimeToImpactTheHeightAndTheSpine)
{
    // The time to impact is about the wall's distance over the speed: 1.5 / 6 = 0.25 s is inside
    // the second that calls for a brace, 0.6 / 6 = 0.1 s is inside the 0.2 s that calls for the
    // impact, and 2.5 / 2 = 1.25 s is beyond the second, so the body flails again.
    const struct {
        const char* what;
        int stage;
        float height;
        Vec4 velocity;
        float wallAt;  // the wall's face along +z; 0: none
        int next;
        // The behaviour that must have been started by the update; 0 leaves this unchecked.
        uint32_t started;
    } cases[] = {
        {"flailing, an impact within a second: brace", 1, 5.0f, Vec4(0, 0, 6), 1.5f, 2, 0},
        {"flailing, low and falling along the spine: feet first", 1, 0.5f, Vec4(0, -3, 0), 0.0f, 4, 0},
        {"bracing starts the brace", 2, 5.0f, Vec4(0, 0, 6), 2.5f, 3, kBrace},
        {"bracing, the impact within 0.2 s", 3, 5.0f, Vec4(0, 0, 6), 0.6f, 6, 0},
        {"bracing, the impact beyond a second: flailing again", 3, 5.0f, Vec4(0, 0, 2), 2.5f, 0, 0},
        {"feet first but no longer along the spine: brace", 5, 5.0f, Vec4(0, 0, 2), 0.0f, 2, 0},
        {"after the impact, high again: flailing", 7, 5.0f, Vec4(), 0.0f, 0, 0},
    };
    float x = -25.0f;  // within the floor's ±30
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x += 7.0f;
        // The box is centred 0.1 behind wallAt with a half thickness of 0.1, so the face toward
        // the body lies exactly at wallAt.
        MorvekPhysicsEntity_Havok* wall =
            c.wallAt > 0.0f ? mWorld.Box(mWorld.Entity("wall", Vec4()), Vec4(x, c.height, c.wallAt + 0.1f),
                                         Vec4(2, 3, 0.1f))
                            : nullptr;
        Morvek::AnimationComp* anim = Flyer(x, c.height, c.velocity);
        // Keeps the landing check from ending the case at height 0.5 before its stage is decided.
        const Morvek::ReactionDefData def = NoLanding();
        mState.Reset(0.0f);
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter, &def));
        // Written after Enter, because Enter may choose a first stage itself, as it does for a
        // busy hand.
        mState.mInts[iStage] = c.stage;
        EXPECT_TRUE(Run(anim, ReactionExecutionState::Update));
        EXPECT_EQ(mState.mInts[iStage], c.next);
        if (c.started) {
            EXPECT_EQ(Starts(anim, c.started), 1);
        }
        if (wall)
            wall->GetWorld()->RemoveEntity(wall);
    }
}

TEST_F(ReactionAirborneFlightTest, ABusyHandHangsTheBodyAndLettingGoSendsItFlyingAgain)
{
    Morvek::AnimationComp* anim = Flyer(0.0f, 5.0f, Vec4());
    // Stands in for a real hold: the hand counts as busy because its slot is not null and keepHold
    // is set.
    MorvekPhysicsConstraint_Base held;
    anim->grabConstraints[Morvek::AnimationComp::kRightHand] = &held;
    anim->keepHold[Morvek::AnimationComp::kRightHand] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    // With a hand already holding on, Enter skips the flight and goes straight to the stage that
    // starts the hang.
    EXPECT_EQ(mState.mInts[iPhase], 1);
    EXPECT_EQ(mState.mInts[iStage], 6);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    const BehaviorGlueFake::Running* hang = BehaviorGlueFake::FindRunning(anim->behaviorCharacter, kHang);
    ASSERT_NE(hang, nullptr);
    // Both start as the opposite of what is expected, so a flag that was never written would fail
    // the checks below.
    bool left = true, right = false;
    ASSERT_TRUE(hang->params.GetFlagParam(0, left));
    ASSERT_TRUE(hang->params.GetFlagParam(1, right));
    EXPECT_FALSE(left);
    EXPECT_TRUE(right);
    EXPECT_EQ(mState.mInts[iStage], 7);

    // An empty slot is enough to end the hang, even though keepHold is still set for that hand.
    anim->grabConstraints[Morvek::AnimationComp::kRightHand] = nullptr;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iPhase], 0);
    EXPECT_EQ(mState.mInts[iStage], 0);
    EXPECT_FLOAT_EQ(mState.mFloats[4], 0.25f);

    // Flying, a hand that takes hold hands over to hanging too.
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    ASSERT_EQ(mState.mInts[iStage], 1);
    anim->grabConstraints[Morvek::AnimationComp::kLeftHand] = &held;
    anim->keepHold[Morvek::AnimationComp::kLeftHand] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iPhase], 1);
    EXPECT_EQ(mState.mInts[iStage], 6);
    // The hand-over stops the flail at once; the hang itself starts only in a later update, as in
    // the first half.
    EXPECT_TRUE(BehaviorGlueFake::Get().running[anim->behaviorCharacter].empty());
    // The constraint is a local of this test, so the slot is emptied before the pointer can
    // outlive it in the fixture's tear-down.
    anim->grabConstraints[Morvek::AnimationComp::kLeftHand] = nullptr;

    EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
}

TEST_F(ReactionAirborneFlightTest, ASlideGrabsTheNearerLedgeHoldsOnThroughTheFeedbackAndHangsAfterTheTimeOut)
{
    // Long frames take the grab past its 0.85 s in a few updates: 0.75 s is still short of it, 1.0
    // s is past.
    gEngineFrameTime = 0.25f;
    Morvek::AnimationComp* anim = Flyer(0.0f, 0.3f, Vec4(), true);
    Morvek::RenAttribSetBoolean(anim->owner, NameCrc("grab_rightHand"), true);
    // A ledge body just beyond the right hand (0.3, 0.6, 0), along z.
    const RenID ledge = mWorld.Entity("ledge", Vec4(0.5f, 0.6f, 0));
    Morvek::PhysicsComp* ledgePhysics = mWorld.GiveBodies(ledge);
    // The box reaches 0.1 to each side of x = 0.5, so the edge given below at x = 0.4, from z = -1
    // to 1, is its side nearer the hand.
    MorvekPhysicsEntity_Havok* ledgeBody =
        CharacterRoom::Box(*mWorld.world, 0.5f, 0.6f, 0, 0.1f, 0.1f, 1.0f, 0.0f, hkpMotion::MOTION_FIXED);
    ledgeBody->owner = ledge;
    ledgePhysics->bodies.push_back({ledgeBody, 0u, 0, 1});
    gLedgeOwner = ledge, gLedgeStart = Vec4(0.4f, 0.6f, -1, 1), gLedgeEnd = Vec4(0.4f, 0.6f, 1, 1);
    // Held for the whole slide. In the reach test further down neither is set, and there a lost
    // grab sends the body back to flying.
    Events(anim->owner)->SetEvent(Morvek::kIn_Supported, true, Morvek::EventComp::kHeld);
    Events(anim->owner)->SetEvent(Morvek::kIn_MovingFast, true, Morvek::EventComp::kHeld);

    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    // Enter begins in the flying phase; this puts the run at the start of the slide without having
    // to fall onto a slope.
    mState.mInts[iPhase] = 1, mState.mInts[iStage] = 2;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // slides, and its right hand finds the ledge
    EXPECT_EQ(Starts(anim, kSlide), 1);
    EXPECT_EQ(mState.mInts[iStage], 4);
    EXPECT_EQ(mState.mInts[iGrabbedRen], int32_t(ledge));
    EXPECT_EQ(mState.mInts[iGrabBody], 1);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // the grab
    const BehaviorGlueFake::Running* grab =
        BehaviorGlueFake::FindRunning(anim->behaviorCharacter, NameCrc("GrabLedge_GrabNGo"));
    ASSERT_NE(grab, nullptr);
    MorvekPhysicsEntity_Base* entity = nullptr;
    ASSERT_TRUE(grab->params.GetPointerC(0, entity));
    EXPECT_EQ(entity, ledgeBody);
    float a[3], b[3];
    ASSERT_TRUE(grab->params.GetVector(0, a));
    ASSERT_TRUE(grab->params.GetVector(1, b));
    // The product is -1 whichever end is passed first, so the order of the two is left open.
    EXPECT_FLOAT_EQ(a[2] * b[2], -1.0f);  // the segment's two ends, in the ledge's frame
    EXPECT_EQ(mState.mInts[iStage], 5);

    // The behaviour asks the right hand to hold on: it holds the ledge's body.
    anim->animFeedback.received[16] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(mState.mBools[1]);
    EXPECT_EQ(anim->GetHandHeldEntity(Morvek::AnimationComp::kRightHand), ledgeBody);
    anim->animFeedback.received[16] = false;

    // Releases need the component's leave.
    anim->handReleasesAllowed = false;
    anim->animFeedback.received[18] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(mState.mBools[1]);
    anim->animFeedback.received[18] = false;
    anim->handReleasesAllowed = true;

    // Held past 0.85 s in all: it hangs.
    for (int i = 0; i < 4 && mState.mInts[iStage] == 5; ++i)
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iStage], 6);
    EXPECT_FALSE(Running(anim, NameCrc("GrabLedge_GrabNGo")));
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_TRUE(Running(anim, kHang));

    // The ledge goes while it hangs: nothing holds it any more.
    anim->animFeedback.received[18] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iPhase], 0);
    EXPECT_EQ(anim->GetHandHeldEntity(Morvek::AnimationComp::kRightHand), nullptr);
}

// The ledge destroyed while the body hangs from it: its body goes with its
// physics component. The hands let go of it, the hang (which names the
// ledge's body) stops, and the body flies again.
TEST_F(ReactionAirborneFlightTest, ALedgeDestroyedDuringTheHangIsLetGoOf)
{
    gEngineFrameTime = 0.25f;
    Morvek::AnimationComp* anim = Flyer(0.0f, 0.3f, Vec4(), true);
    Morvek::RenAttribSetBoolean(anim->owner, NameCrc("grab_rightHand"), true);
    const RenID ledge = mWorld.Entity("ledge", Vec4(0.5f, 0.6f, 0));
    Morvek::PhysicsComp* ledgePhysics = mWorld.GiveBodies(ledge);
    MorvekPhysicsEntity_Havok* ledgeBody =
        CharacterRoom::Box(*mWorld.world, 0.5f, 0.6f, 0, 0.1f, 0.1f, 1.0f, 0.0f, hkpMotion::MOTION_FIXED);
    ledgeBody->owner = ledge;
    ledgePhysics->bodies.push_back({ledgeBody, 0u, 0, 1});
    gLedgeOwner = ledge, gLedgeStart = Vec4(0.4f, 0.6f, -1, 1), gLedgeEnd = Vec4(0.4f, 0.6f, 1, 1);
    Events(anim->owner)->SetEvent(Morvek::kIn_Supported, true, Morvek::EventComp::kHeld);
    Events(anim->owner)->SetEvent(Morvek::kIn_MovingFast, true, Morvek::EventComp::kHeld);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    mState.mInts[iPhase] = 1, mState.mInts[iStage] = 2;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // slides and finds the ledge
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));  // the grab
    anim->animFeedback.received[16] = true;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    anim->animFeedback.received[16] = false;
    ASSERT_EQ(anim->GetHandHeldEntity(Morvek::AnimationComp::kRightHand), ledgeBody);
    // Waits for the grab to time out and the hang to start, however many of the six updates that
    // takes; the assertion after it catches a hang that never came.
    for (int i = 0; i < 6 && !Running(anim, kHang); ++i)
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    ASSERT_TRUE(Running(anim, kHang));

    // From here on the edge search finds nothing, so the body cannot take hold of the destroyed
    // ledge again.
    gLedgeOwner = 0;
    // The component's list is emptied before the body is deleted, so that it holds no pointer to a
    // dead body when the Ren is destroyed.
    ledgePhysics->bodies.clear();
    delete ledgeBody;  // as its physics component does when the ledge is destroyed
    Morvek::RenDestroy(ledge);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(anim->grabConstraints[Morvek::AnimationComp::kRightHand], nullptr) << "the hand lets go";
    EXPECT_FALSE(Running(anim, kHang));
    EXPECT_EQ(mState.mInts[iPhase], 0) << "flying again";
    EXPECT_EQ(mState.mInts[iGrabbedRen], 0);
    // Three more frames, 0.75 s in all, are longer than the ledge probe's quarter second, so the
    // flight also gets through its next probe with the ledge gone.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_FALSE(Run(anim, ReactionExecutionState::Exit));
}

TEST_F(ReactionAirborneFlightTest, AGrabFarFromTheSpineLetsGo)
{
    Morvek::AnimationComp* anim = Flyer(0.0f, 5.0f, Vec4());
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    mState.mInts[iPhase] = 1, mState.mInts[iStage] = 5;
    mState.mFloats[0] = 1.5f;
    // The two ends of the grabbed segment. The spine is at (0, 5, 0), so the nearest point of the
    // segment is its first end, 1.4 away along z.
    mState.mVectors[0] = VintraMath::Vec4(0, 5, 1.4f, 1);
    mState.mVectors[1] = VintraMath::Vec4(1, 5, 1.4f, 1);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iStage], 5);  // 1.4 away: still within reach
    // Both ends move together, which makes the nearest distance 1.6. The reach therefore ends
    // somewhere between 1.4 and 1.6.
    mState.mVectors[0].z = mState.mVectors[1].z = 1.6f;
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Update));
    EXPECT_EQ(mState.mInts[iPhase], 0);  // unsupported: flying again
    EXPECT_EQ(mState.mInts[iStage], 0);
}

TEST_F(ReactionAirborneFlightTest, AnAIDrawsItsAirborneTimesAndWithoutABodyTheFallbackIsAsked)
{
    Morvek::gpAIManager = new Morvek::AIManager;
    Morvek::AnimationComp* anim = Flyer(0.0f, 5.0f, Vec4());
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(anim->owner);
    ai->reactionTimes.airborneMin = 1.0f, ai->reactionTimes.airborneMax = 3.0f, ai->reactionTimes.shared = 0.5f;
    // The seed is set, one number drawn and the same seed set again, so the reaction's own draw
    // yields the same r. The time is then min + (max - min) * r: an r of 0.25 would give 1.5 s.
    VintraMath::SetRandomSeed(7);
    const float r = VintraMath::RandomFloat();
    VintraMath::SetRandomSeed(7);
    ASSERT_TRUE(Run(anim, ReactionExecutionState::Enter));
    EXPECT_FLOAT_EQ(anim->stationaryTime, 1.0f + 2.0f * r);
    EXPECT_FLOAT_EQ(anim->minAverageSpeed, 0.5f);
    EXPECT_FLOAT_EQ(anim->checkDelay, 0.0f);

    // A character no behaviour drives, with no body free.
    Morvek::AnimationComp* idle = Character("idle", Vec4(5, 0, 0));
    // No body is left in the pool, and this character was never driven, so the reaction has
    // nothing to start its behaviour on.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    // All reactions share one behaviour start a frame, and the run above may have used this
    // frame's. Moving the frame on, with an ask in between, makes the missing body the reason for
    // the refusal rather than the limit.
    ++gEngineFrameCount;
    Morvek::ReactionCanStartBehavior();
    ++gEngineFrameCount;
    mState.Reset(0.0f);
    // Raised beforehand so that the last check proves the reaction clears it. The fallback signal
    // raised in its place is the one ReactionNoAgentsLeft clears after its crouch.
    Events(idle->owner)->SetEvent(Morvek::kIn_OutOfControl, true, Morvek::EventComp::kHeld);
    EXPECT_FALSE(Run(idle, ReactionExecutionState::Enter));
    EXPECT_TRUE(Events(idle->owner)->TestState(Morvek::kIn_NoAgentsLeft));
    EXPECT_FALSE(Events(idle->owner)->TestState(Morvek::kIn_OutOfControl));
}

} // namespace
} // namespace ReactionChoreTests
