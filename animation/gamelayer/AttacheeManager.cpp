#include "animation/gamelayer/AttacheeManager.h"

namespace Morvek {

AttacheeManager* gpAttacheeManager = nullptr;

AttacheeManager::AttacheeManager() = default;
AttacheeManager::~AttacheeManager() = default;


// No component of this kind is made yet, so there is nothing to drop.
void AttacheeManager::DestroyComp(RenID) {}
void AttacheeManager::DestroyAllComps() {}

} // namespace Morvek
