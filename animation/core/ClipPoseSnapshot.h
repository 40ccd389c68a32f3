#pragma once
// A character posed exactly as one clip poses it at one time, outside the
// playback tree: a private copy of the skeleton and a pose over it,
// re-posed from a clip on request. The last clip and time are remembered,
// so asking again costs nothing.

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Pose;
class Skeleton;

class ClipPoseSnapshot {
public:
    ClipPoseSnapshot() { Reset(); }
    ~ClipPoseSnapshot() { Release(); }
    ClipPoseSnapshot(ClipPoseSnapshot const&) = delete;
    ClipPoseSnapshot& operator=(ClipPoseSnapshot const&) = delete;

    void Reset();                       // forgets everything without freeing
    void Bind(Skeleton const& skeleton);  // a new skeleton copy and pose
    // Poses the copy from the catalog's clip at the time; the clip's first
    // track is measured from where it starts. False, the pose as it was,
    // when the catalog lacks the clip or nothing is bound.
    bool SampleClip(uint32_t clipCrc, float time, bool force);
    void SetRootTransform(VintraMath::TQPair const& root);  // nothing before Bind
    void Release();

    Pose* GetPose() const { return mPose; }
    Skeleton* GetSkeleton() const { return mSkeleton; }

private:
    Skeleton* mSkeleton;
    Pose* mPose;
    uint32_t mClip;
    float mTime;
};

} // namespace Morvek::Animation
