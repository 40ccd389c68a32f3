// Registration of the locomotion schema, in the shape the schema generator
// gives every schema: the asset type, then the context type before the
// definition that lists it.

#include "game/schemas/LocomotionSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"
#include "game/schemas/GameSchemas.h"

#include <cstddef>

namespace Morvek {

namespace {

using namespace Def;

// The schema's hash as its registration records it in its asset type.
constexpr uint32_t kLocomotionSchemaHash = 0x5A1C0E93;

// A macro and not a function, because one token has to serve twice: as the text of the field's
// name and as the member given to offsetof. LOCO_TEXT(LocomotionContext, mContextName) yields a
// DT_STRING field called "mContextName" at that member's offset. Renaming a struct member
// therefore renames the field in the schema too, while a name the struct lacks does not compile.
// The default is the address of the shared kDefEmptyString.
#define LOCO_TEXT(Record, name) DefGenField(#name, DT_STRING, offsetof(Record, name), DefPtrValue(kDefEmptyString))
// The same scheme for a float, with its default spelt out in every row. DefFloatValue fills the
// parameter that DefPtrValue fills for a text, so the number has to go through it and not be
// passed bare.
#define LOCO_FLOAT(Record, name, value) DefGenField(#name, DT_FLOAT, offsetof(Record, name), DefFloatValue(value))

// Every context float starts at -1, "take the definition's value".
DEF_MAP_FIELD gContextFields[] = {
    LOCO_TEXT(LocomotionContext, mContextName),
    LOCO_TEXT(LocomotionContext, mDefaultIdleChore),
    LOCO_TEXT(LocomotionContext, mDefaultIdleBlock),
    LOCO_TEXT(LocomotionContext, mIdleToLocChore),
    LOCO_TEXT(LocomotionContext, mIdleToLocBlock),
    LOCO_TEXT(LocomotionContext, mSmoothLocomoteChore),
    LOCO_TEXT(LocomotionContext, mSmoothLocomoteBlock),
    LOCO_TEXT(LocomotionContext, mSharpTurnChore),
    LOCO_TEXT(LocomotionContext, mSharpTurnBlock),
    LOCO_TEXT(LocomotionContext, mLocomoteToIdleChore),
    LOCO_TEXT(LocomotionContext, mLocomoteToIdleBlock),
    LOCO_TEXT(LocomotionContext, mStepTurnAbortChore),
    LOCO_TEXT(LocomotionContext, mStepTurnAbortBlock),
    LOCO_TEXT(LocomotionContext, mTurnInPlaceChore),
    LOCO_TEXT(LocomotionContext, mTurnInPlaceBlock),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavBlock),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectSharpTurn90Chore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavIdleTurnChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavIdleTurnBlock),
    LOCO_TEXT(LocomotionContext, mDirectSharpTurn90Block),
    LOCO_TEXT(LocomotionContext, mDirectSharpTurn180Chore),
    LOCO_TEXT(LocomotionContext, mDirectSharpTurn180Block),
    LOCO_TEXT(LocomotionContext, mDirectStrafeNormalNavChore),
    LOCO_TEXT(LocomotionContext, mDirectStrafeNormalNavBlock),
    LOCO_TEXT(LocomotionContext, mDirectStrafeNormalNavToIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectStrafeNormalNavToIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleToNormalNavChore),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleToNormalNavBlock),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavAscentChore),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavAscentBlock),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavDescentChore),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavDescentBlock),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavAscentToIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavAscentToIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavDescentToIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectFlyingNavDescentToIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectIdleToNormalNavChore),
    LOCO_TEXT(LocomotionContext, mDirectIdleToNormalNavBlock),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavToIdleChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavToIdleBlock),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavStepChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavStepBlock),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavTurnChore),
    LOCO_TEXT(LocomotionContext, mDirectNormalNavTurnBlock),
    LOCO_TEXT(LocomotionContext, mDirectIdleBaseChore),
    LOCO_TEXT(LocomotionContext, mDirectIdleBaseBlock),
    LOCO_TEXT(LocomotionContext, mDirectIdleVariationChore),
    LOCO_TEXT(LocomotionContext, mDirectIdleVariationBlock),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleTurnChore),
    LOCO_TEXT(LocomotionContext, mDirectStrafeIdleTurnBlock),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSpeedFactorOld, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSpeedFactorNew, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavMinSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavMaxSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavBlendSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSlowTurnMaxSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavLeanLerpSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSlowTurnRange, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavIdleTurnSpeedTolerance, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavIdleTurnAngleToleranceDeg, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSharpTurn90MinAngleToleranceDeg, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSharpTurn90MaxAngleToleranceDeg, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavSharpTurn180AngleToleranceDeg, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavIdleSpeedThreshold, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfIdleTurnSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfStrafeNormalNavSlowTurnMaxSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfStrafeNormalNavSlowTurnRange, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfStrafeNormalNavMinSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfStrafeNormalNavMaxSpeed, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfStrafeForwardBackwardMoveAngle, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavRunOrientThreshold, -1.0f),
    LOCO_FLOAT(LocomotionContext, mfNormalNavTurnBlendFrame, -1.0f),
    DefGenField("mReenterCurrentStateOnContextSwitch", DT_BOOL, offsetof(LocomotionContext, mReenterCurrentStateOnContextSwitch)),
    DefGenField("mNormalNavUseRunOrient", DT_BOOL, offsetof(LocomotionContext, mNormalNavUseRunOrient)),
    LOCO_FLOAT(LocomotionContext, mfMinYDistanceUseFlyNav, 0.0f),
    DefGenEndField()};
