#pragma once
// What a parameter setter is handed when a block is about to start; the game
// derives its own context, which setters recognise by its type id.

#include "animation/core/AnimTypeInfo.h"

namespace Morvek::Animation {

class StaticUpdateContext : public TypedObject {
public:
    MORVEK_ANIM_TYPE_INFO(AnimTypes::StaticUpdateContext)
};

} // namespace Morvek::Animation
