#include "game/powers/VurorGripManager.h"

namespace Morvek {

VurorGripManager* gVurorGripManager = nullptr;

VurorGripManager::VurorGripManager() = default;
VurorGripManager::~VurorGripManager() = default;

void VurorGripManager::ThinkAll() {}

} // namespace Morvek
