/*
 * Runs the IK, override-transform and track-target nodes on a small leg skeleton and compares the
 * resulting bones with values worked out by hand. Most tests attach a modifier and a pose to a
 * node and call ApplyModifier directly; the definition fields of the modifier select the
 * behaviour. The nodes keep a correction or delta between calls, which several tests rely on by
 * resetting the pose and applying again. The last test swaps in a recording node through the
 * playback factory and follows a real blend between two blocks.
 */
#include "animation/core/CorrectionNodes.h"

#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/IKSolver.h"
#include "animation/core/PlaybackTree.h"
#include "animation/core/Pose.h"
#include "animation/core/VecOps.h"
#include "animation/core/tests/PlaybackTestSupport.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Morvek::Animation;
using namespace Morvek::Animation::VecOps;
using PoseTest::Move;

namespace {

// The modifiers' definition blocks need the chore-set schema.
class CorrectionNodeTest : public ::testing::Test {
protected:
    // The schemas are global, so any left by another test are cleared first. Modifiers need them
    // when they are built, which is why the fixtures below are locals of the test bodies: members
    // of the test class would be constructed before SetUp.
    void SetUp() override
    {
        Def::ClearDefSchemas();
        RegisterChoreSetSchema();
    }
    void TearDown() override { Def::ClearDefSchemas(); }
};
using IKNodeTest = CorrectionNodeTest;
using OverrideTransformNodeTest = CorrectionNodeTest;
using TrackTargetNodeTest = CorrectionNodeTest;
using CorrectionNodeFactoryTest = CorrectionNodeTest;

void ExpectSameTransform(TQPair const& a, TQPair const& b, float tol)
{
    EXPECT_NEAR(Length(Sub(a.t, b.t)), 0.0f, tol);
    // A quaternion and its negation are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle, so this check is looser than the one on distance: a
    // tolerance of 1e-5 still admits about 0.009 radian.
    float const dot = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tol);
}

// root, hips, thigh, shin, foot, toe.
struct LegPose {
    // In model space the hips are at (0, 2, 0), the thigh at (0.2, 2, 0), the shin at (0.2, 1,
    // 0.4) and the foot at (0.2, 0, 0). Both leg segments are about 1.077 long, and the knee is
    // bent, so the chain has room to stretch.
    LegPose()
        : rig(PoseTest::Rig::Chain(6), {Move(0, 0, 0), Move(0, 2, 0), Move(0.2f, 0, 0), Move(0, -1, 0.4f),
                                        Move(0, -1, -0.4f), Move(0, -0.1f, 0.2f)}),
          pose(rig.skeleton.get())
    {
        pose.ResetToBindPose();
        pose.SetRootTransform(Move(0, 0, 0));
    }
    TQPair Model(int bone) const
    {
        TQPair out;
        pose.GetBoneModelSpace(bone, out);
        return out;
    }
    // Must stay before the pose: members are initialised in this order and the pose is built from
    // the rig's skeleton.
    PoseTest::Rig rig;
    Pose pose;
};

uint32_t Crc(int bone) { return NameCrc(PoseTest::BoneName(bone).c_str()); }

// Acts on every application (first update only, and never marked past it).
template <class Modifier>
std::unique_ptr<Modifier> MakeModifier()
{
    return std::make_unique<Modifier>(kModifierFirstUpdateOnly, kDefBlockModifierAboveBlock);
}

// Supplies the goal through the HasSecondaryTarget hook. The returned mode tells the base node how
// much of the goal counts, by default position and rotation together.
class GoalIKNode : public IKNode {
public:
    using IKNode::IKNode;
    int32_t HasSecondaryTarget(BlockModifierIK const*, TQPair& goal) override
    {
        goal = mGoal;
        return mMode;
    }
    TQPair mGoal;
    int32_t mMode = kWholeTransform;
};

