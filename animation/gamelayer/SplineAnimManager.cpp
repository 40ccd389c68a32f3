#include "animation/gamelayer/SplineAnimManager.h"

namespace Morvek {

SplineAnimManager* gSplineAnimManager = nullptr;

SplineAnimManager::SplineAnimManager() = default;
SplineAnimManager::~SplineAnimManager() = default;

void SplineAnimManager::ThinkAll() {}

} // namespace Morvek
