#include "game/powers/VurorGripManager.h"

namespace Morvek {

VurorGripManager* gpVurorGripManager = nullptr;

VurorGripManager::VurorGripManager() = default;
VurorGripManager::~VurorGripManager() = default;

void VurorGripManager::ThinkAll() {}

// No component of this kind is made yet, so there is nothing to drop.
void VurorGripManager::DestroyComp(RenID) {}
void VurorGripManager::DestroyAllComps() {}

} // namespace Morvek
