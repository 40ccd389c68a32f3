#include "game/powers/VurorGripManager.h"

namespace Morvek {

VurorGripManager* gpVurorGripManager = nullptr;

VurorGripManager::VurorGripManager() = default;
VurorGripManager::~VurorGripManager() = default;

void VurorGripManager::ThinkAll() {}

} // namespace Morvek
