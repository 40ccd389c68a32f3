#include "game/locomotion/MobilityManager.h"

namespace Morvek {

MobilityManager* gpMobilityManager = nullptr;

MobilityManager::MobilityManager() = default;
MobilityManager::~MobilityManager() = default;

void MobilityManager::ThinkAll() {}

// No component of this kind is made yet, so there is nothing to drop.
void MobilityManager::DestroyComp(RenID) {}
void MobilityManager::DestroyAllComps() {}

} // namespace Morvek
