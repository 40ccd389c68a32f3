/*
 * Decides when two constraints match, when a plant constraint is active, and where its target
 * lies. SetWindowEvents stores the event pair that bounds the window, and SetPositions stores one
 * planted transform and one clip per animation. The window queries turn the events into phases
 * under the current blend weights, and ComputeTarget blends the planted transforms with the same
 * weights. Apart from the clip pointers, the data sits in the definition block.
 */
#include "animation/core/Constraint.h"

#include "animation/core/BlockEvent.h"
#include "animation/core/TimewarpCurve.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"

#include <cmath>

namespace Morvek::Animation {

namespace {

constexpr float kEquivalentOffset2 = 0.001f;   // squared distance between offsets
constexpr float kShortestTarget = 1.1920929e-7f;

} // namespace

// A plain constraint matches nothing, not even itself; derived types opt in by overriding.
bool Constraint::IsEquivalent(Constraint const*) const { return false; }
bool Constraint::CanShareSlot(Constraint const*) const { return false; }

PlantConstraint::PlantConstraint(const Def::DefAdopt& adopt) : Constraint(adopt)
{
    // The word belongs to the runtime: whatever a stored block holds there
    // (a folded image, a file's bytes) is not a joint array of this object.
    if (mDefBlock)
        PlantBlock()->mJoints = nullptr;
}

PlantConstraint::PlantConstraint(const char* typeName) : Constraint(typeName)
{
    if (DefRAnimPlantConstraint* d = PlantBlock()) {
        d->mJoints = nullptr;
        d->mRootBone = int32_t(NameCrc("root[0]"));
    }
}

// Accepts the events only when one opens a window, the other closes it and each names the other as
// its partner. Otherwise both fields are set to null, so a rejected call also drops an earlier
// window and never leaves half of one.
bool PlantConstraint::SetWindowEvents(BlockEvent* begin, BlockEvent* end)
{
    const bool pair = begin && end && begin->WindowType() == kWindowBegin && end->WindowType() == kWindowEnd &&
                      begin->GetPair() == end && end->GetPair() == begin;
    SetSinglePtr("mBeginEvent", pair ? begin : static_cast<BlockEvent*>(nullptr));
    SetSinglePtr("mEndEvent", pair ? end : static_cast<BlockEvent*>(nullptr));
    return pair;
}

namespace {
BlockEvent* SingleEvent(Def::DefBlockArrayItem const* items, uint32_t count)
{
    return count == 1 && items && items[0].mBlock ? static_cast<BlockEvent*>(Def::DefBlockObject(items[0].mBlock)) : nullptr;
}
} // namespace

BlockEvent* PlantConstraint::GetBeginEvent() const { return SingleEvent(PlantBlock()->mBeginEvent, PlantBlock()->mBeginEventCount); }
BlockEvent* PlantConstraint::GetEndEvent() const { return SingleEvent(PlantBlock()->mEndEvent, PlantBlock()->mEndEventCount); }

void PlantConstraint::SetBoneOffset(float x, float y, float z)
{
    PlantBlock()->mBoneOffset.x = x;
    PlantBlock()->mBoneOffset.y = y;
    PlantBlock()->mBoneOffset.z = z;
}

// Replaces both arrays and the clip list; a negative count acts as 0. Input is packed, three
// floats per position and four per orientation (x, y, z, w), so entry 2 reads positions 6 to 8 and
// orientations 8 to 11. Only the clip pointers are kept: the clip data must outlive their use in
// ComputeTarget.
void PlantConstraint::SetPositions(const float* positions, const float* orientations, const void* const* clips, int count)
{
    const int n = count > 0 ? count : 0;
    Def::BlockHandle h{mDefType, mDefBlock};
    Def::FieldHandle pos = h.find("mPositions");
    pos.setArray(nullptr, 0);
    Def::FieldHandle orient = h.find("mOrientations");
    orient.setArray(nullptr, 0);
    for (int i = 0; positions && i < n; ++i) {
        pos.add();
        // Looked up again after each add, because growing the array may move it.
        DefSchemaVector& v = PlantBlock()->mPositions[i];
        v.x = positions[3 * i];
        v.y = positions[3 * i + 1];
        v.z = positions[3 * i + 2];
    }
    for (int i = 0; orientations && i < n; ++i) {
        orient.add();
        DefRAnimVec4& q = PlantBlock()->mOrientations[i];
        q.x = orientations[4 * i];
        q.y = orientations[4 * i + 1];
        q.z = orientations[4 * i + 2];
        q.w = orientations[4 * i + 3];
    }
    mAnimations.assign(clips, clips ? clips + n : clips);
}

bool PlantConstraint::IsEquivalent(Constraint const* other) const
{
    auto const* plant = dynamic_cast<PlantConstraint const*>(other);
    if (plant == nullptr)
        return false;
    DefRAnimPlantConstraint const* a = PlantBlock();
    DefRAnimPlantConstraint const* b = plant->PlantBlock();
    const float dx = a->mBoneOffset.x - b->mBoneOffset.x;
    const float dy = a->mBoneOffset.y - b->mBoneOffset.y;
    const float dz = a->mBoneOffset.z - b->mBoneOffset.z;
    return a->mBone == b->mBone && a->mEndEffector == b->mEndEffector && dx * dx + dy * dy + dz * dz < kEquivalentOffset2;
}

bool PlantConstraint::CanShareSlot(Constraint const* other) const
{
    auto const* plant = dynamic_cast<PlantConstraint const*>(other);
    return plant != nullptr && plant->PlantBlock()->mTarget == PlantBlock()->mTarget;
}

// Ground plants share a slot whatever their targets.
bool GroundPlantConstraint::CanShareSlot(Constraint const* other) const
{
    return dynamic_cast<GroundPlantConstraint const*>(other) != nullptr;
}

ConstraintWindow PlantConstraint::GetWindow(BlendSet const& weights) const
{
    BlockEvent const* begin = GetBeginEvent();
    BlockEvent const* end = GetEndEvent();
    if (begin == nullptr || end == nullptr)
        return {-1.0f, -1.0f};
    return {begin->GetEventU(weights), end->GetEventU(weights)};
}

bool PlantConstraint::IsTimeInWindow(float u, BlendSet const& weights) const
{
    // Checked apart from GetWindow, whose -1 to -1 answer for missing events would otherwise
    // contain u = -1.
    if (GetBeginEvent() == nullptr || GetEndEvent() == nullptr)
        return false;
    const ConstraintWindow w = GetWindow(weights);
    return w.begin <= u && u <= w.end;
}

// Zero inside the window. Ahead of it, the difference of two times to the end: 0.8 s left at u and
// 0.3 s left at the opening give 0.5 s. Past it, a looping block adds the rest of this loop to the
// opening's time in the next, and one that doesn't loop gives -1.
float PlantConstraint::TimeUntilWindowStart(float u, BlendSet const& weights, TimewarpCurve const& curve,
                                            bool looping) const
{
    const ConstraintWindow w = GetWindow(weights);
    const TimewarpWeights view = weights.View();
    if (u >= w.begin && u <= w.end)
        return 0.0f;
    if (u < w.begin)
        return curve.TimeToEnd(view, u) - curve.TimeToEnd(view, w.begin);
    return looping ? curve.TimeToEnd(view, u) + curve.TimeFromStart(view, w.begin) : -1.0f;
}

float PlantConstraint::TimeUntilWindowEnd(float u, BlendSet const& weights, TimewarpCurve const& curve,
                                          bool looping) const
{
    const ConstraintWindow w = GetWindow(weights);
    const TimewarpWeights view = weights.View();
    // Ahead of the window and inside it the same difference holds, so no separate inside case is
    // needed.
    if (u <= w.end)
        return curve.TimeToEnd(view, u) - curve.TimeToEnd(view, w.end);
    return looping ? curve.TimeToEnd(view, u) + curve.TimeFromStart(view, w.end) : -1.0f;
}

VintraMath::TQPair PlantConstraint::ComputeTarget(float u, TimewarpCurve const& curve, BlendSet const& weights) const
{
    using VintraMath::TQPair;
    const ConstraintWindow w = GetWindow(weights);
    // Once the window has passed, the target is the one the next loop will reach.
    const bool nextLoop = !(u >= w.begin && u <= w.end) && u > w.begin;
    DefRAnimPlantConstraint const* d = PlantBlock();
    const uint32_t rootCrc = uint32_t(d->mRootBone);
    // Starts at all zeros, not identity, because the weighted transforms are added into it.
    TQPair sum(VintraMath::Vec4(0, 0, 0, 0), VintraMath::Quat(0, 0, 0, 0));
    float lengthSum = 0.0f;
    for (size_t k = 0; k < weights.indices.size(); ++k) {
        const int anim = weights.indices[k];
        const float weight = weights.weights[k];
        // An animation without a clip entry or a position adds nothing; the remaining weights are
        // not rescaled.
        if (anim < 0 || size_t(anim) >= mAnimations.size() || uint32_t(anim) >= d->mPositionsCount)
            continue;
        TQPair rel;   // identity unless the clip has the reference track
        if (const void* clip = mAnimations[size_t(anim)]) {
            const TrackSetData data(clip);
            // Motion is read from track 0 when it drives the root bone, otherwise from the
            // constrained bone's own track.
            const int track = data.GetTrackCount() > 0 && data.GetTrackBoneCrc(0) == rootCrc
                                  ? 0
                                  : data.FindTrackIndex(uint32_t(d->mBone));
            TQPair now, start;
            if (track >= 0 && data.SampleTrack(track, curve.Evaluate(anim, u), nullptr, now) &&
                data.SampleTrack(track, 0.0f, nullptr, start)) {
                // The clip's start as seen from where the track is now. Without rotation, a start
                // at x = 0 and a current x = 2 give -2, so a plant at x = 5 ends up 3 ahead.
                VintraMath::MultiplyTQPairsInvert1st(rel, now, start);
                TQPair last;
                if (nextLoop && data.SampleTrack(track, data.GetDuration(), nullptr, last)) {
                    TQPair toEnd;
                    // Moves the start to where this loop ends: with the last sample at x = 10, the
                    // same plant lies at 10 - 2 + 5 = 13.
                    VintraMath::MultiplyTQPairsInvert1st(toEnd, start, last);
                    VintraMath::ComposeRigidTransforms(rel, rel, toEnd);
                }
            }
        }
        DefSchemaVector const& p = d->mPositions[anim];
        TQPair planted(VintraMath::Vec4(p.x, p.y, p.z, 0.0f), VintraMath::Quat());
        if (uint32_t(anim) < d->mOrientationsCount) {
            DefRAnimVec4 const& q = d->mOrientations[anim];
            planted.q = VintraMath::Quat(q.x, q.y, q.z, q.w);
        }
        TQPair e;
        VintraMath::ComposeRigidTransforms(e, rel, planted);
        lengthSum += std::sqrt(e.t.x * e.t.x + e.t.y * e.t.y + e.t.z * e.t.z) * weight;
        sum.AddScaled(e, weight);
    }
    // Averaging offsets that point different ways shortens them, so the sum is stretched to the
    // weighted mean length. Half of (1, 0, 0) plus half of (0, 1, 0) has length 0.71 and is scaled
    // back to 1.
    const float length = std::sqrt(sum.t.x * sum.t.x + sum.t.y * sum.t.y + sum.t.z * sum.t.z);
    if (length > kShortestTarget) {
        const float scale = lengthSum / length;
        sum.t.x *= scale;
        sum.t.y *= scale;
        sum.t.z *= scale;
    }
    sum.t.w = 0.0f;
    const float q2 = sum.q.x * sum.q.x + sum.q.y * sum.q.y + sum.q.z * sum.q.z + sum.q.w * sum.q.w;
    // A rotation sum too close to zero can't be normalised and becomes identity, which is also the
    // result when every animation was skipped.
    if (q2 > kShortestTarget) {
        const float inv = 1.0f / std::sqrt(q2);
        sum.q = VintraMath::Quat(sum.q.x * inv, sum.q.y * inv, sum.q.z * inv, sum.q.w * inv);
    } else {
        sum.q = VintraMath::Quat();
    }
    return sum;
}

} // namespace Morvek::Animation
