/*
 * Plays short blocks with plant windows frame by frame and checks what the constraint solver makes
 * of them: when a window is gathered, how the leg reaches its target and lets go, how the hips
 * follow, and what a transition or an overlay does to a plant. A test writes or reuses clips, adds
 * a plant to a block, plays it and steps time, then reads slot 0, limb 0 or the pose. Tests that
 * run several cases clear the nodes and use new block names for each, so that one case does not
 * feed the next. The prediction switch is a global option, which the fixture saves and puts back.
 * The last test steps faders on their own, without playback.
 */
#include "animation/core/ConstraintSolver.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/Constraint.h"
#include "animation/core/IKSolver.h"
#include "animation/core/VecOps.h"
#include "animation/core/tests/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PlaybackTest {
namespace {

using namespace Morvek::Animation::VecOps;

class ConstraintSolverTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        mChain.skeleton->SetHingeAxis(3, Vec4(0, 0, -1));  // the chain's knee bends about −z
        // Read before a test can change it; without the restore in TearDown the setting would leak
        // into later tests.
        mPrediction = GetAnimSystemOptions().mUseIKPrediction;
    }
    void TearDown() override
    {
        GetAnimSystemOptions().mUseIKPrediction = mPrediction;
        PlaybackFixture::TearDown();
    }
    // Starts the block afresh in the mode, with prediction on or off.
    void Restart(int mode, bool prediction)
    {
        GetAnimSystemOptions().mUseIKPrediction = prediction;
        Manager().ClearNodes(true);
        // Passing through mode 0 makes the next call a real change even when the wanted mode is
        // already set.
        Manager().SetConstraintMode(0);
        Manager().SetConstraintMode(mode);
    }
    TQPair RootModel()
    {
        TQPair out;
        Manager().GetPose()->GetBoneModelSpace(0, out);
        return out;
    }
    bool mPrediction = true;
    // Dereferences the manager's solver, so it may be called only while the manager has one.
    ConstraintSolver& Solver() { return *Manager().GetConstraintSolver(); }
    // No slot and an empty slot both count as 0, so a result of 1 also tells the caller that slot
    // 0 can be read.
    int Entries() { return Solver().GetSlotCount() > 0 ? Solver().GetSlot(0)->entryCount : 0; }
    TQPair FootModel()
    {
        TQPair out;
        Manager().GetPose()->GetBoneModelSpace(3, out);
        return out;
    }
};

// At 0.2 s the window at 0.5 is 0.3 s away and is left alone; at 0.3 s it is 0.2 s away and is
// gathered, with that same 0.2 as its time left.
TEST_F(ConstraintSolverTest, AWindowIsGatheredWithinTheLookAheadOnly)
{
    Block* a = SimpleBlock("a", 1.0f, 1);
    AddPlant(a, 0.5f, 0.8f, Vec4(0.5f, 0, 0));
    Play(a);
    Frame(0.2f);  // the window opens 0.3 s ahead
    EXPECT_EQ(Entries(), 0);
    Frame(0.1f);  // 0.2 s ahead
    ASSERT_EQ(Solver().GetSlotCount(), 1);
    EXPECT_EQ(Entries(), 1);
    EXPECT_NEAR(Solver().GetSlot(0)->TimeLeft(), 0.2f, 1e-4f);
    EXPECT_EQ(Solver().GetSlot(0)->effectorBone, 3);
}

