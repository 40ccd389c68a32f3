#include "fx/effects/VfxManager.h"

namespace Morvek {

VfxManager* gpVfxManager = nullptr;

VfxManager::VfxManager() = default;
VfxManager::~VfxManager() = default;

void VfxManager::UpdateAll() {}
void VfxManager::ExecuteCommand(const char*) {}

} // namespace Morvek
