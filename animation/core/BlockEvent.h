#pragma once
// Block events: the runtime objects of the events a block raises at given
// points of its animations, and of its fade-in and fade-out.

#include "animation/core/AnimTypeInfo.h"

#include "JovTech/Core/LibJOV/defs/DefWrapper.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

class BlockEvent : public Def::DefinitionWrapper<DefRAnimBlockEvent, BlockEvent>, public TypedObject {
public:
    using DefinitionWrapper::DefinitionWrapper;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEvent)
};

class BlockEventFadeIn : public BlockEvent {
public:
    using BlockEvent::BlockEvent;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEventFadeIn)
    DefRAnimBlockEventFadeIn* FadeInBlock() const { return static_cast<DefRAnimBlockEventFadeIn*>(mDefBlock); }
};

class BlockEventFadeOut : public BlockEvent {
public:
    using BlockEvent::BlockEvent;
    MORVEK_ANIM_TYPE_INFO(AnimTypes::BlockEventFadeOut)
};

} // namespace Morvek::Animation
