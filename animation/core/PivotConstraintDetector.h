#pragma once
// A development tool that proposes plant constraints: it samples a clip at a
// fixed rate, follows one point fixed to a foot bone, finds where that point
// rests near the ground, and writes each resting stretch as the text of a
// CONSTRAINT element of the chore-set format.

#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Morvek::Animation {

class Block;
class Skeleton;

class PivotConstraintDetector {
public:
    struct ConstraintInfo {
        float begin;  // seconds
        float end;
        VintraMath::Vec4 position;  // the point's mean model-space position over the window
    };

    PivotConstraintDetector() = default;

    // Cleared first; nothing for a missing clip, a zero duration or a name
    // that is neither a bone nor a skeleton point.
    void DetectWindows(uint32_t animCrc, Skeleton const& skeleton, const char* boneName,
                       VintraMath::Vec4 const& offset, std::vector<ConstraintInfo>& windows) const;
    // One text per window, over all the block's animations; none when they
    // do not find the same number of windows.
    std::vector<std::string> WriteConstraintXml(Block const& block, Skeleton const& skeleton, const char* boneName,
                                                const char* endEffectorName, VintraMath::Vec4 const& offset) const;
    // The texts of the four built-in foot points, in order.
    std::vector<std::string> DetectFootplants(Block const& block, Skeleton const& skeleton) const;
    // The same over a block of one clip timed from 0 to its duration; none
    // for a missing clip.
    std::vector<std::string> DetectClipFootplants(uint32_t animCrc, Skeleton const& skeleton) const;
    // Writes the texts to the trace output, one after another.
    static void TraceConstraints(std::vector<std::string> const& texts, std::FILE* out = stderr);

    void SetThresholds(float height, float speed, float distance)
    {
        mHeightThreshold = height;
        mSpeedThreshold = speed;
        mDistanceThreshold = distance;
    }

    float mHeightThreshold = 0.04f;
    float mSpeedThreshold = 0.04f;
    float mDistanceThreshold = 0.005f;
    float mSamplePeriod = 1.0f / 60.0f;
};

} // namespace Morvek::Animation
