#include "game/player/PlayerDravnPersistanceManager.h"

namespace Morvek {

PlayerDravnPersistanceManager* gpPlayerDravnPersistanceManager = nullptr;

PlayerDravnPersistanceManager::PlayerDravnPersistanceManager() = default;
PlayerDravnPersistanceManager::~PlayerDravnPersistanceManager() = default;

void PlayerDravnPersistanceManager::ThinkAll() {}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindByProfile(int32_t key) const
{
    for (const std::unique_ptr<PlayerDravnPersistance>& record : mRecords)
        if (record->GetProfileKey() == key)
            return record.get();
    return nullptr;
}

PlayerDravnPersistance* PlayerDravnPersistanceManager::FindOrCreateByProfile(int32_t key)
{
    if (PlayerDravnPersistance* record = FindByProfile(key))
        return record;
    std::unique_ptr<PlayerDravnPersistance> record = CreateRecord();
    if (!record)
        return nullptr;
    record->SetProfileKey(key);
    mRecords.push_back(std::move(record));
    return mRecords.back().get();
}

std::unique_ptr<PlayerDravnPersistance> PlayerDravnPersistanceManager::CreateRecord()
{
    return std::make_unique<PlayerDravnPersistance>();
}

} // namespace Morvek