TEST_F(ConstraintSolverTest, FollowingModeLeavesThePoseAndFullModeBendsTheLegOntoTheTarget)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        Manager().ClearNodes(true);
        std::string const name = "walk" + std::to_string(mode);
        Block* a = SimpleBlock(name.c_str(), 1.0f, 1);
        Vec4 const target(0.4f, 1.5f, 0.2f);
        AddPlant(a, 0.3f, 0.9f, target);
        Manager().SetConstraintMode(mode);
        Play(a);
        for (int f = 0; f < 4; ++f)  // to 0.4 s: inside the window
            Frame(0.1f);
        ASSERT_EQ(Entries(), 1);
        // The root is left out. In mode 2 every bone from 1 on has to differ from the clip, not
        // just one of them.
        for (int b = 1; b < kBones; ++b) {
            bool const same = SameTransform(*Manager().GetPose()->GetBoneTQ(b), ClipBone(1.0f, b), 1e-4f);
            EXPECT_EQ(same, mode == 1) << b;
        }
        if (mode == 2) {
            // The plant's target is given relative to the root, so the root's transform carries it
            // into the space the foot is measured in.
            Vec4 const foot(FootModel().t.x, FootModel().t.y, FootModel().t.z);
            TQPair root;
            Manager().GetPose()->GetBoneModelSpace(0, root);
            Vec4 wanted;
            root.MultiplyVec(target, wanted);
            EXPECT_NEAR(Length(Sub(foot, Vec4(wanted.x, wanted.y, wanted.z))), 0.0f, 1e-3f);
        }
    }
}

TEST_F(ConstraintSolverTest, TheLegBendsOverTheFadeInAndReturnsSmoothlyWhenThePlantEnds)
{
    Block* a = SimpleBlock("a", 1.0f, 1);
    Vec4 const target(0.4f, 1.5f, 0.2f);
    AddPlant(a, 0.5f, 0.6f, target);
    Play(a);
    Frame(0.25f);  // 0.25 s ahead: the limb becomes active with nothing applied yet
    // Larger than any real gap, so the first frame passes the comparison.
    float previous = 1e9f;
    for (int f = 0; f < 5; ++f) {  // 0.3 .. 0.5: closer each frame, on the target at the opening
        Frame(0.05f);
        TQPair root;
        Manager().GetPose()->GetBoneModelSpace(0, root);
        Vec4 wanted;
        root.MultiplyVec(target, wanted);
        float const gap = Length(Sub(Vec4(FootModel().t.x, FootModel().t.y, FootModel().t.z), Vec4(wanted.x, wanted.y, wanted.z)));
        EXPECT_LT(gap, previous) << f;
        previous = gap;
    }
    EXPECT_LT(previous, 1e-3f);

    // Past the window: the correction fades out over 0.25 s, ever less of it.
    Frame(0.15f);
    // Time is now 0.25 + 5 × 0.05 + 0.15 = 0.65 s, just past the close at 0.6: the limb has let go
    // while its fader still runs. The reference lets the loop below read the state of each new
    // frame.
    LimbCorrection const& limb = Solver().GetLimb(0);
    EXPECT_FALSE(limb.active);
    EXPECT_TRUE(limb.fader.IsActive());
    float weight = limb.fader.GetWeight();
    EXPECT_LT(weight, 1.0f);
    // Four frames lead to 0.85 s, which is the close at 0.6 plus the whole fade of 0.25 s.
    for (int f = 0; f < 4; ++f) {
        Frame(0.05f);
        EXPECT_LE(limb.fader.GetWeight(), weight) << f;
        weight = limb.fader.GetWeight();
    }
    EXPECT_FALSE(limb.fader.IsActive());
    // One more frame is posed with the fader already at rest, so the bones must match the bare
    // clip.
    Frame(0.05f);
    for (int b = 1; b < kBones; ++b)
        EXPECT_TRUE(SameTransform(*Manager().GetPose()->GetBoneTQ(b), ClipBone(1.0f, b), 1e-4f)) << b;
}

