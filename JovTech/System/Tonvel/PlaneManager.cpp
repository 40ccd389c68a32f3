#include "JovTech/System/Tonvel/PlaneManager.h"

namespace Morvek {

PlaneManager* gpPlaneManager = nullptr;

PlaneManager::PlaneManager() = default;
PlaneManager::~PlaneManager() = default;


} // namespace Morvek