struct IKFixture {
    // Makes bone 4, the foot, the end effector, so the solved chain is thigh, shin and foot. The
    // solver reaches the node through the context, so the same context must be passed to
    // ApplyModifier.
    IKFixture()
    {
        modifier->IKBlock()->mEndEffector = int32_t(Crc(4));
        context.mIKSolver = &solver;
    }
    // The node gets plain pointers to the fixture's modifier and pose, so it must be destroyed
    // before the fixture. The tests ensure that by declaring it afterwards.
    template <class Node>
    std::unique_ptr<Node> Make()
    {
        auto node = std::make_unique<Node>(nullptr);
        node->SetModifier(modifier.get());
        node->SetPose(&leg.pose);
        return node;
    }
    LegPose leg;
    IKSolver solver;
    PlaybackUpdateContext context;
    std::unique_ptr<BlockModifierIK> modifier = MakeModifier<BlockModifierIK>();
};

TEST_F(IKNodeTest, EngineNodeLeavesTheChainsAsAnimated)
{
    IKFixture f;
    auto node = f.Make<IKNode>();
    TQPair before[6];
    for (int b = 0; b < 6; ++b)
        before[b] = *f.leg.pose.GetBoneTQ(b);
    // Without an override supplying a goal the node still resolves its chain and reports full
    // weight, but the solve must give back the animated pose.
    node->ApplyModifier(f.context);
    for (int b = 0; b < 6; ++b)
        ExpectSameTransform(*f.leg.pose.GetBoneTQ(b), before[b], 1e-5f);
    // The first index picks the chain, the second the place in it: 0 is the thigh and 2 the end
    // effector.
    EXPECT_EQ(node->GetChainBone(0, 0), 2);
    EXPECT_EQ(node->GetChainBone(0, 2), 4);
    EXPECT_EQ(node->GetLastWeight(), 1.0f);
}

TEST_F(IKNodeTest, GoalIsReachedAndTheCorrectionHeldWhileInactive)
{
    IKFixture f;
    auto node = f.Make<GoalIKNode>();
    // About 1.45 from the thigh, well within the leg's reach of about 2.15, so both position and
    // rotation can be met exactly.
    node->mGoal = TQPair(Vec4(0.4f, 0.6f, 0.3f), PoseTest::TurnZ(0.3f));
    TQPair const animated[3] = {*f.leg.pose.GetBoneTQ(2), *f.leg.pose.GetBoneTQ(3), *f.leg.pose.GetBoneTQ(4)};
    node->ApplyModifier(f.context);
    ExpectSameTransform(f.leg.Model(4), node->mGoal, 1e-4f);
    // A correction is composed after the animated local transform, so animated times correction
    // must give the solved bone.
    for (int k = 0; k < 3; ++k)
        ExpectSameTransform(Compose(animated[k], node->GetCorrection(0, k)), *f.leg.pose.GetBoneTQ(2 + k), 1e-4f);

    // Inactive: the last correction is applied to the animation again.
    f.leg.pose.ResetToBindPose();
    // The pose was reset first because the held correction is added to whatever the pose contains;
    // on the already solved pose it would be applied twice. As the animation is the same again,
    // the held correction lands on the same goal.
    f.modifier->IKBlock()->mWhenActive = kModifierNever;
    node->ApplyModifier(f.context);
    ExpectSameTransform(f.leg.Model(4), node->mGoal, 1e-4f);
}

TEST_F(IKNodeTest, AuxiliaryOffsetSlidesTheGoalPointAlongTheSegmentWithoutRotation)
{
    IKFixture f;
    DefRAnimBlockModifierIK* d = f.modifier->IKBlock();
    d->mHasAuxTargetOffset = 1;
    // A real turn about y, of about 74 degrees. The target expected below has no rotation, so this
    // one must be ignored while the auxiliary offset is in use.
    d->mTargetOffset.mQuat = {0.0f, 0.6f, 0.0f, 0.8f};
    d->mAuxTargetOffset.mPos = {0.0f, 0.0f, 1.0f, 0.0f};
    auto node = f.Make<GoalIKNode>();
    TQPair const end = f.leg.Model(4);
    // Nearer the auxiliary point: 0.7 of the way along.
    node->mGoal = TQPair(Add(end.t, Vec4(0.05f, 0, 0.7f)), Quat());
    node->ApplyModifier(f.context);
    // The goal lies 0.7 along the z segment and 0.05 beside it. Taking the nearest point of the
    // segment, (0, 0, 0.7), off the goal leaves only the 0.05 along x.
    TQPair const target = node->GetTarget(0);
    ExpectSameTransform(target, TQPair(Add(end.t, Vec4(0.05f, 0, 0)), Quat()), 1e-4f);
}