// No asset type is passed here, because a context is not a file of its own: it exists as an
// element of a definition's mContextList. The map has to be defined above gLocomotionFields, which
// takes its handle. The size follows the struct by itself, but a member added to LocomotionContext
// stays unknown to the schema until it gets a row in the table above.
DEF_MAP gContext = DefGenType("DT_LOCOMOTION_CONTEXT", "LocomotionContext", sizeof(LocomotionContext), gContextFields);

// The definition repeats most of the context's float names, and its values are the ones a context
// falls back on. A context that leaves out mfNormalNavMaxSpeed holds -1 and so takes the
// definition's number, while a context that states 0 keeps 0. That is why the defaults here are 0
// and not the mark -1, except for mfNormalNavLeanLerpSpeed, which is -1 on both sides. The
// context's mfMinYDistanceUseFlyNav starts at 0 and has no field here to fall back on. The
// mContextList row also carries the offset of mContextCount, which has no row of its own. The jump
// texts exist only here, so all contexts of a definition share them.
DEF_MAP_FIELD gLocomotionFields[] = {
    LOCO_FLOAT(DefLocomotion, mfMaxSpeedFractionVel, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfMaxStickAngleVel, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfMaxSpeedFractionAcc, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfMaxStickAngleAcc, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpSmoothLocomoteDelay, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpMaxTurnAngle, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpStoppingDelay, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpStepAbortTimeWindow, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpStepAbortSpeedTol, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfInitialStepSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfInitialTurnSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpSharpTurnMinSpeedRunning, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpSharpTurnMinAngle, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStickInterpSharpTurnMinSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfIdleSpeedThresh, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfCameraReorientDelay, 0.0f),
    DefGenField("mContextList", DT_VARIABLE_ARRAY, offsetof(DefLocomotion, mContextList), 0, 0, 0, offsetof(DefLocomotion, mContextCount),
                DefHandle(&gContext)),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSpeedFactorOld, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSpeedFactorNew, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavMinSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavMaxSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavBlendSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSlowTurnMaxSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSlowTurnRange, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavIdleTurnSpeedTolerance, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavIdleTurnAngleToleranceDeg, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSharpTurn90MinAngleToleranceDeg, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSharpTurn90MaxAngleToleranceDeg, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavSharpTurn180AngleToleranceDeg, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavIdleSpeedThreshold, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfNormalNavLeanLerpSpeed, -1.0f),
    LOCO_FLOAT(DefLocomotion, mfIdleTurnSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStrafeIdleTurnSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStrafeNormalNavSlowTurnMaxSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStrafeNormalNavSlowTurnRange, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStrafeNormalNavMinSpeed, 0.0f),
    LOCO_FLOAT(DefLocomotion, mfStrafeNormalNavMaxSpeed, 0.0f),
    LOCO_TEXT(DefLocomotion, mJumpForwardLaunchChore),
    LOCO_TEXT(DefLocomotion, mJumpForwardLaunchBlock),
    LOCO_TEXT(DefLocomotion, mJumpForwardUpChore),
    LOCO_TEXT(DefLocomotion, mJumpForwardUpBlock),
    LOCO_TEXT(DefLocomotion, mJumpForwardFallChore),
    LOCO_TEXT(DefLocomotion, mJumpForwardFallBlock),
    LOCO_TEXT(DefLocomotion, mJumpForwardLandChore),
    LOCO_TEXT(DefLocomotion, mJumpForwardLandBlock),
    LOCO_TEXT(DefLocomotion, mJumpBackLaunchChore),
    LOCO_TEXT(DefLocomotion, mJumpBackLaunchBlock),
    LOCO_TEXT(DefLocomotion, mJumpBackUpChore),
    LOCO_TEXT(DefLocomotion, mJumpBackUpBlock),
    LOCO_TEXT(DefLocomotion, mJumpBackFallChore),
    LOCO_TEXT(DefLocomotion, mJumpBackFallBlock),
    LOCO_TEXT(DefLocomotion, mJumpBackLandChore),
    LOCO_TEXT(DefLocomotion, mJumpBackLandBlock),
    DefGenEndField()};
