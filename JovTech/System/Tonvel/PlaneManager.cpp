#include "JovTech/System/Tonvel/PlaneManager.h"

namespace Morvek {

PlaneManager* gPlaneManager = nullptr;

PlaneManager::PlaneManager() = default;
PlaneManager::~PlaneManager() = default;


} // namespace Morvek
