// Pose snapshots: a private skeleton copy posed from one catalog clip at one
// time, re-posed only when the clip, the time or the caller asks for it.
#include "animation/core/ClipPoseSnapshot.h"
#include "animation/core/Pose.h"
#include "animation/core/tests/PoseTestSupport.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/tests/TempCatalogRoot.h"

#include <gtest/gtest.h>

namespace {

using namespace Morvek::Animation;
using namespace PoseTest;

// Puts one three-track clip into a temporary catalog and keeps a three-bone skeleton to bind
// snapshots to. The clip's bytes stay in mClip; the catalog item only points into them.
class ClipPoseSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure inside Open returns from Open alone; the wrapper also ends the setup, so
        // the catalog is not started without its root.
        ASSERT_NO_FATAL_FAILURE(mRoot.Open("anim_snapshot"));
        TempCatalogRoot::StartCatalog();
        // Track 0 moves bone 0 from (1, 0, 0) to (3, 0, 0) over two seconds;
        // track 1 holds bone 2; track 2 names a bone the skeleton lacks.
        mClip = MakeClip({RawTrack(mRig.crcs[0], {0.0, 2.0}, {Move(1, 0, 0), Move(3, 0, 0)}),
                          RawTrack(mRig.crcs[2], {0.0, 2.0}, {Move(0, 5, 0), Move(0, 7, 0)}),
                          RawTrack(NameCrc("tail"), {0.0, 2.0}, {Move(0, 0, 9), Move(0, 0, 9)})});
        // The item gets the block and its size, without the 16 bytes that stand ahead of it in the
        // buffer.
        ASSERT_NE(AssetCatalog::GetOrAddItem(kClip, ASSET_TYPE_ANIMATION, 0, mClip->BlockBytes(),
                                             uint32_t(mClip->bytes.size() - 16)),
                  nullptr);
    }
    void TearDown() override
    {
        // The data lies inside mClip's vector, so the item gives up its pointer before it is
        // removed and the memory is left to mClip.
        if (AssetCatalogItem* item = AssetCatalog::GetAssetItem(kClip, ASSET_TYPE_ANIMATION, true))
            item->mData = nullptr;
        AssetCatalog::RemoveItem(kClip, ASSET_TYPE_ANIMATION);
        mRoot.Close();
    }

    static inline const uint32_t kClip = NameCrc("Anims/step");
    TempCatalogRoot mRoot;
    Rig mRig{Rig::Chain(3), {Move(0, 0, 0), Move(0, 1, 0), Move(0, 1, 0)}};
    std::unique_ptr<ClipTest::LoadedClip> mClip;
};

// Bone 0 shows the first track less its starting value: at 2 s (3, 0, 0) less (1, 0, 0) gives (2,
// 0, 0), and at 0 s nothing is left. Bone 2 takes its track as it stands, 6 halfway between 5 and
// 7. The times run 2, 0, 1, so one snapshot is sampled backwards as well as forwards.
TEST_F(ClipPoseSnapshotTest, TheFirstTrackIsMeasuredFromItsStart)
{
    ClipPoseSnapshot snapshot;
    snapshot.Bind(*mRig.skeleton);
    struct Case { float time; TQPair bone0, bone2; } const cases[] = {
        {2.0f, Move(2, 0, 0), Move(0, 7, 0)},
        {0.0f, Identity(), Move(0, 5, 0)},
        {1.0f, Move(1, 0, 0), Move(0, 6, 0)},
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(snapshot.SampleClip(kClip, c.time, false));
        Pose* pose = snapshot.GetPose();
        EXPECT_TRUE(SameTransform(*pose->GetBoneTQ(0), c.bone0)) << c.time;
        EXPECT_TRUE(SameTransform(*pose->GetBoneTQ(1), Move(0, 1, 0))) << c.time;  // no track: bind
        EXPECT_TRUE(SameTransform(*pose->GetBoneTQ(2), c.bone2)) << c.time;
    }
    EXPECT_NE(snapshot.GetSkeleton(), mRig.skeleton.get());  // its own copy
}

TEST_F(ClipPoseSnapshotTest, RepeatedRequestsChangeNothingUnlessForced)
{
    ClipPoseSnapshot snapshot;
    snapshot.Bind(*mRig.skeleton);
    ASSERT_TRUE(snapshot.SampleClip(kClip, 2.0f, false));
    // A value the clip never gives serves as a marker: it survives a request that is skipped and
    // is overwritten by one that samples.
    snapshot.GetPose()->SetBoneTQ(0, Move(8, 8, 8));
    EXPECT_TRUE(snapshot.SampleClip(kClip, 2.0f, false));
    EXPECT_TRUE(SameTransform(*snapshot.GetPose()->GetBoneTQ(0), Move(8, 8, 8)));
    EXPECT_TRUE(snapshot.SampleClip(kClip, 2.0f, true));
    EXPECT_TRUE(SameTransform(*snapshot.GetPose()->GetBoneTQ(0), Move(2, 0, 0)));
}

TEST_F(ClipPoseSnapshotTest, AClipTheCatalogLacksLeavesThePoseAsItWas)
{
    ClipPoseSnapshot snapshot;
    EXPECT_FALSE(snapshot.SampleClip(kClip, 1.0f, false));  // nothing bound
    snapshot.SetRootTransform(Move(1, 1, 1));                 // nothing bound: ignored
    snapshot.Bind(*mRig.skeleton);
    // The root set before the bind has left no trace in the new pose.
    EXPECT_TRUE(SameTransform(snapshot.GetPose()->GetRootTransform(), Identity()));
    ASSERT_TRUE(snapshot.SampleClip(kClip, 2.0f, false));
    // Even a forced request fails here. Its time differs from the held one, so bone 0 still at (2,
    // 0, 0) shows that the pose was not touched.
    EXPECT_FALSE(snapshot.SampleClip(NameCrc("Anims/missing"), 1.0f, true));
    EXPECT_TRUE(SameTransform(*snapshot.GetPose()->GetBoneTQ(0), Move(2, 0, 0)));
    // The refused request is not remembered: the old clip and time still match.
    snapshot.GetPose()->SetBoneTQ(0, Move(8, 8, 8));
    // Had the missing clip been stored as the current one, this call would sample again and put
    // bone 0 back at (2, 0, 0).
    EXPECT_TRUE(snapshot.SampleClip(kClip, 2.0f, false));
    EXPECT_TRUE(SameTransform(*snapshot.GetPose()->GetBoneTQ(0), Move(8, 8, 8)));
    snapshot.SetRootTransform(Move(1, 1, 1));
    EXPECT_TRUE(SameTransform(snapshot.GetPose()->GetRootTransform(), Move(1, 1, 1)));
    snapshot.Release();
    EXPECT_EQ(snapshot.GetPose(), nullptr);
}

} // namespace
