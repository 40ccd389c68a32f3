#include "simulation/jiggle/MeshJiggleManager.h"

namespace Morvek {

MeshJiggleManager* gpMeshJiggleManager = nullptr;

MeshJiggleManager::MeshJiggleManager() = default;
MeshJiggleManager::~MeshJiggleManager() = default;

void MeshJiggleManager::ReactAll() {}

// No component of this kind is made yet, so there is nothing to drop.
void MeshJiggleManager::DestroyComp(RenID) {}
void MeshJiggleManager::DestroyAllComps() {}

} // namespace Morvek
