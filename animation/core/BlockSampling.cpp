/*
 * Samples the clips behind a block's weighted animations and blends them into bone transforms,
 * root offsets and root motion. A position on the block's timewarp curve is turned into a separate
 * time for each animation, each clip is sampled at its own time, and the results are summed by
 * weight. The motion functions evaluate such a blend at two positions and return the second in the
 * frame of the first. Blocks without a usable curve, or blends without animations, give the
 * identity.
 */
#include "animation/core/BlockSampling.h"

#include "animation/core/AnimSystemOptions.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <optional>

namespace Morvek::Animation {

using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

namespace {

// The start value for weighted sums, not a valid transform: its rotation is all zeros. Starting
// from the identity would add an unweighted share to every blend.
const TQPair kZero(Vec4(0, 0, 0, 0), Quat(0, 0, 0, 0));

// The clips of a block's weighted animations, locked while in use.
class WeightedClips {
public:
    WeightedClips(Block const& block, BlockAnimWeights const& weights)
    {
        // Slot i belongs to entry i of the weights. A bad index or an animation whose data cannot
        // be had leaves its slot empty instead of shifting the others, and the sampling functions
        // then fall back to the bind pose or the identity.
        const DefRAnimBlock* def = block.Def();
        mCount = int(weights.indices.size());
        for (int i = 0; i < mCount; ++i) {
            const int index = weights.indices[uint32_t(i)];
            if (def == nullptr || index < 0 || uint32_t(index) >= def->mAnimInfosCount || def->mAnimInfos == nullptr)
                continue;
            AssetCatalogItem* item = nullptr;
            void* data = AssetCatalog::GetAssetData(uint32_t(def->mAnimInfos[index].mAnimID), ASSET_TYPE_ANIMATION,
                                                    &item);
            if (data != nullptr) {
                mItems[i] = item;
                mClips[i].emplace(data);
            }
        }
    }
    ~WeightedClips()
    {
        // Only items whose data was obtained were recorded, so each lock is released once.
        for (AssetCatalogItem* item : mItems)
            if (item != nullptr)
                AssetCatalog::UnlockAsset(item);
    }
    // A copy would unlock the same assets a second time.
    WeightedClips(WeightedClips const&) = delete;
    WeightedClips& operator=(WeightedClips const&) = delete;

