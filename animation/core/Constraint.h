#pragma once
// Constraints: the runtime objects of what a block pins while it plays, such
// as a foot planted on the ground. Plant constraints place themselves on the
// current heap and start with no joint array of their own.

#include "animation/core/AnimHeap.h"
#include "animation/core/AnimTypeInfo.h"

#include "animation/core/BlockSampling.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <utility>
#include <vector>

namespace Morvek::Animation {

class BlockEvent;
class TimewarpCurve;

// The stretch of curve positions between a constraint's begin and end events.
struct ConstraintWindow {
    float begin;
    float end;
};

class Constraint : public Def::DefinitionWrapper<DefRAnimConstraint, Constraint>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::Constraint)
    // Would the other pin the same point? (Never for the base.)
    virtual bool IsEquivalent(Constraint const* other) const;
    // May the other be solved in a slot this one opened? (Never for the base.)
    virtual bool CanShareSlot(Constraint const* other) const;
};

class PlantConstraint : public Constraint {
public:
    explicit PlantConstraint(const Def::DefAdopt& adopt);   // clears the block's joint array word
    // A new plant of the named type: root bone "root[0]", no bone, target or offset.
    explicit PlantConstraint(const char* typeName);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::PlantConstraint)
    MORVEK_ANIM_HEAP_ALLOCATED(nullptr)
    DefRAnimPlantConstraint* PlantBlock() const { return static_cast<DefRAnimPlantConstraint*>(mDefBlock); }

    // Takes both events when they are a linked window pair (begin, end);
    // otherwise stores neither and returns false (the caller keeps them).
    bool SetWindowEvents(BlockEvent* begin, BlockEvent* end);
    BlockEvent* GetBeginEvent() const;
    BlockEvent* GetEndEvent() const;
    void SetBoneOffset(float x, float y, float z);
    // count positions (x, y, z each) and, when given, orientations (x, y, z, w
    // each); the clips become the animations.
    void SetPositions(const float* positions, const float* orientations, const void* const* clips, int count);

    bool IsEquivalent(Constraint const* other) const override;   // same bone, end effector and offset (within 0.001 squared)
    bool CanShareSlot(Constraint const* other) const override;   // a plant of the same target

    // The window under the block's blend weights; both ends −1 without events.
    ConstraintWindow GetWindow(BlendSet const& weights) const;
    bool IsTimeInWindow(float u, BlendSet const& weights) const;   // both events, begin ≤ u ≤ end
    // Seconds from curve position u until the window starts (ends): 0 inside
    // it (for the start); once past it, through the end of the loop and on
    // into the next when the block loops, else −1.
    float TimeUntilWindowStart(float u, BlendSet const& weights, TimewarpCurve const& curve, bool looping) const;
    float TimeUntilWindowEnd(float u, BlendSet const& weights, TimewarpCurve const& curve, bool looping) const;
    // Where the planted point lies relative to the root at curve position u,
    // blended over the animations of the weights: each animation's stored
    // position carried by its reference track's motion since the clip's
    // start (or, with the window in the next loop, since its end), the
    // blend keeping the weighted mean distance.
    VintraMath::TQPair ComputeTarget(float u, TimewarpCurve const& curve, BlendSet const& weights) const;

    // The clips of its block's animations, in entry order (given at bind).
    void SetAnimations(std::vector<const void*> clips) { mAnimations = std::move(clips); }
    std::vector<const void*> const& GetAnimations() const { return mAnimations; }

private:
    std::vector<const void*> mAnimations;
};

class GroundPlantConstraint : public PlantConstraint {
public:
    using PlantConstraint::PlantConstraint;
    GroundPlantConstraint() : PlantConstraint("DT_RANIM_GROUND_PLANT_CONSTRAINT") {}
    MORVEK_ANIM_TYPE_INFO(AnimTypes::GroundPlantConstraint)
    bool CanShareSlot(Constraint const* other) const override;   // another ground plant
    MORVEK_ANIM_HEAP_ALLOCATED(nullptr)
};

} // namespace Morvek::Animation
