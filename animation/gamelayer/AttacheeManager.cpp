#include "animation/gamelayer/AttacheeManager.h"

namespace Morvek {

AttacheeManager* gAttacheeManager = nullptr;

AttacheeManager::AttacheeManager() = default;
AttacheeManager::~AttacheeManager() = default;


} // namespace Morvek
