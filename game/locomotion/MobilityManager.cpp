#include "game/locomotion/MobilityManager.h"

namespace Morvek {

MobilityManager* gpMobilityManager = nullptr;

MobilityManager::MobilityManager() = default;
MobilityManager::~MobilityManager() = default;

void MobilityManager::ThinkAll() {}

} // namespace Morvek
