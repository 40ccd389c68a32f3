#include "simulation/jiggle/MeshJiggleManager.h"

namespace Morvek {

MeshJiggleManager* gpMeshJiggleManager = nullptr;

MeshJiggleManager::MeshJiggleManager() = default;
MeshJiggleManager::~MeshJiggleManager() = default;

void MeshJiggleManager::ReactAll() {}

} // namespace Morvek