TEST_F(ConstraintSolverTest, AGroundPlantOnFlatGroundGetsAPlaneAtHeightZero)
{
    Block* a = SimpleBlock("a", 1.0f, 1);
    // The last argument makes this a ground plant. Its target is 1.5 high, yet the world target
    // below is expected at height 0, on the plane.
    AddPlant(a, 0.2f, 0.8f, Vec4(0.4f, 1.5f, 0.2f), true);
    Play(a);
    Frame(0.1f);
    ASSERT_EQ(Entries(), 1);
    GroundRecord const& g = Solver().GetSlot(0)->ground;
    EXPECT_EQ(g.mode, GroundRecord::kPlane);
    EXPECT_EQ(g.point.y, 0.0f);
    EXPECT_EQ(g.normal.y, 1.0f);
    // The target lies on the ground.
    EXPECT_NEAR(Solver().GetSlot(0)->entries[0].worldTarget.y, 0.0f, 1e-5f);
}

TEST_F(ConstraintSolverTest, HipsMoveOnlyWhenTheSkeletonHasTheCenterOfGravityBone)
{
    for (bool hips : {false, true}) {
        SCOPED_TRACE(hips);
        Manager().ClearNodes(true);
        Manager().SetConstraintMode(0);
        Manager().SetConstraintMode(2);
        // The case without the bone runs first, and the bone is named only after the mode change,
        // on the solver this case goes on to use.
        if (hips)
            Solver().SetCenterOfGravityBone(NameCrc("bone1"));
        std::string const name = std::string("far") + (hips ? "1" : "0");
        Block* a = SimpleBlock(name.c_str(), 1.0f, 1);
        AddPlant(a, 0.1f, 0.9f, Vec4(0.0f, -3.0f, 0.0f));  // far below the leg's reach
        Play(a);
        for (int f = 0; f < 3; ++f)
            Frame(0.1f);
        ASSERT_EQ(Entries(), 1);
        Vec4 const offset = Solver().GetHipsOffset();
        if (!hips) {
            EXPECT_EQ(Length(offset), 0.0f);
            continue;
        }
        EXPECT_GT(Length(offset), 0.5f);
        // The offset may be 2.1 long at most, with a little slack for rounding, and must point
        // down towards the target.
        EXPECT_LE(Length(offset), 2.1f + 1e-4f);
        EXPECT_LT(offset.y, 0.0f);
    }
}

TEST_F(ConstraintSolverTest, TheHipsOffsetIsTheMeanOverTheLastQuarterSecond)
{
    Restart(2, true);
    Solver().SetCenterOfGravityBone(NameCrc("bone1"));
    Block* a = SimpleBlock("reach", 1.0f, 1);
    AddPlant(a, 0.1f, 0.5f, Vec4(0.0f, -3.0f, 0.0f));  // far below the leg's reach
    Play(a);
    // This is 1/16, which a float holds exactly: four steps make 0.25 without rounding, and with
    // both ends counted that is five samples.
    float const dt = 0.0625f;  // exact, so the quarter second holds five samples
    for (int f = 0; f < 6; ++f)  // to 0.375: the same offset each frame
        Frame(dt);
    // The five samples behind this mean run from 0.125 to 0.375 s, all after the window opened at
    // 0.1, so the mean equals the single frame's offset.
    Vec4 const held = Solver().GetHipsOffset();
    ASSERT_GT(Length(held), 0.5f);
    // Once the plant is over each frame adds no offset, and the mean of the
    // last quarter second falls by a fifth a frame.
    std::vector<float> left;
    // Each entry is the offset as a share of the held one, so the check does not depend on how far
    // the hips moved.
    for (int f = 0; f < 8; ++f) {
        Frame(dt);
        left.push_back(Length(Solver().GetHipsOffset()) / Length(held));
    }
    auto const fall = std::find_if(left.begin(), left.end(), [](float x) { return x < 0.99f; });
    // The fall must begin at index 0, 1 or 2. That also keeps the five reads below inside the
    // eight entries, as the last is at index 6 at most; if no fall is found, the index is 8 and
    // the test stops here.
    ASSERT_LT(fall - left.begin(), 3);
    // The expected shares are 0.8, 0.6, 0.4, 0.2 and 0, as samples without an offset replace the
    // old ones one by one.
    for (int n = 0; n < 5; ++n)
        EXPECT_NEAR(fall[n], float(4 - n) / 5.0f, 0.02f) << n;
}

