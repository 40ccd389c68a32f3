/*
 * Holds the one table of services that the animation layer calls through, and the helpers that
 * give an answer when a slot is empty. The table is handed out by reference, so a slot filled
 * through it is seen by every later caller.
 */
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
        // This count, 2 here, belongs to the preset table; code that installs another table must
        // set both members together.
        s.functionCount = int(sizeof kAnimationFunctions / sizeof kAnimationFunctions[0]);
        return s;
    }();
    return services;
}

bool GameAnimIsLiveEntity(RenID entity)
{
    // A filled slot decides alone, even for entity 0; the zero test belongs to the fallback.
    if (auto live = GetGameAnimServices().isLiveEntity)
        return live(entity);
    return entity != 0 && RenIsValid(entity);
}

float GameAnimFrameTime()
{
    // The slot holds the step's address, so each call reads its present value.
    const float* step = GetGameAnimServices().frameTime;
    return step ? *step : 0.0f;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::GameAnimServices::Slots()
{
    // Static because the returned span does not own its elements. The list is kept by hand, so a
    // new member needs an entry here; functionCount is a plain number and therefore uses the value
    // macro.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, functionTable),
        JOV_SERVICE_VALUE(Morvek::GameAnimServices, functionCount),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, preloadLiteralAsset),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, runNodeNow),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, isLiveEntity),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, findGameComp),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, findClothComp),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, hasAIComp),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, getAIAbility),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, activeAbilityRate),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, sendAIEvent),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, aiAnimCue),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, resolveOptionalAbility),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, characterIdList),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, hasCharacter),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, quadrantDescriptor),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, engagedOpponent),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, characterDescriptor),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, isPlayer),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, styleDescriptor),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, world),
        JOV_SERVICE_SLOT(Morvek::GameAnimServices, frameTime),
    };
    return kSlots;
}
