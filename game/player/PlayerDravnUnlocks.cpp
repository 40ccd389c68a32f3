// The progression record's view of the campaign's unlock table: package
// information for the menus and scripts, ranks within groups,
// prerequisites; and the campaign's data bank and colour gems by index.
#include "game/player/PlayerDravnPersistance.h"

#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/components/CurrentCampaign.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/UnlockTableSchema.h"
#include "engine/base/EngineAccess.h"
#include "input/MorvekInput.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <strings.h>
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

namespace {

bool gCheatsUsed = false;
bool gAllCostumes = false;

// The tools' start-up modes build data; nothing may be unlocked then.
bool InToolStartupMode()
{
    const EngineAccess& engine = Engine();
    return engine.PackBuildMode() || engine.CargoBuildMode() || engine.CatalogBuildMode();
}

// The number an action's usage text gives: 1 for none, the text's leading
// decimal integer otherwise (0 when it has none), saturated to 32 bits.
int32_t UsageCount(const char* usage)
{
    if (!usage || !*usage)
        return 1;
    const long long value = std::strtoll(usage, nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

uint32_t UsageCrc(const char* usage) { return usage && *usage ? NameCrc(usage) : 0; }

bool SamePassword(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Cheat effects of "Unlock_Cheat", by the CRC of its usage.
constexpr uint32_t kCheatNoDeath = 0x3C0B561E;
constexpr uint32_t kCheatInvertAxis = 0xD486967B;
constexpr uint32_t kCheatUnlimitedEnergy = 0x39E99AC9;
constexpr int kCameraStick = 1;

} // namespace

bool PlayerDravnPersistance::CheatsUsed() { return gCheatsUsed; }
void PlayerDravnPersistance::SetCheatsUsed(bool used) { gCheatsUsed = used; }
bool PlayerDravnPersistance::AllCostumesUnlocked() { return gAllCostumes; }
void PlayerDravnPersistance::SetAllCostumesUnlocked(bool on) { gAllCostumes = on; }

bool PlayerDravnPersistance::UnlockPackage(uint32_t hash)
{
    if (InToolStartupMode() || hash == 0)
        return false;
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        if (package.strHashName == hash)
            return ActivatePackage(package);
    return false;
}

bool PlayerDravnPersistance::ActivatePackage(const UnlockPackageDef& package)
{
    const uint32_t hash = package.strHashName;
    // A table whose packages unlock each other in a ring ends here instead
    // of activating the ring again and again.
    if (std::find(mActivating.begin(), mActivating.end(), hash) != mActivating.end())
        return false;
    UnlockedPackage* pair = nullptr;
    for (UnlockedPackage& p : mData.mUnlockedPackages)
        if (p.mHash == hash) {
            pair = &p;
            break;
        }
    if (!pair) {
        if (mData.mNumUnlockedPackages >= kMaxUnlockedPackages)
            return false;
        for (UnlockedPackage& p : mData.mUnlockedPackages)
            if (p.mHash == 0) {
                pair = &p;
                break;
            }
        if (!pair)
            return false;
        pair->mHash = hash;
        pair->mActivationCount = 0;
        ++mData.mNumUnlockedPackages;
    }
    ++pair->mActivationCount;
    mActivating.push_back(hash);
    for (uint32_t i = 0; package.tUnlockActions && i < package.mActionCount; ++i)
        ApplyUnlockAction(package.tUnlockActions[i].eActionType, package.tUnlockActions[i].strActionUsage);
    mActivating.pop_back();
    RaiseProgressionPendingFlags(package.flagCategory);
    return true;
}

bool PlayerDravnPersistance::RelockPackage(uint32_t hash)
{
    if (hash == 0)
        return false;
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table) {
        if (package.strHashName != hash)
            continue;
        for (UnlockedPackage& pair : mData.mUnlockedPackages) {
            if (pair.mHash != hash)
                continue;
            mData.mNumUnlockedPackages = std::max(mData.mNumUnlockedPackages - 1, 0);
            pair = UnlockedPackage{0, 0};
            for (uint32_t i = 0; package.tUnlockActions && i < package.mActionCount; ++i)
                ApplyRelockAction(package.tUnlockActions[i].eActionType, package.tUnlockActions[i].strActionUsage);
            return true;
        }
        return false;
    }
    return false;
}

void PlayerDravnPersistance::RelockAllPackages()
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        RelockPackage(package.strHashName);
}

void PlayerDravnPersistance::RelockAllInCategory(uint32_t flags)
{
    const UnlockTableLock table;
    for (const UnlockPackageDef* package = table.end(); package && package != table.begin();) {
        --package;
        if (HasFlags(*package, flags))
            RelockPackage(package->strHashName);
    }
}

void PlayerDravnPersistance::RunActionsRecordingNothing(uint32_t flags, bool all)
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        if (all || HasFlags(package, flags))
            for (uint32_t i = 0; package.tUnlockActions && i < package.mActionCount; ++i)
                ApplyUnlockAction(package.tUnlockActions[i].eActionType, package.tUnlockActions[i].strActionUsage);
}

void PlayerDravnPersistance::UnlockAllPackages() { RunActionsRecordingNothing(0, true); }
void PlayerDravnPersistance::UnlockAllInCategory(uint32_t flags) { RunActionsRecordingNothing(flags, false); }