TEST_F(IKNodeTest, EndEffectorAtDepthOneStaysUnresolvedAndChangesNothing)
{
    IKFixture f;
    // A chain needs a parent and a grandparent above the end effector, and bone 1 has only the
    // root.
    f.modifier->IKBlock()->mEndEffector = int32_t(Crc(1));
    auto node = f.Make<GoalIKNode>();
    node->mGoal = Move(5, 5, 5);
    // The toe sits at the end of the chain, so a change to any bone above it would show here. The
    // distant goal makes such a change large.
    TQPair const before = f.leg.Model(5);
    node->ApplyModifier(f.context);
    EXPECT_EQ(node->GetChainBone(0, 2), -1);
    ExpectSameTransform(f.leg.Model(5), before, 1e-6f);
}

TEST_F(IKNodeTest, BodyRootMovesWhenTheGoalIsOutOfReach)
{
    IKFixture f;
    f.modifier->IKBlock()->mBodyRoot = int32_t(Crc(1));
    f.modifier->IKBlock()->mCanMoveBodyRoot = 1;
    auto node = f.Make<GoalIKNode>();
    node->mGoal = Move(0.2f, -0.5f, 0.0f);  // 2.5 below the thigh; the leg reaches about 2.15
    node->ApplyModifier(f.context);
    // The leg falls about 0.35 short, so the hips must drop by about that much. The test asks for
    // more than 0.2 and then checks that the foot arrives.
    EXPECT_LT(f.leg.Model(1).t.y, 2.0f - 0.2f);
    ExpectSameTransform(f.leg.Model(4), node->mGoal, 1e-3f);
}

TEST_F(IKNodeTest, DebugStringListsTheEndEffectorsAndIsOpenWithoutModifiers)
{
    // A node without modifiers must answer every query without reading one. Its debug text stops
    // after the opening bracket, whereas a node with a modifier closes it.
    IKNode empty(nullptr);
    EXPECT_EQ(empty.GetDebugString(), "IKNode (");
    EXPECT_EQ(empty.GetNodePlacement(), 0);
    EXPECT_FALSE(empty.PreventDuplicates());
    EXPECT_FALSE(empty.IsEquivalentTo(nullptr));
    IKFixture f;
    auto node = f.Make<IKNode>();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(node->GetDebugString().rfind("IKNode (", 0), 0u);
    EXPECT_EQ(node->GetDebugString().back(), ')');
    EXPECT_FALSE(node->IsEquivalentTo(&empty));
}

TEST_F(CorrectionNodeFactoryTest, BuildsTheNodeOfEachCorrectionModifier)
{
    PlaybackNodeFactory factory;
    auto ik = MakeModifier<BlockModifierIK>();
    auto over = MakeModifier<BlockModifierOverrideTransform>();
    auto track = MakeModifier<BlockModifierTrackTarget>();
    // The factory chooses the node class from the modifier's type. It returns a plain pointer,
    // which the caller has to take over.
    std::unique_ptr<ModifierNode> a(factory.CreateModifierNode(nullptr, ik.get()));
    std::unique_ptr<ModifierNode> b(factory.CreateModifierNode(nullptr, over.get()));
    std::unique_ptr<ModifierNode> c(factory.CreateModifierNode(nullptr, track.get()));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->Is(AnimTypes::IKNode));
    EXPECT_TRUE(b->Is(AnimTypes::OverrideTransformNode));
    EXPECT_TRUE(c->Is(AnimTypes::TrackTargetNode));
    EXPECT_EQ(a->GetNodePlacement(), kDefBlockModifierAboveBlock);
    // Without a modifier there is no type to choose by, and the result is null.
    EXPECT_EQ(factory.CreateModifierNode(nullptr, nullptr), nullptr);
}

