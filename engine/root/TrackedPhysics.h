// Physics entities and constraints made for a level but owned by no
// component (placed by markers or made by scripts): the engine keeps them
// for the life of the world, forgets those the physics kit destroys, finds
// constraints by their names and destroys what is left at every world load
// and unload and with the engine.
#pragma once

#include "engine/root/MorvekEngine.h"
#include "physics/MorvekPhysicsObjects.h"

#include <cstdint>
#include <vector>

class MorvekEngine::TrackedPhysics : public MorvekPhysicsEntityListener, public MorvekPhysicsConstraintListener {
public:
    struct ConstraintRecord {
        MorvekPhysicsConstraint_Base* constraint;
        uint32_t firstNameCrc;    // 0 when none
        uint32_t secondNameCrc;   // 0 when none
    };

    bool AddConstraint(MorvekPhysicsConstraint_Base* constraint, const char* firstName, const char* secondName);  // false when tracked
    bool AddEntity(MorvekPhysicsEntity_Base* entity);                                                         // false when tracked
    MorvekPhysicsConstraint_Base* FindConstraint(uint32_t firstNameCrc, uint32_t secondNameCrc) const;       // null for a first CRC of 0
    void EntityDestroyed(MorvekPhysicsEntity_Base* entity) override;            // forgets it
    void ConstraintDestroyed(MorvekPhysicsConstraint_Base* constraint) override;
    void DestroyConstraints();   // destroys every tracked constraint; the list ends empty
    void DestroyEntities();

    const std::vector<ConstraintRecord>& Constraints() const { return trackedConstraints; }
    const std::vector<MorvekPhysicsEntity_Base*>& Entities() const { return trackedEntities; }

private:
    std::vector<ConstraintRecord> trackedConstraints;
    std::vector<MorvekPhysicsEntity_Base*> trackedEntities;
};
