// Poses and their read-outs, and the bone and root transforms sampled and
// blended straight from a block's weighted clips.
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockSampling.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Pose.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/tests/BlockTestSupport.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Def;
using namespace Morvek::Animation;
using namespace PoseTest;

using PoseTest::kHalfPi;

// A chain of four identity binds makes the root transform the only offset, so each bone first
// reads (1, 2, 3). The later reads name an ancestor and must come out without that root.
TEST(PoseTest, TheRootPlacesEveryBoneAndRelativeReadOutsLeaveItOut)
{
    Rig rig(Rig::Chain(4));
    Pose pose(rig.skeleton.get());
    EXPECT_TRUE(pose.OwnsBones());
    pose.ResetToBindPose();
    pose.SetRootTransform(Move(1, 2, 3));
    for (int b = 0; b < 4; ++b) {
        TQPair m;
        pose.GetBoneModelSpace(b, m);
        EXPECT_TRUE(SameTransform(m, Move(1, 2, 3))) << b;
        Vec4 p(9, 9, 9, 7);
        pose.GetBonePosition(b, p);
        EXPECT_EQ(p.w, 7.0f);  // the fourth component is not written
    }
    // Bone 1 now turns whatever hangs below it by 90 degrees about z. Bone 3's own (1, 0, 0)
    // therefore points along y when seen from above bone 1: (0, 1, 0) + (0, 1, 0) = (0, 2, 0).
    pose.SetBoneTQ(1, TQPair(Vec4(0, 1, 0, 0), TurnZ(kHalfPi)));
    pose.SetBoneTQ(3, Move(1, 0, 0));
    // An ancestor equal to the bone gives the identity, and -1 composes through the topmost bone.
    // The checks by name below reuse the -1 case by its index, so keep the order of these rows.
    struct Case { int bone, ancestor; TQPair expected; } const cases[] = {
        {3, 3, Identity()},
        {3, 2, Move(1, 0, 0)},
        {3, -1, TQPair(Vec4(0, 2, 0, 0), TurnZ(kHalfPi))},  // the chain to the top, no root
        {2, 0, TQPair(Vec4(0, 1, 0, 0), TurnZ(kHalfPi))},
    };
    for (auto const& c : cases) {
        TQPair out;
        pose.GetBoneRelative(c.bone, c.ancestor, out);
        EXPECT_TRUE(SameTransform(out, c.expected)) << c.bone << " to " << c.ancestor;
    }
    // The output starts at a value that no case expects, so a lookup that succeeds without writing
    // would show.
    TQPair byCrc = Move(5, 5, 5);
    EXPECT_TRUE(pose.GetBoneRelativeByCrc(rig.crcs[3], -1, byCrc));
    EXPECT_TRUE(SameTransform(byCrc, cases[2].expected));
    // An unknown name returns false and must leave the caller's transform as it was, so a caller
    // may preset a fallback.
    TQPair untouched = Move(5, 5, 5);
    EXPECT_FALSE(pose.GetBoneModelSpaceByCrc(NameCrc("nobody"), untouched));
    EXPECT_TRUE(SameTransform(untouched, Move(5, 5, 5)));
}

// Secondary bones have a parent index among the main bones and a fixed offset from it. A parent of
// -1 detaches the bone even from the root transform.
TEST(PoseTest, SecondaryBonesHangFromTheirParentOrStandAlone)
{
    const std::vector<int> parents = {-1, 0};
    const std::vector<TQPair> bind = {Move(0, 0, 0), Move(1, 0, 0)};
    const std::vector<uint32_t> crcs = {NameCrc("a"), NameCrc("b")};
    const std::vector<int> secondaryParents = {1, -1};
    const std::vector<uint32_t> secondaryCrcs = {NameCrc("tip"), NameCrc("free")};
    const std::vector<TQPair> fixed = {Move(0, 2, 0), Move(0, 0, 7)};
    Skeleton skeleton(parents.data(), crcs.data(), bind.data(), 2, nullptr, secondaryParents.data(),
                      secondaryCrcs.data(), fixed.data(), 2, nullptr);
    Pose pose(&skeleton);
    pose.ResetToBindPose();
    pose.SetRootTransform(Move(10, 0, 0));
    TQPair out;
    // Root 10 plus bone b's 1 along x, then the tip's own 2 along y, gives (11, 2, 0). Measured
    // from bone 0 further down, the root's 10 drops out and (1, 2, 0) is left.
    ASSERT_TRUE(pose.GetBoneModelSpaceByCrc(NameCrc("tip"), out));
    EXPECT_TRUE(SameTransform(out, Move(11, 2, 0)));
    ASSERT_TRUE(pose.GetBoneModelSpaceByCrc(NameCrc("free"), out));
    EXPECT_TRUE(SameTransform(out, Move(0, 0, 7)));  // whatever the root is
    ASSERT_TRUE(pose.GetBoneRelativeByCrc(NameCrc("tip"), 0, out));
    EXPECT_TRUE(SameTransform(out, Move(1, 2, 0)));
}

