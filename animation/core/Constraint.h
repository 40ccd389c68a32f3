#pragma once
// Constraints: the runtime objects of what a block pins while it plays, such
// as a foot planted on the ground. Plant constraints place themselves on the
// current heap and start with no joint array of their own.

#include "animation/core/AnimHeap.h"
#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <utility>
#include <vector>

namespace Morvek::Animation {

class BlockEvent;

class Constraint : public Def::DefinitionWrapper<DefRAnimConstraint, Constraint>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::Constraint)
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
    MORVEK_ANIM_HEAP_ALLOCATED(nullptr)
};

} // namespace Morvek::Animation
