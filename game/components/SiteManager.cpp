#include "game/components/SiteManager.h"

namespace Morvek {

SiteManager* gSiteManager = nullptr;

SiteManager::SiteManager() = default;
SiteManager::~SiteManager() = default;


} // namespace Morvek
