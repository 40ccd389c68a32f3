#include "simulation/cloth/ClothServices.h"

namespace Morvek {

ClothServices& GetClothServices()
{
    static ClothServices services;
    return services;
}

std::span<const jov::ServiceSlot> ClothServices::Slots()
{
    static const jov::ServiceSlot kSlots[] = {JOV_SERVICE_SLOT(ClothServices, cameraEye)};
    return kSlots;
}

} // namespace Morvek