TEST_F(ConstraintSolverTest, APlantedFootCarriesAcrossAForcedConnectionAndRestartsAcrossADisallowedOne)
{
    struct Case {
        int32_t mergeType;
        bool continues;
    };
    // Merge type 0 carries the plant over into the next block; type 1 makes it start again.
    Case const cases[] = {{0, true}, {1, false}};
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.mergeType);
        std::string const from = "from" + std::to_string(n), to = "to" + std::to_string(n);
        ++n;
        Manager().ClearNodes(true);
        Manager().SetConstraintMode(0);
        Manager().SetConstraintMode(2);
        Block* a = SimpleBlock(from.c_str(), 1.0f, 1);
        Block* b = SimpleBlock(to.c_str(), 1.0f, 1);
        AddPlant(a, 0.5f, 1.0f, Vec4(0.4f, 1.5f, 0.2f));
        AddPlant(b, 0.6f, 1.0f, Vec4(0.4f, 1.5f, 0.2f));  // the connection starts it in phase
        // The straight line from (0, 0) to (1, 1) sends 0.7 in the first block to 0.7 in the
        // second, which is past the opening of its window at 0.6.
        float const points[] = {0.0f, 0.0f, 1.0f, 1.0f};
        auto* connection = new BlockConnection(
            DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc(from.c_str()))},
            DefRAnimFullBlockNameCrc{int32_t(Crc(kChoreName)), int32_t(Crc(to.c_str()))},
            new BlockRegistration(2, points, 2, "DT_RANIM_BLOCK_REGISTRATION"), "DT_RANIM_BLOCK_CONNECTION");
        connection->SetConstraintMergeType(c.mergeType);
        a->AddConnection(connection);
        Play(a);
        for (int f = 0; f < 7; ++f)  // planted since 0.5
            Frame(0.1f);
        ASSERT_EQ(Entries(), 1);
        // Copied by value, because the entry in the slot changes with the next frame and the old
        // state is compared with it below.
        ConstraintEntry const before = Solver().GetSlot(0)->entries[0];
        EXPECT_TRUE(before.planted);
        PlaybackHandle const next = Play(b, 0.2f);
        Frame(0.1f);
        ASSERT_EQ(Entries(), 1);
        ConstraintEntry const& after = Solver().GetSlot(0)->entries[0];
        // The entry must belong to the new block in both cases. An invalid handle gives -1 here,
        // so the check fails without following a node that was not found.
        EXPECT_EQ(after.playingId, next.mSerial != 0 ? Manager().FindBlockNode(next.mSerial)->GetController().GetPlayingId()
                                                     : -1);
        // Carrying over shows in two ways: the entry is already established and its planted time
        // has grown past the old one. After a restart neither holds.
        EXPECT_EQ(after.state == ConstraintEntry::kEstablished, c.continues);
        EXPECT_EQ(after.timePlanted > before.timePlanted, c.continues);
    }
}