// The type's asset CRC is computed from the same text as the one in gLocomotionAsset. The two have
// to stay equal, so a change to the text has to be made in both places.
DEF_MAP gLocomotion = DefGenType("DT_LOCOMOTION", "Locomotion", sizeof(DefLocomotion), gLocomotionFields, NameCrc("ASSET_TYPE_LOCOMOTION"));

#undef LOCO_TEXT
#undef LOCO_FLOAT

// The entries are matched by position, so one added or dropped in the middle shifts the meaning of
// those after it. The handle makes DT_LOCOMOTION the root type of a ".locomotion.xml" file;
// contexts are reached through it. The FailureAsset path names a file with this same extension, so
// a change to the fields concerns that file as well.
DEF_ASSET gLocomotionAsset = {NameCrc("ASSET_TYPE_LOCOMOTION"), "ASSET_TYPE_LOCOMOTION", "Locomotion", 0, ".locomotion.xml", nullptr,
                              DefHandle(&gLocomotion), nullptr, "Shared/Assets/FailureAssets/FailureAsset.locomotion.xml", -1, 0, 0, 0};

// Both lists carry no count and end at the null, so new entries go before it.
DEF_ASSET* const kAssets[] = {&gLocomotionAsset, nullptr};
// The context stands first because the definition's mContextList refers to it; a further nested
// type would likewise go ahead of the type that uses it.
DEF_MAP* const kTypes[] = {&gContext, &gLocomotion, nullptr};

} // namespace

// Gathers the hash and the two lists into one record and hands it over in a single call. The
// tables are namespace-scope objects filled by function calls, so this has to run after the file's
// static initialisation; called from another file's static initialiser, it could find them still
// empty.
void RegisterLocomotionSchema()
{
    // Only this small record is local. The lists it points to, and the maps and fields behind
    // them, have static storage, so those pointers stay valid after the function returns.
    DefGeneratedSchema schema;
    // The hash is a written constant, not computed from the tables, so changing a field does not
    // change what is recorded here.
    schema.mHash = kLocomotionSchemaHash;
    schema.mAssets = kAssets;
    schema.mTypes = kTypes;
    // Comes last, since the record must be complete when it is passed on. The context type gets no
    // call of its own: it is registered through mTypes together with the definition.
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
