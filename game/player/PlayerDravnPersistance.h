// The progression record of one player profile: what the campaign
// remembers about the hero between levels. This holds the parts the game
// plug-in keeps up to date: the current campaign level and the costume.
#pragma once

#include <cstdint>
#include <string>

namespace Morvek {

class PlayerDravnPersistance {
public:
    virtual ~PlayerDravnPersistance() = default;

    virtual void SetCurrentCampaignLevel(uint32_t levelStateCrc, int32_t index);
    virtual void ProcessEndOfLevelResults(uint32_t levelCrc);            // the level's results and awards
    virtual const char* GetCostumeForLevel(const char* levelName) const;  // the game preferences' default costume

    uint32_t GetCurrentLevelCrc() const { return mCurrentLevelCrc; }
    int32_t GetCurrentLevelIndex() const { return mCurrentLevelIndex; }
    const char* GetCostume() const { return mCostume.c_str(); }
    void SetCostume(const char* name) { mCostume = name ? name : ""; }
    int32_t GetProfileKey() const { return mProfileKey; }
    void SetProfileKey(int32_t key) { mProfileKey = key; }

private:
    int32_t mProfileKey = -1;     // -1: owned by no profile
    uint32_t mCurrentLevelCrc = 0;
    int32_t mCurrentLevelIndex = -1;
    std::string mCostume;
};

} // namespace Morvek