TEST_F(ConstraintSolverTest, AFootUnderAnOverlayHoldingItGetsNoEntry)
{
    struct Case {
        std::vector<int> overlayBones;
        int entries;
    };
    // The foot is bone 3. An overlay on bones 2 and 3 takes it, so the base block's plant gets no
    // entry; one on bone 1 leaves the foot alone and the entry stays.
    Case const cases[] = {{{2, 3}, 0}, {{1}, 1}};
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(n);
        std::string const base = "base" + std::to_string(n), layer = "layer" + std::to_string(n);
        ++n;
        Manager().ClearNodes(true);
        Manager().SetConstraintMode(0);
        Manager().SetConstraintMode(2);
        Block* a = SimpleBlock(base.c_str(), 1.0f, -1);
        AddPlant(a, 0.1f, 0.9f, Vec4(0.4f, 1.5f, 0.2f));
        uint32_t const key = PublishOverlay(("overlay" + layer).c_str(), c.overlayBones);
        Block* l = SimpleBlock(layer.c_str(), 2.0f, -1, Vec4(), key);
        Play(a);
        ASSERT_TRUE(Manager().TransitionToBlockWithParams(l, 1, Manager().GetTree()->GetRoot(), 0.0f, nullptr).IsValid());
        for (int f = 0; f < 3; ++f)
            Frame(0.1f);
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(ConstraintSolverTest, APlantedFootStaysPutInTheWorldWhileTheCharacterMoves)
{
    struct Case {
        const char* what;
        std::vector<float> lengths;  // one clip each, the curve running each over its length
    };
    Case const cases[] = {{"one clip", {1.0f}}, {"two clips of their own lengths", {1.0f, 1.6f}}};
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Manager().ClearNodes(true);
        Manager().SetConstraintMode(0);
        Manager().SetConstraintMode(2);
        std::vector<std::string> names;
        std::vector<const char*> clips;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            names.push_back("walk" + std::to_string(n) + "_" + std::to_string(i));
            // The distance grows with the length, 1.2 for 1 s and 1.92 for 1.6 s, so both clips
            // travel at the same speed.
            WriteClip(names.back().c_str(), c.lengths[i], 1.0f, Vec4(1.2f * c.lengths[i], 0, 0));
        }
        // The pointers are taken only once all names are in. Growing the vector moves its strings,
        // and the text of a short one lies inside the string itself, so earlier pointers would
        // dangle.
        for (std::string const& s : names)
            clips.push_back(s.c_str());
        std::string const name = "walk" + std::to_string(n++);
        Block* a = MakeBlock(name.c_str(), clips, c.lengths, 1);
        AddPlant(a, 0.3f, 0.8f, Vec4(0.4f, 1.5f, 0.2f));
        Play(a);
        for (int f = 0; f < 8; ++f)  // to 0.32 of the curve at the latest: inside the window
            Frame(0.04f);
        ASSERT_EQ(Entries(), 1);
        ASSERT_TRUE(Solver().GetSlot(0)->entries[0].planted);
        Vec4 const start = FootModel().t;
        // These frames take playback from 0.32 to 0.64 s, before the window closes at 0.8. A root
        // moving 1.2 a second covers about 0.38 in that time, while the foot may drift by no more
        // than 0.001.
        for (int f = 0; f < 8; ++f) {
            Frame(0.04f);
            EXPECT_NEAR(Length(Sub(FootModel().t, start)), 0.0f, 1e-3f) << f;
        }
    }
}

TEST_F(ConstraintSolverTest, WithPredictionTheGoalTakesTheTurnTheFootWillHaveWhenThePlantArrives)
{
    struct Case {
        bool prediction;
        float footAt;  // where in the clip the goal's turn is the foot's
    };
    // Without prediction the goal takes the foot's turn at the current time, 0.3 s; with it, the
    // turn at 0.5 s, when the window opens.
    for (Case const& c : {Case{false, 0.3f}, Case{true, 0.5f}}) {
        SCOPED_TRACE(c.prediction);
        // Mode 1 leaves the foot as animated, so the pose itself shows the clip's turn to compare
        // the goal with.
        Restart(1, c.prediction);
        std::string const name = std::string("turning") + (c.prediction ? "1" : "0"), clip = name + "_clip";
        WriteClip(clip.c_str(), 1.0, 1.0f, Vec4(), AxisAngle(Vec4(1, 0, 0), 0.8f));  // the foot turns over the clip
        Block* a = MakeBlock(name.c_str(), {clip.c_str()}, {1.0f});
        Vec4 const target(0.4f, 1.5f, 0.2f);
        AddPlant(a, 0.5f, 0.8f, target);
        Play(a);
        Frame(0.3f);  // the window opens 0.2 s ahead
        ASSERT_EQ(Entries(), 1);
        // A copy, since the predicted case steps another 0.2 s before the turn is compared and the
        // slot moves on.
        TQPair const goal = Solver().GetSlot(0)->goalEffector;
        Vec4 wanted;
        RootModel().MultiplyVec(target, wanted);
        EXPECT_NEAR(Length(Sub(goal.t, wanted)), 0.0f, 1e-4f);  // the planted point on the target either way
        if (c.footAt > 0.3f)
            Frame(c.footAt - 0.3f);  // following mode leaves the foot as animated
        // Both positions are replaced by the same empty vector, so that only the turns are
        // compared.
        EXPECT_TRUE(SameTransform(TQPair(Vec4(), goal.q), TQPair(Vec4(), FootModel().q), 1e-3f));
    }
}

