#include "engine/world/CinematicTrigger.h"

#include "engine/base/GameComp.h"
#include "engine/world/EdlRegistry.h"

namespace Morvek {

namespace {

// Scripts may name the cinematic messages before any is sent.
[[maybe_unused]] const bool gCinematicMessageTypesRegistered = [] {
    MsgNotifyCinematicStarted::Type();
    MsgNotifyCinematicEnded::Type();
    return true;
}();

} // namespace

void InstallCinematicTriggerHook()
{
    GetGameCompHooks().volumeTrigger = [](uint32_t eventCrc, RenID volume, RenID entity) {
        EdlRegistry::Instance().OnTriggerMessage(eventCrc, volume, entity);
    };
}

} // namespace Morvek
