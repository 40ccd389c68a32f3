#include "animation/core/Constraint.h"

namespace Morvek::Animation {

PlantConstraint::PlantConstraint(const Def::DefAdopt& adopt) : Constraint(adopt)
{
    // The word belongs to the runtime: whatever a stored block holds there
    // (a folded image, a file's bytes) is not a joint array of this object.
    if (mDefBlock)
        PlantBlock()->mJoints = nullptr;
}

} // namespace Morvek::Animation
