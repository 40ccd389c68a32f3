#include "game/components/MeleeWeaponManager.h"

namespace Morvek {

MeleeWeaponManager* gpMeleeWeaponManager = nullptr;

MeleeWeaponManager::MeleeWeaponManager() = default;
MeleeWeaponManager::~MeleeWeaponManager() = default;

void MeleeWeaponManager::ReactAll() {}
void MeleeWeaponManager::SubmitAll(int) {}

} // namespace Morvek
