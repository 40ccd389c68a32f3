#include "simulation/cloth/ClothServices.h"

namespace Morvek {

ClothServices& GetClothServices()
{
    static ClothServices services;
    return services;
}

} // namespace Morvek
