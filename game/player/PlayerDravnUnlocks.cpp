// The progression record's view of the campaign's unlock table: package
// information for the menus and scripts, ranks within groups,
// prerequisites; and the campaign's data bank and colour gems by index.
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CurrentCampaign.h"
#include "game/schemas/UnlockTableSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Morvek {

namespace {

// The unlock table the current campaign names, locked for one operation.
class UnlockTableLock {
public:
    UnlockTableLock()
    {
        const PlenkCampaignDef* campaign = mCampaign.get();
        if (campaign && campaign->mUnlockTableAsset != 0)
            mLock.emplace(campaign->mUnlockTableAsset, ASSET_TYPE_UNLOCKTABLE, &mTable, kAutoLockNone);
    }
    // The packages in table order; empty without a table.
    const UnlockPackageDef* begin() const { return mTable && mTable->tUnlockPackage ? mTable->tUnlockPackage : nullptr; }
    const UnlockPackageDef* end() const { return begin() ? begin() + mTable->mPackageCount : nullptr; }

private:
    CurrentCampaignLock mCampaign;
    const UnlockTableDef* mTable = nullptr;
    std::optional<AutoLockDefAsset> mLock;
};

bool HasFlags(const UnlockPackageDef& package, uint32_t flags) { return (package.flagCategory & flags) == flags; }

template <size_t N>
void CopyText(char (&out)[N], const char* text)
{
    std::strncpy(out, text ? text : "", N - 1);
    out[N - 1] = '\0';
}

} // namespace

bool PlayerDravnPersistance::IsUnlockPackagePrereq(uint32_t hash) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table) {
        if (package.strHashName != hash)
            continue;
        for (uint32_t i = 0; package.tUnlockPrerequisites && i < package.mPrerequisiteCount; ++i)
            if (!IsPackageActive(package.tUnlockPrerequisites[i].strPrerequisiteHashName))
                return false;
        return true;
    }
    return false;
}

bool PlayerDravnPersistance::IsPackageActive(uint32_t hash) const
{
    return hash != 0 && std::any_of(std::begin(mData.mUnlockedPackages), std::end(mData.mUnlockedPackages),
                                    [hash](const UnlockedPackage& pair) { return pair.mHash == hash; });
}

bool PlayerDravnPersistance::GetUnlockPackageInfo(UnlockPackageInfo& out, uint32_t hash) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table) {
        if (package.strHashName != hash)
            continue;
        out = UnlockPackageInfo{};
        out.mHash = package.strHashName;
        out.mGroup = package.strGroupHashName;
        out.mRank = package.nRank;
        CopyText(out.mTitle, package.strLocalizedTitle);
        CopyText(out.mDescription, package.strLocalizedDesc);
        CopyText(out.mExtendedInfo, package.strLocalizedExtendedInfo);
        out.mCategoryFlags = package.flagCategory;
        out.mRewardCategoryFlags = package.flagRewardCategory;
        CopyText(out.mPassword, package.strPassword);
        out.mActivationLimit = package.nActivationCount;
        out.mVurorSphereCost = package.nVurorSphereCost;
        out.mComboSphereCost = package.nComboSphereCost;
        out.mTalentSphereCost = package.nTalentSphereCost;
        out.mPrerequisitesSatisfied = IsUnlockPackagePrereq(hash);
        out.mNumActions = int32_t(package.tUnlockActions ? package.mActionCount : 0);
        return true;
    }
    return false;
}

int32_t PlayerDravnPersistance::GetNumUnlockPackages(uint32_t flags) const
{
    const UnlockTableLock table;
    return int32_t(std::count_if(table.begin(), table.end(), [flags](const UnlockPackageDef& p) { return HasFlags(p, flags); }));
}

int32_t PlayerDravnPersistance::GetUnlockPackageInfoList(UnlockPackageInfo* out, int32_t capacity, uint32_t flags) const
{
    const UnlockTableLock table;
    int32_t filled = 0;
    for (const UnlockPackageDef& package : table)
        if (out && filled < capacity && HasFlags(package, flags) && GetUnlockPackageInfo(out[filled], package.strHashName))
            ++filled;
    return filled;
}

