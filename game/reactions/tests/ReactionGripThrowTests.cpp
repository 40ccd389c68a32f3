// The throw, impale and ground-impale reactions of a gripped character over
// the behaviour glue's stand-in: the flight and the pull toward a throw's
// target, the pull onto the gripper's weapon with the gripper's strike
// signals and the slot's release, and the pinned body's fall.
#include "game/reactions/tests/ReactionGripFixture.h"

#include "game/locomotion/MoveSetSignals.h"

#include <cmath>

namespace ReactionGripTests {

namespace flight {

using Morvek::ReactionGroundImpale;
using Morvek::ReactionVurorGripImpale;
using Morvek::ReactionVurorGripThrow;
constexpr auto kEnter = ReactionExecutionState::Enter;
constexpr auto kUpdate = ReactionExecutionState::Update;
constexpr auto kExit = ReactionExecutionState::Exit;

class ReactionGripThrowTest : public ReactionGripFixture {
protected:
    // Fills the slot as a throw request, so it has to be called before the enter state. A nonzero
    // target selects the state of a throw at a target, zero that of a free throw. The 0.7 is a
    // marker value that the push behaviour must carry as its first float.
    void Throw(float dx, float dy, float dz, float speed, Morvek::RenID target)
    {
        Slot().state = target ? Morvek::VurorGripParams::kThrownAtTarget : Morvek::VurorGripParams::kThrown;
        Slot().throwRequestDirection[0] = dx, Slot().throwRequestDirection[1] = dy, Slot().throwRequestDirection[2] = dz;
        Slot().throwSpeed = speed;
        Slot().throwValues[0] = 0.7f;
        Slot().throwTarget = target;
    }
    // A target standing on the x axis, its aim point at the height of "spine[3]".
    Morvek::RenID Target(float x)
    {
        const Morvek::RenID target = mWorld.Entity("target", Vec4(x, 1.3f, 0));
        return target;
    }
    // The first vector of the scratch record is the seek point. The pull behaviour holds this same
    // address, so reading it here shows what the pull reads.
    const float* Seek() const { return &mState.mVectors[0].x; }
};

TEST_F(ReactionGripThrowTest, AThrowWithoutTargetPushesAlongTheThrowAndFliesWithoutAPull)
{
    Throw(0, 0.6f, 0.8f, 10.0f, 0);
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kEnter));
    const BehaviorData::ParameterOverrideData& push = Params("VurorGripThrow_Plenk");
    float v[3], f = 0;
    uint32_t part = 0;
    ASSERT_TRUE(push.GetVector(0, v));
    // The push is direction times speed: 0.6 * 10 = 6 upward and 0.8 * 10 = 8 along z.
    EXPECT_FLOAT_EQ(v[1], 6.0f);
    EXPECT_FLOAT_EQ(v[2], 8.0f);
    EXPECT_TRUE(push.GetParamA(0, f));
    EXPECT_FLOAT_EQ(f, 0.7f);
    EXPECT_TRUE(push.GetParamB(0, part));
    EXPECT_EQ(part, NameCrc("Pelvis"));
    // The flight must be the last start, after the push, so the order is checked and not just the
    // presence of both.
    ASSERT_EQ(BehaviorGlueFake::Get().starts.back().second, NameCrc("FlyThroughAir_Plenk"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_EQ(Starts("VurorGripThrowGravitate_Plenk"), 0);
    EXPECT_FALSE(OutBit(mHeld, Morvek::kOut_ReactionVurorGripThrow_Finished));
}

TEST_F(ReactionGripThrowTest, AThrowAtATargetSeeksThreeAheadThenTheTargetAndLetsGoInsideTheCutOff)
{
    const Morvek::RenID target = Target(10.0f);
    Throw(1, 0, 0, 10.0f, target);
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kEnter));
    EXPECT_EQ(Starts("VurorGripThrow_Plenk"), 0) << "a throw at a target only flies";
    // The expected positions are all written relative to this point, so they hold whatever height
    // the aim point has.
    const Vec4 aim = Morvek::GripAimPoint(target);
    MovePart("spine[3]", Vec4(aim.x - 10.0f, aim.y, aim.z));
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    // The seek point runs 3 ahead of the body on the line to the target: from 10 away it lies 10 -
    // 3 = 7 short of the aim point, and from 6 away, below, 3 short.
    EXPECT_NEAR(Seek()[0], aim.x - 7.0f, 1e-4f);
    EXPECT_NEAR(Seek()[1], aim.y, 1e-4f);