struct OverrideFixture {
    // The shin is overridden at full weight, so a test that sets only source and channels sees the
    // value undamped.
    OverrideFixture()
    {
        d->mBone = int32_t(Crc(3));
        d->mWeight = 1.0f;
        node.SetModifier(modifier.get());
        node.SetPose(&leg.pose);
    }
    LegPose leg;
    PlaybackUpdateContext context;
    std::unique_ptr<BlockModifierOverrideTransform> modifier = MakeModifier<BlockModifierOverrideTransform>();
    // Points into the modifier's own definition block, so it must be declared after the modifier.
    // Edits through it take effect at the next ApplyModifier.
    DefRAnimBlockModifierOverrideTransform* d = modifier->OverrideBlock();
    OverrideTransformNode node{nullptr};
};

TEST_F(OverrideTransformNodeTest, ChannelsChooseWhatTheFixedValueReplaces)
{
    float const s = std::sin(0.4f), c = std::cos(0.4f);
    struct Case {
        int flags;
        Quat rotation;  // of the fixed value
        Vec4 position;
        TQPair expected;  // the bone's new local transform (bind: (0, −1, 0.4))
    };
    // Flags 1, 2 and 4 select translation x, y and z; 8, 16 and 32 select rotation about x, y and
    // z. With 1 and 4 the bind position (0, -1, 0.4) takes x and z from (1, 2, 3) and becomes (1,
    // -1, 3). The third case sets rotation flags only, so its position is ignored.
    Case const cases[] = {
        {8, Quat(0, s, 0, c), Vec4(0, 0, 0), Move(0, -1, 0.4f)},          // about y under an x-only mask
        {16, Quat(0, s, 0, c), Vec4(0, 0, 0), TQPair(Vec4(0, -1, 0.4f), Quat(0, s, 0, c))},
        {8 | 16 | 32, Quat(s, 0, 0, c), Vec4(1, 2, 3), TQPair(Vec4(0, -1, 0.4f), Quat(s, 0, 0, c))},
        {1 | 4, Quat(), Vec4(1, 2, 3), Move(1, -1, 3)},
        {2, Quat(), Vec4(1, 2, 3), Move(0, 2, 0.4f)},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.flags);
        // A fresh fixture for each case, since applying changes the pose and leaves a delta in the
        // node.
        OverrideFixture f;
        f.d->mSourceType = OverrideTransformNode::kFixedValue;
        f.d->mChannelFlags = k.flags;
        f.d->mTransform.mQuat = {k.rotation.x, k.rotation.y, k.rotation.z, k.rotation.w};
        f.d->mTransform.mPos = {k.position.x, k.position.y, k.position.z, 0};
        f.node.ApplyModifier(f.context);
        ExpectSameTransform(*f.leg.pose.GetBoneTQ(3), k.expected, 1e-5f);
    }
}

TEST_F(OverrideTransformNodeTest, CopyFromBlockWithoutATrackedBoneAppliesTheIdentity)
{
    OverrideFixture f;
    f.d->mSourceType = OverrideTransformNode::kCopyFromBlock;
    // All six channels are on and the fixed transform is filled in, so an unchanged bone shows
    // that neither is used when the source is missing.
    f.d->mChannelFlags = 63;
    f.d->mTransform.mPos = {1, 1, 1, 0};
    TQPair const before = *f.leg.pose.GetBoneTQ(3);
    f.node.ApplyModifier(f.context);
    ExpectSameTransform(*f.leg.pose.GetBoneTQ(3), before, 1e-6f);
    ExpectSameTransform(f.node.GetStoredDelta(), TQPair(), 1e-6f);
    EXPECT_NE(f.node.GetDebugString().find("from missing source (no effect)"), std::string::npos);
}

TEST_F(OverrideTransformNodeTest, WeightDampsTheDeltaAndTheDebugStringNamesTheChannels)
{
    OverrideFixture f;
    f.d->mSourceType = OverrideTransformNode::kFixedValue;
    f.d->mChannelFlags = 2;
    f.d->mWeight = 0.5f;
    f.d->mTransform.mPos = {0, 1, 0, 0};
    f.node.ApplyModifier(f.context);
    EXPECT_NEAR(f.leg.pose.GetBoneTQ(3)->t.y, 0.0f, 1e-5f);  // halfway from −1 to 1
    std::string const text = f.node.GetDebugString();
    // The text shows the value as set in the definition, not the half that the weight lets
    // through.
    EXPECT_NE(text.find(" to rot = 0 0 0 1, pos = 0 1 0"), std::string::npos) << text;
    EXPECT_NE(text.find("\n; Channels: trans = [Y ], rot = []"), std::string::npos) << text;
    OverrideTransformNode empty(nullptr);
    EXPECT_EQ(empty.GetDebugString(), "Override transform <EMPTY>");
}

