#include "animation/gamelayer/AttachmentManager.h"

namespace Morvek {

AttachmentManager* gpAttachmentManager = nullptr;

AttachmentManager::AttachmentManager() = default;
AttachmentManager::~AttachmentManager() = default;

void AttachmentManager::ReactAll() {}

// No component of this kind is made yet, so there is nothing to drop.
void AttachmentManager::DestroyComp(RenID) {}
void AttachmentManager::DestroyAllComps() {}

} // namespace Morvek
