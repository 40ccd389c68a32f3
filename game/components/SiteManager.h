// Sites: marker entities that name places the AI can be sent to (a guard
// post, a cover spot), grouped by their purpose. The AI asks for the site
// of a group closest to a point, a random one, or all of them.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Morvek {

struct alignas(16) SiteComp {
    VintraMath::Vec4 position;     // where the entity stood when the site was made
    RenID renID = kNoRen;
    uint32_t purposeCrc = 0;       // NameCrc of the group's name
    const char* purpose = "";      // the group's name, held by the group
};

struct SiteGroup {
    static constexpr size_t kNameSize = 64;   // 63 characters and the terminator; longer names are cut
    std::vector<SiteComp*> sites;             // in creation order
    char name[kNameSize] = {};
    uint32_t nameCrc = 0;
};

class SiteManager {
public:
    SiteManager();
    virtual ~SiteManager();
    SiteManager(const SiteManager&) = delete;
    SiteManager& operator=(const SiteManager&) = delete;

    // The entity's site, made on first use in the group of that purpose; a
    // second call returns the first site, its group unchanged. Null for no entity.
    virtual SiteComp* GetOrCreateSiteComp(RenID ren, const char* purpose);
    SiteComp* FindComp(RenID ren) const;
    const std::vector<SiteComp*>* GetSiteGroup(uint32_t purposeCrc) const;   // null for an unknown group
    // The group's site whose entity stands nearest the point now (not where
    // it stood when made); the first made wins a tie. Null for an unknown group.
    SiteComp* GetClosestSite(uint32_t purposeCrc, const VintraMath::Vec4& point) const;
    SiteComp* GetRandomSite(uint32_t purposeCrc) const;   // steps the global seed once; null for an unknown or empty group
    virtual void DestroyAllComps();

private:
    std::map<RenID, std::unique_ptr<SiteComp>> mComps;
    std::map<uint32_t, SiteGroup> mGroups;   // by name CRC; nodes never move, so sites keep pointing at their names
};

extern SiteManager* gpSiteManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
