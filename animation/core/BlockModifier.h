#pragma once
// Block modifiers: the runtime objects of what a block changes in the pose
// while it plays (IK, tracking a target, overriding a transform), made by
// creators registered under their type names. The three kinds place
// themselves on the current heap.

#include "animation/core/AnimHeap.h"
#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Morvek::Animation {

class BlockModifier : public Def::DefinitionWrapper<DefRAnimBlockModifier, BlockModifier>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    BlockModifier(int32_t whenActive, int32_t nodePlacement, const char* typeName);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifier)
    // Would a node of the other modifier do the same as one of this?
    virtual bool IsEquivalentTo(BlockModifier const* other) const;
    // Defaults, then the element's attributes: name/value pairs ending at a
    // null name or value. Names and keywords compare without case.
    virtual void SetAttributes(const char* const* attributes, const char* blockName);
    virtual void SetDefaults() {}

protected:
    virtual void SetAttribute(const char*, const char*) {}
    bool SameKind(BlockModifier const* other) const;
};

class BlockModifierIK : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    BlockModifierIK(int32_t whenActive, int32_t nodePlacement);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierIK)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierIK")
    DefRAnimBlockModifierIK* IKBlock() const { return static_cast<DefRAnimBlockModifierIK*>(mDefBlock); }
    bool IsEquivalentTo(BlockModifier const* other) const override;
    void SetDefaults() override;

protected:
    void SetAttribute(const char* name, const char* value) override;
};

class BlockModifierTrackTarget : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    BlockModifierTrackTarget(int32_t whenActive, int32_t nodePlacement);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierTrackTarget)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierTrackTarget")
    DefRAnimBlockModifierTrackTarget* TrackTargetBlock() const { return static_cast<DefRAnimBlockModifierTrackTarget*>(mDefBlock); }
    bool IsEquivalentTo(BlockModifier const* other) const override;
    void SetDefaults() override;

protected:
    void SetAttribute(const char* name, const char* value) override;
};

class BlockModifierOverrideTransform : public BlockModifier {
public:
    using BlockModifier::BlockModifier;
    BlockModifierOverrideTransform(int32_t whenActive, int32_t nodePlacement);
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockModifierOverrideTransform)
    MORVEK_ANIM_HEAP_ALLOCATED("BlockModifierOverrideTransform")
    DefRAnimBlockModifierOverrideTransform* OverrideBlock() const
    {
        return static_cast<DefRAnimBlockModifierOverrideTransform*>(mDefBlock);
    }
    bool IsEquivalentTo(BlockModifier const* other) const override;
    void SetDefaults() override;

protected:
    void SetAttribute(const char* name, const char* value) override;
};

class BlockModifierCreator {
public:
    virtual ~BlockModifierCreator() = default;
    virtual BlockModifier* Create(int32_t whenActive, int32_t nodePlacement, const char* const* attributes,
                                  const char* blockName) = 0;
};

template <class T>
class BlockModifierCreatorOf : public BlockModifierCreator {
public:
    BlockModifier* Create(int32_t whenActive, int32_t nodePlacement, const char* const* attributes,
                          const char* blockName) override
    {
        T* modifier = new T(whenActive, nodePlacement);
        modifier->SetAttributes(attributes, blockName);
        return modifier;
    }
};
using BlockModifierCreatorIK = BlockModifierCreatorOf<BlockModifierIK>;
using BlockModifierCreatorTrackTarget = BlockModifierCreatorOf<BlockModifierTrackTarget>;
using BlockModifierCreatorOverrideTransform = BlockModifierCreatorOf<BlockModifierOverrideTransform>;

using BlockModifierCreators = std::map<uint32_t, std::unique_ptr<BlockModifierCreator>>;
BlockModifierCreators& GetCreators();
void RegisterCreator(uint32_t typeCrc, BlockModifierCreator* creator);   // replaces (and deletes) an earlier one
BlockModifierCreator* FindCreator(uint32_t typeCrc);

} // namespace Morvek::Animation