struct TrackFixture {
    // Tracks with the hips. The limits of 100 are far above any move in these tests, so a limit
    // acts only where a test lowers it.
    TrackFixture()
    {
        d->mBone = int32_t(Crc(1));
        d->mTrackingWeight = 1.0f;
        d->mMaxTranslation = 100.0f;
        d->mMaxRotation = 100.0f;
        // No dead band: every distance and angle is closed.
        d->mMinPosDist = d->mMaxPosDist = 0.0f;
        d->mMinOrientDist = d->mMaxOrientDist = 0.0f;
        node.SetModifier(modifier.get());
        node.SetPose(&leg.pose);
    }
    LegPose leg;
    PlaybackUpdateContext context;
    std::unique_ptr<BlockModifierTrackTarget> modifier = MakeModifier<BlockModifierTrackTarget>();
    DefRAnimBlockModifierTrackTarget* d = modifier->TrackTargetBlock();
    TrackTargetNode node{nullptr};
};

TEST_F(TrackTargetNodeTest, TranslationKeepsTheDistanceBetweenTheLimits)
{
    struct Case {
        float maxTranslation, distance, moved;  // positive: toward the target
    };
    // The allowed distance is 1 to 2. From 3 the bone moves 1 closer, from 0.5 it backs off by
    // 0.5, and at 1.5 it stays. A maximum of 0.25 cuts the approach from 1 to 0.25 but leaves the
    // retreat of 0.5 whole.
    Case const cases[] = {
        {5, 3, 1}, {5, 0.5f, -0.5f}, {5, 1.5f, 0}, {0.25f, 3, 0.25f}, {0.25f, 0.5f, -0.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxTranslation << " at " << c.distance);
        TrackFixture f;
        f.d->mTranslateType = 5;
        f.d->mMinPosDist = 1;
        f.d->mMaxPosDist = 2;
        f.d->mMaxTranslation = c.maxTranslation;
        // The hips stand at (0, 2, 0); the target lies along x.
        f.node.SetExplicitTarget(Move(c.distance, 2, 0));
        f.node.ApplyModifier(f.context);
        EXPECT_NEAR(f.leg.Model(1).t.x, c.moved, 1e-5f);
        EXPECT_NEAR(f.leg.Model(1).t.y, 2.0f, 1e-5f);
    }
}

TEST_F(TrackTargetNodeTest, TrackingWeightHalvesTheGapEachFrame)
{
    TrackFixture f;
    f.d->mTranslateType = 5;
    f.d->mTrackingWeight = 0.5f;
    f.node.SetExplicitTarget(Move(4, 2, 0));
    float expected = 0.0f;
    for (int frame = 0; frame < 4; ++frame) {
        // The pose returns to the animation each frame, so progress survives only in the node's
        // stored delta. With a gap of 4 and weight 0.5 it grows to 2, 3, 3.5 and 3.75.
        f.leg.pose.ResetToBindPose();
        f.node.ApplyModifier(f.context);
        expected += 0.5f * (4.0f - expected);
        EXPECT_NEAR(f.node.GetStoredDelta().t.x, expected, 1e-5f) << frame;
    }
}

TEST_F(TrackTargetNodeTest, TurnOfMoreThanHalfACircleActsAsTheShorterTurnAboutTheReversedAxis)
{
    TrackFixture f;
    f.d->mRotateType = 3;
    // With 1 the bone takes on the target's orientation; with 0, as in the aiming test, it turns
    // toward the target's position.
    f.d->mOrientTarget = 1;
    f.d->mMaxRotation = 1.0f;
    // Half of 270 degrees, as a quaternion stores the half angle. Its cosine is negative, which
    // marks a turn of more than half a circle.
    float const half = 0.75f * 3.14159265f;  // 270° about z
    f.node.SetExplicitTarget(TQPair(Vec4(0, 2, 0), Quat(0, 0, std::sin(half), std::cos(half))));
    f.node.ApplyModifier(f.context);
    // 90° about −z, limited to 1 radian.
    ExpectSameTransform(*f.leg.pose.GetBoneTQ(1), TQPair(Vec4(0, 2, 0), PoseTest::TurnZ(-1.0f)), 1e-5f);
}

