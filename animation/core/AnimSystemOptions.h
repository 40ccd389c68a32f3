#pragma once
// The process-wide options of the animation system, with their defaults
// until the game's options definition is applied.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

namespace Morvek::Animation {

struct AnimSystemOptions {
    bool mSnapEventsToFrameBoundaries = true;
    bool mUseIKPrediction = true;
    bool mMergeOverlappingConstraintsByDefault = true;
    float mDefaultTransitionDuration = 0.25f;  // seconds
    float mDefaultFadeOutOffset = 0.25f;       // seconds
    float mFrameRate = 30.0f;

    void SetFromDefinition(DefAnimSystemOptionsDef const& def);  // copies all six
};

AnimSystemOptions& GetAnimSystemOptions();  // made with its defaults on first use

} // namespace Morvek::Animation