    MovePart("spine[3]", Vec4(aim.x - 6.0f, aim.y, aim.z));
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_NEAR(Seek()[0], aim.x - 3.0f, 1e-4f);

    // 2.5 away is inside the default cut-off of 3: the pull stops.
    MovePart("spine[3]", Vec4(aim.x - 2.5f, aim.y, aim.z));
    // Reaching the cut-off answers false, but only the pull is stopped; the flight goes on until
    // the exit.
    EXPECT_FALSE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_FALSE(Running("VurorGripThrowGravitate_Plenk"));
    EXPECT_TRUE(Running("FlyThroughAir_Plenk"));
    // Kept updating, it flies on freely once more and answers false again.
    const int flights = Starts("FlyThroughAir_Plenk");
    EXPECT_FALSE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_EQ(Starts("FlyThroughAir_Plenk"), flights + 1);
}

TEST_F(ReactionGripThrowTest, WithCutOffZeroThePullNeverStopsAndItsPointIsRegisteredOnce)
{
    const Morvek::RenID target = Target(10.0f);
    Throw(1, 0, 0, 10.0f, target);
    // A cut-off of zero is never passed, not even at distance 0, so the update keeps answering
    // true for the whole approach.
    const Morvek::ReactionDefData def = FloatDef({{"SeekingCutoffDist", 0.0f}});
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kEnter, &def));
    const Vec4 aim = Morvek::GripAimPoint(target);
    // The distances cover both sides of the 3 ahead: at 10 and 5 the point still leads the body,
    // from 2.5 on it would overshoot and is held at the target. At 0 there is no direction left to
    // lead along.
    for (float away : {10.0f, 5.0f, 2.5f, 0.5f, 0.0f}) {
        SCOPED_TRACE(away);
        MovePart("spine[3]", Vec4(aim.x - away, aim.y, aim.z));
        EXPECT_TRUE(Run(ReactionVurorGripThrow, kUpdate, &def));
        if (away <= 3.0f) {
            EXPECT_NEAR(Seek()[0], aim.x, 1e-4f) << "inside 3 the seek point is the target itself";
        }
    }
    // Five updates and a single start: the pull is not restarted to follow the point, which is
    // rewritten in place behind the registered pointer.
    EXPECT_EQ(Starts("VurorGripThrowGravitate_Plenk"), 1);
    float* live = nullptr;
    ASSERT_TRUE(Params("VurorGripThrowGravitate_Plenk").GetPointer(0, live));
    EXPECT_EQ(live, &mState.mVectors[0].x);
}

// A body whose rig has no upper spine part is drawn from its trunk's root
// part: the seek point runs three ahead of "Spine[0]", and the pull runs.
TEST_F(ReactionGripThrowTest, ABodyWithoutAnUpperSpineIsDrawnFromItsTrunksRoot)
{
    DropParts({"spine[1]", "Spine[2]", "spine[3]"});
    const Morvek::RenID target = Target(10.0f);
    Throw(1, 0, 0, 10.0f, target);
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kEnter));
    const Vec4 aim = Morvek::GripAimPoint(target);
    // From 8 away, 3 ahead gives 5 short of the aim point, the same rule as for the upper spine.
    MovePart("Spine[0]", Vec4(aim.x - 8.0f, aim.y, aim.z));
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_NEAR(Seek()[0], aim.x - 5.0f, 1e-4f);
    EXPECT_TRUE(Running("VurorGripThrowGravitate_Plenk"));
}

TEST_F(ReactionGripThrowTest, ALostSlotOrTargetEndsThePullButNotTheFlight)
{
    const Morvek::RenID target = Target(10.0f);
    Throw(1, 0, 0, 10.0f, target);
    Run(ReactionVurorGripThrow, kEnter);
    ASSERT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    // Checked first so that the pull's absence after the target is destroyed means it was stopped,
    // not that it never ran.
    ASSERT_TRUE(Running("VurorGripThrowGravitate_Plenk"));
    Morvek::RenDestroy(target);
    // The loss of the target still answers true, unlike the cut-off or a gone gripper: the body
    // simply flies on without a pull.
    EXPECT_TRUE(Run(ReactionVurorGripThrow, kUpdate));
    EXPECT_FALSE(Running("VurorGripThrowGravitate_Plenk"));
    EXPECT_TRUE(Running("FlyThroughAir_Plenk"));
}