TEST_F(ConstraintSolverTest, AMovingCharactersFootLandsOnItsTargetAsTheWindowOpensWithOrWithoutPrediction)
{
    for (bool prediction : {false, true}) {
        SCOPED_TRACE(prediction);
        Restart(2, prediction);
        std::string const name = std::string("stride") + (prediction ? "1" : "0"), clip = name + "_clip";
        WriteClip(clip.c_str(), 1.0, 1.0f, Vec4(1.2f, 0, 0), AxisAngle(Vec4(1, 0, 0), 0.4f));
        Block* a = MakeBlock(name.c_str(), {clip.c_str()}, {1.0f});
        AddPlant(a, 0.5f, 0.7f, Vec4(0.4f, 1.5f, 0.2f));
        Play(a);
        Frame(0.25f);
        std::vector<float> gaps;
        for (int f = 0; f < 5; ++f) {  // 0.3 .. 0.5
            Frame(0.05f);
            ASSERT_EQ(Entries(), 1);
            gaps.push_back(Length(Sub(FootModel().t, Solver().GetSlot(0)->entries[0].worldTarget)));
        }
        // The foot must start well off its target; otherwise landing on it would prove nothing.
        EXPECT_GT(gaps.front(), 0.05f);
        EXPECT_LT(gaps.back(), 1e-3f);
        Vec4 const planted = FootModel().t;
        // At 0.55 s the window is still open and the root has moved on by about 0.06, so a foot
        // that followed it would fail the check.
        Frame(0.05f);
        EXPECT_NEAR(Length(Sub(FootModel().t, planted)), 0.0f, 1e-3f);  // and stays there in the world
    }
}

TEST(Fader, FadesFollowTheSmoothCurveAndHoldTheirEndValue)
{
    Fader out;
    out.FadeOut(0.25f);
    Fader in;
    in.FadeIn(0.25f);
    for (int f = 1; f <= 5; ++f) {
        out.Advance(0.05f);
        in.Advance(0.05f);
        // The share of the fade that has passed, held at 1. After the first step it is 0.2, which
        // the curve turns into 0.04 × 2.6 = 0.104: the fade in stands at 0.104 and the fade out at
        // 0.896.
        float const s = std::min(1.0f, 0.05f * float(f) / 0.25f);
        float const smooth = s * s * (3.0f - 2.0f * s);
        EXPECT_NEAR(out.GetWeight(), 1.0f - smooth, 1e-5f) << f;
        EXPECT_NEAR(in.GetWeight(), smooth, 1e-5f) << f;
    }
    // Five added steps of 0.05 may miss 0.25 by a rounding error. A sixth goes clearly past the
    // end, so the end values can be compared exactly.
    out.Advance(0.05f);
    in.Advance(0.05f);
    EXPECT_FALSE(out.IsActive());
    EXPECT_EQ(out.GetWeight(), 0.0f);
    EXPECT_EQ(in.GetWeight(), 1.0f);
}

} // namespace
} // namespace PlaybackTest
