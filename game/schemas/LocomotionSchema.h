/*
 * Holds plain data and no methods: one DefLocomotion stands for a whole definition and points to
 * an array of LocomotionContext records, one for each named context. Both structs carry many
 * floats of the same names, so a value is settled by looking at the context first and then at the
 * definition. The strings and the context array are raw pointers with no destructor behind them,
 * so copying a record shares what it points to. No member has an initializer, so whoever creates a
 * record must fill it.
 */
#pragma once
// The locomotion schema's records: a locomotion definition names, per named
// context, the chores and blocks a moving character plays in each of its
// locomotion states, with the speeds, angles and blend factors that shape
// the movement. A context float of -1 or less takes the definition's own
// value of the same name.

#include <cstdint>

namespace Morvek {

// Apart from mContextName, the strings come in chore and block pairs. The floats after them partly
// mirror DefLocomotion, but in another order, so values must be matched by name and not by
// position.
struct LocomotionContext {
    const char* mContextName;
    const char* mDefaultIdleChore;
    const char* mDefaultIdleBlock;
    const char* mIdleToLocChore;
    const char* mIdleToLocBlock;
    const char* mSmoothLocomoteChore;
    const char* mSmoothLocomoteBlock;
    const char* mSharpTurnChore;
    const char* mSharpTurnBlock;
    const char* mLocomoteToIdleChore;
    const char* mLocomoteToIdleBlock;
    const char* mStepTurnAbortChore;
    const char* mStepTurnAbortBlock;
    const char* mTurnInPlaceChore;
    const char* mTurnInPlaceBlock;
    const char* mDirectNormalNavChore;
    const char* mDirectNormalNavBlock;
    const char* mDirectNormalNavIdleChore;
    const char* mDirectNormalNavIdleBlock;
    // Code that steps through the strings two at a time breaks here: it would take
    // mDirectNormalNavIdleTurnChore for this chore's block. Read the pairs by member name.
    const char* mDirectSharpTurn90Chore;           // its block follows the idle-turn pair
    const char* mDirectNormalNavIdleTurnChore;
    const char* mDirectNormalNavIdleTurnBlock;
    const char* mDirectSharpTurn90Block;
    const char* mDirectSharpTurn180Chore;
    const char* mDirectSharpTurn180Block;
    const char* mDirectStrafeNormalNavChore;
    const char* mDirectStrafeNormalNavBlock;
    const char* mDirectStrafeNormalNavToIdleChore;
    const char* mDirectStrafeNormalNavToIdleBlock;
    const char* mDirectStrafeIdleChore;
    const char* mDirectStrafeIdleBlock;
    const char* mDirectStrafeIdleToNormalNavChore;
    const char* mDirectStrafeIdleToNormalNavBlock;
    const char* mDirectFlyingNavAscentChore;
    const char* mDirectFlyingNavAscentBlock;
    const char* mDirectFlyingNavDescentChore;
    const char* mDirectFlyingNavDescentBlock;
    const char* mDirectFlyingNavAscentToIdleChore;
    const char* mDirectFlyingNavAscentToIdleBlock;
    const char* mDirectFlyingNavDescentToIdleChore;
    const char* mDirectFlyingNavDescentToIdleBlock;
    const char* mDirectIdleToNormalNavChore;
    const char* mDirectIdleToNormalNavBlock;
    const char* mDirectNormalNavToIdleChore;
    const char* mDirectNormalNavToIdleBlock;
    const char* mDirectNormalNavStepChore;
    const char* mDirectNormalNavStepBlock;
    const char* mDirectNormalNavTurnChore;
    const char* mDirectNormalNavTurnBlock;
    const char* mDirectIdleBaseChore;
    const char* mDirectIdleBaseBlock;
    const char* mDirectIdleVariationChore;
    const char* mDirectIdleVariationBlock;
    const char* mDirectStrafeIdleTurnChore;
    const char* mDirectStrafeIdleTurnBlock;
    float mfNormalNavSpeedFactorOld;
    float mfNormalNavSpeedFactorNew;
    float mfNormalNavMinSpeed;
    float mfNormalNavMaxSpeed;
    float mfNormalNavBlendSpeed;
    float mfNormalNavSlowTurnMaxSpeed;             // degrees per second
    // Sits between the slow-turn speed and range here but after the idle speed threshold in
    // DefLocomotion. A block copy of the shared floats would fit for the first six and go wrong
    // from this one on.
    float mfNormalNavLeanLerpSpeed;
    float mfNormalNavSlowTurnRange;                // degrees
    float mfNormalNavIdleTurnSpeedTolerance;
    float mfNormalNavIdleTurnAngleToleranceDeg;
    // Minimum and maximum fall back separately. With 60 here, -1 for the maximum and 50 in the
    // definition, the pair becomes 60 and 50, so compare the two after the defaults are taken.
    float mfNormalNavSharpTurn90MinAngleToleranceDeg;
    float mfNormalNavSharpTurn90MaxAngleToleranceDeg;
    float mfNormalNavSharpTurn180AngleToleranceDeg;
    float mfNormalNavIdleSpeedThreshold;
    float mfIdleTurnSpeed;                         // radians per second
    // The change of unit matters when the default is taken: 180 degrees per second in the
    // definition is about 3.14 here, and copied as it stands it would mean 180 radians per second.
    float mfStrafeNormalNavSlowTurnMaxSpeed;       // radians per second here, degrees as the definition's default
    float mfStrafeNormalNavSlowTurnRange;
    float mfStrafeNormalNavMinSpeed;
    float mfStrafeNormalNavMaxSpeed;
    // DefLocomotion has no member of this name, nor of mfNormalNavRunOrientThreshold,
    // mfNormalNavTurnBlendFrame or mfMinYDistanceUseFlyNav, so these four have no default there to
    // fall back on.
    float mfStrafeForwardBackwardMoveAngle;
    float mfNormalNavRunOrientThreshold;
    float mfNormalNavTurnBlendFrame;
    // A bool has no room for a -1 mark, so this flag and the next hold their own value in each
    // context and cannot ask for a default.
    bool mReenterCurrentStateOnContextSwitch;
    bool mNormalNavUseRunOrient;
    float mfMinYDistanceUseFlyNav;
};

struct DefLocomotion {
    // The floats from here to mfCameraReorientDelay have no twin in LocomotionContext, so they
    // hold for the whole definition.
    float mfMaxSpeedFractionVel;
    float mfMaxStickAngleVel;
    float mfMaxSpeedFractionAcc;
    float mfMaxStickAngleAcc;
    float mfStickInterpSmoothLocomoteDelay;
    float mfStickInterpMaxTurnAngle;
    float mfStickInterpStoppingDelay;
    float mfStickInterpStepAbortTimeWindow;
    float mfStickInterpStepAbortSpeedTol;
    float mfInitialStepSpeed;
    float mfInitialTurnSpeed;
    float mfStickInterpSharpTurnMinSpeedRunning;
    float mfStickInterpSharpTurnMinAngle;
    float mfStickInterpSharpTurnMinSpeed;
    float mfIdleSpeedThresh;
    float mfCameraReorientDelay;
    // Bounds every walk over mContextList, as the pointer alone does not tell where the array
    // ends.
    uint32_t mContextCount;
    LocomotionContext* mContextList;               // in file order
    // The defaults of the contexts' fields of the same names.
    float mfNormalNavSpeedFactorOld;
    float mfNormalNavSpeedFactorNew;
    float mfNormalNavMinSpeed;
    float mfNormalNavMaxSpeed;
    float mfNormalNavBlendSpeed;
    float mfNormalNavSlowTurnMaxSpeed;             // degrees per second
    float mfNormalNavSlowTurnRange;                // degrees
    float mfNormalNavIdleTurnSpeedTolerance;
    float mfNormalNavIdleTurnAngleToleranceDeg;
    float mfNormalNavSharpTurn90MinAngleToleranceDeg;
    float mfNormalNavSharpTurn90MaxAngleToleranceDeg;
    float mfNormalNavSharpTurn180AngleToleranceDeg;
    float mfNormalNavIdleSpeedThreshold;
    float mfNormalNavLeanLerpSpeed;
    float mfIdleTurnSpeed;                         // radians per second
    // Has no counterpart in LocomotionContext, which carries just mfIdleTurnSpeed, so a context
    // cannot set it.
    float mfStrafeIdleTurnSpeed;
    float mfStrafeNormalNavSlowTurnMaxSpeed;       // degrees per second
    float mfStrafeNormalNavSlowTurnRange;          // degrees
    float mfStrafeNormalNavMinSpeed;
    float mfStrafeNormalNavMaxSpeed;
    // The jump strings exist just here, so contexts cannot vary them. They keep strict chore and
    // block order: launch, up, fall and land, first forward and then back.
    const char* mJumpForwardLaunchChore;
    const char* mJumpForwardLaunchBlock;
    const char* mJumpForwardUpChore;
    const char* mJumpForwardUpBlock;
    const char* mJumpForwardFallChore;
    const char* mJumpForwardFallBlock;
    const char* mJumpForwardLandChore;
    const char* mJumpForwardLandBlock;
    const char* mJumpBackLaunchChore;
    const char* mJumpBackLaunchBlock;
    const char* mJumpBackUpChore;
    const char* mJumpBackUpBlock;
    const char* mJumpBackFallChore;
    const char* mJumpBackFallBlock;
    const char* mJumpBackLandChore;
    const char* mJumpBackLandBlock;
};

} // namespace Morvek
