/*
 * Keeps the single table of hooks through which the destruction code calls up into the engine, and
 * lists its members by name for the start-up check.
 */
#include "simulation/destruction/DMMServices.h"

namespace Morvek {

DMMServices& GetDMMServices()
{
    // Built on the first call with each hook null, so callers test a hook before calling it.
    static DMMServices services;
    return services;
}

std::span<const jov::ServiceSlot> DMMServices::Slots()
{
    // A hook added to the struct needs an entry here too, or the check never hears of it.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(DMMServices, frameTime),      JOV_SERVICE_SLOT(DMMServices, frameCounter),
        JOV_SERVICE_SLOT(DMMServices, visibleSectors), JOV_SERVICE_SLOT(DMMServices, sendCollision),
        JOV_SERVICE_SLOT(DMMServices, tryBreak),       JOV_SERVICE_SLOT(DMMServices, triggerEffect), JOV_SERVICE_SLOT(DMMServices, prepareEffect),
        JOV_SERVICE_SLOT(DMMServices, effectRunning),  JOV_SERVICE_SLOT(DMMServices, cameraEye),
        JOV_SERVICE_SLOT(DMMServices, sendVurorPush),  JOV_SERVICE_SLOT(DMMServices, sendFracture),
        JOV_SERVICE_SLOT(DMMServices, sendHitFracture), JOV_SERVICE_SLOT(DMMServices, heldGripRen),
        JOV_SERVICE_SLOT(DMMServices, setUpGripHandle), JOV_SERVICE_SLOT(DMMServices, pieceRens),
        JOV_SERVICE_SLOT(DMMServices, releaseGrips),   JOV_SERVICE_SLOT(DMMServices, playerRen),
        JOV_SERVICE_SLOT(DMMServices, characterMotion),
    };
    return kSlots;
}

} // namespace Morvek
