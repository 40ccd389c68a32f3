#pragma once
// The schema data files the generated units were made from, as the build
// passes them to the tests ("a|b|c").

#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SchemaDataFiles()
{
    std::vector<std::string> files;
    std::stringstream list(QO_SCHEMA_DATA_FILES);
    for (std::string file; std::getline(list, file, '|');)
        files.push_back(file);
    return files;
}

// The animation system's two steps, as the engine's start-up sets them.
inline void AnimationOverlayAndOptionsStep()
{
    RegisterAnimOverlaySchema();
    RegisterAnimSystemOptionsSchema();
}

// The audio system's step registers its two units.
inline void AudioStep()
{
    RegisterSchemaTonvel();
    RegisterSchemaTonvelEnvelopes();
}

inline void SetAnimationSteps(EngineSchemaSteps& steps)
{
    steps.mAnimationEnums = &AnimationOverlayAndOptionsStep;
    steps.mAnimationEventEnums = &RegisterChoreSetSchema;
    steps.mAudio = &AudioStep;
}
