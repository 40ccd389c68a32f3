// The physical-behaviour system: the procedural behaviours of characters,
// stepped with the physics step before and after the physics world, and
// reacting with the game step after the move pass.
#pragma once

namespace Morvek {

class PhysicalBehaviorSystem {
public:
    PhysicalBehaviorSystem();
    virtual ~PhysicalBehaviorSystem();

    virtual void SetFrameTime(float dt);          // the think pass's time, after the animation's think
    virtual void Step(float physicsStep);         // the kit's pre-step, between the think and move passes
    virtual void PostStep(float physicsStep);     // the kit's step and output, right after the physics step
    virtual void ReactStep(float dt);
    virtual void OnWorldStep(float physicsStep);   // the physics world's own report of each step it took
};

extern PhysicalBehaviorSystem* gpPhysicalBehaviorSystem; // null until the engine creates it

} // namespace Morvek
