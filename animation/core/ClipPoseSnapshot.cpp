/*
 * Poses a private skeleton copy from one catalog clip at one given time. Bind has to come first:
 * it builds the copy and the pose over it, and until then SampleClip fails and SetRootTransform
 * does nothing. Each new sample starts from the bind pose and overwrites the bones the clip has
 * tracks for, so a bone without a track doesn't keep what an earlier clip gave it.
 */
#include "animation/core/ClipPoseSnapshot.h"

#include "animation/core/Pose.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <cmath>
#include <cstdio>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

void ClipPoseSnapshot::Reset()
{
    mSkeleton = nullptr;
    mPose = nullptr;
    mClip = 0;
    mTime = -1.0f;
}

void ClipPoseSnapshot::Bind(Skeleton const& skeleton)
{
    Release();
    mSkeleton = new Skeleton(skeleton);
    mPose = new Pose(mSkeleton);
    mPose->ResetToBindPose();
    mClip = 0;
    mTime = -1.0f;
}

void ClipPoseSnapshot::Release()
{
    // The pose was built over the skeleton copy, so it is deleted first.
    delete mPose;
    delete mSkeleton;
    Reset();
}

void ClipPoseSnapshot::SetRootTransform(TQPair const& root)
{
    if (mPose != nullptr && mSkeleton != nullptr)
        mPose->SetRootTransform(root);
}

bool ClipPoseSnapshot::SampleClip(uint32_t clipCrc, float time, bool force)
{
    if (mPose == nullptr || mSkeleton == nullptr)
        return false;
    if (!force && clipCrc == mClip && time == mTime)  // NaN never equals: always re-poses
        return true;
    AssetCatalogItem* item = nullptr;
    void* data = AssetCatalog::GetAssetData(clipCrc, ASSET_TYPE_ANIMATION, &item);
    if (data == nullptr) {
        std::fprintf(stderr, "pose snapshot: animation %08X is not in the catalog; the pose is unchanged\n",
                     unsigned(clipCrc));
        return false;
    }
    AutoLockAsset lock(item, kAutoLockNone);
    // Recorded only once the clip is found, so a failed lookup leaves the remembered clip and time
    // matching the pose.
    mClip = clipCrc;
    mTime = time;
    mPose->ResetToBindPose();
    const TrackSetData clip(data);
    for (int i = 0; i < clip.GetTrackCount(); ++i) {
        const int bone = mSkeleton->FindBoneIndex(clip.GetTrackBoneCrc(i));
        if (bone == -1)
            continue;
        TQPair s;
        clip.SampleTrack(i, time, &mSkeleton->GetBindPose()[bone], s);
        // Takes the first track relative to its own start: without rotation, a start at x = 2 and
        // a sample at x = 5 give x = 3.
        if (i == 0) {
            TQPair start = kIdentityTransform;
            clip.SampleTrack(0, 0.0f, &kIdentityTransform, start);
            start.Invert();
            VintraMath::ComposeRigidTransforms(s, start, s);
        }
        mPose->SetBoneTQ(bone, s);
    }
    return true;
}

} // namespace Morvek::Animation
