#include "animation/gamelayer/SplineManager.h"

namespace Morvek {

SplineManager* gpSplineManager = nullptr;

SplineManager::SplineManager() = default;
SplineManager::~SplineManager() = default;


} // namespace Morvek
