#include "animation/gamelayer/SplineAnimManager.h"

namespace Morvek {

SplineAnimManager* gpSplineAnimManager = nullptr;

SplineAnimManager::SplineAnimManager() = default;
SplineAnimManager::~SplineAnimManager() = default;

void SplineAnimManager::ThinkAll() {}

// No component of this kind is made yet, so there is nothing to drop.
void SplineAnimManager::DestroyComp(RenID) {}
void SplineAnimManager::DestroyAllComps() {}

} // namespace Morvek