    // The pointer must not outlive this object, which holds both the clip and the lock on its
    // data.
    TrackSetData const* Clip(int i) const { return mClips[i] ? &*mClips[i] : nullptr; }

private:
    int mCount = 0;
    AssetCatalogItem* mItems[32] = {};
    std::optional<TrackSetData> mClips[32];
};

// Track 0 of the clip at the time; the identity for a clip without it.
TQPair RootReference(TrackSetData const* clip, float time)
{
    TQPair r = kIdentityTransform;
    if (clip != nullptr && clip->GetTrackCount() > 0)
        clip->SampleTrack(0, time, nullptr, r);
    return r;
}

void Normalize(TQPair& tq) { NormalizeRotation(tq.q); }

} // namespace

TimewarpWeights BlockAnimWeights::View() const
{
    // The view points into the two arrays, so it is good only while they live and are not resized.
    // Empty arrays give null rather than the address of an element that does not exist.
    TimewarpWeights w;
    w.count = int(indices.size());
    w.columns = indices.empty() ? nullptr : &indices[0];
    w.weights = weights.empty() ? nullptr : &weights[0];
    return w;
}

const TimewarpCurve* GetBlockCurve(Block const& block)
{
    // Accepts exactly one curve; with none or several the callers get null and answer with the
    // identity.
    const DefRAnimBlock* def = block.Def();
    if (def == nullptr || def->mTimewarpCurveCount != 1 || def->mTimewarpCurve == nullptr ||
        def->mTimewarpCurve[0].mBlock == nullptr)
        return nullptr;
    return static_cast<const TimewarpCurve*>(Def::DefBlockObject(def->mTimewarpCurve[0].mBlock));
}

void SampleBoneLocal(TQPair& out, int bone, float time, TrackSetData const* clip, Skeleton const& skeleton)
{
    // An unknown bone gives the identity; a known bone with no clip, no track or a failed sample
    // gives its bind pose.
    if (bone < 0 || bone >= skeleton.GetBoneCount()) {
        out = kIdentityTransform;
        return;
    }
    TQPair const& bind = skeleton.GetBindPose()[bone];
    const int track = clip ? clip->FindTrackIndex(skeleton.GetBoneCrcs()[bone]) : -1;
    if (track < 0 || !clip->SampleTrack(track, time, &bind, out))
        out = bind;
}

void SampleBoneRootRelative(TQPair& out, uint32_t boneCrc, float time, TrackSetData const* clip,
                            Skeleton const& skeleton, bool sameTime)
{
    out = kIdentityTransform;
    int b = skeleton.FindBoneIndex(boneCrc);
    const int* parents = skeleton.GetParents();
    while (b != -1) {
        TQPair local;
        SampleBoneLocal(local, b, time, clip, skeleton);
        if (b == 0) {
            // Bone 0 is taken relative to the clip's track 0, at the same time or at time 0. The
            // first removes the root's travel up to now; the second keeps the travel since the
            // start of the clip.
            TQPair reference = RootReference(clip, sameTime ? time : 0.0f);
            reference.Invert();
            VintraMath::ComposeRigidTransforms(local, reference, local);
            VintraMath::ComposeRigidTransforms(out, local, out);
            return;
        }
        // Walks from the bone up, putting each parent's transform in front of what has been
        // gathered so far.
        VintraMath::ComposeRigidTransforms(out, local, out);
        const int p = parents[b];
        // Parents must come before their children. A parent index that is not smaller ends the
        // walk, so a bad table cannot loop for ever.
        b = p < b ? p : -1;
    }
}

void BlendBoneRelative(TQPair& out, int bone, int ancestor, float position, Block const& block,
                       BlockAnimWeights const& weights, Skeleton const& skeleton, float ahead)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    if (weights.indices.size() == 0 || curve == nullptr) {
        out = kIdentityTransform;
        return;
    }
    const WeightedClips clips(block, weights);
    const int* parents = skeleton.GetParents();
    out = kZero;
    for (uint32_t i = 0; i < weights.indices.size(); ++i) {
        // The extra time is added after the curve, so it is clip time, the same for each
        // animation, and not a shift in position.
        const float t = curve->Evaluate(weights.indices[i], position) + ahead;
        TQPair acc = kIdentityTransform;
        // The ancestor's own transform is left out, so the bone equal to its ancestor gives the
        // identity. An ancestor that is not above the bone, such as -1, makes the walk run through
        // to the root.
        for (int r = bone; r >= 0 && r < skeleton.GetBoneCount() && r != ancestor;) {
            TQPair local;
            SampleBoneLocal(local, r, t, clips.Clip(int(i)), skeleton);
            VintraMath::ComposeRigidTransforms(acc, local, acc);
            const int p = parents[r];
            r = p < r ? p : -1;
        }
        // Weights are used as they are: x values 4 and 8 with weights 0.25 and 0.75 give 7. An
        // animation without a weight adds nothing.
        out.AddScaled(acc, i < weights.weights.size() ? weights.weights[i] : 0.0f);
    }
}

void BlendBoneRootRelative(TQPair& out, uint32_t boneCrc, float position, Block const& block,
                           BlockAnimWeights const& weights, Skeleton const& skeleton, bool sameTime)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    if (weights.indices.size() == 0 || curve == nullptr) {
        out = kIdentityTransform;
        return;
    }
    const WeightedClips clips(block, weights);
    out = kZero;
    for (uint32_t i = 0; i < weights.indices.size(); ++i) {
        const float t = curve->Evaluate(weights.indices[i], position);
        TQPair acc;
        SampleBoneRootRelative(acc, boneCrc, t, clips.Clip(int(i)), skeleton, sameTime);
        out.AddScaled(acc, i < weights.weights.size() ? weights.weights[i] : 0.0f);
    }
}

namespace {

// The transform at position b in the frame of the one at position a
// (X⁻¹ ∘ Y); the identity, without sampling, for equal positions.
template <class Blend>
void MotionBetween(TQPair& out, float a, float b, Blend&& blend)
{
    if (a == b) {
        out = kIdentityTransform;
        return;
    }
    TQPair ta, tb;
    blend(ta, a);
    blend(tb, b);
    VintraMath::MultiplyTQPairsInvert1st(out, ta, tb);
}

} // namespace

void BoneMotionRelative(TQPair& out, int bone, int ancestor, Block const& block, BlockAnimWeights const& weights,
                        Skeleton const& skeleton, float a, float b)
{
    // Uses no extra time, so both ends are plain curve positions.
    MotionBetween(out, a, b, [&](TQPair& t, float position) {
        BlendBoneRelative(t, bone, ancestor, position, block, weights, skeleton);
    });
}

