#include "simulation/destruction/DMMAnimManager.h"

namespace Morvek {

DMMAnimManager* gpDMMAnimManager = nullptr;

DMMAnimManager::DMMAnimManager() = default;
DMMAnimManager::~DMMAnimManager() = default;

void DMMAnimManager::ThinkAll() {}

} // namespace Morvek
