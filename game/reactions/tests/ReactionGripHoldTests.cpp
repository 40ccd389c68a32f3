// The hold reaction of a gripped character over the behaviour glue's
// stand-in: its start and start gate, the arms' reaches for grab points the
// head can see, the lean and look, the held objects' load, the starts of the
// hold behaviour, and its exit.
#include "game/reactions/tests/ReactionGripFixture.h"
#include "game/reactions/tests/ReactionTestDraws.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/locomotion/MoveSetSignals.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cmath>

namespace ReactionGripTests {

namespace hold {

using Morvek::ReactionVurorGripHold;
constexpr auto kEnter = ReactionExecutionState::Enter;
constexpr auto kUpdate = ReactionExecutionState::Update;
constexpr auto kExit = ReactionExecutionState::Exit;

// Tags the hold reads, known by their CRCs.
void RegisterHoldTags()
{
    using namespace Def;
    // The first two choose a custom hold behaviour: the boolean turns it on and the string names
    // it. The third is the id under which the activity tests store the ranged attack.
    static AttribTagSpec specs[] = {
        {0x36C6BD26u, nullptr, DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0xB05913FFu, nullptr, DT_STRING, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0x5D5A4B57u, nullptr, DT_STRING, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("GripHoldTest"), "GripHoldTest", "Grip hold", 0, {0, 0, 0, 0}, specs, 0,
                                nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// The world's climbable edges for the hands' searches, and how often they were searched.
struct Edges {
    std::vector<Morvek::AnimationCompServices::Edge> list;
    // Counts the calls, not the finds, so tests can see how often the hands looked even where
    // there is nothing to find.
    int searches = 0;
};
// One set shared by the tests and the search callback. It outlives a single test, so SetUp empties
// it.
Edges& TheEdges()
{
    static Edges edges;
    return edges;
}

// Stands in for the world's edge search and gives back at most one edge, the nearest. The best
// distance starts at the radius and must be undercut, so an edge exactly at the radius is not
// found, and of two equally near ones the first stays. With radius 2 and edges at 1.5 and 1.0, the
// second overwrites the first in out[0] and the count remains 1.
int FindEdges(Vec4 const& centre, float radius, Morvek::AnimationCompServices::Edge* out, int max)
{
    ++TheEdges().searches;
    float best = radius;
    int count = 0;
    for (auto const& edge : TheEdges().list) {
        Vec4 point;
        const float d = Morvek::AnimationComp::ClosestPointOnSegment(edge.start, edge.end, centre, point);
        if (d < best && max > 0) {
            best = d;
            out[0] = edge;
            count = 1;
        }
    }
    return count;
}

// A joint the hand keeps, on a body it holds.
class KeptJoint : public MorvekPhysicsConstraint_Base {
public:
    // Points to the body without owning it; the fixture's parts serve as such bodies.
    explicit KeptJoint(MorvekPhysicsEntity_Base* held) : mHeld(held) {}
    MorvekPhysicsEntity_Base* GetEntityB() const override { return mHeld; }

private:
    MorvekPhysicsEntity_Base* mHeld;
};

class ReactionGripHoldTest : public ReactionGripFixture {
protected:
    void SetUp() override
    {
        ReactionGripFixture::SetUp();
        RegisterHoldTags();
        // Edges and search count left by the test before would otherwise be found by this one's
        // hands.
        TheEdges() = Edges();
        Morvek::GetAnimationCompServices().findEdges = FindEdges;
        Morvek::gpAIManager = new Morvek::AIManager;
        Morvek::gpAttachmentManager = new Morvek::AttachmentManager;
    }
    void TearDown() override
    {
        Morvek::gpAIManager->DestroyAll();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        delete Morvek::gpAttachmentManager;
        Morvek::gpAttachmentManager = nullptr;
        ReactionGripFixture::TearDown();
    }
    static void AddEdge(Vec4 const& a, Vec4 const& b)
    {
        Morvek::AnimationCompServices::Edge edge;
        edge.start = a, edge.end = b;
        TheEdges().list.push_back(edge);
    }
    int32_t Flags() const { return mState.mInts[6]; }
    // A copy of a state vector as it is now; the reaction's later changes do not show in it.
    Vec4 Vector(int i) const { return Vec4(mState.mVectors[i].x, mState.mVectors[i].y, mState.mVectors[i].z); }
    static void ExpectNear(Vec4 const& a, Vec4 const& b, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // Enters the hold and checks that it started: mInts[7] is 2 only once the start has gone
    // through.
    void Hold()
    {
        ASSERT_TRUE(Run(ReactionVurorGripHold, kEnter));
        ASSERT_EQ(mState.mInts[7], 2);
    }
    // Reads a float parameter of a running behaviour, with -99 standing for one that was not set,
    // so that a missing entry can be told from one set to 0.
    float ParamA(const char* behavior, int i) const
    {
        float v = -99.0f;
        Params(behavior).GetParamA(i, v);
        return v;
    }
    // One bit for each arm; comparing with the whole mask therefore asks for both arms at once.
    static constexpr int32_t kReachingBits = (1 << 14) | (1 << 15);
};

TEST_F(ReactionGripHoldTest, WithoutABodyTheHoldEndsAndWithThePoolEmptyItRaisesTheFallback)
{
    // With no free body of this kind left, the enter gives up and raises the signal for the
    // fallback.
    BehaviorGlueFake::Get().freeBodies[NameCrc("MaleAverage")] = 0;
    EXPECT_FALSE(Run(ReactionVurorGripHold, kEnter));
    EXPECT_TRUE(Events(mHeld)->TestState(Morvek::kIn_NoAgentsLeft));

    mHeldComp->behaviorCharacter = nullptr;
    EXPECT_FALSE(Run(ReactionVurorGripHold, kUpdate));
    mHeldComp->behaviorCharacter = Body();
}

// The limit on behaviour starts is used up before the enter. A body that is not driven has to
// wait: the reaction lives on, but nothing has started and the window is not yet opened. A driven
// body takes the hold at once and leaves only the hold behaviour for a later frame.
TEST_F(ReactionGripHoldTest, TheStartWaitsForTheLimitButADrivenBodyStartsAtOnceWithoutAHoldBehaviour)
{
    NextFrame();
    Morvek::ReactionCountBehaviorStart();
    // Called directly, because Run would open a new frame and free the limit again.
    EXPECT_TRUE(ReactionVurorGripHold(kEnter, mHeld, &mState, nullptr));
    EXPECT_EQ(mState.mInts[7], 0);
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), 0);
    EXPECT_EQ(Events(mHeld)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);

    mState.Reset(0.0f);
    NextFrame();
    Morvek::ReactionCountBehaviorStart();
    Drive(mHeldComp);
    EXPECT_TRUE(ReactionVurorGripHold(kEnter, mHeld, &mState, nullptr));
    EXPECT_EQ(mState.mInts[7], 2);
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), 0);
    EXPECT_TRUE(mState.mBools[1]) << "the restart is still pending";
    EXPECT_EQ(Events(mHeld)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 1);
    Run(ReactionVurorGripHold, kUpdate);
    EXPECT_EQ(Starts("VurorGripHold_Plenk"), 1) << "the pending restart starts it";
}

// A refused start must leave the restart mark in mBools[1] standing, since that mark is what makes
// the next frame try again. It is cleared only by a start that succeeds.
TEST_F(ReactionGripHoldTest, ARefusedHoldStartIsTriedAgainOnTheNextFrame)
{
    BehaviorGlueFake::Get().refused.insert(NameCrc("VurorGripHold_Plenk"));
    Drive(mHeldComp);
    Run(ReactionVurorGripHold, kEnter);
    Run(ReactionVurorGripHold, kUpdate);
    const int tries = Starts("VurorGripHold_Plenk");
    EXPECT_TRUE(mState.mBools[1]);
    BehaviorGlueFake::Get().refused.clear();
    Run(ReactionVurorGripHold, kUpdate);
    EXPECT_GT(Starts("VurorGripHold_Plenk"), tries);
    EXPECT_TRUE(Running("VurorGripHold_Plenk"));
    EXPECT_FALSE(mState.mBools[1]);
}

TEST_F(ReactionGripHoldTest, BothArmsReachForPointsInViewWithOneReachingBehaviour)
{
    // The edge runs along x at height 1.5 and depth 1.5. The hands stand at x -0.4 and 0.4, so the
    // nearest points are straight ahead of them, at x -0.4 for the right and 0.4 for the left.
    AddEdge(Vec4(-1, 1.5f, 1.5f), Vec4(1, 1.5f, 1.5f));
    Hold();
    ASSERT_TRUE(Run(ReactionVurorGripHold, kUpdate));
    EXPECT_EQ(Flags() & kReachingBits, kReachingBits);
    EXPECT_EQ(Starts("VurorGripHoldReaching_Plenk"), 1);
    float r[3], l[3];
    ASSERT_TRUE(Params("ReachWithRightArm_Plenk").GetVector(0, r));
    ASSERT_TRUE(Params("ReachWithLeftArm_Plenk").GetVector(0, l));
    EXPECT_NEAR(r[0], -0.4f, 1e-4f);
    EXPECT_NEAR(l[0], 0.4f, 1e-4f);
    EXPECT_NEAR(r[2], 1.5f, 1e-4f);
    float* live = nullptr;
    EXPECT_TRUE(Params("VurorGripHoldReaching_Plenk").GetPointerB(1, live));
    // Reaching, the body leans toward the point from two below "Spine[0]".
    Vec4 n(0.4f, 1.5f - (1.0f - 2.0f), 1.5f);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    ExpectNear(Vector(4), Vec4(n.x / length, n.y / length, n.z / length));
}

// The right hand's nearest point is at x -2 and the left's at x 2, four apart, and the left hand
// then takes over the right's point. In the test before, the points were 0.8 apart and both were
// kept.
TEST_F(ReactionGripHoldTest, PointsFarApartSendBothHandsToTheRightHandsPoint)
{
    AddEdge(Vec4(-2.5f, 1.5f, 1), Vec4(-2, 1.5f, 1));
    AddEdge(Vec4(2, 1.5f, 1), Vec4(2.5f, 1.5f, 1));
    Hold();
    Run(ReactionVurorGripHold, kUpdate);
    float r[3], l[3];
    ASSERT_TRUE(Params("ReachWithRightArm_Plenk").GetVector(0, r));
    ASSERT_TRUE(Params("ReachWithLeftArm_Plenk").GetVector(0, l));
    EXPECT_NEAR(r[0], -2.0f, 1e-4f);
    EXPECT_NEAR(l[0], -2.0f, 1e-4f);
}

TEST_F(ReactionGripHoldTest, APointOutsideTheHeadsViewIsLookedAtButNotReachedAndTheBodyLeansToTheGripper)
{
    // 100 degrees from straight ahead along z, so the point lies to the side and slightly behind,
    // at about (0.985, 1.6, -0.174).
    const float a = 100.0f * 3.14159265f / 180.0f;
    const Vec4 p(std::sin(a), 1.6f, std::cos(a));
    // The edge rises from p, and the hands are at 1.4, below it, so the nearest point of the edge
    // is p itself.
    AddEdge(p, Vec4(p.x, p.y + 0.1f, p.z));
    Hold();
    Run(ReactionVurorGripHold, kUpdate);
    EXPECT_EQ(Flags() & kReachingBits, 0);
    EXPECT_EQ(Starts("ReachWithRightArm_Plenk") + Starts("ReachWithLeftArm_Plenk"), 0);
    ExpectNear(Vector(5), p);
    const Vec4 g = Morvek::GripAimPoint(mGripper);
    // The vector from "Spine[0]", at (0, 1, 0), to the gripper's aim point; the body leans along
    // it when there is nothing to reach for.
    const Vec4 d(g.x, g.y - 1.0f, g.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ExpectNear(Vector(3), Vec4(d.x / length, d.y / length, d.z / length));
    ExpectNear(Vector(4), Vec4(0, 1, 0));
}

TEST_F(ReactionGripHoldTest, AHurtBodyPartOrABusyHandKeepsTheArmsFromReaching)
{
    AddEdge(Vec4(-1, 1.5f, 1.5f), Vec4(1, 1.5f, 1.5f));
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(mHeld);
    ASSERT_NE(ai, nullptr);
    // Set before the hold begins, so the arms have no frame in which they could start a reach.
    ai->bodyHit.part = NameCrc("lUpperArm[0]");
    Hold();
    Run(ReactionVurorGripHold, kUpdate);
    EXPECT_EQ(Flags() & kReachingBits, 0);
    EXPECT_GT(TheEdges().searches, 0) << "the hands searched, the hurt part stopped the reach";
    ai->bodyHit.part = 0;

    // The right hand holds a Ren, the left on to a body it keeps: neither searches.
    mState.Reset(0.0f);
    TheEdges().searches = 0;
    mHeldComp->limbPartners[Morvek::AnimationComp::kRightHand] = mWorld.Entity("crate", Vec4(0, 0, 0));
    mHeldComp->grabConstraints[Morvek::AnimationComp::kLeftHand] = new KeptJoint(mPart["Spine[2]"]);
    mHeldComp->keepHold[Morvek::AnimationComp::kLeftHand] = true;
    Hold();
    Run(ReactionVurorGripHold, kUpdate);
    EXPECT_EQ(TheEdges().searches, 0);
    EXPECT_EQ(Flags() & kReachingBits, 0);
    EXPECT_NE(mHeldComp->grabConstraints[Morvek::AnimationComp::kLeftHand], nullptr) << "a kept hold stays";
}

// The load is 1 plus 0.95 for each different object, not for each limb: the crate in three limbs
// still gives 1.95, while crate and barrel give 2.9.
TEST_F(ReactionGripHoldTest, HeldObjectsWeighOnTheHoldOnceEachAndWhatTheGripperGripsIsDropped)
{
    const Morvek::RenID crate = mWorld.Entity("crate", Vec4(0, 0, 0));
    const Morvek::RenID barrel = mWorld.Entity("barrel", Vec4(0, 0, 0));
    auto& held = mHeldComp->limbPartners;
    const struct {
        Morvek::RenID left, right, foot;
        float load;
    } cases[] = {
        {crate, 0, 0, 1.95f},
        {crate, barrel, 0, 2.9f},
        {crate, crate, crate, 1.95f},
        {0, 0, 0, 1.0f},
    };
    Hold();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        held[0] = c.left, held[1] = c.right, held[2] = c.foot;
        ASSERT_TRUE(Run(ReactionVurorGripHold, kUpdate));
        EXPECT_FLOAT_EQ(mState.mFloats[7], c.load);
    }
    // The gripper grips the barrel too: the right hand lets go of it.
    const int other = mGrip->FindOrAllocateSlot(barrel, false);
    // The grip knows what it holds by this entry, and the barrel in the right hand is now in it as
    // well.
    mGrip->slots[other].ren = barrel;
    held[0] = crate, held[1] = barrel;
    Run(ReactionVurorGripHold, kUpdate);
    // The dropped barrel no longer counts in the same update, so the load is back to that of the
    // crate alone.
    EXPECT_FLOAT_EQ(mState.mFloats[7], 1.95f);
    EXPECT_EQ(held[1], 0u);
    EXPECT_EQ(held[0], crate);
    // A held object destroyed while it is counted: counted by its handle, it holds no hand's body.
    Morvek::RenDestroy(crate);
    EXPECT_TRUE(Run(ReactionVurorGripHold, kUpdate));
    EXPECT_EQ(mHeldComp->GetHandHeldEntity(Morvek::AnimationComp::kLeftHand), nullptr);
}

TEST_F(ReactionGripHoldTest, ReachIntervalsFallBelowTheIntervalByUpToThreeAndBelowThreeTheArmsAreDueEveryFrame)
{
    // No grab points: each due arm searches once; the interval decides how often.
    Hold();
    // Twenty updates are 2 s, less than the shortest interval of 3 s, so an arm cannot come due
    // twice by its interval in this time.
    for (int i = 0; i < 20; ++i)
        Run(ReactionVurorGripHold, kUpdate);
    EXPECT_GE(mState.mFloats[3], 3.0f);
    EXPECT_LT(mState.mFloats[3], 6.0f);
    EXPECT_GE(mState.mFloats[4], 3.0f);
    EXPECT_LT(mState.mFloats[4], 6.0f);
    EXPECT_LE(TheEdges().searches, 4) << "the start's search and at most one more per arm in 2 s";

    // An interval of 0, lowered by up to 3, is never above zero, so an arm is due again as soon as
    // it has searched: ten updates with two arms make 20 searches.
    const Morvek::ReactionDefData negative = FloatDef({{"BehaviorReachInterval", 0.0f}});
    mState.Reset(0.0f);
    Run(ReactionVurorGripHold, kEnter, &negative);
    // Leaves out the search made by the enter.
    TheEdges().searches = 0;
    for (int i = 0; i < 10; ++i)
        Run(ReactionVurorGripHold, kUpdate, &negative);
    EXPECT_EQ(TheEdges().searches, 20) << "both arms every frame";
}

// Goes through the ways the hold behaviour is started and checks which parameters each start
// carries. A new start does not inherit the entries of the one before, so missing entries are
// checked as well as set ones.
TEST_F(ReactionGripHoldTest, EachStartOfTheHoldBehaviourCarriesItsEntries)
{
    Hold();
    const BehaviorData::ParameterOverrideData& start = Params("VurorGripHold_Plenk");
    float* live = nullptr;
    EXPECT_TRUE(start.GetPointer(0, live));
    // The behaviour gets the addresses of these state fields and reads later changes through them,
    // so mState must stay where it is while the hold runs.
    EXPECT_EQ(live, &mState.mVectors[0].x);
    EXPECT_TRUE(start.GetPointer(3, live));
    EXPECT_EQ(live, &mState.mVectors[5].x);
    EXPECT_TRUE(start.GetPointerB(0, live));
    EXPECT_EQ(live, &mState.mFloats[7]);
    uint32_t part = 0;
    EXPECT_TRUE(start.GetParamB(1, part));
    EXPECT_EQ(part, NameCrc("spine[3]"));

    struct Expected {
        float f0, f2, f3, f4, f7, f8;  // -99: not set
    };
    auto check = [&](const char* behavior, Expected e) {
        EXPECT_FLOAT_EQ(ParamA(behavior, 0), e.f0);
        EXPECT_FLOAT_EQ(ParamA(behavior, 2), e.f2);
        EXPECT_FLOAT_EQ(ParamA(behavior, 3), e.f3);
        EXPECT_FLOAT_EQ(ParamA(behavior, 4), e.f4);
        EXPECT_FLOAT_EQ(ParamA(behavior, 7), e.f7);
        EXPECT_FLOAT_EQ(ParamA(behavior, 8), e.f8);
    };
    {
        SCOPED_TRACE("start");
        check("VurorGripHold_Plenk", {0, 0.3f, -99, 0.8f, -99, 0.5f});
    }
    // A restart under a tight grip: its entries, Float_0 back to 0 for the hold behaviour.
    mGrip->tightGrip = true;
    // A charge raised for one update and then ended is the test's way to force a restart.
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    Run(ReactionVurorGripHold, kUpdate);
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Run(ReactionVurorGripHold, kUpdate);  // the charge ends: a restart is pending
    // Added only now, so that the arms find something to reach for in the very update in which the
    // restart is due.
    AddEdge(Vec4(-1, 1.5f, 1.5f), Vec4(1, 1.5f, 1.5f));
    Run(ReactionVurorGripHold, kUpdate);  // the reaching step makes the restart
    {
        SCOPED_TRACE("tight restart");
        check("VurorGripHold_Plenk", {0, 0.3f, 9.0f, 0.8f, 8.0f, 0.5f});
        EXPECT_FLOAT_EQ(ParamA("VurorGripHold_Plenk", 6), 0.0f);
    }
    // While the grip moves the character the translate behaviour is chosen and keeps Float_0.
    Slot().state = Morvek::VurorGripParams::kMoving;
    Signal(mHeld, Morvek::kIn_ElectricCharged, true);
    Run(ReactionVurorGripHold, kUpdate);
    Signal(mHeld, Morvek::kIn_ElectricCharged, false);
    Run(ReactionVurorGripHold, kUpdate);
    Run(ReactionVurorGripHold, kUpdate);
    {
        SCOPED_TRACE("translate");
        ASSERT_TRUE(Running("VurorGripTranslate_Plenk"));
        EXPECT_FLOAT_EQ(ParamA("VurorGripTranslate_Plenk", 0), 10.0f);
    }
    Slot().state = Morvek::VurorGripParams::kHolding;
    // The end of the arms' reach: no choice, Float_0 and Float_8 0, no Float_2 or Float_4.
    for (int i = 0; i < 70 && (Flags() & kReachingBits); ++i)
        Run(ReactionVurorGripHold, kUpdate);
    ASSERT_EQ(Flags() & kReachingBits, 0);
    {
        SCOPED_TRACE("reach end");
        // The grip is still tight, yet entries 3 and 7 are missing: this start does not go through
        // the choice that adds them.
        check("VurorGripHold_Plenk", {0, -99, -99, -99, -99, 0});
    }
}

TEST_F(ReactionGripHoldTest, ACustomHoldBehaviourIsNamedByTheCharactersAttributes)
{
    Morvek::RenAttribSetBoolean(mHeld, 0x36C6BD26u, true);
    Morvek::RenAttribSetString(mHeld, 0xB05913FFu, "DanglingHold_Plenk");
    // Checks that the tags are registered and the values stored, so that a failure further down
    // points to the hold and not to the attributes.
    ASSERT_TRUE(Morvek::RenAttribGetBoolean(mHeld, 0x36C6BD26u));
    ASSERT_NE(Morvek::RenAttribGetString(mHeld, 0xB05913FFu), nullptr);
    Hold();
    EXPECT_TRUE(Running("DanglingHold_Plenk"));
    EXPECT_FALSE(Running("VurorGripHold_Plenk"));
}

// The update only reports that the grip is gone; giving things back is the exit's work. It resets
// the drop request and its timer, clears the choke signal, closes the window and stops the
// behaviours.
TEST_F(ReactionGripHoldTest, LosingTheGripOrTheSlotEndsTheHoldAndTheExitGivesBackWhatTheHoldTook)
{
    Hold();
    ASSERT_TRUE(Run(ReactionVurorGripHold, kUpdate));
    Slot().Invalidate();
    EXPECT_FALSE(Run(ReactionVurorGripHold, kUpdate));
    // Given values that differ from the cleared ones, so the checks after the exit show that it
    // reset them.
    mGrip->dropRequested = true;
    mGrip->dropTimer[2] = 3.0f;
    Signal(mHeld, Morvek::kIn_VurorGripChoke, true);
    Run(ReactionVurorGripHold, kExit);
    EXPECT_FALSE(mGrip->dropRequested);
    EXPECT_FLOAT_EQ(mGrip->dropTimer[2], -1.0f);
    EXPECT_FALSE(Events(mHeld)->TestState(Morvek::kIn_VurorGripChoke));
    EXPECT_EQ(Events(mHeld)->WindowCount(Morvek::kWindow_GlaiveNotAllowed), 0);
    EXPECT_TRUE(BehaviorGlueFake::Get().running[Body()].empty());

    mState.Reset(0.0f);
    Hold();
    DestroyGripper();
    EXPECT_FALSE(Run(ReactionVurorGripHold, kUpdate));
    // There is no grip component any more, and the exit must still stop what runs on the body.
    Run(ReactionVurorGripHold, kExit);
    EXPECT_TRUE(BehaviorGlueFake::Get().running[Body()].empty());
}

} // namespace hold

} // namespace ReactionGripTests