void BoneMotionRootRelative(TQPair& out, uint32_t boneCrc, Block const& block, BlockAnimWeights const& weights,
                            Skeleton const& skeleton, float a, float b)
{
    MotionBetween(out, a, b, [&](TQPair& t, float position) {
        // The same-time reference leaves the bone's movement against the root, without the root's
        // own travel.
        BlendBoneRootRelative(t, boneCrc, position, block, weights, skeleton, true);
    });
}

void BlendRootOffset(TQPair& out, Block const& block, BlockAnimWeights const& weights, float position)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    if (weights.indices.size() == 0 || curve == nullptr) {
        out = kIdentityTransform;
        return;
    }
    const WeightedClips clips(block, weights);
    out = kZero;
    for (uint32_t i = 0; i < weights.indices.size(); ++i) {
        const float t = curve->Evaluate(weights.indices[i], position);
        // Each clip is measured from its own start before blending, so clips authored at different
        // places do not pull the result apart.
        const TQPair start = RootReference(clips.Clip(int(i)), 0.0f);
        const TQPair now = RootReference(clips.Clip(int(i)), t);
        TQPair offset;
        VintraMath::MultiplyTQPairsInvert1st(offset, start, now);
        out.AddScaled(offset, i < weights.weights.size() ? weights.weights[i] : 0.0f);
    }
    // A weighted sum of rotations is shorter than unit length: two rotations 90 degrees apart at
    // 0.5 each give about 0.92.
    Normalize(out);
}

void AdvanceBlockPosition(TimewarpCurve const& curve, BlockAnimWeights const& weights, float position, float time,
                          bool loop, float& outPosition, int& outWraps)
{
    const float rate = GetAnimSystemOptions().mFrameRate;
    const float step = rate > 0.0f ? 1.0f / rate : 1.0f / 30.0f;
    const TimewarpTable table = curve.GetTable();
    const TimewarpWeights w = weights.View();
    constexpr int kMaxSteps = 1 << 20;  // a day of frames: longer requests stop there
    outWraps = 0;
    int wraps = 0;
    // Advances a frame at a time and lets the rest follow below: 0.08 s at 30 frames per second is
    // two steps and about 0.013 s. Each call reports its own wraps, so they are added up here.
    for (int n = 0; time > step && n < kMaxSteps; ++n) {
        position = table.AdvanceLooping(w, position, step, loop, wraps);
        outWraps += wraps;
        time -= step;
    }
    if (time > 0.0f) {
        position = table.AdvanceLooping(w, position, time, loop, wraps);
        outWraps += wraps;
    }
    outPosition = position;
}

void BlockRootMotion(TQPair& out, Block const& block, BlockAnimWeights const& weights, float position, float time)
{
    const TimewarpCurve* curve = GetBlockCurve(block);
    // Written as a negation so that a NaN time is refused as well.
    if (!(time > 0.0f) || curve == nullptr || block.Def() == nullptr) {
        out = kIdentityTransform;
        return;
    }
    TQPair start;
    BlendRootOffset(start, block, weights, position);
    // A loop count of 1 plays once; any other count may wrap.
    const bool loop = block.Def()->mLoopCount != 1;
    float end = position;
    int wraps = 0;
    AdvanceBlockPosition(*curve, weights, position, time, loop, end, wraps);
    TQPair finish;
    BlendRootOffset(finish, block, weights, end);
    if (wraps == 0) {
        VintraMath::MultiplyTQPairsInvert1st(out, start, finish);
        return;
    }
    // Start to the end of the curve, whole cycles, then the curve's start to
    // the final position: each piece is X⁻¹ ∘ Y from X to Y.
    const int last = curve->GetTable().count - 1;
    // Once the curve has wrapped, comparing start and finish directly would lose the cycles. With
    // 10 units of travel per cycle, a start at 7, a finish at 2 and two wraps, the pieces are 3 +
    // 10 + 2 = 15, where the direct difference is -5.
    TQPair first, last0, cycle, toEnd, fromStart;
    BlendRootOffset(first, block, weights, 0.0f);
    BlendRootOffset(last0, block, weights, float(last));
    VintraMath::MultiplyTQPairsInvert1st(toEnd, start, last0);
    VintraMath::MultiplyTQPairsInvert1st(cycle, first, last0);
    VintraMath::MultiplyTQPairsInvert1st(fromStart, first, finish);
    out = toEnd;
    // Starts at 1 because the first wrap is covered by the two partial pieces. Each piece is
    // appended on the right, since it is expressed in the frame where the previous one ended.
    for (int k = 1; k < wraps; ++k)
        VintraMath::ComposeRigidTransforms(out, out, cycle);
    VintraMath::ComposeRigidTransforms(out, out, fromStart);
}

} // namespace Morvek::Animation