TEST_F(ReactionGripThrowTest, TheExitStopsTheThrowBehavioursAlsoWhenTheGripperIsGone)
{
    Throw(1, 0, 0, 10.0f, Target(10.0f));
    Run(ReactionVurorGripThrow, kEnter);
    Run(ReactionVurorGripThrow, kUpdate);
    DestroyGripper();
    // The false answer is not yet the clean-up. The exit still runs afterwards, and has to stop
    // both behaviours with no gripper left.
    EXPECT_FALSE(Run(ReactionVurorGripThrow, kUpdate));
    Run(ReactionVurorGripThrow, kExit);
    EXPECT_FALSE(Running("VurorGripThrowGravitate_Plenk")) << "the pull would read the gone run's seek point";
    EXPECT_FALSE(Running("FlyThroughAir_Plenk"));
}

// --- impale -----------------------------------------------------------------------------------

class ReactionGripImpaleTest : public ReactionGripFixture {
protected:
    // The impale point of the default offsets for a gripper at the origin facing +z.
    static constexpr float kPointX = -0.35f, kPointY = 1.3f, kPointZ = 1.75f;
    // The base has to run first, since it provides the gripper moved here. The impale point
    // constants hold only for a gripper at the origin.
    void SetUp() override
    {
        ReactionGripFixture::SetUp();
        MoveRen(mGripper, Vec4(0, 0, 0));
    }
    // The held character's aim point at the distance from the impale point, along x.
    void PlaceAt(float distance)
    {
        // The entity's position and its aim point differ, so their offset is taken before the move
        // and subtracted. PlaceAt(8) thus puts the aim point, not the entity, at x = -0.35 + 8 =
        // 7.65.
        const Vec4 offset = Vec4(Morvek::GripAimPoint(mHeld).x - RenPosition(mHeld).x,
                                 Morvek::GripAimPoint(mHeld).y - RenPosition(mHeld).y,
                                 Morvek::GripAimPoint(mHeld).z - RenPosition(mHeld).z);
        MoveRen(mHeld, Vec4(kPointX + distance - offset.x, kPointY - offset.y, kPointZ - offset.z));
    }
    // Copies the position out through the returned pointer, so the entity must exist.
    static Vec4 RenPosition(Morvek::RenID ren) { return *Morvek::RenGetPosition(ren); }
    // Reads through the gripper's event component, so it is of no use once a test has destroyed
    // that component.
    bool GripperSignal(int signal) const { return Events(mGripper)->TestState(signal); }
};

TEST_F(ReactionGripImpaleTest, TheBodyIsImpaledAfterStayingNearLongEnoughAndThenComingClose)
{
    ASSERT_TRUE(Run(ReactionVurorGripImpale, kEnter));
    EXPECT_FALSE(Running("VurorGripImpalePull_Plenk")) << "the pull starts on the next frame";
    PlaceAt(8.0f);  // outside the sync distance: the stick timer waits
    // These 30 updates must not count toward the stick time; otherwise the body would be impaled
    // too early in the second half.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Run(ReactionVurorGripImpale, kUpdate));
    EXPECT_FALSE(GripperSignal(Morvek::kIn_TargetSyncedToStrike));
    float v[3];
    ASSERT_TRUE(Params("VurorGripImpalePull_Plenk").GetVector(0, v));
    EXPECT_NEAR(v[0], kPointX, 1e-5f);
    EXPECT_NEAR(v[1], kPointY, 1e-5f);
    EXPECT_NEAR(v[2], kPointZ, 1e-5f);

    // 0.125 is exact in binary, so the sums carry no rounding: 14 frames make 1.75 s, still short
    // of 1.8, and 15 make 1.875 s. Hence 13 updates here, a 14th that still answers true, and the
    // 15th that impales.
    gEngineFrameTime = 0.125f;  // 1.8 s lie between the 14th and the 15th frame
    PlaceAt(3.0f);              // inside 6.5: the time is summed here
    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(Run(ReactionVurorGripImpale, kUpdate));
    EXPECT_TRUE(GripperSignal(Morvek::kIn_TargetSyncedToStrike));
    float slow = 0;
    EXPECT_FALSE(Params("VurorGripImpalePull_Plenk").GetParamA(3, slow)) << "no slow-down beyond 0.75";
    // Now inside 0.75, where the pull also gets its slow-down value.
    PlaceAt(0.4f);
    ASSERT_TRUE(Run(ReactionVurorGripImpale, kUpdate)) << "the timer is not yet below zero";
    EXPECT_TRUE(Params("VurorGripImpalePull_Plenk").GetParamA(3, slow));
    EXPECT_FLOAT_EQ(slow, 8.5f);
    // This one update does the whole hand-over: the pull gives way to the dead pose, the gripper's
    // strike signal is swapped for the finish signal, and the slot is set to dropped.
    EXPECT_FALSE(Run(ReactionVurorGripImpale, kUpdate));
    EXPECT_TRUE(Running("PlayDead_Plenk"));
    EXPECT_FALSE(Running("VurorGripImpalePull_Plenk"));
    EXPECT_FALSE(GripperSignal(Morvek::kIn_TargetSyncedToStrike));
    EXPECT_TRUE(GripperSignal(Morvek::kIn_TargetSyncedToStrikeFinish));
    EXPECT_EQ(Slot().state, Morvek::VurorGripParams::kDropped) << "the grip let go";
}