TEST(PoseTest, BorrowedStorageIsRedirectedWithOrWithoutCopying)
{
    Rig rig(Rig::Chain(2), {Move(1, 0, 0), Move(2, 0, 0)});
    // Both buffers start as identities, so a bind value found in the second one can only have come
    // through the copy. They are declared before the pose that points into them and so outlive it.
    std::vector<TQPair> first(2, Identity()), second(2, Identity());
    Pose pose(rig.skeleton.get(), first.data());
    EXPECT_FALSE(pose.OwnsBones());
    pose.ResetToBindPose();
    pose.SetBoneStorage(second.data(), true);
    EXPECT_TRUE(SameTransform(second[1], Move(2, 0, 0)));
    // Without copying, the pose only changes where it writes: the next bone set lands in the first
    // buffer, and the second keeps its bind value.
    pose.SetBoneStorage(first.data(), false);
    pose.SetBoneTQ(0, Move(5, 0, 0));
    EXPECT_TRUE(SameTransform(first[0], Move(5, 0, 0)));
    EXPECT_TRUE(SameTransform(second[0], Move(1, 0, 0)));
}

// A block whose clips are registered with the catalog under their names.
class BlockSamplingTest : public BlockTest::BlockFixture {
protected:
    // Adds an animation to the block; its clip joins the catalog.
    void AddAnimation(const char* name, std::vector<AnimWrite::Track> tracks)
    {
        AddLoadedClip(name, MakeClip(std::move(tracks)));
    }
    // The call is qualified because the overload above hides the base class's function of the same
    // name. Only the block gets an entry here; no clip is loaded for it.
    void AddAnimationWithoutClip(uint32_t crc) { BlockFixture::AddAnimation(crc); }
    // Points are given row by row with one column per animation: {0, 0, 1, 1} with dimension 2 is
    // two rows, taking both clips from 0 to 1. The number of values must be a multiple of the
    // dimension, as the division drops a remainder.
    void SetCurve(std::vector<float> const& points, int dimension)
    {
        // A curve entry is added only if the block has none, so a second call rewrites the same
        // curve. This has to come before the curve is fetched.
        FieldHandle curves = BlockHandle{mBlock->mDefType, mBlock->mDefBlock}.find("mTimewarpCurve");
        if (curves.mCount == 0) {
            ASSERT_FALSE(curves.add().IsEmpty());
        }
        auto* curve = const_cast<TimewarpCurve*>(GetBlockCurve(*mBlock));
        ASSERT_NE(curve, nullptr);
        ASSERT_TRUE(curve->SetControlPoints(points.data(), int(points.size()) / dimension, dimension));
    }
};

// At equal weights the turning parts of +90 and -90 degrees cancel and only w is left, 0.5 × cos
// 45° twice, about 0.71. That is the identity once brought back to unit length.
TEST_F(BlockSamplingTest, OppositeRootTurnsBlendToTheIdentity)
{
    Rig rig(Rig::Chain(1));
    AddAnimation("left", {RawTrack(rig.crcs[0], {0.0, 1.0}, {Identity(), Turn(kHalfPi)})});
    AddAnimation("right", {RawTrack(rig.crcs[0], {0.0, 1.0}, {Identity(), Turn(-kHalfPi)})});
    SetCurve({0, 0, 1, 1}, 2);
    BlockAnimWeights weights;
    weights.Add(0, 0.5f);
    weights.Add(1, 0.5f);
    TQPair out;
    BlendRootOffset(out, *mBlock, weights, 1.0f);
    EXPECT_TRUE(SameTransform(out, Identity()));
    BlockAnimWeights left;
    left.Add(0, 1.0f);
    BlendRootOffset(out, *mBlock, left, 0.5f);
    EXPECT_TRUE(SameTransform(out, Turn(kHalfPi / 2), 1e-4f));  // raw keys interpolate on the shorter arc
    // No weights at all must still write the identity over the 45 degree turn left from the call
    // before.
    BlendRootOffset(out, *mBlock, BlockAnimWeights{}, 0.5f);
    EXPECT_TRUE(SameTransform(out, Identity()));
}

TEST_F(BlockSamplingTest, ClipsWithoutARootTrackMeasureFromTheIdentity)
{
    Rig rig(Rig::Chain(2), {Move(0, 0, 0), Move(0, 1, 0)});
    AddAnimation("empty", {});
    AddAnimationWithoutClip(NameCrc("not in the catalog"));
    SetCurve({0, 0, 1, 1}, 2);
    // Index 0 is the clip with no tracks and index 1 the entry with no clip; both must behave
    // alike. Weights refer to animations by the order in which they were added.
    for (int animation : {0, 1}) {
        BlockAnimWeights weights;
        weights.Add(animation, 1.0f);
        TQPair out = Move(9, 9, 9);
        BlendRootOffset(out, *mBlock, weights, 1.0f);
        EXPECT_TRUE(SameTransform(out, Identity())) << animation;
        BlendBoneRootRelative(out, rig.crcs[1], 0.5f, *mBlock, weights, *rig.skeleton, false);
        EXPECT_TRUE(SameTransform(out, Move(0, 1, 0))) << animation;  // the bind pose, measured from the identity
    }
}

