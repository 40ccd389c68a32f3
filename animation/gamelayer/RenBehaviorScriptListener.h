#pragma once
// Morvek::RenBehaviorScriptListener: what a script's "AddBehaviorListener"
// leaves on an animation component: the component it listens to (null once
// detached) and the collision threshold (negative: no collision events).
// The component forwards its behaviour events to the listener's entity.

#include "engine/entity/Ren.h"

namespace Morvek {

class AnimationComp;

struct RenBehaviorScriptListener {
    RenID listener = 0;  // the entity the named events go to
    AnimationComp* comp = nullptr;
    float collisionThreshold = -1.0f;
};

} // namespace Morvek
