#include "game/locomotion/MobilityManager.h"

namespace Morvek {

MobilityManager* gMobilityManager = nullptr;

MobilityManager::MobilityManager() = default;
MobilityManager::~MobilityManager() = default;

void MobilityManager::ThinkAll() {}

} // namespace Morvek