// Halfway, the top bone is at (1, 0, 0), bone 1 has no track and stays at its bind (0, 1, 0), and
// bone 2 is at (0, 2, 0). Together they make the (1, 3, 0) expected first.
TEST_F(BlockSamplingTest, BonesBlendRelativeToTheirAncestorOrTheTopBone)
{
    Rig rig(Rig::Chain(3), {Move(0, 0, 0), Move(0, 1, 0), Move(0, 1, 0)});
    AddAnimation("walk", {RawTrack(rig.crcs[0], {0.0, 1.0}, {Move(0, 0, 0), Move(2, 0, 0)}),
                          RawTrack(rig.crcs[2], {0.0, 1.0}, {Move(0, 1, 0), Move(0, 3, 0)})});
    SetCurve({0, 1}, 1);
    BlockAnimWeights weights;
    weights.Add(0, 1.0f);
    TQPair out;
    BlendBoneRelative(out, 2, -1, 0.5f, *mBlock, weights, *rig.skeleton);
    EXPECT_TRUE(SameTransform(out, Move(1, 3, 0)));
    BlendBoneRelative(out, 2, 1, 0.5f, *mBlock, weights, *rig.skeleton);
    EXPECT_TRUE(SameTransform(out, Move(0, 2, 0)));
    // Root-relative: the top bone at the same time, or where it started.
    BlendBoneRootRelative(out, rig.crcs[2], 0.5f, *mBlock, weights, *rig.skeleton, true);
    EXPECT_TRUE(SameTransform(out, Move(0, 3, 0)));
    BlendBoneRootRelative(out, rig.crcs[2], 0.5f, *mBlock, weights, *rig.skeleton, false);
    EXPECT_TRUE(SameTransform(out, Move(1, 3, 0)));
    // Motion is the change between two positions: (0.5, 2.5, 0) at 0.25 and (1.5, 3.5, 0) at 0.75
    // differ by (1, 1, 0). Measured from the moving top bone, only the y part remains.
    BoneMotionRelative(out, 2, -1, *mBlock, weights, *rig.skeleton, 0.25f, 0.75f);
    EXPECT_TRUE(SameTransform(out, Move(1, 1, 0)));
    BoneMotionRelative(out, 2, -1, *mBlock, weights, *rig.skeleton, 0.5f, 0.5f);
    EXPECT_TRUE(SameTransform(out, Identity()));
    BoneMotionRootRelative(out, rig.crcs[2], *mBlock, weights, *rig.skeleton, 0.25f, 0.75f);
    EXPECT_TRUE(SameTransform(out, Move(0, 1, 0)));
    // Unlike the pose's lookups by name, an unknown bone here overwrites the output with the
    // identity.
    BlendBoneRootRelative(out, NameCrc("nobody"), 0.5f, *mBlock, weights, *rig.skeleton, true);
    EXPECT_TRUE(SameTransform(out, Identity()));
}

TEST_F(BlockSamplingTest, RootMotionStopsAtTheEndOrAddsWholeCycles)
{
    Rig rig(Rig::Chain(1));
    AddAnimation("run", {RawTrack(rig.crcs[0], {0.0, 1.0}, {Move(0, 0, 0), Move(1, 0, 0)})});
    SetCurve({0, 1}, 1);
    BlockAnimWeights weights;
    weights.Add(0, 1.0f);
    // The time is a duration added to the start, not an end position. Looping from 0.5 for 2.25
    // reaches 2.75, which is position 0.75 after two wraps: 0.25 + 2 × 1 = 2.25.
    struct Case { int loopCount; float from, time, distance; } const cases[] = {
        {1, 0.25f, 0.5f, 0.5f},
        {1, 0.5f, 3.0f, 0.5f},    // not looping: stops at the last row
        {0, 0.5f, 2.25f, 2.25f},  // looping: two wraps, two whole cycles less the part before
        {-1, 0.0f, 0.0f, 0.0f},
    };
    for (auto const& c : cases) {
        // The loop count belongs to the block shared by all the cases, so each case sets it before
        // sampling.
        mBlock->Def()->mLoopCount = c.loopCount;
        TQPair out;
        BlockRootMotion(out, *mBlock, weights, c.from, c.time);
        EXPECT_TRUE(SameTransform(out, Move(c.distance, 0, 0), 1e-4f)) << c.from << " for " << c.time;
    }
    // Both outputs start at -1 to show that they are written. Stopping at the end is not counted
    // as a wrap.
    float end = -1;
    int wraps = -1;
    AdvanceBlockPosition(*GetBlockCurve(*mBlock), weights, 0.5f, 3.0f, false, end, wraps);
    EXPECT_EQ(end, 1.0f);
    EXPECT_EQ(wraps, 0);
}

} // namespace