bool PlayerDravnPersistance::ApplyUnlockAction(int32_t type, const char* usage)
{
    const int32_t n = UsageCount(usage);
    const RenID ren = BoundRenValid() ? mBoundRen : kNoRen;
    switch (type) {
    case 0: break;                                    // "Unlock_Nothing"
    case 1: AddStatPoints(n, 1); break;               // "Give_TalentSpheres"
    case 2: AddStatPoints(n, 0); break;               // "Give_VurorSpheres"
    case 3: AddStatPoints(n, 2); break;               // "Give_ComboSpheres"
    case 4:                                           // "Give_VurorPoints"
        if (PlayerDravn* player = ren != kNoRen ? GetPlayerDravn(ren) : nullptr)
            player->mVurorPointCollector.AwardVurorPoints(float(n));
        break;
    case 5: UnlockComboPackage(UsageCrc(usage)); break;
    case 6: UnlockTalentPackage(UsageCrc(usage)); break;
    case 7: UnlockPowerPackage(UsageCrc(usage)); break;
    case 8: break;                                    // costumes: the menus read the activation table
    case 9: UnlockConceptArt(usage); break;
    case 10: UnlockCinematic(usage); break;
    case 11: UnlockColorGem(usage); break;
    case 12: UnlockPowerGem(usage); break;
    case 13: UnlockDataBankEntry(usage); break;
    case 14:                                          // "Unlock_Level"
        if (!UnlockLevel(usage))
            UnlockTrainingLevel(usage);
        break;
    case 15:                                          // "Unlock_Cheat"
        switch (UsageCrc(usage)) {
        case kCheatNoDeath:
            if (GameQuorvaneComp* game = ren != kNoRen ? GetGameQuorvaneComp(ren) : nullptr)
                game->deathPrevented = 1;
            break;
        case kCheatInvertAxis:
            if (MorvekInput* input = Engine().Input())
                input->ToggleYAxisInverted(0, kCameraStick);
            break;
        case kCheatUnlimitedEnergy:
            if (CharacterComp* character = ren != kNoRen ? FindCharacterComp(ren) : nullptr)
                character->energy.flags |= kMeterLockDecrease;
            break;
        default: break;
        }
        break;
    case 19:                                          // "Unlock_Difficulty"
        if (mData.mDifficulty == 2 && mData.mLowestDifficulty == 2 && gpProfilePersistanceMgr)
            gpProfilePersistanceMgr->SetHighestDifficultyUnlocked();
        break;
    case 20:                                          // "Unlock_Difficulty_Unconditionally"
        if (gpProfilePersistanceMgr)
            gpProfilePersistanceMgr->SetHighestDifficultyUnlocked();
        break;
    case 21: SetAccomplishmentByName(usage); break;   // "Unlock_Achievement"
    case 22: AwardGameFinished(); break;              // "Event_GameFinished"
    case 23:                                          // "Unlock_UberEmberbrand"
        if (CharacterComp* character = ren != kNoRen && usage && *usage ? FindCharacterComp(ren) : nullptr)
            character->SetSpecialGlaiveDamage(std::strtof(usage, nullptr));
        break;
    case 24: UnlockAllDataBankEntries(); break;
    case 25: SetAllCostumesUnlocked(true); break;
    case 26: UnlockAllConceptArt(); break;
    case 27: UnlockAllCinematics(); break;
    case 28: UnlockPackage(UsageCrc(usage)); break;   // "Unlock_Package"
    default: return false;                            // the multiplayer unlocks and unknown types
    }
    ApplyComboLocks();
    if (BoundRenValid())
        ApplyRanksToPlayer();
    return true;
}

void PlayerDravnPersistance::ApplyRelockAction(int32_t type, const char* usage)
{
    switch (type) {
    case 0: break;
    case 5: SetComboLock(UsageCrc(usage), 1); break;
    case 6: RelockTalentPackage(UsageCrc(usage)); break;
    case 7: RelockPowerPackage(UsageCrc(usage)); break;
    default: return;   // nothing else is taken back
    }
    ApplyComboLocks();
}

const UnlockPackageDef* PlayerDravnPersistance::FindUnlockPackageWithAction(uint32_t flags, int32_t type, const char* usage) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table) {
        if ((package.flagCategory & flags) == 0)
            continue;
        for (uint32_t i = 0; package.tUnlockActions && i < package.mActionCount; ++i) {
            const UnlockActionDef& action = package.tUnlockActions[i];
            if (action.eActionType == type && (!usage || SamePassword(action.strActionUsage ? action.strActionUsage : "", usage)))
                return &package;
        }
    }
    return nullptr;
}

bool PlayerDravnPersistance::EnterCheatCode(const char* text)
{
    if (!text)
        return false;
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table) {
        if (!(package.flagCategory & kUnlockCategoryPassword) || !package.strPassword || !*package.strPassword)
            continue;
        if (!SamePassword(package.strPassword, text))
            continue;
        if (!UnlockPackage(package.strHashName))
            return false;
        if (package.bDirtyPassword)
            SetCheatsUsed(true);
        return true;
    }
    return false;
}

bool PlayerDravnPersistance::IsCheatCode(const char* text, bool& dirty) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        if ((package.flagCategory & kUnlockCategoryPassword) && SamePassword(package.strPassword, text)) {
            if (package.bDirtyPassword)
                dirty = true;
            return true;
        }
    return false;
}

const char* PlayerDravnPersistance::GetCheatCodeDescription(const char* text) const
{
    const UnlockTableLock table;
    for (const UnlockPackageDef& package : table)
        if ((package.flagCategory & kUnlockCategoryPassword) && SamePassword(package.strPassword, text))
            return package.strLocalizedDesc ? package.strLocalizedDesc : "";
    return "";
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

} // namespace Morvek