TEST_F(TrackTargetNodeTest, AimingTurnsTheBoneTowardTheTargetAndDegenerateAimChangesNothing)
{
    TrackFixture f;
    f.d->mRotateType = 3;
    f.d->mOrientTarget = 0;
    f.d->mOrientVec = {1, 0, 0, 0};
    f.node.SetExplicitTarget(Move(0, 5, 0));  // straight above the hips
    f.node.ApplyModifier(f.context);
    // The local x axis was the one chosen to aim, so after the turn it must point straight up in
    // model space.
    Vec4 const aim = Rotate(f.leg.Model(1).q, Vec4(1, 0, 0));
    EXPECT_NEAR(aim.y, 1.0f, 1e-5f);

    TrackFixture g;
    g.d->mRotateType = 3;
    // A zero aiming vector has no direction to turn, so the bone must keep its bind transform.
    g.d->mOrientVec = {0, 0, 0, 0};
    g.node.SetExplicitTarget(Move(0, 5, 0));
    g.node.ApplyModifier(g.context);
    ExpectSameTransform(*g.leg.pose.GetBoneTQ(1), Move(0, 2, 0), 1e-6f);

    TrackFixture h;  // target on the bone: nothing to aim at, nothing to move
    h.d->mRotateType = 3;
    h.d->mTranslateType = 5;
    h.d->mOrientVec = {1, 0, 0, 0};
    h.node.SetExplicitTarget(Move(0, 2, 0));
    h.node.ApplyModifier(h.context);
    TQPair const bone = *h.leg.pose.GetBoneTQ(1);
    // Normalising the zero distance between bone and target would give NaN, so finiteness is
    // checked before the values.
    EXPECT_TRUE(std::isfinite(bone.q.w) && std::isfinite(bone.t.x));
    ExpectSameTransform(bone, Move(0, 2, 0), 1e-6f);
}

// --- in a playing tree ----------------------------------------------------------------------

// Reaches for a fixed goal and records the chain around each application.
class RecordingIKNode : public IKNode {
public:
    using IKNode::IKNode;
    // The goal is fixed and only its position counts, so each solve asks for the same point
    // whatever the blend is doing.
    int32_t HasSecondaryTarget(BlockModifierIK const*, TQPair& goal) override
    {
        goal = TQPair(Vec4(0.3f, 2.5f, 0.4f), Quat());
        return kPositionOnly;
    }
    void ApplyModifier(PlaybackUpdateContext& context) override
    {
        Application a;
        // Bones are read immediately before and after the base call, so the difference between the
        // two is the node's work alone.
        for (int b = 0; b < 4; ++b)
            a.before[b] = *mPose->GetBoneTQ(b);
        IKNode::ApplyModifier(context);
        for (int b = 0; b < 4; ++b)
            a.after[b] = *mPose->GetBoneTQ(b);
        for (int k = 0; k < 3; ++k)
            a.correction[k] = GetCorrection(0, k);
        a.weight = GetLastWeight();
        BlockNode* block = GetBlockNode();
        // Outside a block nothing can be blending, so the node then counts as fully weighted.
        a.blendingOut = block && block->IsUnderActiveTransition(this);
        a.outgoing = block ? block->GetOutgoingWeight(this) : 1.0f;
        applications.push_back(a);
    }
    struct Application {
        TQPair before[4], after[4], correction[3];
        float weight = 0, outgoing = 1;
        bool blendingOut = false;
    };
    std::vector<Application> applications;
};

