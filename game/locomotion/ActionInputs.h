#pragma once
// What drives a character's action resources: the player's controls and
// the AI's movement. The player character's controller and an AI's mobility
// component register themselves for their character here; the resources ask
// them on every query and give their neutral answers while none is
// registered. A registration does not own its driver.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// The player character's controls as its locomotion reads them.
class PlayerMovementInput {
public:
    virtual ~PlayerMovementInput() = default;
    virtual float GetDesiredSpeed() const = 0;                           // 0..1 through the player's speed curve
    virtual void GetLeftStickDir2D(VintraMath::Vec4& out) const = 0;     // in the XZ plane, relative to the camera
    virtual float GetLeftStickMagnitude() const = 0;                     // the stick's deflection
    virtual void GetDesiredFacingDir(VintraMath::Vec4& out) const = 0;   // toward the aim target while strafing, else from input
    virtual bool IsStrafeMode() const = 0;
    virtual RenID GetLockOnTarget() const = 0;                           // 0 without one
};

// An AI character's movement as its resources read it: its mobility
// component's answers and the Ren its AI component is controlled by.
class AIMovementInput {
public:
    virtual ~AIMovementInput() = default;
    virtual float GetDesiredSpeed() const = 0;                           // the steering cursor's speed
    virtual bool IsMoving() const = 0;
    virtual VintraMath::Vec4 GetFacingDirection() const = 0;             // the desired facing when set, else the forward axis
    virtual VintraMath::Vec4 GetSteeringForward() const = 0;
    virtual bool IsFlying() const = 0;
    virtual bool IsNearFinalDestination() const = 0;
    virtual VintraMath::Vec4 PopDestination() = 0;                       // moves on to the next destination
    virtual bool IsDestinationListDone() const = 0;
    virtual bool ForcesWalk() const = 0;
    virtual bool IsMovingSlowly() const = 0;                             // the mobility sensor's states
    virtual bool IsStuck() const = 0;
    virtual RenID GetControllingRen() const = 0;                         // 0 when none
};

void RegisterPlayerMovementInput(RenID ren, PlayerMovementInput* input);   // null removes it
PlayerMovementInput* FindPlayerMovementInput(RenID ren);
void RegisterAIMovementInput(RenID ren, AIMovementInput* input);           // null removes it
AIMovementInput* FindAIMovementInput(RenID ren);
void ClearActionInputs();                                                  // every registration (world unload, tests)

} // namespace Morvek
