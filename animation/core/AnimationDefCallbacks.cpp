/*
 * Connects the animation definition types to the run-time classes that stand for them, by name. A
 * single function makes all the registrations, one line per type, and this code keeps no state of
 * its own. Most types go through RegisterDefCallbacks, while three at the end use
 * RegisterDefParentCallbacks.
 */
#include "animation/core/AnimationDefCallbacks.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/BlockEvent.h"
#include "animation/core/BlockModifier.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/ChoreSet.h"
#include "animation/core/Constraint.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/TimewarpCurve.h"

namespace Morvek::Animation {

void RegisterAnimationDefCallbacks()
{
    using Def::RegisterDefCallbacks;
    using Def::RegisterDefParentCallbacks;
    // Each line ties together a definition struct, a run-time class and a type name. The name is a
    // string literal of its own, so renaming a struct or class does not change it.
    RegisterDefCallbacks<DefRAnimTimewarpCurve, TimewarpCurve>("DT_RANIM_TIMEWARP_CURVE");
    RegisterDefCallbacks<DefRAnimBlockRegistration, BlockRegistration>("DT_RANIM_BLOCK_REGISTRATION");
    RegisterDefCallbacks<DefRAnimAutoTransition, AutoTransition>("DT_RANIM_AUTO_TRANSITION");
    RegisterDefCallbacks<DefRAnimAutoTransitionFromU, AutoTransitionFromU>("DT_RANIM_AUTO_TRANSITION_FROM_U");
    RegisterDefCallbacks<DefRAnimBlockInitializer, BlockInitializer>("DT_RANIM_BLOCK_INITIALIZER");
    RegisterDefCallbacks<DefRAnimBlockInitCopyParams, BlockInitCopyParams>("DT_RANIM_BLOCK_INIT_COPY_PARAMS");
    RegisterDefCallbacks<DefRAnimBlockConnection, BlockConnection>("DT_RANIM_BLOCK_CONNECTION");
    RegisterDefCallbacks<DefRAnimParamCompFixed, ParamCompFixed>("DT_RANIM_PARAM_COMP_FIXED");
    RegisterDefCallbacks<DefRAnimParamCompTurnAngle, ParamCompTurnAngle>("DT_RANIM_PARAM_COMP_TURN_ANGLE");
    // The plain selecter has its own line beside its grid, descriptor and random forms, since a
    // registration names a single definition type and a single class.
    RegisterDefCallbacks<DefRAnimBlockSelecter, BlockSelecter>("DT_RANIM_BLOCK_SELECTER");
    RegisterDefCallbacks<DefRAnimBlockSelecterGrid, BlockSelecterGrid>("DT_RANIM_BLOCK_SELECTER_GRID");
    RegisterDefCallbacks<DefRAnimBlockSelecterFromDescriptors, BlockSelecterFromDescriptors>("DT_RANIM_BLOCK_SELECTER_FROM_DESCRIPTORS");
    RegisterDefCallbacks<DefRAnimBlockSelecterRandom, BlockSelecterRandom>("DT_RANIM_BLOCK_SELECTER_RANDOM");
    // The grid maps are separate classes for one, two and three dimensions, so each dimension
    // needs its own entry.
    RegisterDefCallbacks<DefRAnimParamMapGrid1D, ParamMapGrid1D>("DT_RANIM_PARAM_MAP_GRID_1D");
    RegisterDefCallbacks<DefRAnimParamMapGrid2D, ParamMapGrid2D>("DT_RANIM_PARAM_MAP_GRID_2D");
    RegisterDefCallbacks<DefRAnimParamMapGrid3D, ParamMapGrid3D>("DT_RANIM_PARAM_MAP_GRID_3D");
    RegisterDefCallbacks<DefRAnimParamMapHalfUniformGrid2D, ParamMapHalfUniformGrid2D>("DT_RANIM_PARAM_MAP_HALF_UNIFORM_GRID_2D");
    RegisterDefCallbacks<DefRAnimBlockEvent, BlockEvent>("DT_RANIM_BLOCK_EVENT");
    RegisterDefCallbacks<DefRAnimBlockEventFadeIn, BlockEventFadeIn>("DT_RANIM_BLOCK_EVENT_FADE_IN");
    RegisterDefCallbacks<DefRAnimBlockEventFadeOut, BlockEventFadeOut>("DT_RANIM_BLOCK_EVENT_FADE_OUT");
    // Base and derived constraints are registered separately: GroundPlantConstraint derives from
    // PlantConstraint, and that from Constraint, yet none of these lines covers another.
    RegisterDefCallbacks<DefRAnimConstraint, Constraint>("DT_RANIM_CONSTRAINT");
    RegisterDefCallbacks<DefRAnimPlantConstraint, PlantConstraint>("DT_RANIM_PLANT_CONSTRAINT");
    RegisterDefCallbacks<DefRAnimGroundPlantConstraint, GroundPlantConstraint>("DT_RANIM_GROUND_PLANT_CONSTRAINT");
    RegisterDefCallbacks<DefRAnimBlockModifier, BlockModifier>("DT_RANIM_BLOCK_MODIFIER");
    RegisterDefCallbacks<DefRAnimBlockModifierIK, BlockModifierIK>("DT_RANIM_BLOCK_MODIFIER_IK");
    RegisterDefCallbacks<DefRAnimBlockModifierTrackTarget, BlockModifierTrackTarget>("DT_RANIM_BLOCK_MODIFIER_TRACK_TARGET");
    RegisterDefCallbacks<DefRAnimBlockModifierOverrideTransform, BlockModifierOverrideTransform>("DT_RANIM_BLOCK_MODIFIER_OVERRIDE_TRANSFORM");
    RegisterDefCallbacks<DefRAnimChoreSet, ChoreSet>("DT_RANIM_CHORE_SET");
    // Block, BlockGroup and Chore take the parent form of registration. It accepts the same kind
    // of arguments, so a new type added here needs a deliberate choice between the two calls.
    RegisterDefParentCallbacks<DefRAnimBlock, Block>("DT_RANIM_BLOCK");
    RegisterDefParentCallbacks<DefRAnimBlockGroup, BlockGroup>("DT_RANIM_BLOCK_GROUP");
    RegisterDefParentCallbacks<DefRAnimChore, Chore>("DT_RANIM_CHORE");
}

} // namespace Morvek::Animation
