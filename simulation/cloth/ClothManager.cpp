#include "simulation/cloth/ClothManager.h"

namespace Morvek {

ClothManager* gpClothManager = nullptr;

ClothManager::ClothManager() = default;
ClothManager::~ClothManager() = default;

void ClothManager::Submit(int) {}

} // namespace Morvek
