#pragma once
// The engine's compiled-in schema registration: the generated schema units
// (GeneratedSchemaUnits.h, one routine per definition family) run once per
// process, before any definition or schema file is read, in the engine's
// fixed order. Four steps of that order belong to other modules, which the
// caller hands in; a null step is skipped.

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

struct EngineSchemaSteps {
    void (*mAnimationEnums)() = nullptr;       // the animation system's two enum units, after the actor family
    void (*mGameLayer)() = nullptr;            // the game layer's registration hook, after the nav-point family
    void (*mAudio)() = nullptr;                // the audio system's schema registration, right after the game layer
    void (*mAnimationEventEnums)() = nullptr;  // the animation system's third enum unit, before the game animation family
};

// Runs the 40 registration steps, then gives the tags whose enum another
// module registers that enum's table.
void RegisterEngineSchemas(const EngineSchemaSteps& steps);
