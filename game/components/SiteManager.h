// Sites: named places of a level that the AI goes to for a purpose.
#pragma once

#include "engine/entity/Ren.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Morvek {

struct SiteComp {
    RenID renID = kNoRen;
    std::string purpose;        // what the AI comes to the site for
    uint32_t purposeCrc = 0;    // NameCrc of it
};

class SiteManager {
public:
    SiteManager();
    virtual ~SiteManager();

    // The entity's site, made on first use; a later call gives it the new purpose.
    virtual SiteComp* GetOrCreateSiteComp(RenID ren, const char* purpose);
    SiteComp* FindComp(RenID ren) const;
    virtual void DestroyComp(RenID ren);
    virtual void DestroyAllComps();

private:
    std::map<RenID, std::unique_ptr<SiteComp>> mComps;
};

extern SiteManager* gpSiteManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
