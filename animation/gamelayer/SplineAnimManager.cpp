#include "animation/gamelayer/SplineAnimManager.h"

namespace Morvek {

SplineAnimManager* gpSplineAnimManager = nullptr;

SplineAnimManager::SplineAnimManager() = default;
SplineAnimManager::~SplineAnimManager() = default;

void SplineAnimManager::ThinkAll() {}

} // namespace Morvek
