#include "game/components/BreakableManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

namespace Morvek {

BreakableManager* gpBreakableManager = nullptr;

BreakableManager::BreakableManager() = default;
BreakableManager::~BreakableManager() = default;

void BreakableManager::ThinkAll() {}
void BreakableManager::InitPostWorldLoad() {}
void BreakableManager::SubmitAll(int) {}

void BreakableManager::CreateBreakableComp(RenID ren, const BreakableSettings& settings)
{
    if (ren != kNoRen)
        mComps[ren] = settings;
}

const BreakableSettings* BreakableManager::FindComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : &it->second;
}

void BreakableManager::PrepareForBuild(RenID ren)
{
    const BreakableSettings* settings = FindComp(ren);
    if (settings && settings->breakPrefab != 0)
        AssetCatalog::PreloadAsset(settings->breakPrefab, ASSET_TYPE_PREFAB);
}

void BreakableManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void BreakableManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
