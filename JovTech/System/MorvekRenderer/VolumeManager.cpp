/*
 * Defines the process-wide manager pointer, which holds null until something assigns it.
 */
#include "JovTech/System/MorvekRenderer/VolumeManager.h"

namespace Morvek {

VolumeManager* gpVolumeManager = nullptr;

VolumeManager::VolumeManager() = default;
VolumeManager::~VolumeManager() = default;

void VolumeManager::ThinkAll() {}
void VolumeManager::ReactAll() {}

} // namespace Morvek
