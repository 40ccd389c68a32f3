#include "animation/gamelayer/SplineManager.h"

namespace Morvek {

SplineManager* gSplineManager = nullptr;

SplineManager::SplineManager() = default;
SplineManager::~SplineManager() = default;


} // namespace Morvek
