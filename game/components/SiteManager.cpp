#include "game/components/SiteManager.h"

namespace Morvek {

SiteManager* gpSiteManager = nullptr;

SiteManager::SiteManager() = default;
SiteManager::~SiteManager() = default;


} // namespace Morvek
