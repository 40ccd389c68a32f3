// Hears the contacts of an object charged with electricity by a gripping
// character's power: where the object last touched something, and whether
// it has. The object held in the gripper's current slot does not count its
// own contacts while the gripper is holding.
#pragma once

#include "physics/RenCollisionListener.h"

#include "engine/entity/Ren.h"

namespace Morvek {

class ElectricChargedCollisionListener : public RenCollisionListener {
public:
    ElectricChargedCollisionListener() = default;

    void ContactCallback(const MorvekPhysics::CollisionData& data, MorvekPhysics::CollisionResult& result,
                         unsigned bodyKey) override;
    void Reset();   // free again: no gripper, no contact
    void OnComponentDestroyed() override { Reset(); }   // the charged object went: the gripper has it back

    float contactPoint[3] = {};
    RenID gripper = 0;   // the gripping Ren whose power charged the object
    bool hit = false;    // a contact was heard since the last reset
    bool inUse = false;
};

} // namespace Morvek
