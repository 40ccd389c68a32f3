#include "animation/gamelayer/SplineManager.h"

namespace Morvek {

SplineManager* gpSplineManager = nullptr;

SplineManager::SplineManager() = default;
SplineManager::~SplineManager() = default;


// No component of this kind is made yet, so there is nothing to drop.
void SplineManager::DestroyComp(RenID) {}
void SplineManager::DestroyAllComps() {}

} // namespace Morvek
