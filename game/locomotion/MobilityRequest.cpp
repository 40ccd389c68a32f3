/*
 * Resets a mover's request record and turns its chosen movement slot into one steering offset;
 * with activeBehaviour at kNoBehaviour (11), which equals no slot index from 0 to 9, the offset
 * stays zero.
 */
#include "game/locomotion/MobilityRequest.h"

#include "game/locomotion/SteeringBehaviors.h"

namespace Morvek {

void MobilityRequest::Reset()
{
    // The assignment below overwrites kind as well, so it is saved first.
    const MobilityRequestKind keep = kind;
    *this = MobilityRequest{};
    kind = keep;
}

VintraMath::Vec4 MobilityRequest::CombineBehaviourOutputs(SteeringBehaviorBase* const (&behaviours)[kMoveBehaviourSlots]) const
{
    VintraMath::Vec4 sum;
    if (hold != 0)
        return sum;
    for (int slot = 0; slot < kMoveBehaviourSlots; ++slot) {
        if (behaviours[slot] == nullptr || slot != activeBehaviour)
            continue;   // every other slot weighs 0
        const VintraMath::Vec4 offset = behaviours[slot]->GetSteeringOffset();
        sum = VintraMath::Vec4(sum.x + offset.x, sum.y + offset.y, sum.z + offset.z, 0.0f);
    }
    return sum;
}

} // namespace Morvek
