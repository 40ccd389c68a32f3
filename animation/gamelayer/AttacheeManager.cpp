#include "animation/gamelayer/AttacheeManager.h"

namespace Morvek {

AttacheeManager* gpAttacheeManager = nullptr;

AttacheeManager::AttacheeManager() = default;
AttacheeManager::~AttacheeManager() = default;


} // namespace Morvek
