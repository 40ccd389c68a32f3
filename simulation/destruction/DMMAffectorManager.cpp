#include "simulation/destruction/DMMAffectorManager.h"

namespace Morvek {

DMMAffectorManager* gpDMMAffectorManager = nullptr;

void DMMAffectorComp::SetTarget(RenID handle)
{
    if (handle == target)
        return;
    target = handle;
    driving = false;
}

DMMAffectorManager::DMMAffectorManager() = default;
DMMAffectorManager::~DMMAffectorManager() = default;

void DMMAffectorManager::ThinkAll() {}

DMMAffectorComp* DMMAffectorManager::GetDMMAffectorComp(RenID ren) const
{
    const auto it = mComps.find(ren);
    return it == mComps.end() ? nullptr : it->second.get();
}

DMMAffectorComp* DMMAffectorManager::GetOrCreateComp(RenID ren)
{
    Ren* record = RenGetRecord(ren);
    if (!record)
        return nullptr;
    std::unique_ptr<DMMAffectorComp>& slot = mComps[ren];
    if (!slot) {
        record->flags2 |= kRenHasDMMAffector;
        slot = std::make_unique<DMMAffectorComp>(ren);
    }
    return slot.get();
}

DMMAffectorComp* DMMAffectorManager::AdoptComp(std::unique_ptr<DMMAffectorComp> comp)
{
    Ren* record = comp ? RenGetRecord(comp->owner) : nullptr;
    if (!record)
        return nullptr;
    record->flags2 |= kRenHasDMMAffector;
    std::unique_ptr<DMMAffectorComp>& slot = mComps[comp->owner];
    slot = std::move(comp);
    return slot.get();
}

void DMMAffectorManager::DestroyComp(RenID ren)
{
    mComps.erase(ren);
}

void DMMAffectorManager::DestroyAllComps()
{
    mComps.clear();
}

} // namespace Morvek