uint32_t PlayerDravnPersistance::GetUnlockPackageHandleForRank(uint32_t group, int32_t rank) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        if (package.strGroupHashName == group && package.nRank == rank)
            return package.strHashName;
    return 0;
}

int32_t PlayerDravnPersistance::GetUnlockPackageMaxRank(uint32_t group) const
{
    const UnlockTableLock table;
    int32_t best = -1;
    for (const UnlockPackageDef& package : table)
        if (package.strGroupHashName == group)
            best = std::max(best, package.nRank);
    return best;
}

int32_t PlayerDravnPersistance::GetUnlockPackageCurRank(uint32_t group) const
{
    const UnlockTableLock table;
    int32_t best = -1;
    for (const UnlockPackageDef& package : table)
        if (package.strGroupHashName == group && IsPackageActive(package.strHashName))
            best = std::max(best, package.nRank);
    return best;
}

bool PlayerDravnPersistance::IsUnlockPackagePrereqForRank(uint32_t group, int32_t rank) const
{
    return IsUnlockPackagePrereq(GetUnlockPackageHandleForRank(group, rank));
}

bool PlayerDravnPersistance::UnlockPackage(uint32_t) { return false; }
void PlayerDravnPersistance::UnlockAllPackages() {}
void PlayerDravnPersistance::RelockAllPackages() {}
void PlayerDravnPersistance::UnlockAllInCategory(uint32_t) {}
void PlayerDravnPersistance::RelockAllInCategory(uint32_t) {}
bool PlayerDravnPersistance::EnterCheatCode(const char*) { return false; }

namespace {
bool gCheatsUsed = false;
} // namespace

bool PlayerDravnPersistance::CheatsUsed() { return gCheatsUsed; }
void PlayerDravnPersistance::SetCheatsUsed(bool used) { gCheatsUsed = used; }

int32_t PlayerDravnPersistance::UnlockDataBankEntry(uint32_t entryCrc) const
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    for (uint32_t i = 0; def && def->mDatabank && i < def->mDatabankCount && i < uint32_t(kNumDataBankFlags); ++i)
        if (NameCrc(def->mDatabank[i].mName) == entryCrc)
            return int32_t(i);
    return -1;
}

bool PlayerDravnPersistance::UnlockDataBankEntriesForEnemy(uint32_t enemyCrc)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    bool matched = false;
    for (uint32_t i = 0; def && def->mDatabank && i < def->mDatabankCount && i < uint32_t(kNumDataBankFlags); ++i) {
        const char* enemy = def->mDatabank[i].mEnemy;
        if (enemy && *enemy && NameCrc(enemy) == enemyCrc) {
            MarkDataBankEntry(int32_t(i));
            matched = true;
        }
    }
    return matched;
}

bool PlayerDravnPersistance::EquipColorGem(int32_t index)
{
    const CurrentCampaignLock campaign;
    if (!CampaignColorGem(campaign.get(), index) || !IsColorGemOwned(uint32_t(index)))
        return false;
    mData.mEquippedColorGem = index;
    return true;
}

bool PlayerDravnPersistance::IsLevelStateSaveLevel(uint32_t nameCrc, int32_t index)
{
    const CurrentCampaignLock campaign;
    const PlenkCampaignDef* def = campaign.get();
    if (!def || index < 0)
        return false;
    for (uint32_t m = 0; def->mCampaignStateMachines && m < def->mCampaignStateMachinesCount; ++m) {
        const CampaignStateMachineDef& machine = def->mCampaignStateMachines[m];
        if (!machine.mCampaignLevelStates || uint32_t(index) >= machine.mCampaignLevelStatesCount)
            continue;
        const CampaignLevelStateDef& state = machine.mCampaignLevelStates[index];
        if (state.mName && NameCrc(state.mName) == nameCrc && state.mSaveLevel)
            return true;
    }
    return false;
}

} // namespace Morvek
