#include "animation/gamelayer/GameAnimServices.h"

namespace Morvek {

namespace {

// The functions animation events may call until the visual-script system
// installs its own table.
constexpr McGuffinFunctionEntry kAnimationFunctions[] = {
    {"CameraShake", "ff"},
    {"AnimWindowEnd", "S"},
};

} // namespace

GameAnimServices& GetGameAnimServices()
{
    static GameAnimServices services = [] {
        GameAnimServices s;
        s.functionTable = kAnimationFunctions;
        s.functionCount = int(sizeof kAnimationFunctions / sizeof kAnimationFunctions[0]);
        return s;
    }();
    return services;
}

bool GameAnimIsLiveEntity(RenID entity)
{
    if (auto live = GetGameAnimServices().isLiveEntity)
        return live(entity);
    return entity != 0 && RenIsValid(entity);
}

float GameAnimFrameTime()
{
    const float* step = GetGameAnimServices().frameTime;
    return step ? *step : 0.0f;
}

} // namespace Morvek
