// Morvek::GameCameraSharedVariables: the variables every position mode of
// the game camera reads and writes (follow and target Rens, the near and far
// presets, orbit, pitch, distance, field of view, approach rates).
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

// How a new set-up is reached from the current view.
enum PositionInterpolationMode : int {
    kImmediate = 0,   // jump
    kLerp = 1,        // a fraction of the remaining difference each frame
    kTimeLerp = 2,    // along an eased curve over the request's time
    kTransition = 3,  // the transition record, with its cut checks
};

struct GameCameraSharedVariables {
    RenID mTargetRen;                 // looked at in the current set-up
    RenID mFollowRen;                 // followed, as a rule the player; camera casts ignore it
    bool mbCut;                       // the modes jump to their new set-up; cleared after the mode update
    bool mbNearMode;
    float mfDistanceOverride;         // not negative: the ideal distance whatever the parameters say
    float mfIdealDistanceNear, mfIdealPitchNear, mfIdealDistanceFar, mfIdealPitchFar;
    float mfIdealDistance, mfIdealPitch;
    VintraMath::Vec4 mTargetOffset;   // look-at point from the target; y is the modes' vertical offset
    VintraMath::Vec4 mTargetOffsetNear, mTargetOffsetFar;
    bool mbNearModeChanged;           // cleared after the mode update
    float mfDistance;                 // eye to target of the orbiting modes
    float mfOrbit, mfPitch;           // degrees; negative pitch looks down
    float mfRoll;                     // radians about the view axis
    float mfPrevOrbit, mfPrevPitch, mfPrevRoll;
    float mfFov;                      // vertical, degrees, as the modes ask for it
    float mfMinFov, mfMaxFov;         // limits of the final field of view after shakes
    float mfNearFov, mfFarFov, mfTargetFov;
    VintraMath::Vec4 mLookAt;
    VintraMath::Vec4 mLastRequestedTarget, mLastRequestedEye;
    PositionInterpolationMode meInterpolation;
    float mfMaxTargetSpeed;           // shown and edited by the debug tools only
    float mfTargetQuadraticSpeed, mfTargetLinearSpeed, mfTargetQuadraticSpeedY, mfTargetLinearSpeedY;
    float mfPositionQuadraticSpeed, mfPositionLinearSpeed, mfPositionQuadraticSpeedY, mfPositionLinearSpeedY;
    VintraMath::Vec4 mEyeOffset;      // (side, up, forward)

    GameCameraSharedVariables() { ResetSharedVariables(); }

    void ResetSharedVariables();
    void SetNearMode(bool nearMode);                       // the near or the far preset
    void SetTargetOffset(const VintraMath::Vec4& offset);  // x, y, z
    // A y rate that is not above 0 takes the horizontal one.
    void SetPositionSpeeds(float quadratic, float linear, float quadraticY, float linearY);
};

} // namespace Morvek
