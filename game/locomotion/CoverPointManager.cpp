#include "game/locomotion/CoverPointManager.h"

namespace Morvek {

CoverPointManager* gpCoverPointManager = nullptr;

CoverPointManager::CoverPointManager() = default;
CoverPointManager::~CoverPointManager() = default;

void CoverPointManager::ThinkAll() {}
void CoverPointManager::InitPostWorldLoad() {}

} // namespace Morvek
