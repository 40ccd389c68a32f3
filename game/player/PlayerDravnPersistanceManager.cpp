#include "game/player/PlayerDravnPersistanceManager.h"

#include "game/player/AutoBlocker.h"
#include "game/ui/UINotifications.h"

#include "game/components/CampaignState.h"
#include "engine/base/GameManager.h"
#include "game/components/DataTracking.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <algorithm>
#include <cstring>

namespace Morvek {

PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager = nullptr;

namespace {

// Level blocks inside the data-tracking block: a name CRC (0: free) leads each.
constexpr size_t kLevelBlocksOffset = 1212;
constexpr size_t kLevelBlockSize = 1696;
constexpr int kNumLevelBlocks = 15;

uint8_t* LevelBlock(PlayerDravnPersistentData& data, int index)
{
    return data.mDataTracking + kLevelBlocksOffset + size_t(index) * kLevelBlockSize;
}

uint32_t LevelBlockCrc(PlayerDravnPersistentData& data, int index) { return LoadU32LE(LevelBlock(data, index)); }

// The player controller of the record's entity lets go of its record.
void DetachController(const PlayerDravnPersistance& record)
{
    if (record.GetBoundRen() == kNoRen || !gpPlayerManager)
        return;
    if (PlayerDravn* dravn = GetPlayerDravn(gpPlayerManager->GetPlayerComp(record.GetBoundRen())))
        if (dravn->Persistance() == &record)
            dravn->InitFromPersistance(nullptr);
}

} // namespace

PlayerDravnPersistanceManager::PlayerDravnPersistanceManager() = default;

PlayerDravnPersistanceManager::~PlayerDravnPersistanceManager()
{
    for (const std::unique_ptr<PlayerDravnPersistance>& record : mRecords)
        DetachController(*record);
}

void PlayerDravnPersistanceManager::ThinkAll() {}

std::unique_ptr<PlayerDravnPersistance> PlayerDravnPersistanceManager::NewRecord()
{
    return std::make_unique<PlayerDravnPersistance>();
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::CreateRecord()
{
    std::unique_ptr<PlayerDravnPersistance> record = NewRecord();
    if (!record)
        return nullptr;
    mRecords.push_back(std::move(record));
    return mRecords.back().get();
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::GetRecord(int index) const
{
    return index >= 0 && index < int(mRecords.size()) ? mRecords[size_t(index)].get() : nullptr;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindByProfile(int32_t key) const
{
    for (const std::unique_ptr<PlayerDravnPersistance>& record : mRecords)
        if (record->GetProfileKey() == key)
            return record.get();
    return nullptr;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindByProfileUnbound(int32_t key) const
{
    for (const std::unique_ptr<PlayerDravnPersistance>& record : mRecords)
        if (record->GetProfileKey() == key && !record->IsBound())
            return record.get();
    return nullptr;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindOrCreateByProfile(int32_t key)
{
    if (PlayerDravnPersistance* record = FindByProfile(key))
        return record;
    PlayerDravnPersistance* record = CreateRecord();
    if (record)
        record->SetProfileKey(key);
    return record;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindByRen(RenID ren) const
{
    for (const std::unique_ptr<PlayerDravnPersistance>& record : mRecords)
        if (record->GetBoundRen() == ren)
            return record.get();
    return nullptr;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindOrAssignByRen(RenID ren)
{
    PlayerDravnPersistance* record = FindByRen(ren);
    if (!record && ren != kNoRen)
        record = FindByRen(kNoRen);
    if (!record)
        record = CreateRecord();
    if (record)
        record->BindRen(ren);
    return record;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::LoadFromSlot(int32_t key, const uint8_t* slot)
{
    if (!slot)
        return nullptr;
    PlayerDravnPersistance* record = FindOrCreateByProfile(key);
    if (!record)
        return nullptr;
    record->SetProfileKey(key);
    record->BindRen(kNoRen);
    record->ReadSlot(slot);
    PruneLoadedSlot(record->Data());
    return record;
}

void PlayerDravnPersistanceManager::ReleaseProfile(int32_t key)
{
    PlayerDravnPersistance* record = FindByProfile(key);
    if (!record)
        return;
    DetachController(*record);
    record->BindRen(kNoRen);
    record->SetProfileKey(-1);
}

void PlayerDravnPersistanceManager::PruneLoadedSlot(PlayerDravnPersistentData& data)
{
    const CampaignState* campaign = GameManager::GetCampaignState();
    uint32_t currentLevel = 0;
    bool removed = false;
    for (int i = 0; i < kMaxCampaignEntries; ++i) {
        const CampaignLevelEntry* entry = campaign->Entry(i);
        if (!entry)
            break;
        if ((entry->kind != kLevelStateLevel && entry->kind != kLevelStateTrainingRoom) || entry->name.empty())
            continue;
        const uint32_t crc = NameCrc(entry->name.c_str());
        if (crc == data.mLevelStateCrc)
            currentLevel = crc;
        if (entry->kind != kLevelStateTrainingRoom)
            continue;
        for (int b = 0; b < kNumLevelBlocks; ++b)
            if (LevelBlockCrc(data, b) == crc) {
                std::memset(LevelBlock(data, b), 0, kLevelBlockSize);
                removed = true;
            }
    }

    int kept = 0;
    for (int b = 0; b < kNumLevelBlocks; ++b) {
        if (LevelBlockCrc(data, b) == 0)
            continue;
        if (b != kept)
            std::memcpy(LevelBlock(data, kept), LevelBlock(data, b), kLevelBlockSize);
        ++kept;
    }
    bool currentSurvives = false;
    for (int b = kept; b < kNumLevelBlocks; ++b)
        std::memset(LevelBlock(data, b), 0, kLevelBlockSize);
    for (int b = 0; b < kept; ++b)
        currentSurvives = currentSurvives || (currentLevel != 0 && LevelBlockCrc(data, b) == currentLevel);

    if (removed && !currentSurvives) {
        std::memset(data.mCheckpointSectors, 0, sizeof data.mCheckpointSectors);
        data.mCheckpointRenName = 0;
        data.mCheckpointRenPath = 0;
        data.mSecondaryObjective[0] = '\0';
        data.mSecondaryObjectiveStepText[0] = '\0';
    }
}

PlayerDravnPersistance* RecordOfPlayer(RenID player)
{
    if (player == kNoRen)
        return nullptr;
    if (const PlayerDravn* dravn = GetPlayerDravn(player); dravn && dravn->Persistance())
        return dravn->Persistance();
    return gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByRen(player) : nullptr;
}

PlayerDravnPersistance* PlayerZeroRecord()
{
    if (PlayerDravnPersistance* record = RecordOfPlayer(gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : kNoRen))
        return record;
    return gpPlayerDravnPersistanceManager ? gpPlayerDravnPersistanceManager->FindByProfile(0) : nullptr;
}

void BindProgressionServices()
{
    QuorvaneServices& services = GetQuorvaneServices();
    // The active rank set; a player without a record keeps rank 1.
    services.playerRank = [](RenID player, int power) {
        const PlayerDravnPersistance* record = RecordOfPlayer(player);
        return record && power >= 0 && power < kNumRanks ? int(record->GetActiveRanks()[power]) : 1;
    };
    services.setPlayerRank = [](RenID player, int power, int rank) {
        PlayerDravnPersistance* record = RecordOfPlayer(player);
        if (!record)
            return;
        if (power >= 0 && power < kNumPowerRanks)
            record->SetPowerRank(power, rank, false);
        else if (power >= kFirstTalentRank && power < kNumRanks)
            record->SetTalentRank(power, uint32_t(std::max(rank, 0)));
    };
    // The kill counts the game reports become the platform's accomplishments.
    services.checkAwards = [](uint32_t kind, int count, int32_t requirementType) {
        PlayerDravnPersistance::CheckKillAccomplishments(kind, uint32_t(count), requirementType);
    };
    // The auto blocker's deflection tuning is the record's deflect talent.
    GetAutoBlockerServices().deflectionMultipliers = [](RenID player, float* out) {
        const PlayerDravnPersistance* record = RecordOfPlayer(player);
        if (!record)
            return false;
        out[0] = record->GetDeflectThreshold();
        out[1] = record->GetDeflectHitContribution();
        out[2] = record->GetDeflectCooldownPerSec();
        out[3] = record->GetDeflectBarSize();
        out[4] = record->GetDeflectReflectionPct();
        return true;
    };
    services.difficulty = [] {
        const PlayerDravnPersistance* record = PlayerZeroRecord();
        return record ? int(record->GetDifficulty()) : 0;
    };
    services.unlockActivationCount = [](uint32_t package) {
        const PlayerDravnPersistance* record = PlayerZeroRecord();
        return record ? int(record->GetUnlockActivationCount(package)) : 0;
    };
    services.unlockPackage = [](uint32_t package) {
        PlayerDravnPersistance* record = PlayerZeroRecord();
        return record && package != 0 && record->UnlockPackage(package);
    };
    // The level's statistics are the data tracker's, kept in the record it points at.
    services.levelStat = [](int kind, uint32_t levelCrc) {
        return gpDataTracking && kind >= 0 ? int(gpDataTracking->GetLevelStat(uint32_t(kind), 0, levelCrc)) : 0;
    };
    services.addLevelStat = [](int kind, int amount, uint32_t levelCrc) {
        if (gpDataTracking && kind >= 0)
            gpDataTracking->AddLevelStat(uint32_t(kind), amount, 0, 0, levelCrc);
    };
    services.addProgressCounter = [](int counter, int amount) {
        if (PlayerDravnPersistance* record = PlayerZeroRecord())
            record->AddStatPoints(amount, counter);
    };
    // The first sector entered is the visited table's first entry: the
    // table is filled from the front and skips sectors it already holds.
    services.checkpointProgress = [](CheckpointProgress& out) {
        PlayerDravnPersistance* record = PlayerZeroRecord();
        if (!record)
            return false;
        PlayerDravnPersistentData& data = record->Data();
        static_assert(CheckpointProgress::kSectorSlots == kNumCheckpointSectors);
        out.sectors = data.mCheckpointSectors;
        out.firstSector = &data.mCheckpointSectors[0];
        out.checkpointName = &data.mCheckpointRenName;
        out.checkpointPath = &data.mCheckpointRenPath;
        out.musicTransition = &data.mCheckpointMusicTransition;
        return true;
    };
    services.currentSaveSlot = [] {
        const PlayerDravnPersistance* record = PlayerZeroRecord();
        return record ? int(record->Data().mSaveSlot) : -1;
    };
    // A checkpoint's commit goes into the save data's slot (not yet the file).
    services.commitSinglePlayerProgress = [](int slot) {
        if (gpProfilePersistanceMgr)
            gpProfilePersistanceMgr->CommitSinglePlayerProgress(slot);
    };
    // The user interface's auto-save trigger, counted by the campaign state.
    services.triggerAutoSave = [] {
        ++GameManager::GetCampaignState()->autoSavesRaised;
        UITriggerAutoSave();
    };
}

} // namespace Morvek