TEST_F(ReactionGripImpaleTest, ThePointTurnsWithTheGripperOnItsCircle)
{
    Run(ReactionVurorGripImpale, kEnter);
    // Far enough that no impale interferes. The point moves at most twice its radius of about 1.78
    // as the gripper turns, so the body stays more than 16 away, well outside the sync distance of
    // 6.5.
    PlaceAt(20.0f);
    const float radius = std::sqrt(1.75f * 1.75f + 0.35f * 0.35f);
    for (float degrees : {0.0f, 90.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        Morvek::RenGetMatrix(mGripper)->SetRotationAxisAngle(Vec4(0, 1, 0), degrees);
        Run(ReactionVurorGripImpale, kUpdate);
        float v[3];
        ASSERT_TRUE(Params("VurorGripImpalePull_Plenk").GetVector(0, v));
        // Turning about the vertical axis keeps the horizontal distance and the height, so these
        // are compared instead of the exact point for each angle.
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[2] * v[2]), radius, 1e-4f);
        EXPECT_NEAR(v[1], 1.3f, 1e-5f);
    }
}

TEST_F(ReactionGripImpaleTest, TheImpaleTestIsMadeOnlyInsideTheSyncDistance)
{
    // The trigger distance is set wider than the sync distance to separate the two tests. At 5 the
    // body is within the trigger's 10 but outside the sync's 2, and nothing happens; at 1 it is
    // inside both, and with no stick time the first update impales.
    const Morvek::ReactionDefData def =
        FloatDef({{"ImpaleTriggerDistance", 10.0f}, {"AnimationSyncTriggerDistance", 2.0f}, {"StickTimer", 0.0f}});
    Run(ReactionVurorGripImpale, kEnter, &def);
    PlaceAt(5.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Run(ReactionVurorGripImpale, kUpdate, &def));
    PlaceAt(1.0f);
    EXPECT_FALSE(Run(ReactionVurorGripImpale, kUpdate, &def));
}

TEST_F(ReactionGripImpaleTest, AGripperWithoutEventsNeverImpalesAndAGoneGripperEndsThePull)
{
    Run(ReactionVurorGripImpale, kEnter);
    Morvek::gpEventManager->DestroyEventComp(mGripper);
    PlaceAt(0.1f);
    // 40 frames of 0.1 s are 4 s, far past the stick time and at a distance of 0.1, so only the
    // missing event component keeps the body from being impaled.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Run(ReactionVurorGripImpale, kUpdate));
    EXPECT_EQ(Slot().state, Morvek::VurorGripParams::kHolding);
    // Only the entity is destroyed here, without a call to remove its grip component first, and
    // the update must still answer false.
    Morvek::RenDestroy(mGripper);
    EXPECT_FALSE(Run(ReactionVurorGripImpale, kUpdate));
}

TEST_F(ReactionGripImpaleTest, AGroundImpaleFallsOnTheFirstFramePastItsTime)
{
    ASSERT_TRUE(Run(ReactionGroundImpale, kEnter));
    EXPECT_TRUE(Running("GroundImpale"));
    int frames = 0;
    // Counts just the updates that answer true: seven sum to 0.7 s, and the eighth reaches 0.8 and
    // answers false. The limit of 20 keeps a reaction that never falls from looping forever.
    while (Run(ReactionGroundImpale, kUpdate) && frames < 20)
        ++frames;
    EXPECT_EQ(frames, 7) << "0.8 s summed is the first past 0.75";
    EXPECT_TRUE(Running("ImpactReaction_DropZone"));
    EXPECT_FALSE(Running("GroundImpale"));
    // The fall started by the last update belongs to the reaction too, so the exit has to stop it
    // as well.
    Run(ReactionGroundImpale, kExit);
    EXPECT_FALSE(Running("ImpactReaction_DropZone"));
}

} // namespace

} // namespace ReactionGripTests
