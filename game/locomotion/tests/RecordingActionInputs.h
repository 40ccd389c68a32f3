/*
 * Answers movement queries straight from plain fields, so a test scripts input by assigning
 * between frames. A getter reads its field at the moment of the call, so a new value takes effect
 * at the next query with no notification. Values are neither checked nor reconciled with each
 * other, and PopDestination is the one query that changes state.
 */
#pragma once
// Recording stand-ins for what drives a character's action resources: the
// player's controls and an AI's movement, with every answer a public field.

#include "game/locomotion/ActionInputs.h"

namespace ActionInputFakes {

using VintraMath::Vec4;

class RecordingPlayerInput : public Morvek::PlayerMovementInput {
public:
    float GetDesiredSpeed() const override { return speed; }
    void GetLeftStickDir2D(Vec4& out) const override { out = stick; }
    float GetLeftStickMagnitude() const override { return deflection; }
    void GetDesiredFacingDir(Vec4& out) const override { out = facing; }
    bool IsStrafeMode() const override { return strafing; }
    Morvek::RenID GetLockOnTarget() const override { return target; }

    // Sets speed and deflection to the same amount, so code reading either sees one consistent
    // stick. The direction is stored as given, not scaled by the amount; a release is a zero
    // vector with 0. Facing, strafing and target keep their values.
    void Push(const Vec4& direction, float amount)   // the stick held that way, that far
    {
        stick = direction;
        speed = amount;
        deflection = amount;
    }

    float speed = 0.0f;
    Vec4 stick;
    float deflection = 0.0f;
    Vec4 facing{0, 0, 1};
    bool strafing = false;
    Morvek::RenID target = 0;
};

class RecordingMobility : public Morvek::AIMovementInput {
public:
    float GetDesiredSpeed() const override { return speed; }
    bool IsMoving() const override { return moving; }
    Vec4 GetFacingDirection() const override { return facing; }
    Vec4 GetSteeringForward() const override { return steering; }
    bool IsFlying() const override { return flying; }
    bool IsNearFinalDestination() const override { return nearFinal; }
    Vec4 PopDestination() override
    {
        // Only the count moves: repeated pops return the same point, and done stays as the test
        // set it.
        ++pops;
        return destination;
    }
    bool IsDestinationListDone() const override { return done; }
    bool ForcesWalk() const override { return walk; }
    bool IsMovingSlowly() const override { return slow; }
    bool IsStuck() const override { return stuck; }
    Morvek::RenID GetControllingRen() const override { return controller; }

    float speed = 0.0f;
    bool moving = false;
    Vec4 facing;
    Vec4 steering;
    bool flying = false;
    bool nearFinal = false;
    Vec4 destination;
    int pops = 0;
    bool done = false;
    bool walk = false;
    bool slow = false;
    bool stuck = false;
    Morvek::RenID controller = 0;
};

} // namespace ActionInputFakes
