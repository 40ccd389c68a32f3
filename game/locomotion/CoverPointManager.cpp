#include "game/locomotion/CoverPointManager.h"

namespace Morvek {

CoverPointManager* gpCoverPointManager = nullptr;

CoverPointManager::CoverPointManager() = default;
CoverPointManager::~CoverPointManager() = default;

void CoverPointManager::ThinkAll() {}
void CoverPointManager::InitPostWorldLoad() {}

// No component of this kind is made yet, so there is nothing to drop.
void CoverPointManager::DestroyComp(RenID) {}
void CoverPointManager::DestroyAllComps() {}

} // namespace Morvek
