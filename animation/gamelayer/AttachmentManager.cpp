#include "animation/gamelayer/AttachmentManager.h"

namespace Morvek {

AttachmentManager* gpAttachmentManager = nullptr;

AttachmentManager::AttachmentManager() = default;
AttachmentManager::~AttachmentManager() = default;

void AttachmentManager::ReactAll() {}

} // namespace Morvek
