/*
 * Keeps the one options object the process shares and overwrites it from the game's definition,
 * reading any nonzero flag there as true.
 */
#include "animation/core/AnimSystemOptions.h"

namespace Morvek::Animation {

void AnimSystemOptions::SetFromDefinition(DefAnimSystemOptionsDef const& def)
{
    mSnapEventsToFrameBoundaries = def.mSnapEventsToFrameBoundaries != 0;
    mUseIKPrediction = def.mUseIKPrediction != 0;
    mMergeOverlappingConstraintsByDefault = def.mMergeOverlappingConstraintsByDefault != 0;
    mDefaultTransitionDuration = def.mDefaultTransitionDuration;
    mDefaultFadeOutOffset = def.mDefaultFadeOutOffset;
    mFrameRate = def.mFrameRate;
}

AnimSystemOptions& GetAnimSystemOptions()
{
    // A function-local static is constructed once, even when several threads make the first call
    // together.
    static AnimSystemOptions options;
    return options;
}

} // namespace Morvek::Animation
