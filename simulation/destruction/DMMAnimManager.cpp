#include "simulation/destruction/DMMAnimManager.h"

namespace Morvek {

DMMAnimManager* gDMMAnimManager = nullptr;

DMMAnimManager::DMMAnimManager() = default;
DMMAnimManager::~DMMAnimManager() = default;

void DMMAnimManager::ThinkAll() {}

} // namespace Morvek
