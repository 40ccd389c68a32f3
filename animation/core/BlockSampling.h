#pragma once
// Bone and root transforms sampled and blended straight from a block's
// weighted clips at a position of its timewarp curve, and the root motion
// the block plays over a stretch of time. The clip of animation i is the
// catalog's "ASSET_TYPE_ANIMATION" asset named by element i of the block's
// mAnimInfos; a clip the catalog lacks counts as one without tracks.

#include "JovTech/Core/LibJOV/JOVFixedSizeVector.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cstdint>

namespace Morvek::Animation {

class Block;
class Skeleton;
class TimewarpCurve;
class TrackSetData;
struct TimewarpWeights;

// A block controller's weighted animations: indices into mAnimInfos and one
// weight per index. The index count is the number of animations.
struct BlockAnimWeights {
    JOVFixedSizeVector<int32_t, 32> indices;
    JOVFixedSizeVector<float, 32> weights;

    void Add(int32_t index, float weight)
    {
        indices.push_back(index);
        weights.push_back(weight);
    }
    // Replaces the index's weight, else appends while there is room.
    void Set(int32_t index, float weight)
    {
        for (uint32_t i = 0; i < indices.size(); ++i)
            if (indices[i] == index) {
                weights[i] = weight;
                return;
            }
        if (!indices.full() && !weights.full())
            Add(index, weight);
    }
    float WeightOf(int32_t index) const  // 0 for an index not in the set
    {
        for (uint32_t i = 0; i < indices.size(); ++i)
            if (indices[i] == index)
                return weights[i];
        return 0.0f;
    }
    void Clear()
    {
        indices.clear();
        weights.clear();
    }
    bool operator==(BlockAnimWeights const& o) const
    {
        if (indices.size() != o.indices.size())
            return false;
        for (uint32_t i = 0; i < indices.size(); ++i)
            if (indices[i] != o.indices[i] || weights[i] != o.weights[i])
                return false;
        return true;
    }
    TimewarpWeights View() const;  // the curve's view of the same arrays
};
// The name the controller and events use for the same set.
using BlendSet = BlockAnimWeights;

// The single curve of a block's mTimewarpCurve, or null.
const TimewarpCurve* GetBlockCurve(Block const& block);

// The clip's track of the bone at the time, else the bone's bind transform.
void SampleBoneLocal(VintraMath::TQPair& out, int bone, float time, TrackSetData const* clip, Skeleton const& skeleton);
// The bone relative to the top bone at the same time (sameTime) or at the
// clip's start. A clip without a root track measures from the identity.
void SampleBoneRootRelative(VintraMath::TQPair& out, uint32_t boneCrc, float time, TrackSetData const* clip,
                            Skeleton const& skeleton, bool sameTime);
// Weighted sums over the block's animations; rotations are not normalised.
// The identity without weights. `ahead` seconds are added to each clip's
// time the curve gives for the position.
void BlendBoneRelative(VintraMath::TQPair& out, int bone, int ancestor, float position, Block const& block,
                       BlockAnimWeights const& weights, Skeleton const& skeleton, float ahead = 0.0f);
void BlendBoneRootRelative(VintraMath::TQPair& out, uint32_t boneCrc, float position, Block const& block,
                           BlockAnimWeights const& weights, Skeleton const& skeleton, bool sameTime);
// The blended bone at position b in the frame of the one at position a.
void BoneMotionRelative(VintraMath::TQPair& out, int bone, int ancestor, Block const& block,
                        BlockAnimWeights const& weights, Skeleton const& skeleton, float a, float b);
void BoneMotionRootRelative(VintraMath::TQPair& out, uint32_t boneCrc, Block const& block,
                            BlockAnimWeights const& weights, Skeleton const& skeleton, float a, float b);
// The blended root track at the position relative to its start, rotation normalised.
void BlendRootOffset(VintraMath::TQPair& out, Block const& block, BlockAnimWeights const& weights, float position);
// Advances frame by frame (the options' frame rate) with wrapping.
void AdvanceBlockPosition(TimewarpCurve const& curve, BlockAnimWeights const& weights, float position, float time,
                          bool loop, float& outPosition, int& outWraps);
// The root motion over the time from the position, in the root's frame at
// the position; every wrap adds the motion of one whole cycle.
void BlockRootMotion(VintraMath::TQPair& out, Block const& block, BlockAnimWeights const& weights, float position,
                     float time);

} // namespace Morvek::Animation
