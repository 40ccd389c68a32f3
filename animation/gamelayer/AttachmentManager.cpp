#include "animation/gamelayer/AttachmentManager.h"

namespace Morvek {

AttachmentManager* gAttachmentManager = nullptr;

AttachmentManager::AttachmentManager() = default;
AttachmentManager::~AttachmentManager() = default;

void AttachmentManager::ReactAll() {}

} // namespace Morvek
