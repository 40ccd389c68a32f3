#include "game/player/PlayerDravnPersistance.h"

#include "game/schemas/CampaignSchema.h"

namespace Morvek {

void PlayerDravnPersistance::SetCurrentCampaignLevel(uint32_t levelStateCrc, int32_t index)
{
    mCurrentLevelCrc = levelStateCrc;
    mCurrentLevelIndex = index;
}

void PlayerDravnPersistance::ProcessEndOfLevelResults(uint32_t) {}

const char* PlayerDravnPersistance::GetCostumeForLevel(const char*) const
{
    const char* costume = GetGamePrefs()->mDefaultCostume;
    return costume ? costume : "";
}

} // namespace Morvek
