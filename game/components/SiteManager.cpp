#include "game/components/SiteManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include <cfloat>
#include <cstdio>

namespace Morvek {

SiteManager* gpSiteManager = nullptr;

SiteManager::SiteManager() = default;
SiteManager::~SiteManager() = default;

SiteComp* SiteManager::GetOrCreateSiteComp(RenID ren, const char* purpose)
{
    if (ren == kNoRen)
        return nullptr;
    if (SiteComp* site = FindComp(ren))
        return site;
    const uint32_t crc = NameCrc(purpose);
    const auto [it, made] = mGroups.try_emplace(crc);
    SiteGroup& group = it->second;
    if (made) {
        std::snprintf(group.name, sizeof group.name, "%s", purpose ? purpose : "");   // cut at 63 characters
        group.nameCrc = crc;
    }
    auto site = std::make_unique<SiteComp>();
    if (const VintraMath::Vec4* at = RenGetPosition(ren))
        site->position = *at;
    site->renID = ren;
    site->purposeCrc = crc;
    site->purpose = group.name;
    group.sites.push_back(site.get());
    return (mComps[ren] = std::move(site)).get();
}

SiteComp* SiteManager::FindComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

const std::vector<SiteComp*>* SiteManager::GetSiteGroup(uint32_t purposeCrc) const
{
    const auto it = mGroups.find(purposeCrc);
    return it == mGroups.end() ? nullptr : &it->second.sites;
}

SiteComp* SiteManager::GetClosestSite(uint32_t purposeCrc, const VintraMath::Vec4& point) const
{
    const std::vector<SiteComp*>* sites = GetSiteGroup(purposeCrc);
    if (!sites)
        return nullptr;
    float best = FLT_MAX;
    SiteComp* closest = nullptr;
    for (SiteComp* site : *sites) {
        const VintraMath::Vec4* at = RenGetPosition(site->renID);
        if (!at)
            continue;   // its entity is gone
        const float distSq = VintraMath::Vec3DistSqr(&point.x, &at->x);
        if (distSq < best) {
            best = distSq;
            closest = site;
        }
    }
    return closest;
}

SiteComp* SiteManager::GetRandomSite(uint32_t purposeCrc) const
{
    const std::vector<SiteComp*>* sites = GetSiteGroup(purposeCrc);
    if (!sites || sites->empty())
        return nullptr;
    const float scaled = VintraMath::RandomFloat() * float(sites->size()) - 0.000001f;
    const size_t index = scaled < 0.0f ? 0 : size_t(scaled);
    return (*sites)[index < sites->size() ? index : sites->size() - 1];
}

void SiteManager::DestroyAllComps()
{
    mGroups.clear();
    mComps.clear();
}

} // namespace Morvek