class RecordingFactory : public PlaybackNodeFactory {
public:
    ModifierNode* CreateModifierNode(PlaybackNode* child, BlockModifier const* modifier) override
    {
        // The cast to the IK modifier is unchecked, so blocks played with this factory may carry
        // IK modifiers only.
        auto* node = new RecordingIKNode(child);
        node->SetModifier(static_cast<BlockModifierIK const*>(modifier));
        return node;
    }
};

class RecordingCreator : public PlaybackManagerInterfaceCreator {
public:
    PlaybackNodeFactory* CreatePlaybackNodeFactory(PlaybackManager&) override { return new RecordingFactory(); }
};

class IKNodePlaybackTest : public PlaybackTest::PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // Every node the factory creates for a modifier is now a recording one, which is how the
        // test gets at a node deep in the tree.
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(), new RecordingCreator());
    }
    void TearDown() override
    {
        PlaybackFixture::TearDown();
        // Puts the default creator back, so later tests get ordinary nodes again.
        PlaybackManagerInterfaceCreator::SetInstance(PlaybackManagerInterfaceCreator::Instance(),
                                                     new PlaybackManagerInterfaceCreator());
    }
    RecordingIKNode* Node()
    {
        // Returns the first recording node the walk meets, which is unambiguous while only one
        // block has a modifier. It is null if the tree holds none.
        for (PlaybackTreeIterator it(Manager().GetTree()->GetRoot()); !it.AtEnd(); it.Next())
            if (auto* n = dynamic_cast<RecordingIKNode*>(it.Current()))
                return n;
        return nullptr;
    }
};

TEST_F(IKNodePlaybackTest, BlendingOutAppliesTheLastCorrectionScaledByTheOutgoingWeight)
{
    Block* a = SimpleBlock("a", 1.0f, -1);
    Block* b = SimpleBlock("b", 2.0f, -1);
    auto* modifier = new BlockModifierIK(kModifierAlways, kDefBlockModifierAboveBlock);
    // With bone 3 as the end effector the chain is bones 1, 2 and 3, so correction k belongs to
    // bone k + 1.
    modifier->IKBlock()->mEndEffector = int32_t(Crc(3));
    BlockModifier* list[] = {modifier};
    a->SetModifiers(list, 1);
    Play(a);
    RecordingIKNode* node = Node();
    ASSERT_NE(node, nullptr);
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_EQ(node->applications.size(), 2u);
    EXPECT_FALSE(node->applications.back().blendingOut);
    TQPair const* held = node->applications.back().correction;
    // Copied out because the pointer leads into the applications vector, which may move its
    // elements when later frames are added.
    TQPair const correction[3] = {held[0], held[1], held[2]};
    // Guards against an empty pass: with a correction of nothing, any weight would give the
    // expected pose further down.
    EXPECT_GT(Length(correction[2].t) + std::fabs(1.0f - std::fabs(correction[1].q.w)), 1e-3f);

    Play(b, 0.4f);
    // The blend is smooth: 3s² − 2s³ = 0.75 at s = 0.673648, leaving a
    // quarter of the outgoing block.
    Frame(0.4f * 0.673648f);
    // These two frames bring the blend to about 0.37 s of 0.4 s, so the outgoing block still has
    // some weight left.
    Frame(0.05f);
    Frame(0.05f);
    int blended = 0;
    bool quarter = false;
    for (auto const& app : node->applications) {
        if (!app.blendingOut)
            continue;
        ++blended;
        EXPECT_FLOAT_EQ(app.weight, app.outgoing);
        quarter = quarter || std::fabs(app.weight - 0.25f) < 1e-4f;
        EXPECT_GT(app.weight, 0.0f);
        EXPECT_LT(app.weight, 1.0f);
        for (int k = 0; k < 3; ++k) {
            // Damped takes the share to remove: at an outgoing weight of 0.25 it strips 0.75 of
            // the correction. The held correction is used each time, not a new solve against the
            // goal.
            TQPair const expected = Compose(app.before[k + 1], Damped(correction[k], 1.0f - app.weight));
            ExpectSameTransform(app.after[k + 1], expected, 1e-5f);
        }
    }
    // The loop skips frames that are not blending, so without this count it could pass having
    // compared nothing.
    EXPECT_GE(blended, 2);
    EXPECT_TRUE(quarter);
}

} // namespace
