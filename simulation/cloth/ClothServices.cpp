/*
 * Keeps the single table of hooks shared by all callers, created on first use, and names its
 * members for the start-up check.
 */
#include "simulation/cloth/ClothServices.h"

namespace Morvek {

ClothServices& GetClothServices()
{
    static ClothServices services;
    return services;
}

std::span<const jov::ServiceSlot> ClothServices::Slots()
{
    // A hook added to the struct needs an entry here too, or the check never sees it.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(ClothServices, cameraEye),      JOV_SERVICE_SLOT(ClothServices, playerSupport),
        JOV_SERVICE_SLOT(ClothServices, playerBlocking), JOV_SERVICE_SLOT(ClothServices, playerWeaponMatrix),
        JOV_SERVICE_SLOT(ClothServices, ownerEventState), JOV_SERVICE_SLOT(ClothServices, aiSupport),
        JOV_SERVICE_SLOT(ClothServices, behaviorBodyPart)};
    return kSlots;
}

} // namespace Morvek
