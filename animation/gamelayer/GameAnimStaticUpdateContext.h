#pragma once
// The context the animation component hands a block's parameter setter when
// it starts the block: the entity that plays it.

#include "animation/core/StaticUpdateContext.h"
#include "engine/entity/Ren.h"

namespace Morvek {

namespace AnimTypes {
extern const Animation::AnimTypeInfo GameAnimStaticUpdateContext;
}

class GameAnimStaticUpdateContext : public Animation::StaticUpdateContext {
public:
    explicit GameAnimStaticUpdateContext(RenID owner) : mOwner(owner) {}
    MORVEK_ANIM_TYPE_INFO(AnimTypes::GameAnimStaticUpdateContext)

    RenID mOwner;
};

} // namespace Morvek
