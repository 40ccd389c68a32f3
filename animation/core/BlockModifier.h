#pragma once
// Block modifiers: the runtime objects of what a block changes in the pose
// while it plays (IK, tracking a target, overriding a transform). The three
// kinds place themselves on the current heap.

#include "animation/core/AnimHeap.h"
#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class BlockModifier : public Def::DefinitionWrapper<DefRAnimBlockModifier, BlockModifier>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifier)
};

class BlockModifierIK : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierIK)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierIK")
    DefRAnimBlockModifierIK* IKBlock() const { return static_cast<DefRAnimBlockModifierIK*>(mDefBlock); }
};

class BlockModifierTrackTarget : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierTrackTarget)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierTrackTarget")
    DefRAnimBlockModifierTrackTarget* TrackTargetBlock() const { return static_cast<DefRAnimBlockModifierTrackTarget*>(mDefBlock); }
};

class BlockModifierOverrideTransform : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierOverrideTransform)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierOverrideTransform")
    DefRAnimBlockModifierOverrideTransform* OverrideBlock() const
    {
        return static_cast<DefRAnimBlockModifierOverrideTransform*>(mDefBlock);
    }
};

} // namespace Morvek::Animation
