// Sites: named places of a level.
#pragma once

#include <cstdint>

namespace Morvek {

class SiteManager {
public:
    SiteManager();
    virtual ~SiteManager();

};

extern SiteManager* gpSiteManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
