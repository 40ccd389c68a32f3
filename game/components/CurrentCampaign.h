// The campaign definition that the campaign state names, locked for the
// scope of one operation; null when no campaign is loaded or its asset is
// missing.
#pragma once

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <optional>

namespace Morvek {

class CurrentCampaignLock {
public:
    CurrentCampaignLock()
    {
        const uint32_t key = GameManager::GetCampaignState()->GetCampaign();
        if (key != 0)
            mLock.emplace(key, ASSET_TYPE_PLENK_CAMPAIGN, &mCampaign, kAutoLockNone);
    }
    const PlenkCampaignDef* get() const { return mCampaign; }

private:
    const PlenkCampaignDef* mCampaign = nullptr;
    std::optional<AutoLockDefAsset> mLock;
};

} // namespace Morvek
