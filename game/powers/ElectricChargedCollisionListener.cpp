/*
 * Keeps the latest contact of a charged object for the gripper whose power charged it.
 * ContactCallback overwrites contactPoint on each contact it accepts and leaves hit raised, so a
 * reader sees the last touch, not the first, until Reset clears both.
 */
#include "game/powers/ElectricChargedCollisionListener.h"

#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/powers/VurorGripManager.h"

#include "physics/PhysicsComp.h"

namespace Morvek {

void ElectricChargedCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data,
                                                       MorvekPhysics::CollisionResult&, unsigned)
{
    const VurorGripComp* grip = FindVurorGripComp(gripper);
    const EventComp* events = gpEventManager ? gpEventManager->GetEventComp(gripper) : nullptr;
    const PhysicsComp* charged = GetOwner();
    if (!grip || !events || !charged)
        return;
    // The object the gripper is holding touches its surroundings all the time.
    const MoveSetStateMachine* main = events->Layer(0);
    const bool holding = main && TestSignal(main->inSignals, kIn_GripAtkHolding);
    // currentSlot is range-checked before it indexes slots. With an empty slot, or another object
    // in it, the contact counts even while the gripper holds.
    if (holding && grip->currentSlot != -1 && VurorGripComp::IsSlotIndex(grip->currentSlot) &&
        grip->slots[grip->currentSlot].ren == charged->renID)
        return;
    for (int i = 0; i < 3; ++i)
        contactPoint[i] = data.position[i];
    hit = true;
}

void ElectricChargedCollisionListener::Reset()
{
    inUse = false;
    hit = false;
    gripper = 0;
    contactPoint[0] = contactPoint[1] = contactPoint[2] = 0.0f;
}

} // namespace Morvek
