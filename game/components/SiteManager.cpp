#include "game/components/SiteManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

SiteManager* gpSiteManager = nullptr;

SiteManager::SiteManager() = default;
SiteManager::~SiteManager() = default;

SiteComp* SiteManager::GetOrCreateSiteComp(RenID ren, const char* purpose)
{
    if (ren == kNoRen)
        return nullptr;
    std::unique_ptr<SiteComp>& slot = mComps[ren];
    if (!slot) {
        slot = std::make_unique<SiteComp>();
        slot->renID = ren;
    }
    slot->purpose = purpose ? purpose : "";
    slot->purposeCrc = NameCrc(purpose);
    return slot.get();
}

SiteComp* SiteManager::FindComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

void SiteManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void SiteManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
