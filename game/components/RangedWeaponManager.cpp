#include "game/components/RangedWeaponManager.h"

namespace Morvek {

RangedWeaponManager* gpRangedWeaponManager = nullptr;

RangedWeaponManager::RangedWeaponManager() = default;
RangedWeaponManager::~RangedWeaponManager() = default;

void RangedWeaponManager::ReactAll() {}

} // namespace Morvek
